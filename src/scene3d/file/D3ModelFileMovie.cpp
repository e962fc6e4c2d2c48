// The walk-through's own files: its movie alone, exported and imported by the walk-through editor.
#include <string>

#include "CApplication.h"
#include "DETException.h"
#include "FileOps.h"
#include "FileTypes.h"
#include "PString.h"
#include "TemporaryFile.h"
#include "Resources.h"
#include "StandardFile.h"
#include "file/D3ModelFile.h"
#include "file/DMSave3DMFReply.h"
#include "file/DUMetaFile.h"
#include "file/SceneFileRefusals.h"

namespace {

constexpr OSType k3DMFType = FourCC("3DMF");
// The prompt of the walk-through export.
constexpr SInt16 kExportPromptString = 150;
constexpr SInt16 kSave3DMFDialog = 6000;

}  // namespace

D3KeyFrameList D3ModelFile::ReadMovieFrames(TQ3FileObject file) {
  D3KeyFrameList frames;
  const TQ3ObjectType movieType = D3MovieSequenceClass::Type();
  while (!Q3File_IsEndOfFile(file)) {
    // The scene library cannot tell an object's class before reading it, so every object is read
    // and only the movie groups are kept.
    D3Object object(Q3File_ReadObject(file));
    if (!object.Get()) ThrowError(kDEErrorErrorReadingModelFile, Str255("D3ModelFile::ImportObjects"));
    if (movieType != 0 && Q3Object_IsType(object.Get(), movieType)) frames.splice(frames.end(), D3MovieSequence::KeyFramesOf(object.Get()));
  }
  return frames;
}

void D3ModelFile::ImportObjects(D3Model& model) {
  StandardFileReply reply;
  PortStandardGetFile(nullptr, 1, &k3DMFType, &reply);
  if (!reply.sfGood) return;
  DUMetaFile file;
  file.SpecifyFromReply(&reply);
  D3KeyFrameList frames;
  WithSceneFileRefusal(SceneFileWork::kReading, vlfiles::PathFromSpec(reply.sfFile), [&] {
    file.OpenRead(fsRdPerm);
    frames = ReadMovieFrames(file.FileObject());
    file.Close(true);
  });
  if (frames.empty()) return;
  model.Movie().InsertListAfterCurrent(frames);
  model.NotifyObservers();
}

void D3ModelFile::WriteMovie(const D3Model& model, TQ3FileObject file) {
  D3Object view(Q3View_New());
  ThrowIfNilWithMessage(view.Get(), Str255("D3ModelFile::ExportObjects"));
  if (Q3View_StartWriting(view.Get(), file) != kQ3Success)
    ThrowError(kDEErrorErrorWritingModelFile, Str255("D3ModelFile::ExportObjects"));
  TQ3ViewStatus status = kQ3ViewStatusDone;
  do {
    model.Movie().Submit(view.Get());
    status = Q3View_EndWriting(view.Get());
  } while (status == kQ3ViewStatusRetraverse);
  if (status != kQ3ViewStatusDone) ThrowError(kDEErrorErrorWritingModelFile, Str255("D3ModelFile::ExportObjects"));
}

void D3ModelFile::ExportObjects(D3Model& model) {
  Str255 prompt;
  PortGetListString(prompt, kExportPromptString, 1);
  DMSave3DMFReply reply(kQ3FileModeNormal);
  reply.AskFile(kSave3DMFDialog, prompt, Str255("Walk-through"));
  if (!reply.IsGood()) return;
  reply.TakeFileType();
  const FSSpec& target = reply.GetFile();
  const std::string targetPath = vlfiles::PathFromSpec(target);
  // The movie goes into a temporary file beside the chosen one, which takes its name only once it
  // is complete: a file being replaced stays as it was until then.
  DUMetaFile file;
  file.SetFileMode(reply.GetFileMode());
  vlfiles::TemporaryFile temporary;
  WithSceneFileRefusal(
      SceneFileWork::kWriting, targetPath,
      [&] {
        ThrowIfOSErr(temporary.Make(targetPath, vlfiles::TemporaryName::kSceneFile), kDEErrorErrorWritingModelFile);
        file.OpenWriteTemporary(temporary, target, gApplicationSignature, k3DMFType);
        WriteMovie(model, file.FileObject());
        file.Close(true);
        ThrowIfOSErr(temporary.Commit(), kDEErrorErrorWritingModelFile);
      },
      [&] {
        file.Close(false);
        temporary.Abandon();
      },
      &temporary);
}
