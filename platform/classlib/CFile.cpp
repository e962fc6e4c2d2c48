#include "CFile.h"

#include "CException.h"
#include "PString.h"

CFile::~CFile() {
  // Not the virtual Close: a subclass is gone by now and has closed what it added.
  if (refNum != 0) PortFSClose(refNum);
}

void CFile::SpecifyFSSpec(const FSSpec* spec) {
  if (!spec) FailOSErr(paramErr);
  Close(false);
  fileSpec = *spec;
}

void CFile::SpecifyFromReply(const StandardFileReply* reply) {
  if (!reply || !reply->sfGood) FailOSErr(paramErr);
  SpecifyFSSpec(&reply->sfFile);
}

void CFile::GetName(StringPtr name) const { PStrCopy(name, fileSpec.name, 63); }

Boolean CFile::ExistsOnDisk() const {
  FInfo info;
  return PortFSpGetFInfo(&fileSpec, &info) == noErr;
}

void CFile::CreateNew(OSType creator, OSType fileType) { FailOSErr(PortFSpCreate(&fileSpec, creator, fileType)); }

void CFile::Delete() {
  Close(false);
  FailOSErr(PortFSpDelete(&fileSpec));
}

void CFile::Open(SInt8 permission) {
  Close(false);
  SInt16 opened = 0;
  const OSErr err = PortFSpOpenDF(&fileSpec, permission, &opened);
  // A file already open for writing here answers its number with the error: it is not ours.
  if (err != noErr) FailOSErr(err);
  refNum = opened;
}

void CFile::Close(Boolean reportErrors) {
  if (refNum == 0) return;
  const SInt16 closing = refNum;
  refNum = 0;
  const OSErr err = PortFSClose(closing);
  if (reportErrors) FailOSErr(err);
}
