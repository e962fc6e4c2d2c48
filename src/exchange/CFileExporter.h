// The document's exports of its model: one exporter per command, made, run once and disposed of.
// The DWG/DXF exports ask for the file, write the objects of the current object list (from
// position 3: 1 and 2 are the section and working planes) through a DXFExporter and save it.
#pragma once

#include <functional>

#include "CFileHandler.h"

class VLViewTransform;

class CFileExporter : public CFileHandler {
  VL_REGISTERED_CLASS(CFileExporter, CFileHandler)

 public:
  // The model in 3D.
  virtual void ExportModelDXF();
  // The model as the current view shows it: each object projected through a copy of the view's
  // transform and written flat; every object is marked changed after it is written and the view
  // refreshed at the end, also when writing fails.
  virtual void ExportViewDXF();
  // Asks for a picture file: true with the reply kept in lastReply, false (lastReply as it was)
  // when cancelled. Nothing is written.
  virtual Boolean ExportPICT();

  FileReply lastReply;
  // The current view for ExportViewDXF, given by the command's caller (the views lie above).
  VLViewTransform* viewTransform = nullptr;
  std::function<void()> refreshView;

 private:
  void ExportDrawing(bool ofView);
};
