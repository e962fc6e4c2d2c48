// The base of the translators between the model and other programs' files: the types the open
// dialog lists, and the last answer of the translator's dialogs.
#pragma once

#include "CCollaborator.h"
#include "FileReply.h"
#include "MacTypes.h"

class CImportExport : public CCollaborator {
  VL_REGISTERED_CLASS(CImportExport, CCollaborator)

 public:
  enum : SInt16 { kOpenDialog = -4000, kSaveDialog = -3999, kSavePrompt = 2000 };

  CImportExport() = default;

  // Type count 0, the reply not good.
  virtual void Reset();
  // The open dialog (dialog -4000, centred) listing the first typeCount types; the answer is
  // kept in reply. Answers 0.
  virtual SInt16 AskForInputFile();
  // The save dialog (dialog -3999, centred) with the prompt of string 2000 and no proposed name;
  // the answer is kept in reply. Raises as ThrowIfNil when the prompt is missing.
  virtual void AskForOutputFile();

  SInt16 typeCount = 0;
  OSType fileTypes[4] = {};
  FileReply reply;
};
