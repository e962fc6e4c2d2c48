// How the exports tell their failures: a class-library exception while a file is written reaches
// the user as a failure to write the file (kDEErrorErrorWritingFile). One that carries an error of
// the system names the file and says why, in words (RefuseWriting); the others (the program's own
// refusals, already worded), the toolkit's own failures and the exit to the shell pass unchanged.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "SaveTarget.h"

// notPutBack: what the writing could not put back, told first (WriteFailureSentence).
[[noreturn]] void RethrowAsWritingFailure(std::exception_ptr failure, const std::string& path,
                                          const vlfiles::Replacement::NotPutBackList& notPutBack = {});
// Runs the action, which writes the file at path; what it throws goes on as
// RethrowAsWritingFailure passes it.
void AsWritingFailure(const std::string& path, const std::function<void()>& action);
