#include "ExceptionReporting.h"

#include "Alerts.h"
#include "CApplication.h"
#include "DETException.h"
#include "MenuHighlight.h"
#include "MessageBox.h"
#include "Resources.h"

namespace {

constexpr SInt16 kDEErrorAlert = 4003;
// The same sentence without the operating system's error, for a file that could not be read or
// written for a reason the message gives (naming the file).
constexpr SInt16 kReadingRefusedAlert = 4020;
constexpr SInt16 kNotVelmoraFileAlert = 4010;
constexpr SInt16 kQD3DErrorAlert = 4016;
constexpr SInt16 kAlert9972 = 4018;
constexpr SInt16 kAlert9971 = 4019;

class ShellReporter : public DEExceptionReporter {
 public:
  void ShowAlert(DETException& exception) override {
    if (gAlertsSuppressed) {
      PortBeep(3);
      return;
    }
    const std::int32_t code = exception.GetCode();
    switch (code) {
      case kDEErrorNone:
      case kDEErrorUnspecified:
      case kDEErrorSilent:
      case kDEErrorLastError:
        break;
      case kDEErrorQD3DInternal:
        PortAlertVariant(kQD3DErrorAlert);
        break;
      case kDEErrorNotAValidVelmoraFile:
        // The sentence names the file and, for a drawing or a folder, says what it is.
        PortSetAlertTexts(gErrorMessage, nullptr, nullptr, nullptr);
        PortAlertVariant(kNotVelmoraFileAlert);
        break;
      case -9972:
        PortAlertVariant(kAlert9972);
        break;
      case -9971:
        // Where reading stopped, and the file and why.
        PortSetAlertTexts(gErrorMessage, gErrorDetail, nullptr, nullptr);
        PortAlertVariant(kAlert9971);
        break;
      default: {
        Str255 osText;
        const bool osError = exception.GetErrorText(osText);  // else "an unknown error occurred"
        const bool fileRefused = code == kDEErrorErrorReadingFile || code == kDEErrorErrorReadingClarisFile ||
                                 code == kDEErrorErrorReadingModelFile || code == kDEErrorErrorWritingModelFile ||
                                 code == kDEErrorErrorWritingFile || code == kDEErrorErrorWritingClarisFile ||
                                 code == kDEErrorErrorWritingSectionFile ||
                                 code == kDEErrorErrorReadingMaterialPrefFile ||
                                 code == kDEErrorErrorWritingMaterialPrefFile;
        if (fileRefused && !osError && gErrorMessage.Length() > 0) {
          PortSetAlertTexts(DEErrorMessage(code), gErrorMessage, nullptr, nullptr);
          PortAlertVariant(kReadingRefusedAlert);
          break;
        }
        PortSetAlertTexts(DEErrorMessage(code), gErrorMessage, osText, nullptr);
        PortAlertVariant(kDEErrorAlert);
        break;
      }
    }
  }

  void ShowMessageBox(const std::string& text, const char* title) override {
    MessageBoxA(nullptr, text.c_str(), title, MB_OK | MB_ICONINFORMATION);
  }

  void GetListString(SInt16 listId, SInt16 index, StringPtr text) override { PortGetListString(text, listId, index); }
};

ShellReporter gShellReporter;

}  // namespace

// Installed while the program starts, before anything can throw. The build names this symbol to
// every program that links the kit, so that the installation is always linked in.
extern "C" const bool VlExceptionReportingInstalled = (SetExceptionReporter(&gShellReporter), true);

void ReportException(CException& exception) {
  const CClassInfo* info = exception.BedVirtualGetClassInfo();
  if (info == DETException::ClassInfo() || info == DETQ3Exception::ClassInfo()) {
    static_cast<DETException&>(exception).TellUser();
    return;
  }
  // Memory run out in the class library (a list that cannot grow) is told in words, as the
  // program's own is, not as an error number.
  if (exception.GetError() == memFullErr) {
    DETException worded(kDEErrorNotEnoughMemory, nullptr);
    worded.TellUser();
    PortHighlightMenu(0);
    return;
  }
  if (exception.GetError() != 1 && gApplication)
    gApplication->ReportError(exception.GetError(), exception.GetMessage());
  PortHighlightMenu(0);
}
