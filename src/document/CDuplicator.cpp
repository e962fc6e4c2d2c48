#include "CDuplicator.h"

#include <cstdio>
#include <new>
#include <string>

#include "Alerts.h"
#include "DETException.h"
#include "Format.h"
#include "NameToUnitTable.h"
#include "ObjectList.h"
#include "SettingsDialog.h"
#include "TextLines.h"
#include "UnitBase.h"
#include "VLDocument.h"
#include "VLOpening.h"
#include "VLOpeningOwner.h"
#include "VLUser3DObject.h"

namespace {

constexpr SInt16 kWallThicknessDefault = 7;  // of the defaults string list 2700
constexpr double kDefaultWallThickness = 0.5;

// The array dialogs' items.
enum : SInt16 { kOKItem = 1, kCancelItem = 2, kCountItem = 6, kFirstValueItem = 7 };

VLOpeningOwner* OwnerOfOpening(VLUser3DObject* object) {
  auto* opening = object->typeCode == kObjectTypeOpening ? dynamic_cast<VLOpening*>(object) : nullptr;
  return opening ? opening->owner : nullptr;
}

// A count as "%d" reads it, held in 16 bits: false for a text that is no number or a number the
// count cannot hold (it would wrap).
bool ReadCount(const Str255& typed, SInt16* count) {
  long value = 0;
  if (std::sscanf(PStrToStd(typed).c_str(), "%ld", &value) != 1 || value < -32768 || value > 32767) return false;
  *count = SInt16(value);
  return true;
}

}  // namespace

void CDuplicator::IDuplicator(VLDocument* owner) {
  document = owner;
  sweep = 0;
  duplicateOffset = {1.0, 1.0, 0.0};
  linearOffset = {1.0, 1.0, 0.0};
  angle = 0.0;
  rise = 0.0;
  count = 1;
  wallThickness = vltext::DefaultLength(kWallThicknessDefault, kDefaultWallThickness);
}

Boolean CDuplicator::Duplicate(VLUser3DObject* object, VLUser3DObject** copy) {
  *copy = nullptr;
  object->DuplicateMoved(copy, &duplicateOffset);
  return *copy != nullptr;
}

void CDuplicator::SetDuplicateOffset(double distance) {
  duplicateOffset.x = distance;
  duplicateOffset.y = distance;
}

// ---- Arrays ----

void CDuplicator::Place(VLUser3DObject* copy, VLArray* copies) {
  // Listed first: from then on a failure finds it and takes it out again. Should the list not
  // take it, it goes at once, out of the selection first.
  struct Unlisted {
    VLUser3DObject* copy;
    bool listed = false;
    ~Unlisted() {
      if (listed) return;
      copy->Deselect();
      copy->Dispose();
    }
  } guard{copy};
  copies->AppendPointer(copy);
  guard.listed = true;
  // An opening's copy is on its owner already.
  if (!OwnerOfOpening(copy)) document->GetObjectList()->AppendPointer(copy);
}

CDuplicator::Unfinished::~Unfinished() {
  if (finished || !*list) return;
  VLArray* made = *list;
  WithdrawMade(duplicator->document->GetObjectList(), made, 1, true);
  delete made;
  *list = nullptr;
}

template <class Step>
Boolean CDuplicator::MakeArray(VLUser3DObject* object, VLArray** copies, Step step) {
  *copies = new (std::nothrow) VLArray(VLArray::kPointerSize);
  ThrowIfNoMemory(*copies);
  // However the array ends unfinished (a copy not made, or a failure raised), every copy made so
  // far leaves the model again and the list goes.
  Unfinished rollback{this, copies};

  const Vector3d inPlace{0.0, 0.0, 0.0};
  VLUser3DObject* previous = nullptr;
  object->DuplicateMoved(&previous, &inPlace);
  if (!previous) return false;
  Place(previous, *copies);
  for (SInt16 k = 1; k < count; ++k) {
    // The second copy comes from the object itself, each later one from the copy before.
    previous = step(k == 1 ? object : previous);
    if (!previous) return false;
  }
  rollback.finished = true;
  return true;
}

Boolean CDuplicator::LinearArray(VLUser3DObject* object, VLArray** copies) {
  VLArray* list = nullptr;
  const Boolean made = MakeArray(object, &list, [&](VLUser3DObject* from) {
    VLUser3DObject* next = nullptr;
    from->DuplicateMoved(&next, &linearOffset);
    if (next) Place(next, list);
    return next;
  });
  *copies = list;
  return made;
}

Boolean CDuplicator::CircularArray(VLUser3DObject* object, Vector3d* centre, VLArray** copies) {
  *copies = nullptr;
  if (sweep) return SweepArray(object, centre, copies);
  VLArray* list = nullptr;
  const Vector3d up{0.0, 0.0, rise};
  const Boolean made = MakeArray(object, &list, [&](VLUser3DObject* from) {
    VLUser3DObject* next = nullptr;
    from->DuplicateMoved(&next, &up);
    if (!next) return next;
    Place(next, list);
    next->GetPlanCentre(centre);
    next->Rotate(angle, centre);
    document->ExtendModelBounds(next);
    return next;
  });
  *copies = list;
  return made;
}

// ---- The array dialog ----

Boolean CDuplicator::RunArrayDialog(Boolean linear) {
  const SInt16 id = linear ? kLinearDialog : sweep ? kSweptDialog : kCircularDialog;
  SettingsDialog frame(id, SettingsDialog::Placement::kThirdDown);
  if (!frame.Get()) return false;

  char number[16];
  std::snprintf(number, sizeof number, "%d", int(count));
  frame.SetText(kCountItem, Str255(number));
  const auto showLength = [&](SInt16 item, double value) {
    frame.SetText(item, Str255(vltext::ShowMeasurement(value, gFeet, gLengthFormat)));
  };
  if (linear) {
    showLength(kFirstValueItem, linearOffset.x);
    showLength(kFirstValueItem + 1, linearOffset.y);
    showLength(kFirstValueItem + 2, linearOffset.z);
  } else {
    frame.SetText(kFirstValueItem, Str255(vltext::ShowMeasurement(angle, gDegrees, gAngleFormat)));
    showLength(kFirstValueItem + 1, rise);
  }
  frame.SelectText(kCountItem);
  frame.Show();

  for (;;) {
    const SInt16 hit = frame.Run();
    if (hit == kCancelItem) return false;
    if (hit != kOKItem) continue;
    // Every item is read, each bad one beeping; the values are kept only when all read, so
    // that a refused OK followed by Cancel changes nothing.
    SInt16 wrong = 0;
    const auto refuse = [&](SInt16 item) {
      PortBeep(1);
      if (!wrong) wrong = item;
    };
    Str255 typed;
    SInt16 newCount = 0;
    frame.GetText(kCountItem, &typed);
    if (!ReadCount(typed, &newCount)) refuse(kCountItem);
    const auto read = [&](SInt16 item, const NameToUnitTable& names, const UnitBase& bare, const UnitBase& model,
                          double* value) {
      frame.GetText(item, &typed);
      if (!vltext::ParseMeasurement(PStrToStd(typed), names, bare, model, value)) refuse(item);
    };
    double values[3] = {};
    if (linear) {
      for (SInt16 i = 0; i < 3; ++i)
        read(SInt16(kFirstValueItem + i), gLengthNameTable, gLengthEntryUnit, gFeet, &values[i]);
    } else {
      read(kFirstValueItem, gAngleNameTable, gAngleEntryUnit, gDegrees, &values[0]);
      read(kFirstValueItem + 1, gLengthNameTable, gLengthEntryUnit, gFeet, &values[1]);
    }
    if (wrong) {
      frame.SelectText(wrong);
      continue;
    }
    count = newCount;
    if (linear) {
      linearOffset = {values[0], values[1], values[2]};
    } else {
      angle = values[0];
      rise = values[1];
    }
    return true;
  }
}
