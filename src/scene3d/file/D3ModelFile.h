// The scene model file: a model read from and written to 3DMF, with its settings set (unit,
// axes, preferences, version), the document's materials, the walk-through movie, the saved views
// (view hints), the backdrop and the objects, in that order.
//
// The file's bytes are outside input: a settings set whose scale or axes would make the model's
// unit or orientation unusable is ignored item by item; saved views whose camera cannot be looked
// through lose the camera; lights of no direction keep the default sun's.
//
// Implemented in D3ModelFile.cpp (reading and writing) and D3ModelFileMovie.cpp (the walk-through
// import and export).
#pragma once

#include <functional>

#include "Q3.h"
#include "model/D3Model.h"

class D3TMaterialList;

// Called with the fraction done (0 to 1); answers whether to go on. An empty function: no progress.
using D3ProgressProc = std::function<bool(float fraction)>;

class D3ModelFile {
 public:
  // The version the settings set carries.
  static constexpr std::int16_t kVersionMajor = 1;
  static constexpr std::int16_t kVersionMinor = 7;

  // Writes the model into the file object, which is open for writing: the settings set, the
  // materials (when a list is given), the movie, the view hints of the open scenes (each scene's
  // current view), the model's saved view hints, its other view hints, the backdrop and the
  // objects. Progress is reported after the head and after each object; when the callback
  // answers false nothing more is submitted and kDEErrorUnspecified (-10000) is raised with
  // "D3ModelFile::WriteModel" once the pass is ended. Everything made is released on every exit.
  static void WriteModel(D3Model& model, TQ3FileObject file, D3TMaterialList* materials,
                         const D3ProgressProc& progress = {});
  // Replaces the model's backdrop, objects, lights and view hints with the file's (open for
  // reading) and inserts the file's walk-through frames after the movie's current frame. True
  // when the file was read to its end. An object that cannot be read, or whose groups nest
  // deeper than a scene keeps a file's (kD3SceneFileGroupNesting, the refusal naming that bound),
  // raises kDEErrorErrorReadingModelFile (-9988) with "D3ModelFile::ReadModel"; what was read
  // before it stays in the model. The model notifies its observers once at the end (not when raising).
  static bool ReadModel(D3Model& model, TQ3FileObject file, const D3ProgressProc& progress = {});

  // The walk-through import: asks for a '3DMF' file (the standard open dialog); when one is
  // chosen, inserts the key frames of its movie groups after the movie's current frame (the
  // file's time base and rate are not taken) and notifies. Errors are raised as ReadMovieFrames does.
  static void ImportObjects(D3Model& model);
  // The reading loop of the import on a file object open for reading: the key frames of every
  // movie group, in order; other objects are passed over. An object that cannot be read raises
  // -9988 with "D3ModelFile::ImportObjects".
  static D3KeyFrameList ReadMovieFrames(TQ3FileObject file);
  // The walk-through export: asks for a file with dialog 6000 (binary or text, the prompt of
  // 'STR#' 150); when confirmed, writes only the model's movie into a new '3DMF' file of the
  // application's creator. A file it replaces stays as it was until the new one is complete
  // beside it (then it takes its place); a failed write leaves no new file behind.
  static void ExportObjects(D3Model& model);
  // Writes the movie alone into a file object open for writing.
  static void WriteMovie(const D3Model& model, TQ3FileObject file);

  // How far reading a file has come: its position over its length, or 0.5 when either cannot be
  // told (a file not being read, or of no length).
  static float ReadFraction(TQ3FileObject file);

  // Whether axes read from a file can orient the model: every vector finite and of some length,
  // and the rows east, north and up of the model-to-world matrix independent (so that it has an
  // inverse).
  static bool IsSoundOrientation(const TQ3Vector3D& east, const TQ3Vector3D& up, const TQ3Vector3D& north,
                                 const TQ3Vector3D& forward);
};
