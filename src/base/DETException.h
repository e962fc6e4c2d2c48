// The program's exception: a class-library exception that also carries one of the program's
// error codes. Its message is not kept in the object but in the one global buffer gErrorMessage,
// which the alerts read.
//
// The types and the throw helpers link nothing that shows anything, so that pure libraries
// (geometry, units, the drawing-file toolkit) throw them freely. Showing an exception to the
// user (the alerts of TellUser, the message boxes of Report, the OS error texts of the
// resources) goes through the reporter the window kit installs (ExceptionReporting.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>

#include "CException.h"
#include "DEErrors.h"
#include "PString.h"

extern Str255 gErrorMessage;
// For a code whose message is not a sentence of its own (a damaged native file's: the text where
// reading stopped), the sentence its alert shows beside it: the file and why. Every exception
// made clears it; the thrower sets it after making the exception.
extern Str255 gErrorDetail;

// The program's exit status when its start fails with a fatal code (IsFatalAtStart).
constexpr int kFatalErrorExitStatus = 5;
// The codes after which a start that fails ends the program, after their alert, with
// kFatalErrorExitStatus (kDEErrorInitializationFailed, kDEErrorReadingApplicationResource,
// kDEErrorErrorWritingMaterialPrefFile). Raised later, while documents are open, they are told as
// every other code is, and the session goes on.
bool IsFatalAtStart(std::int32_t code);

class DETException;

// What shows exceptions to the user and finds the texts that takes. Until one is installed,
// TellUser and Report show nothing and GetErrorText finds no OS error text.
class DEExceptionReporter {
 public:
  virtual ~DEExceptionReporter() = default;
  // The alert chosen by the exception's code (DETException::TellUser).
  virtual void ShowAlert(DETException& exception) = 0;
  // A message box over the frame window, with the information icon.
  virtual void ShowMessageBox(const std::string& text, const char* title) = 0;
  // Item index of string list listId; empty when there is none.
  virtual void GetListString(SInt16 listId, SInt16 index, StringPtr text) = 0;
};
// Installs the reporter (null: none) and answers the previous one.
DEExceptionReporter* SetExceptionReporter(DEExceptionReporter* reporter);

class DETException : public CException {
  VL_REGISTERED_CLASS(DETException, CException)

 public:
  DETException();
  DETException(std::int32_t code, ConstStringPtr message);
  DETException(std::int32_t context, OSErr osError);

  // Through the reporter: the alert of the code (a beep while the application is in the
  // background). It never ends the program: whatever failed, the user goes on with every
  // document as it was (a start that fails ends in StartApplication).
  virtual void TellUser();
  // Through the reporter: a message box with the file, the line and the code, once.
  virtual void Report(const char* sourcePath, int line);
  // The text of its OS error (OSErrorText).
  virtual bool GetErrorText(StringPtr buffer);
  virtual void SetContext(std::int32_t context) { code = context; }

  std::int32_t GetCode() const { return code; }
  OSErr GetOSError() const { return error; }
  bool WasReported() const { return reported; }

 protected:
  // The message box of a catch site: shown once per exception object, when there is a reporter.
  void ShowReport(const char* sourcePath, int line, const char* beginning, const char* errorLine, const char* title);

  std::int32_t code = kDEErrorNone;
  bool reported = false;
};

// Thrown when the 3D library reports an error; its code is always kDEErrorQD3DInternal.
class DETQ3Exception : public DETException {
  VL_REGISTERED_CLASS(DETQ3Exception, DETException)

 public:
  // The reason is the library's sentence saying why, when it gave one: the report shows it.
  DETQ3Exception(std::int32_t q3Error, ConstStringPtr message, std::string reason = {});

  void TellUser() override;
  void Report(const char* sourcePath, int line) override;
  bool GetErrorText(StringPtr buffer) override;

  std::int32_t GetQ3Error() const { return q3Error; }

 private:
  std::int32_t q3Error;
  std::string reason;
  [[maybe_unused]] std::int32_t secondError = 0;
  [[maybe_unused]] bool secondErrorSet = false;  // never set
};

// A system-level exception code carried as an exception.
class SE_Exception {
 public:
  explicit SE_Exception(std::uint32_t seCode) : seCode(seCode) {}
  void Report(const char* sourcePath, int line);
  std::uint32_t GetCode() const { return seCode; }
  bool WasReported() const { return reported; }

 private:
  std::uint32_t seCode;
  bool reported = false;
};

[[noreturn]] void ThrowError(std::int32_t code, ConstStringPtr message);
[[noreturn]] void ThrowQD3DException(std::int32_t q3Error, ConstStringPtr message, const char* reason = "");
void ThrowIfZero(long value, ConstStringPtr message);
void ThrowIfFalse(bool condition, ConstStringPtr message);
void ThrowIfNilWithMessage(const void* pointer, ConstStringPtr message);
void ThrowIfNil(const void* pointer);
// For what a `new (std::nothrow)` answered: null raises kDEErrorNotEnoughMemory with memFullErr,
// which the user is told as memory that ran out.
void ThrowIfNoMemory(const void* pointer);
// Whether the failure is memory that ran out: std::bad_alloc, or a class-library exception with
// memFullErr or the code kDEErrorNotEnoughMemory. A reader that passes over what it cannot read
// must never pass over these: they go on, so that nothing is left out without a word.
bool IsOutOfMemory(std::exception_ptr failure);
void ThrowIfMemError(std::int32_t context);
void ThrowIfOSErr(OSErr error, std::int32_t context);
// A stream in error (or at its end, or none): the system's error of its first failed write where
// the stream kept it (vlfiles::WriteStream: dskFulErr for a full disk), else ioErr.
void ThrowIfFileError(std::FILE* stream, std::int32_t context);
// Runs write, which writes a file's text to the stream of a replacement's writer
// (vlfiles::ReplaceFile), the file bounded to `limit` bytes, the most its reader takes
// (vlfiles::LimitStream): the answer for that writer. A DETException raised for a failed write
// (ioErr, or any while the stream holds an error) becomes ioErr, so that the replacement answers
// why from the stream (a full disk, vlfiles::kTextTooLargeErr past the bound); others pass.
OSErr WriteWithin(std::FILE* stream, std::size_t limit, const std::function<void()>& write);
// Inside a catch of a class-library exception: the context replaces the code.
[[noreturn]] void RethrowAsDETException(const CException& caught, std::int32_t context);
[[noreturn]] void TranslateStructuredException(std::uint32_t seCode, void* exceptionPointers);
// ThrowIfResError, which reads the resource layer's error, is in ResourceErrors.h; ReportException
// in ExceptionReporting.h.

// The 3D library's error callback: throws a DETQ3Exception carrying the first error, and the
// library's reason when the caller passes it.
[[noreturn]] void DEErrorHandler(std::int32_t firstError, std::int32_t lastError, long reference,
                                 const char* reason = "");

// The system's text of an OS error ("the disk is full"), through the reporter's string list: true
// when the error has one; false, the buffer holding "an unknown error occurred", otherwise.
bool OSErrorText(OSErr error, StringPtr buffer);

// Name of a 3D library error code, or null when the table has none.
const char* GetQ3ErrorName(std::int32_t q3Error);
