/*
 * Builds the program's exceptions, throws them from small checks and reports them through one
 * installed DEExceptionReporter. An exception carries a system error and a separate program code
 * or context, while its message goes into the global gErrorMessage, so constructing another
 * exception replaces the text of the one before. Code higher up can change the context with
 * RethrowAsDETException, ask IsOutOfMemory about the cause, or show the result through TellUser
 * and Report. The reporter must be installed first, as without one these display calls do nothing.
 */
#include "DETException.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "FilePaths.h"
#include "Memory.h"
#include "TemporaryFile.h"

Str255 gErrorMessage;
Str255 gErrorDetail;

namespace {

DEExceptionReporter* gReporter = nullptr;

constexpr SInt16 kOSErrorTextList = 135;
constexpr OSErr kOSErrorWordMade = 17;  // error and word of an exception made from a code and a message

const Str255 kUnknownErrorText("an unknown error occurred");

// Runs for each DETException built from its arguments. It also empties gErrorDetail, so a detail
// has to be set after the exception is constructed.
void SetGlobalMessage(ConstStringPtr message) {
  if (message)
    PStrCopy(gErrorMessage, message);
  else
    gErrorMessage.s[0] = 0;
  gErrorDetail.s[0] = 0;
}

// Accepts both slash styles: "src/base/A.cpp" gives "A.cpp", a path without a slash comes back
// whole, and null gives an empty name.
std::string FileNameOf(const char* path) {
  std::string p = path ? path : "";
  auto slash = p.find_last_of("/\\");
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

DETException::DETException() : CException(noErr, 0) { SetGlobalMessage(nullptr); }

DETException::DETException(std::int32_t code, ConstStringPtr message)
    : CException(kOSErrorWordMade, kOSErrorWordMade), code(code) {
  SetGlobalMessage(message);
}

DETException::DETException(std::int32_t context, OSErr osError) : CException(osError, 0), code(context) {
  SetGlobalMessage(nullptr);
}

// Hands back the previous reporter so that a caller can reinstall it later. Only the pointer is
// kept, so the reporter must outlive its installation.
DEExceptionReporter* SetExceptionReporter(DEExceptionReporter* reporter) {
  DEExceptionReporter* previous = gReporter;
  gReporter = reporter;
  return previous;
}

// The buffer is filled first with the unknown-error text, so it holds something readable even when
// the answer is false. True means the error has a list item; if that string comes back empty or
// there is no reporter, the general text stays.
bool OSErrorText(OSErr error, StringPtr buffer) {
  PStrCopy(buffer, kUnknownErrorText);
  // A locked file's refusal is the locked file's text, no memory that of memory full.
  OSErr err = error == -5000 ? OSErr(-45) : error == -108 ? OSErr(-41) : error;
  SInt16 item = 0;
  // Error -33 is item 1, -43 is item 11 and -49 is item 17. The substitutes above land here too:
  // -5000 becomes -45, item 13, and -108 becomes -41, item 9.
  if (err >= -49 && err <= -33) item = SInt16(-32 - err);
  // File-system errors a save meets on this platform, after the list's first seventeen.
  for (const auto& [code, extra] : {std::pair{OSErr(-54), SInt16(18)}, {OSErr(-1302), SInt16(19)}, {OSErr(-120), SInt16(20)}})
    if (err == code) item = extra;
  if (item == 0) return false;
  Str255 text;
  if (gReporter) gReporter->GetListString(kOSErrorTextList, item, text);
  if (text.Length() > 0) PStrCopy(buffer, text);
  return true;
}

bool DETException::GetErrorText(StringPtr buffer) { return OSErrorText(error, buffer); }

bool IsFatalAtStart(std::int32_t code) {
  return code == kDEErrorInitializationFailed || code == kDEErrorReadingApplicationResource ||
         code == kDEErrorErrorWritingMaterialPrefFile;
}

void DETException::TellUser() {
  // Ending the program here would take every changed document with it, unasked: a failure
  // during a session is told, and the session goes on.
  if (gReporter) gReporter->ShowAlert(*this);
}

void DETException::ShowReport(const char* sourcePath, int line, const char* beginning, const char* errorLine,
                              const char* title) {
  // An exception is shown once, however many handlers report it on its way up. Without a reporter
  // the flag stays clear, so a later call can still show it.
  if (reported || !gReporter) return;
  std::string text = std::string(beginning) + FileNameOf(sourcePath) + " Line: " + std::to_string(line) + "\n" +
                     errorLine + "\nPossible low resource problem, save work and exit";
  gReporter->ShowMessageBox(text, title);
  reported = true;
}

void DETException::Report(const char* sourcePath, int line) {
  char errorLine[64];
  // The cast prints a negative code in two's complement: -9994 appears as 0xFFFFD8F6.
  std::snprintf(errorLine, sizeof errorLine, "Error = 0x%X", unsigned(code));
  ShowReport(sourcePath, line, "VL Exception in File: ", errorLine, "Velmora Error");
}

DETQ3Exception::DETQ3Exception(std::int32_t q3Error, ConstStringPtr message, std::string reason)
    : DETException(kDEErrorQD3DInternal, message), q3Error(q3Error), reason(std::move(reason)) {
  // The base constructor has put 17 in both words. They are cleared because the real cause is in
  // q3Error, and GetError then gives noErr.
  error = noErr;
  this->message = 0;
}

void DETQ3Exception::TellUser() { DETException::TellUser(); }

void DETQ3Exception::Report(const char* sourcePath, int line) {
  const char* name = GetQ3ErrorName(q3Error);
  std::string errorLine = "Error = " + std::to_string(q3Error) + " - " + (name ? name : "Unknown error");
  if (!reason.empty()) errorLine += "\n" + reason;
  ShowReport(sourcePath, line, "QD3D Exception in File: ", errorLine.c_str(), "QD3D Error");
}

bool DETQ3Exception::GetErrorText(StringPtr buffer) {
  const char* name = GetQ3ErrorName(q3Error);
  // Unlike OSErrorText, this leaves the buffer untouched when it answers false.
  if (!name) return false;
  PStrFromStd(name, buffer);
  return true;
}

void SE_Exception::Report(const char* sourcePath, int line) {
  if (reported || !gReporter) return;
  char errorLine[64];
  std::snprintf(errorLine, sizeof errorLine, "SE error = 0x%X", unsigned(seCode));
  std::string text = std::string("Systems Exception File: ") + FileNameOf(sourcePath) +
                     " Line: " + std::to_string(line) + "\n" + errorLine +
                     "\nPossible low resource problem, save work and exit";
  gReporter->ShowMessageBox(text, "System Error");
  reported = true;
}

void ThrowError(std::int32_t code, ConstStringPtr message) { throw DETException(code, message); }

void ThrowQD3DException(std::int32_t q3Error, ConstStringPtr message, const char* reason) {
  throw DETQ3Exception(q3Error, message, reason ? reason : "");
}

void ThrowIfZero(long value, ConstStringPtr message) {
  if (value == 0) ThrowError(kDEErrorAssertionViolated, message);
}

void ThrowIfFalse(bool condition, ConstStringPtr message) {
  if (!condition) ThrowError(kDEErrorAssertionViolated, message);
}

void ThrowIfNilWithMessage(const void* pointer, ConstStringPtr message) {
  if (!pointer) ThrowError(kDEErrorNilPointer, message);
}

void ThrowIfNil(const void* pointer) {
  if (!pointer) ThrowError(kDEErrorNilPointer, Str255(""));
}

void ThrowIfNoMemory(const void* pointer) {
  // Sets both the system error and the program code, so IsOutOfMemory still recognises the failure
  // after a rethrow has replaced the code with another context.
  if (!pointer) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
}

// Rethrowing is the way to learn the type behind an exception_ptr, which must not be null. The
// DETException handler has to precede the CException one, or the base handler would take those
// exceptions and their code would go unexamined.
bool IsOutOfMemory(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const DETException& e) {
    return e.GetError() == memFullErr || e.GetCode() == kDEErrorNotEnoughMemory;
  } catch (const CException& e) {
    return e.GetError() == memFullErr;
  } catch (const std::bad_alloc&) {
    return true;
  } catch (...) {
    return false;
  }
}

void ThrowIfMemError(std::int32_t context) {
  // Read once into a local, so the error tested is the one thrown.
  OSErr err = PortMemError();
  if (err != noErr) throw DETException(context, err);
}

void ThrowIfOSErr(OSErr error, std::int32_t context) {
  if (error != noErr) throw DETException(context, error);
}

void ThrowIfFileError(std::FILE* stream, std::int32_t context) {
  // Reaching the end of the file counts as a failure too, so a short read throws. A null stream
  // gives ioErr.
  if (stream && !std::ferror(stream) && !std::feof(stream)) return;
  // The system's error where the stream kept it (a full disk), else an input or output error.
  const int err = stream ? vlfiles::StreamError(stream) : 0;
  throw DETException(context, err != 0 ? vlfiles::ErrFromErrno(err) : OSErr(ioErr));
}

OSErr WriteWithin(std::FILE* stream, std::size_t limit, const std::function<void()>& write) {
  vlfiles::LimitStream(stream, limit);
  try {
    write();
  } catch (DETException& e) {
    // Only an input or output failure becomes a return value; other exceptions, such as a failed
    // assertion, carry on to the caller with their type intact.
    if (e.GetOSError() == ioErr || std::ferror(stream)) return ioErr;
    throw;
  }
  return noErr;
}

void RethrowAsDETException(const CException& caught, std::int32_t context) {
  const CClassInfo* info = caught.BedVirtualGetClassInfo();
  // Class information is compared for the exact class, which makes the static casts valid. The
  // graphics exception needs its own branch, since copying it as a DETException would slice off
  // q3Error and reason.
  if (info == DETException::ClassInfo()) {
    DETException copy = static_cast<const DETException&>(caught);
    copy.SetContext(context);
    throw copy;
  }
  if (info == DETQ3Exception::ClassInfo()) {
    DETQ3Exception copy = static_cast<const DETQ3Exception&>(caught);
    copy.SetContext(context);
    throw copy;
  }
  // Of other exceptions only the system error survives, and constructing this one empties
  // gErrorMessage.
  throw DETException(context, caught.GetError());
}

void TranslateStructuredException(std::uint32_t seCode, void*) { throw SE_Exception(seCode); }

void DEErrorHandler(std::int32_t firstError, std::int32_t, long, const char* reason) {
  // Only the first error and the reason are passed on; the fixed text becomes gErrorMessage.
  ThrowQD3DException(firstError, Str255("DEErrorHandler"), reason);
}
