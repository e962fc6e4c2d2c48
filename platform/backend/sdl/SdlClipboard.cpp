// The SDL backend's system clipboard: the X display's clipboard through a connection of its own
// where SDL shows the window on X (SDL's own clipboard takes text alone), SDL's text elsewhere.
#include <SDL.h>

#include <cstring>

#include "SdlBackend.h"

namespace vlsdl {

void SdlBackend::OpenClipboard() {
  // SDL's X driver opens the display $DISPLAY names; the clipboard's connection goes there too.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::strcmp(driver, "x11") == 0) x11Clipboard.Open(nullptr);
}

bool SdlBackend::PumpClipboard() { return x11Clipboard.Pump(); }

bool SdlBackend::GetText(std::string* utf8) {
  if (x11Clipboard.IsOpen()) return x11Clipboard.GetText(utf8);
  if (!SDL_HasClipboardText()) return false;
  char* text = SDL_GetClipboardText();
  if (!text) return false;
  *utf8 = text;
  SDL_free(text);
  return true;
}

void SdlBackend::SetText(const std::string& utf8) {
  if (x11Clipboard.IsOpen())
    x11Clipboard.SetContents(&utf8, {});
  else
    SDL_SetClipboardText(utf8.c_str());
}

// SDL also tells of the X clipboard's changes, the program's own among them: while the
// connection of its own is open, that connection counts the other programs' alone.
UInt32 SdlBackend::ChangeCount() { return x11Clipboard.IsOpen() ? x11Clipboard.ChangeCount() : clipboardCount; }

std::vector<std::string> SdlBackend::DataTypes() { return x11Clipboard.DataTypes(); }

bool SdlBackend::GetData(const std::string& type, std::vector<unsigned char>* bytes) {
  return x11Clipboard.GetData(type, bytes);
}

void SdlBackend::SetContents(const std::string* utf8, const std::vector<vlui::ClipboardItem>& items) {
  if (x11Clipboard.IsOpen())
    x11Clipboard.SetContents(utf8, items);
  else
    vlui::ClipboardHost::SetContents(utf8, items);
}

}  // namespace vlsdl
