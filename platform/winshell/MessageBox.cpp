/*
 * Turns the MB_ flags into an ordered list of button ids, passes their labels and an icon to
 * vlui::ShowMessageBox, and maps the one-based answer back to an id through that same list.
 */
#include "MessageBox.h"

#include <algorithm>

#include "Alerts.h"

namespace vlwinshell {

std::vector<int> MessageBoxButtons(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    default: return {IDOK};
  }
}

}  // namespace vlwinshell

namespace {

const char* ButtonName(int id) {
  switch (id) {
    case IDCANCEL: return "Cancel";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "OK";
  }
}

vlui::AlertIcon IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return vlui::kStopIcon;
    case MB_ICONQUESTION:
    case MB_ICONEXCLAMATION: return vlui::kCautionIcon;
    default: return vlui::kNoteIcon;
  }
}

}  // namespace

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  std::vector<int> buttons = vlwinshell::MessageBoxButtons(type);
  std::vector<std::string> names;
  for (int id : buttons) names.emplace_back(ButtonName(id));
  // Escape presses Cancel, or OK when it is the only button.
  const auto cancel = std::find(buttons.begin(), buttons.end(), IDCANCEL);
  // Counted from one like the answer, with 0 when no button stands for Escape: MB_YESNOCANCEL
  // gives 3, MB_OK gives 1, MB_YESNO gives 0.
  const int escape = cancel != buttons.end() ? int(cancel - buttons.begin()) + 1 : buttons.size() == 1 ? 1 : 0;
  int answer = vlui::ShowMessageBox(int(type), caption ? caption : "Error", text ? text : "", names, escape,
                                    IconOf(type));
  // Without the lower bound an answer of 0 would pass the size test and index before the first
  // button.
  if (answer >= 1 && std::size_t(answer) <= buttons.size()) return buttons[std::size_t(answer - 1)];
  bool hasCancel = cancel != buttons.end();
  return hasCancel ? IDCANCEL : buttons.front();
}
