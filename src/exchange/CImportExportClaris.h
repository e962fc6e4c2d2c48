// The translator between the model and Claris CAD drawings (ClarisFormat.h): reading a drawing's
// lines, rectangles and polygons into the current object list as flat polylines, and writing
// every shown object's edges, projected along the current view, as the line records of one layer.
//
// Implemented in CImportExportClaris.cpp (the set-up and the reading) and
// CImportExportClarisWrite.cpp (the writing).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "ByteReader.h"
#include "CImportExport.h"
#include "ClarisFormat.h"
#include "ImportNotice.h"

class VLViewTransform;

class CImportExportClaris : public CImportExport {
  VL_REGISTERED_CLASS(CImportExportClaris, CImportExport)

 public:
  CImportExportClaris() = default;

  // Reset, then the open dialog lists the type 'CAD2' only.
  virtual void Init();
  // The open dialog; when a file is chosen, ReadFile. Answers 0.
  virtual SInt16 Import();
  // Reads the file of the kept reply into the current object list: each line, rectangle and
  // polygon of every layer becomes a selected flat polyline appended at the end. Refuses, with
  // kDEErrorErrorReadingClarisFile and the reason noted, a file without its resource part or
  // its scale resource 'Rset' 256, one whose scale is not a positive finite number, and one
  // whose counts and sizes do not fit its bytes; nothing is made then. A record that is damaged
  // on its own (a polygon whose points lie outside the data block) makes nothing and reading
  // goes on. Past the bounds of one import (ImportNotice.h: objects, and vertices over all of
  // them) it refuses the file naming them, and any failure takes out again what was made: a
  // refused import adds nothing. Answers 0.
  virtual SInt16 ReadFile();
  // ReadFile's work on the file at a path.
  void ReadFileAt(const std::string& path);
  // The save dialog; when a file is chosen, the model as the view shows it (viewTransform; a
  // perspective view is exported as the plan) becomes the chosen file with its resources. The
  // file takes the place of one that exists only once it is complete. Every object's projection
  // is dropped afterwards (marked changed) and the view refreshed (refreshView), also on failure.
  // Every failure raises kDEErrorErrorWritingClarisFile, a model beyond the file's fixed-point
  // coordinates included, and leaves the file system as it was.
  virtual void WriteFile();

  // The bounds of one import: objects, and vertices over all of them (ImportNotice.h).
  long objectLimit = kImportObjectLimit;
  long vertexLimit = kImportVertexLimit;
  // The largest data part an import reads and an export writes (claris::kMaxFileSize): an export
  // past it is refused before it replaces anything, so that the import takes every file written.
  std::size_t largestFile = claris::kMaxFileSize;

  // The current view and its refresh, given by the command's caller (the views lie above).
  VLViewTransform* viewTransform = nullptr;
  std::function<void()> refreshView;
};

// The transform's matrix becomes the orthographic projection along its view: rows s, u, d with
// d the unit view direction (the plane normal), s = unit(d x up), u = d x s, and the look point at
// the origin; x and y of a projected point are in model units, as the pane shows them (x to the
// right, y down). Raises
// kDEErrorErrorWritingClarisFile for a view without a direction or with the up vector along it.
void ClarisSetViewMatrix(VLViewTransform* transform);
// Adds the resources 'Rset', 'Pset' and 'Dinf' 256 for a frame of width w and height h (fixed
// values) to the current resource file. Raises kDEErrorErrorWritingClarisFile on a resource error.
void ClarisWriteResources(SInt32 w, SInt32 h);
// Converts count object records (32 bytes each, little-endian) into selected flat polylines
// appended to the current object list, with the scale of the 'Rset' resource (null: 1) and the
// data block holding the polygons' points (may be empty). Each object is counted in the budget
// given (null: none); one past its bounds is not made and ends the conversion. Answers the
// number of objects made.
SInt32 ClarisReadLayerObjects(vlcore::ByteReader records, SInt32 count, const std::vector<unsigned char>* scale,
                              const std::vector<unsigned char>& dataBlock, ImportBudget* budget = nullptr);
