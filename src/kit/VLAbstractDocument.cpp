/*
 * Builds documents in two steps: the constructors record the printable flag and the material list,
 * and InitNewDocument then runs the class library's set-up with a printable argument of its own.
 */
#include "VLAbstractDocument.h"

#include "Commands.h"
#include "Resources.h"

VLAbstractDocument::VLAbstractDocument() : VLAbstractDocument(true) {}

VLAbstractDocument::VLAbstractDocument(Boolean printable) : constructedPrintable(printable) {}

VLAbstractDocument::VLAbstractDocument(Boolean printable, const VLAbstractDocument& source)
    : constructedPrintable(printable), itsMaterialList(source.itsMaterialList) {}

// The untitled number is ignored at this level.
void VLAbstractDocument::InitNewDocument(CDirectorOwner* supervisor, Boolean isPrintable, SInt16) {
  IDocument(supervisor, isPrintable);
}

void VLAbstractDocument::UntitledTitle(SInt16 number, StringPtr title) {
  PortGetListString(title, kClassLibStrings, kUntitledStringIndex);
  // Zero and negative numbers get the bare title too; 3 goes on to add a blank and "3".
  if (number <= 1) return;
  Str255 digits;
  PortNumToString(number, digits);
  PStrConcat(title, Str255(" "));
  PStrConcat(title, digits);
}

DocumentMaker gSceneDocumentMaker = nullptr;
