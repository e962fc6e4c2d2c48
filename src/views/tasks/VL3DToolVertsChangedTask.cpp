#include "tasks/VL3DToolVertsChangedTask.h"

#include <utility>

#include "DETException.h"
#include "Memory.h"
#include "VLUser3DObject.h"

VL3DToolVertsChangedTask::~VL3DToolVertsChangedTask() { PortFreeHandle(vertexCopy); }

void VL3DToolVertsChangedTask::SetObject(VLUser3DObject* recorded) {
  object = recorded;
  Capture();
}

void VL3DToolVertsChangedTask::Capture() {
  PortFreeHandle(vertexCopy);
  vertexCopy = object ? object->CopyVertices() : nullptr;
  vertexCount = vertexCopy ? object->vertexCount : 0;
}

void VL3DToolVertsChangedTask::Undo() {
  if (!vertexCopy || !object) return;
  // The present vertices are copied before any is written: without room for them the move
  // stays as it is and the user is told.
  Handle present = object->CopyVertices();
  ThrowIfNoMemory(present);
  const SInt16 presentCount = object->vertexCount;
  // The kept count first, so that every kept vertex is written back; never past the store.
  if (vertexCount <= object->vertexCapacity) object->vertexCount = vertexCount;
  object->SetVertices(vertexCopy);
  PortFreeHandle(vertexCopy);
  vertexCopy = present;
  vertexCount = presentCount;
  object->CalcFacePlanes();
}
