// The scene document's files: opening, reading, writing, saving through a temporary file,
// reverting, importing further scenes and exporting the objects as a drawing.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "Alerts.h"
#include "AppendingLog.h"
#include "BusyCursor.h"
#include "CApplication.h"
#include "CFileExporter.h"
#include "CProgressDialog.h"
#include "CWindow.h"
#include "DEErrors.h"
#include "DETException.h"
#include "ExceptionReporting.h"
#include "FilePaths.h"
#include "ImportNotice.h"
#include "Q3Core.h"
#include "Q3Group.h"
#include "Refusal.h"
#include "Resources.h"
#include "TemporaryFile.h"
#include "ShellStartup.h"
#include "StandardFile.h"
#include "Ticks.h"
#include "VLProgramSettings.h"
#include "VLDocument.h"
#include "D3TApplication.h"
#include "WatchCursor.h"
#include "document/DUModelDocument.h"
#include "document/DUProgressShown.h"
#include "D3HandleClasses.h"
#include "file/D3ModelFile.h"
#include "geometry/D3GroupEditing.h"
#include "file/DMSave3DMFReply.h"
#include "file/DUMetaFile.h"
#include "file/SceneFileRefusals.h"
#include "window/DUSceneDirector.h"
#include "window/DUWalkThroughHooks.h"

namespace {

constexpr OSType kSceneFileTypes[] = {FourCC("3DMF")};

// The timing logs of reading and writing, in the configuration folder.
vlfiles::AppendingLog gReadLog("ReadModel.log");
vlfiles::AppendingLog gWriteLog("WriteModel.log");

// A line of a timing log while timings are logged: the file's name, its format, the ticks taken.
void LogTiming(vlfiles::AppendingLog& log, DUMetaFile& file, UInt32 ticks) {
  if (!gLogTimings) return;
  Str255 name;
  file.GetName(name);
  log.Append(PStrToStd(name) + "\t" + std::to_string(int(file.GetFileMode())) + "\t" + std::to_string(ticks));
}

// The context a failure of reading or writing passes on with; one that tells nothing (a stop the
// user asked for) stays silent.
[[noreturn]] void RethrowWithContext(std::int32_t context) {
  try {
    throw;
  } catch (DETException& e) {
    if (!IsSilentException(e)) e.SetContext(context);
    throw;
  }
}

// The objects a model holds, its backdrop's among them.
long ObjectCount(const D3Model& model) {
  TQ3Uns32 backdrop = 0;
  if (model.Backdrop()) Q3Group_CountObjects(model.Backdrop(), &backdrop);
  return long(model.Handles().size()) + long(backdrop);
}

// The same file on the disk, however the two name it.
bool SameFile(const FSSpec& a, const FSSpec& b) {
  std::error_code ignored;
  return std::filesystem::equivalent(vlfiles::PathFromSpec(a), vlfiles::PathFromSpec(b), ignored);
}

std::string PathOf(const FSSpec& spec) {
  std::string path;
  ThrowIfOSErr(vlfiles::ResolvePath(spec.vRefNum, spec.parID, spec.name, &path), kDEErrorErrorWritingModelFile);
  return path;
}

}  // namespace

// ---- The file ----

void DUModelDocument::GetFileName(StringPtr fileName) const {
  if (itsFile)
    itsFile->GetName(fileName);
  else
    fileName[0] = 0;
}

Boolean DUModelDocument::FileIsLocked() const { return itsFile && itsFile->IsReadOnly(); }

void DUModelDocument::DisposeFile() {
  if (!itsFile) return;
  itsFile->Close(false);
  delete itsFile;
  itsFile = nullptr;
}

void DUModelDocument::CheckAlreadyOpen(const FSSpec& spec) {
  if (!gApplication) return;
  for (long i = 1; i <= gApplication->CountDirectors(); ++i) {
    CDirector* director = gApplication->GetDirector(i);
    if (director == this) continue;
    FSSpec other;
    CWindow* window = nullptr;
    if (auto* scene = dynamic_cast<DUModelDocument*>(director)) {
      if (!scene->itsFile) continue;
      scene->itsFile->GetFSSpec(&other);
      if (DUSceneDirector* first = scene->GetSceneDirector(1)) window = first->GetWindow();
    } else if (auto* document = dynamic_cast<CDocument*>(director)) {
      if (!document->GetFileSpec(&other)) continue;
      window = document->GetWindow();
    } else {
      continue;
    }
    if (!SameFile(other, spec)) continue;
    if (window) window->Select();
    ThrowError(kDEErrorNone, Str255(""));
  }
}

void DUModelDocument::OpenFile(SFReply* reply) {
  PStrCopy(name, reply->fName, 63);
  auto file = std::make_unique<DUMetaFile>();
  FSSpec spec{};
  spec.vRefNum = reply->vRefNum;
  spec.parID = 0;
  PStrCopy(spec.name, reply->fName, 63);
  file->SpecifyFSSpec(&spec);
  file->GetFSSpec(&spec);
  CheckAlreadyOpen(spec);
  const std::string path = vlfiles::PathFromSpec(spec);
  WithSceneFileRefusal(SceneFileWork::kReading, path, [&] { file->OpenRead(); });
  DisposeFile();
  itsFile = file.release();
  bool whole = false;
  ReadEnd end;
  try {
    whole = ReadModel(model, *itsFile, &end);
  } catch (CException& e) {
    // What was read stays and shows; the document counts as changed.
    if (IsSilentException(e)) throw;
    TellReadInPart(path, end);
  }
  SetChanged(!whole);
  // A scene the window cannot show (one that holds more than a drawing pass meets) is refused
  // with the scene library's reason.
  WithSceneFileRefusal(SceneFileWork::kReading, path, [&] { OpenSceneWindow(1, true); });
}

void DUModelDocument::TellReadInPart(const std::string& path, const ReadEnd& end) {
  const long kept = ObjectCount(model);
  const std::string replaces = kept == 0 ? "an empty scene." : kept == 1 ? "it." : "them.";
  if (end.stopped) {
    // As the drawing import tells a stop: its notice, what was kept, what saving does.
    ImportNotice notice;
    notice.Stopped(kept, "reading", "Saving the scene replaces the file with " + replaces);
    notice.Show(path);
    return;
  }
  const std::string read = kept == 0 ? "Nothing was read before that"
                                     : Counted(kept, "object", "objects") + " read before that " +
                                           (kept == 1 ? "is" : "are") + " shown";
  try {
    RefuseImport(path, end.reason + " " + read + "; saving the scene replaces the file with " + replaces,
                 kReadingContext);
  } catch (CException& e) {
    ReportException(e);
  }
}

// ---- Reading and writing ----

Boolean DUModelDocument::ReadModel(D3Model& target, DUMetaFile& file, ReadEnd* end) {
  const UInt32 start = PortTickCount();
  WatchCursor watch;
  bool whole = false;
  bool stopped = false;
  vlcore::ClearRefusal();
  try {
    DUProgressShown progress(kReadingItem);
    if (!file.IsOpen()) file.OpenRead();
    whole = D3ModelFile::ReadModel(target, file.FileObject(), [&stopped](float fraction) {
      stopped = !DUProgressShown::Update(fraction);
      return !stopped;
    });
    file.Close(true);
  } catch (CException& e) {
    file.Close(false);
    if (IsSilentException(e)) throw;
    FSSpec spec;
    file.GetFSSpec(&spec);
    const std::string path = vlfiles::PathFromSpec(spec);
    const std::string reason = stopped ? "The reading was stopped." : SceneFileReason(e, SceneFileWork::kReading, path);
    if (end) *end = ReadEnd{stopped, reason};
    RefuseImport(path, reason, kReadingContext);
  } catch (...) {
    file.Close(false);
    throw;
  }
  LogTiming(gReadLog, file, PortTickCount() - start);
  return whole;
}

void DUModelDocument::WriteModel(D3Model& source, DUMetaFile& file, D3TMaterialList* materials) {
  const UInt32 start = PortTickCount();
  WatchCursor watch;
  try {
    DUProgressShown progress(kWritingItem);
    if (!file.IsOpen()) file.OpenWrite();
    D3ModelFile::WriteModel(source, file.FileObject(), materials, DUProgressShown::Procedure());
    file.Close(true);
  } catch (...) {
    file.Close(false);
    RethrowWithContext(kWritingContext);
  }
  LogTiming(gWriteLog, file, PortTickCount() - start);
}

// ---- Saving ----

Boolean DUModelDocument::DoSave() {
  if (!itsFile) return DoSaveFileAs();
  return SaveFile(nullptr);
}

Boolean DUModelDocument::DoSaveFileAs() {
  DMSave3DMFReply reply(itsFile ? itsFile->GetFileMode() : kQ3FileModeNormal);
  const std::string prompt = LoadShellString(kSaveAsPrompt);
  if (prompt.empty()) ThrowError(kDEErrorNilPointer, Str255("DUModelDocument::DoSaveAs"));
  std::string proposed = PStrToStd(name);
  if (sourceDocument) {
    if (proposed.size() >= 3 && proposed.compare(proposed.size() - 3, 3, ".vl") == 0) proposed.resize(proposed.size() - 3);
    proposed = proposed.substr(0, 63 - 5) + ".3dmf";
  }
  reply.AskFile(kSaveAsDialog, Str255(prompt), Str255(proposed));
  reply.TakeFileType();
  if (!reply.IsGood()) return false;
  StandardFileReply chosen = reply.GetReply();
  return SaveAs(&chosen, reply.GetFileMode());
}

Boolean DUModelDocument::DoSaveAs(StandardFileReply* reply) {
  return SaveAs(reply, itsFile ? itsFile->GetFileMode() : kQ3FileModeNormal);
}

Boolean DUModelDocument::SaveFile(StandardFileReply* reply) {
  return SaveAs(reply, itsFile ? itsFile->GetFileMode() : kQ3FileModeNormal);
}

Boolean DUModelDocument::SaveAs(StandardFileReply* reply, TQ3FileMode mode) {
  FSSpec target{};
  if (reply) {
    target = reply->sfFile;
  } else if (itsFile) {
    itsFile->GetFSSpec(&target);
  } else {
    return DoSaveFileAs();
  }
  FSSpec own{};
  if (itsFile) itsFile->GetFSSpec(&own);
  const bool ontoOwnFile = itsFile && SameFile(own, target);
  if (ontoOwnFile && itsFile->IsReadOnly()) ThrowError(kLockedFileError, Str255("DUModelDocument::SaveFile"));

  // The model goes into a temporary file beside the target, which takes the target's place only
  // once it is complete: a save that fails or is stopped leaves the old file as it was, and one
  // that is killed leaves a file the next save there removes.
  auto written = std::make_unique<DUMetaFile>();
  written->SetFileMode(mode);
  vlfiles::TemporaryFile temporary;
  // The alert names the file saved to and the reason (the folder that refused, a full disk).
  WithSceneFileRefusal(
      SceneFileWork::kWriting, vlfiles::PathFromSpec(target),
      [&] {
        // A folder that cannot take the temporary file refuses the save at once.
        ThrowIfOSErr(temporary.Make(PathOf(target), vlfiles::TemporaryName::kSceneFile), kDEErrorErrorWritingModelFile);
        written->OpenWriteTemporary(temporary, target, gApplicationSignature, GetFileType());
        WriteModel(model, *written, GetMaterialList());
        if (itsFile) itsFile->Close(false);
        ThrowIfOSErr(temporary.Commit(), kDEErrorErrorWritingModelFile);
      },
      [&] {
        written->Close(false);
        temporary.Abandon();
      },
      &temporary);
  written->SpecifyFSSpec(&target);
  DisposeFile();
  itsFile = written.release();
  SetChanged(false);

  if (reply) {
    itsFile->GetName(name);
    if (untitled) {
      untitled = false;
      if (VLProgramSettings* settings = ProgramSettings()) settings->EndNesting();
    }
    if (sourceDocument) {
      VLDocument* source = sourceDocument;
      ForgetSource();
      source->EndNesting();
    }
  }
  NotifyDependents(kContentsChanged, nullptr);
  return true;
}

Boolean DUModelDocument::Revert() {
  bool whole = true;
  if (itsFile) {
    // The file must still open, and read whole into a model of its own, before anything of the
    // document goes (read-only as before, when the user took it so): a file damaged or cut short
    // since leaves the document as it was.
    FSSpec spec;
    itsFile->GetFSSpec(&spec);
    const std::string path = vlfiles::PathFromSpec(spec);
    const SInt8 permission = itsFile->IsReadOnly() ? SInt8(fsRdPerm) : DUMetaFile::kNoPermission;
    WithSceneFileRefusal(SceneFileWork::kReading, path, [&] { itsFile->OpenRead(permission); });
    ReadEnd end;
    bool readable = false;
    try {
      D3Model saved(nullptr, nullptr, nullptr);
      readable = ReadModel(saved, *itsFile, &end);
    } catch (CException& e) {
      if (IsSilentException(e)) throw;
    }
    if (!readable) {
      const std::string why = end.reason.empty() ? "The file could not be read to its end." : end.reason;
      RefuseImport(path, why + " Revert to Saved reads only a whole file: the scene is kept as it was.", kReadingContext);
    }
    WithSceneFileRefusal(SceneFileWork::kReading, path, [&] { itsFile->OpenRead(permission); });
  }
  // The reader adds the file's walk-through to the movie it finds (as an import does): the
  // unsaved frames go first, so that the document is the saved one again.
  model.Movie().Reset();
  if (itsFile) {
    whole = false;
    try {
      whole = ReadModel(model, *itsFile);
    } catch (CException& e) {
      ReportException(e);
    }
  } else {
    model.Clear();
  }
  SetChanged(!whole);
  DUWalkThroughMovieReread(&model);
  // The saved views in the menu are the file's.
  if (IsInFront()) AddViewsMenu();
  NotifyDependents(kContentsChanged, nullptr);
  return whole;
}

// ---- Import and export ----

void DUModelDocument::ImportModelFile(const FSSpec& spec) {
  DUMetaFile file;
  file.SpecifyFSSpec(&spec);
  WithSceneFileRefusal(SceneFileWork::kReading, vlfiles::PathFromSpec(spec), [&] { file.OpenRead(fsRdPerm); });
  // The file's model shows in no scene until it joins the document's.
  D3Model imported(nullptr, nullptr, nullptr);
  ReadModel(imported, file);
  // Joined to a scene that holds objects, the file's group of objects becomes one of them, a
  // level deeper: groups the scene could not draw, save or export are refused before they join.
  TQ3Uns32 count = 0;
  Q3Group_CountObjects(model.Objects(), &count);
  if (count > 0 && D3GroupNesting(imported.Objects()) + 1 > kQ3GroupMaximumNesting)
    RefuseImport(vlfiles::PathFromSpec(spec),
                 AsSentence(D3GroupNestingRefusal(kD3SceneFileGroupNesting - 1)) +
                     " A file joined to a scene that holds objects goes into a group of its own, a level deeper.",
                 kReadingContext);
  model.AppendModel(imported);
}

void DUModelDocument::ImportChosenFile() {
  StandardFileReply reply;
  PortStandardGetFile(nullptr, 1, kSceneFileTypes, &reply);
  if (!reply.sfGood) return;
  if (reply.sfType != FourCC("3DMF") && reply.sfType != FourCC("3DTX")) {
    PortBeep(50);
    return;
  }
  ImportModelFile(reply.sfFile);
}

namespace {

// The geometries a drawing of a scene leaves out, by kind: every one that is not a triangle mesh.
std::string GeometriesLeftOut(TQ3GroupObject group) {
  D3TypeCount kinds[] = {{0, kQ3GeometryTypeTriMesh, "", ""},
                         {0, kQ3GeometryTypePolyLine, "polylines", "polyline"},
                         {0, kQ3GeometryTypeLine, "lines", "line"},
                         {0, kQ3GeometryTypePoint, "points", "point"},
                         {0, kQ3GeometryTypeMarker, "markers", "marker"},
                         {0, kQ3GeometryTypeMesh, "meshes", "mesh"},
                         {0, kQ3GeometryTypePolyhedron, "polyhedra", "polyhedron"},
                         {0, kQ3ShapeTypeGeometry, "other geometries", "other geometry"}};
  const TQ3Uns32 rows = TQ3Uns32(sizeof kinds / sizeof kinds[0]);
  CountObjectsByType(group, rows, kinds);
  return D3CountedKinds(kinds + 1, rows - 1);
}

}  // namespace

void DUModelDocument::ExportDXF() {
  CFileExporter exporter;
  std::string leftOut;
  bool made = false;
  exporter.ExportGroupDXF([this, &leftOut, &made]() -> TQ3GroupObject {
    made = true;
    // The drawing takes triangle meshes. Where the scene holds meshes or polyhedra (the
    // conversion switched off, or asked for) a copy of its objects, converted, is written, so
    // that none is left out; the scene itself stays as it is.
    D3TypeCount others[] = {{0, kQ3GeometryTypeMesh, "", ""}, {0, kQ3GeometryTypePolyhedron, "", ""}};
    CountObjectsByType(model.Objects(), 2, others);
    if (others[0].count + others[1].count == 0) {
      leftOut = GeometriesLeftOut(model.Objects());
      return Q3Shared_GetReference(model.Objects());
    }
    D3Group copy(Q3Object_Duplicate(model.Objects()));
    if (copy.Get()) copy.IsType(kQ3GeometryTypeTriMesh);
    if (copy.Get()) leftOut = GeometriesLeftOut(copy.Get());
    return copy.Detach();
  });
  // Written (a failure raises, a cancel makes nothing): what the drawing could not take is told.
  if (!made || leftOut.empty()) return;
  PortSetAlertTexts(exporter.lastReply.fName, Str255(leftOut), nullptr, nullptr);
  PortAlert(kLeftOutOfDrawingAlert);
}
