// What the model's exporters and importers share: asking the user for a file through the
// platform's dialogs with the types they offer, and making the file object of the chosen file.
#pragma once

#include "CCollaborator.h"
#include "FileReply.h"
#include "MacTypes.h"

class VLANSIDataFile;

class CFileHandler : public CCollaborator {
  VL_REGISTERED_CLASS(CFileHandler, CCollaborator)

 public:
  enum : SInt16 { kPutFile = 0, kGetFile = 1 };

  // Runs the put dialog (mode 0: the first typeCount types offered, defaultName proposed) or
  // the open dialog (mode 1: the first three types listed); any other mode leaves the reply.
  virtual void AskForFile(FileReply* reply, ConstStringPtr defaultName, SInt16 mode);
  // The file object of the reply's file, its path made, stored in *file before anything can
  // fail so that the caller disposes of it whatever happens. Fails with the file system's error.
  virtual void MakeFileObject(FileReply reply, VLANSIDataFile** file);

  OSType fileTypes[4] = {};
  SInt16 typeCount = 1;
};
