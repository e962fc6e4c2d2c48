#include "WritingFailure.h"

#include "DETException.h"
#include "Unwinding.h"

void RethrowAsWritingFailure(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const CException& caught) {
    RethrowAsDETException(caught, kDEErrorErrorWritingFile);
  }
}

void AsWritingFailure(const std::function<void()>& action) {
  CatchFailures(action, [](std::exception_ptr failure) { RethrowAsWritingFailure(failure); });
}
