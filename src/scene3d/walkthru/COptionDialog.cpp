/*
 * Edits the time base and frame rate of a movie sequence and shows which compressor it uses. The
 * director fills the fields from the movie once the dialog is made, and on OK writes them back
 * before the base class ends the dialog. Out-of-range numbers are replaced rather than refused, so
 * OK does not keep the dialog open over them. The global flag follows the dialog object's life,
 * not the director's.
 */
#include "COptionDialog.h"

#include <string>

#include "CQD3DCameraTable.h"
#include "CRadioControl.h"
#include "Commands.h"
#include "DETException.h"
#include "PString.h"
#include "model/D3MovieSequence.h"

namespace {

using Item = CWalkThruDialog::Item;
using Kind = CWalkThruDialog::ItemKind;

// Each radio button listed in kCompressors needs an entry here, because IOptionDialog looks it up
// by id to deactivate it.
constexpr Item kOptionItems[] = {
    {Kind::kStatic, "Base Time Unit:", 120, 15, 10, 10, 0, 0},
    {Kind::kEditable, "", 30, 15, 100, 10, COptionDialog::kTimeBaseItem, 0},
    {Kind::kStatic, "Interpolation fps:", 120, 15, 10, 50, 0, 0},
    {Kind::kEditable, "", 30, 15, 100, 50, COptionDialog::kRateItem, 0},
    {Kind::kStatic, "Movie Compression", 100, 15, 10, 80, 0, 0},
    {Kind::kRadio, "Video", 60, 15, 20, 100, COptionDialog::kVideoItem, 0},
    {Kind::kRadio, "Cinepak Video", 100, 15, 20, 120, COptionDialog::kCinepakItem, 0},
    {Kind::kRadio, "Animation", 100, 15, 20, 140, COptionDialog::kAnimationItem, 0},
    {Kind::kButton, "Ok", 50, 18, 265, 165, 0, cmdOK},
    {Kind::kButton, "Cancel", 50, 18, 325, 165, 0, cmdCancel},
};

// The compressors by radio button.
constexpr struct {
  // Fill and Store both go through this table, so a button and its code cannot disagree between
  // showing and storing. Codes have four characters, hence the space that ends "rle ".
  SInt16 item;
  std::uint32_t code;
} kCompressors[] = {{COptionDialog::kVideoItem, Q3FourCC("rpza")},
                    {COptionDialog::kCinepakItem, Q3FourCC("cvid")},
                    {COptionDialog::kAnimationItem, Q3FourCC("rle ")}};

}  // namespace

// ---- The dialog ----

COptionDialog::~COptionDialog() { gOptionsDialogOpen = false; }

void COptionDialog::IOptionDialog(CBureaucrat* supervisor) {
  // Only the destructor clears the flag, so it stays set until the dialog object is deleted, not
  // merely closed.
  gOptionsDialogOpen = true;
  IWalkThruDialog(Str255("Movie Options"), supervisor, {kOptionItems});
  // The compressor is shown, not chosen here.
  for (const auto& compressor : kCompressors) RadioItem(compressor.item)->Deactivate();
}

// ---- The director ----

void COptionDirector::IOptionDirector(D3MovieSequence* newMovie, CDirectorOwner* supervisor) {
  IDialogDirector(supervisor);
  movie = newMovie;
  MakeDialog<COptionDialog>([this](COptionDialog& dialog) { dialog.IOptionDialog(this); });
  Fill();
}

void COptionDirector::Fill() {
  if (!movie) return;
  CWalkThruDialog* dialog = GetWalkThruDialog();
  dialog->SetItemText(COptionDialog::kTimeBaseItem, std::to_string(movie->TimeBase()));
  dialog->SetItemText(COptionDialog::kRateItem, std::to_string(movie->FramesPerSecond()));
  // A compressor missing from the table lights no button, and Store then keeps the movie's code.
  for (const auto& compressor : kCompressors)
    if (movie->Compressor() == compressor.code) dialog->SetRadio(compressor.item, true);
}

void COptionDirector::Store() {
  if (!movie) return;
  CWalkThruDialog* dialog = GetWalkThruDialog();
  if (const std::int32_t timeBase = vlwalkthru::ReadDecimal(dialog->GetItemText(COptionDialog::kTimeBaseItem))) {
    // The range is tested before narrowing: 65537 would become 1 as a 16-bit number and pass. Here
    // it gives 60, as 61 does.
    movie->SetTimeBase(timeBase >= 1 && timeBase <= 60 ? std::int16_t(timeBase) : kFallbackTimeBase);
    // Read back from the movie, so new frames get the corrected value and not the typed one.
    gDefaultFrameDuration = movie->TimeBase();
  }
  if (const std::int32_t rate = vlwalkthru::ReadDecimal(dialog->GetItemText(COptionDialog::kRateItem)))
    movie->SetFramesPerSecond(rate >= 1 && rate <= 60 ? std::int16_t(rate) : kFallbackRate);
  for (const auto& compressor : kCompressors) {
    if (dialog->IsRadioSet(compressor.item)) {
      movie->SetCompressor(compressor.code);
      break;
    }
  }
}

void COptionDirector::DoCommand(long command) {
  if (command == cmdOK) Store();
  CWalkThruDialogDirector::DoCommand(command);
}
