// The document's imports into its model: one importer per command, made, run once and disposed
// of. Each import asks for the file and appends what it reads to the current object list; it
// answers true when a file was read and false when the user cancelled. What the document does
// afterwards (bounds, redraw, marking it changed, its phases) is the command's business.
//
// Implemented in CFileImporter.cpp and CFileImporterPicture.cpp (the picture import).
#pragma once

#include "CFileHandler.h"
#include "ImportNotice.h"

class CFileImporter : public CFileHandler {
  VL_REGISTERED_CLASS(CFileImporter, CFileHandler)

 public:
  // Type count 1, no file types.
  CFileImporter() = default;

  // Text records of blocks and openings (TextRecordReader). A file that cannot be opened or read
  // raises kDEErrorErrorReadingFile with the I/O error; blocks read before a failure stay.
  virtual Boolean ImportText();
  // A DWG or DXF drawing through a DXFImporter, with the progress dialog up: every model-space
  // entity that converts becomes a selected object at the end of the list, and what was left out
  // (or a stop) is told once at the end (ImportNotice). A file the toolkit does not read raises
  // kDEErrorErrorReadingFile with a message naming the file and the toolkit's reason (for a DWG
  // file of a later version, which one and that an R14 or R12 copy can be read); so does an
  // import past the bounds of one import, which adds nothing. On any failure the progress dialog
  // is taken down and the failure goes on. False when the user cancelled or stopped the load.
  virtual Boolean ImportDrawing();
  // A PICT file's line drawing (PictureImport.h): its framed lines, rectangles, rounded
  // rectangles, ovals and arcs (facetCount segments) and polygons become flat outlines appended
  // to the list, selected at the end. False when the user cancelled. A file of 512 bytes or less
  // (no picture after the header), a picture of another format (PNG, JPEG, GIF, BMP, TIFF), a
  // file that cannot be read, a damaged picture, one that makes no object or one past the bounds
  // of one import raises
  // kDEErrorErrorReadingFile with a message naming the file and why; nothing of it stays.
  virtual Boolean ImportPicture();

  // The drawing import's progress: the fraction to the progress dialog, which draws it and looks
  // for a stop a few times a second (UpdateWhenDue), whose answer it is (false when the user
  // asked to stop). Without a dialog no stop can be asked for: true.
  static Boolean ShowImportProgress(float fraction);

  // Segments of a full circle for the drawing import's curves, given by the command's caller
  // (the document's circle faceting).
  SInt16 facetCount = 40;
  // The bounds of one text-record import: objects, and vertices over all of them (ImportNotice.h).
  long objectLimit = kImportObjectLimit;
  long vertexLimit = kImportVertexLimit;
};
