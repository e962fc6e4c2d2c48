/*
 * Answers the exporter's texts and carries out its two commands. The export itself is reached
 * through one function pointer shared by the whole program, so a call of SetExportCommand takes
 * effect for all exporter objects, clones included.
 */
#include "VRMLExporter.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "Alerts.h"

namespace {

VRMLExporter::ExportCommand gExportCommand = nullptr;

// A length-prefixed copy of the first `length` bytes of the text (which may hold zero bytes).
void SetText(StringPtr out, const char* text, std::size_t length) {
  // One byte holds the length, so a text may have at most 255 characters.
  out[0] = static_cast<unsigned char>(length);
  std::memcpy(out + 1, text, length);
}

}  // namespace

DPPlugin* VRMLExporter::Clone() const { return new VRMLExporter; }

void VRMLExporter::GetCompanyString(StringPtr text) const { SetText(text, "Velmora VRML Tools", 18); }

// The length is given as 5 because counting to the first zero byte would stop at 3.
void VRMLExporter::GetVersionString(StringPtr text) const { SetText(text, "0.1\0\0", 5); }

void VRMLExporter::GetAboutString(StringPtr text) const { SetText(text, "VRML Export Plug-", 17); }

Boolean VRMLExporter::IsCommandChecked(long) { return false; }

void VRMLExporter::DoCommand(long index) {
  if (index == kAboutCommand) {
    PortAlert(kAboutAlert, nullptr);
  } else if (index == kExportCommand) {
    if (gExportCommand)
      gExportCommand(*this);
    else
      PortBeep(1);
  }
}

VRMLExporter::ExportCommand VRMLExporter::SetExportCommand(ExportCommand command) {
  return std::exchange(gExportCommand, command);
}
