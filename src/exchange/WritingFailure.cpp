/*
 * Turns an exception raised during a write into the export's writing error: AsWritingFailure runs
 * the action and hands what it throws to RethrowAsWritingFailure, which sorts it by type and by
 * the sign of its error.
 */
#include "WritingFailure.h"

#include "DETException.h"
#include "ImportNotice.h"
#include "Unwinding.h"

void RethrowAsWritingFailure(std::exception_ptr failure, const std::string& path,
                             const vlfiles::Replacement::NotPutBackList& notPutBack) {
  try {
    // Rethrown so that the catch clause can test its type.
    std::rethrow_exception(failure);
  } catch (const CException& caught) {
    // The system's errors are negative; an exception made from a message carries none.
    if (caught.GetError() < 0) RefuseWriting(path, OSErr(caught.GetError()), kDEErrorErrorWritingFile, notPutBack);
    RethrowAsDETException(caught, kDEErrorErrorWritingFile);
  }
}

void AsWritingFailure(const std::string& path, const std::function<void()>& action) {
  CatchFailures(action, [&path](std::exception_ptr failure) { RethrowAsWritingFailure(failure, path); });
}
