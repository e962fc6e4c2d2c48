// The class library's file: a file named by volume, folder and name, whose data is opened with a
// permission and closed again through the porting layer's reference numbers.
//
// Failures raise CException (FailOSErr) with the file system's error. A file is closed when the
// object goes; a close at that time reports nothing.
#pragma once

#include "CCollaborator.h"
#include "FileOps.h"
#include "MacTypes.h"
#include "StandardFile.h"

class CFile : public CCollaborator {
  VL_REGISTERED_CLASS(CFile, CCollaborator)

 public:
  CFile() = default;
  ~CFile() override;

  // Names the file (closing it first when it is open).
  void SpecifyFSSpec(const FSSpec* spec);
  // Names the file a save dialog chose; paramErr (raised) when the reply chose none.
  void SpecifyFromReply(const StandardFileReply* reply);
  void GetFSSpec(FSSpec* spec) const { *spec = fileSpec; }
  // The file's name (at most 63 characters).
  void GetName(StringPtr name) const;
  // True when a file of that name is on the disk.
  Boolean ExistsOnDisk() const;

  // Creates an empty file with the creator and type; dupFNErr when one is there.
  void CreateNew(OSType creator, OSType fileType);
  // Removes the file from the disk (it must be closed).
  void Delete();

  // Opens the file's data with the permission (fsRdPerm, fsRdWrPerm, ...). Opening an open file
  // closes it first. The file system's error is raised; nothing stays open then.
  virtual void Open(SInt8 permission);
  // Closes the file when it is open; it is closed afterwards whatever happened. With
  // reportErrors a failing close raises its error, otherwise it is swallowed.
  virtual void Close(Boolean reportErrors);
  Boolean IsOpen() const { return refNum != 0; }
  // The open file's reference number; 0 when closed.
  SInt16 GetRefNum() const { return refNum; }

 protected:
  FSSpec fileSpec;
  SInt16 refNum = 0;
};
