// What the walk-through editor's three modal dialogs share: a dialog built in code (no dialog
// resource) from a table of items, 400 by 200 at (200, 200), that ignores the edit notices of its
// texts ('DIA0'), and a director that ignores the space key. Also the two readings of the
// dialogs' fields: decimal integers and lengths in the application's units.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "CDialog.h"
#include "CDialogDirector.h"
#include "DETException.h"
#include "Unwinding.h"

class CDialogText;
class CRadioControl;

class CWalkThruDialog : public CDialog {
  VL_REGISTERED_CLASS(CWalkThruDialog, CDialog)

 public:
  enum class ItemKind { kStatic, kEditable, kRadio, kButton };
  // One item: its kind and text, size and place (h, v) in the dialog, item number (0: none) and,
  // for a button, its click command.
  struct Item {
    ItemKind kind;
    const char* text;
    SInt16 width, height, h, v;
    SInt16 id;
    long command;
  };
  static constexpr Rect kBounds{200, 200, 400, 600};

  CWalkThruDialog() = default;

  // The dialog, hidden, with the items of every part in order; the radio buttons form one group.
  // Raises kDEErrorNotEnoughMemory when an item cannot be made.
  void IWalkThruDialog(ConstStringPtr title, CBureaucrat* supervisor,
                       std::initializer_list<std::span<const Item>> parts);
  // The labels and fields of the eye and look points (items 11 to 16), the duration (17) and the
  // interpolation radios (20 "None", 22 "Cubic"), placed alike in both frame dialogs.
  static std::span<const Item> FramePointItems();

  // Item access; each raises kDEErrorAssertionViolated when the item is missing or of another kind.
  CDialogText* TextItem(SInt16 id);
  CRadioControl* RadioItem(SInt16 id);
  // The whole text of an editable or static item, and its replacement.
  std::string GetItemText(SInt16 id);
  void SetItemText(SInt16 id, std::string_view text);
  bool IsRadioSet(SInt16 id);
  // On turns the others of the group off.
  void SetRadio(SInt16 id, bool on);

  // The texts' edit notices are neither passed on nor acted upon.
  void ProviderChanged(CCollaborator* provider, long reason, void* info) override;

 private:
  CView* AddItem(const Item& item);
};

class CWalkThruDialogDirector : public CDialogDirector {
  VL_REGISTERED_CLASS(CWalkThruDialogDirector, CDialogDirector)

 public:
  CWalkThruDialogDirector() = default;
  CWalkThruDialog* GetWalkThruDialog() const;
  // The space key is dropped; other keys as a dialog director handles them.
  void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) override;

 protected:
  // A new dialog of type D, set up by init(dialog), becomes the director's window; a failure
  // leaves none. Raises kDEErrorNotEnoughMemory when it cannot be made.
  template <class D, class Init>
  D* MakeDialog(Init&& init) {
    Owned<D> dialog(new (std::nothrow) D);
    ThrowIfNil(dialog.get());
    init(*dialog);
    SetWindow(dialog.get());
    return dialog.release();
  }
};

namespace vlwalkthru {
// A decimal integer as the dialogs read it: leading blanks, an optional sign, then the digits up
// to the first other character; 0 without leading digits. Clamped to the 32-bit range.
std::int32_t ReadDecimal(std::string_view text);
// A coordinate shown as a length in the application's model unit and length format.
std::string ShowLength(float value);
// A length typed by the user, in the model unit (a bare number counts in it). The units
// library's error passes on when the text does not parse, and Measurement::Error::kNumberExpected
// is raised when the value is no finite float.
float ParseLength(const std::string& text);
}  // namespace vlwalkthru

namespace vlwalkthru {
// Runs the made director's dialog modally and lets it close when the loop ends; when the loop
// throws, the director is disposed of and the failure goes on. Answers the command that ended it.
long RunModal(Owned<CWalkThruDialogDirector> director);
// Sets the flag for the life of the scope, clearing it however the scope is left.
class FlagScope {
 public:
  explicit FlagScope(Boolean& flag) : flag_(flag) { flag_ = true; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;
  ~FlagScope() { flag_ = false; }

 private:
  Boolean& flag_;
};
}  // namespace vlwalkthru
