// The native document's notices: the changed flag with its model-changed broadcast, the phases
// window's edits, the name and the Undo item of an inactive document.
#include <algorithm>
#include <vector>

#include "CMenuManager.h"
#include "CWindow.h"
#include "Commands.h"
#include "DETException.h"
#include "ObjectList.h"
#include "Resources.h"
#include "Selection.h"
#include "Unwinding.h"
#include "VLDocument.h"
#include "VLDocumentViews.h"
#include "VLUser3DObject.h"
#include "WatchCursor.h"

UInt8 gModelChangeIsRestore = 0;

namespace {

// The same phases, keys and order: names, shown and selectable switches.
bool SamePhases(VLIndexedCluster& mine, VLIndexedCluster& edited) {
  if (mine.GetNumItems() != edited.GetNumItems()) return false;
  for (long i = 1; i <= mine.GetNumItems(); ++i) {
    if (mine.KeyAt(i) != edited.KeyAt(i)) return false;
    PhaseRecord a, b;
    mine.GetItem(&a, i);
    edited.GetItem(&b, i);
    if (a.visible != b.visible || a.selectable != b.selectable || a.name[0] != b.name[0] ||
        !std::equal(a.name + 1, a.name + 1 + a.name[0], b.name + 1))
      return false;
  }
  return true;
}

}  // namespace

// ---- Changed flag ----

void VLDocument::SetChanged(Boolean changed) {
  // The flag is set even when telling the change fails: a changed document left unmarked would
  // not be asked about at the quit. Setting it asks for no memory.
  struct Mark {
    VLDocument* document;
    Boolean changed;
    ~Mark() {
      gModelChangeIsRestore = 0;
      document->VLAbstractDocument::SetChanged(changed);
    }
  } mark{this, changed};
  NotifyDependents(kModelChanged, &gModelChangeIsRestore);
}

void VLDocument::RevertChanged() {
  gModelChangeIsRestore = 1;
  SetChanged(prevDirty);
}

// ---- Notices from providers ----

void VLDocument::ProviderChanged(CCollaborator* provider, long reason, void* info) {
  if (reason == kMarkChanged) {
    SetChanged(true);
    return;
  }
  if (reason != kPhasesEdited || !info || !itsPhases) {
    VLAbstractDocument::ProviderChanged(provider, reason, info);
    return;
  }
  const auto* edit = static_cast<const PhaseEditRecord*>(info);
  if (!edit->phases) return;
  WatchCursor watch;
  // Phases and the current phase are saved with the document: an edit of either must not be
  // lost by closing without the save question.
  const bool anyEdit = edit->currentPhase != gCurrentPhase || !SamePhases(*itsPhases, *edit->phases);

  // The edited list is copied, and the objects whose phase is shown, hidden or no longer
  // selectable are found, before anything changes: memory that runs out leaves the document's
  // phases as they were, never some of them.
  Owned<VLIndexedCluster> edited(static_cast<VLIndexedCluster*>(edit->phases->Clone()));
  ThrowIfNoMemory(edited.get());
  std::vector<VLUser3DObject*> shown, leaving;
  bool redraw = false;
  for (long i = 1; i <= itsPhases->GetNumItems(); ++i) {
    const std::int32_t key = itsPhases->KeyAt(i);
    if (edit->phases->IndexOfKey(key) == 0) continue;
    PhaseRecord mine, wanted;
    itsPhases->GetItem(&mine, i);
    edit->phases->GetItemByKey(&wanted, key);
    const bool hides = mine.visible && !wanted.visible;
    const bool locks = mine.selectable && !wanted.selectable;
    if (mine.visible == wanted.visible && !locks) continue;
    redraw = redraw || mine.visible != wanted.visible;
    for (VLUser3DObject* object : ObjectsInPhase(GetObjectList(), key)) {
      if (!mine.visible && wanted.visible) shown.push_back(object);
      if ((hides || locks) && object->selected) leaving.push_back(object);
    }
  }
  redraw = redraw || !leaving.empty();
  const bool retitle = edit->currentPhase != gCurrentPhase;

  // The edited list replaces the document's whole, in its order, at once, and the objects of a
  // phase hidden or locked leave the selection; none of it asks for memory. Then the document is
  // marked (telling of it may fail, the mark stays) before the objects are shown.
  itsPhases->ExchangeItems(*edited);
  gCurrentPhase = SInt16(edit->currentPhase);
  PublishObjectLists();
  DeselectEach(leaving);
  if (anyEdit) SetChanged(true);
  for (VLUser3DObject* object : shown) object->MarkChanged();
  TakeCurrentPhase();
  // The object info palette's phase list offers the phases as they are now.
  if (anyEdit) LinkObjectInfoBox();

  if (retitle) UpdateWindowTitle();
  // The phases are the document's: every window of it shows or hides their objects, and the
  // selection they lost.
  if (redraw) {
    if (itsViews) itsViews->RefreshLocator();
    ShowSettingInEveryWindow(false);
  }
}

// ---- Name and Undo item ----

void VLDocument::GetName(StringPtr out) const {
  if (HasFile() || itsWindow)
    VLAbstractDocument::GetName(out);
  else
    out[0] = 0;
}

void VLDocument::ResetUndoText() {
  viewUndo = 0;
  if (IsActive() || !gMenuManager) return;
  Str255 text;
  PortGetListString(text, kClassLibStrings, kUndoStringIndex);
  gMenuManager->SetCommandText(cmdUndo, text);
}
