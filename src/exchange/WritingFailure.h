// How the exports tell their failures: a class-library exception while a file is written reaches
// the user as a failure to write the file (kDEErrorErrorWritingFile); the toolkit's own failures
// and the exit to the shell pass unchanged.
#pragma once

#include <exception>
#include <functional>

[[noreturn]] void RethrowAsWritingFailure(std::exception_ptr failure);
// Runs the action; what it throws goes on as RethrowAsWritingFailure passes it.
void AsWritingFailure(const std::function<void()>& action);
