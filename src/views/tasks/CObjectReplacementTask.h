// Undoable edits that take objects out of the document and put others in their place (arrays of
// copies, scaled copies, walls made from lines). The task keeps both lists; each Undo or Redo
// takes one set out of the document, puts the other back, and exchanges the lists, so that
// `replaced` always holds the objects that are out of the document.
#pragma once

#include <functional>

#include "CTask.h"
#include "Vector3d.h"

class CDuplicator;
class VLArray;
class VLUser3DObject;

class CObjectReplacementTask : public CTask {
  VL_REGISTERED_CLASS(CObjectReplacementTask, CTask)

 public:
  CObjectReplacementTask() = default;
  // Disposes of the objects out of the document (those of `replaced`), then of both lists.
  ~CObjectReplacementTask() override;

  // Makes both lists (empty). Raises kDEErrorNilPointer when one cannot be made.
  virtual void MakeLists();
  // The exchange, for Undo and Redo alike: every object of `replacing` leaves the document (an
  // opening its owner), every object of `replaced` comes back (appended to the object list and
  // selected; an opening put back on its owner and selected with the opening select tool), and
  // the lists exchange. The undone flag is not touched. It takes the memory it needs before it
  // changes anything: when memory runs out it raises with the document, the selection and the
  // lists as they were.
  void Undo() override;
  virtual void SetDuplicator(CDuplicator* duplicator) { itsDuplicator = duplicator; }
  // The centre of a circular array, or the three scale factors.
  virtual void SetPoint(const Vector3d& value) { point = value; }

  VLArray* GetReplaced() const { return replaced; }
  VLArray* GetReplacing() const { return replacing; }

 protected:
  // Lists every selected model object in `replaced`, changing nothing else; the section and
  // working planes at positions 1 and 2 are never taken. With openingsAlone, of an owner with a
  // current opening that opening is listed instead.
  void TakeSelection(Boolean openingsAlone = false);
  // Makes the replacements of one object: true with a new list of them (already in the document
  // and selected), false with none (the object's kind makes none). A failure raised leaves none
  // of them behind.
  using Replacement = std::function<Boolean(VLUser3DObject* object, VLArray** made)>;
  // The Do of the arrays, wallify and the scale: the lists made, the selection listed
  // (TakeSelection), and each listed object, the last first, replaced by what the replacement
  // makes. An object it makes nothing for stays where it is, selected, and the task does not
  // keep it. The replaced objects leave the document (deselected) only once every replacement is
  // made, in steps that allocate nothing: a failure raised (memory run out above all), like the
  // exit to the shell from a question a replacement asks, takes every replacement out again and
  // passes on, the document, the selection and the current openings as they were, the task
  // holding nothing.
  void ReplaceSelection(const Replacement& replacement, Boolean openingsAlone = false);

  VLArray* replaced = nullptr;
  VLArray* replacing = nullptr;
  CDuplicator* itsDuplicator = nullptr;
  Vector3d point;
};
