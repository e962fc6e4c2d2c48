// The Claris CAD reader's entry and the picture import's: a drawing's data part with its scale
// resource, and a picture played through the import's procedures, each into a fresh model.
#include <algorithm>

#include "CImportExportClaris.h"
#include "DETException.h"
#include "FuzzModel.h"
#include "FuzzSupport.h"
#include "Memory.h"
#include "PictureImport.h"
#include "QuickDraw.h"
#include "Resources.h"
#include "Unwinding.h"
#include "VLUser3DObject.h"

namespace vlfuzz {

namespace {

// The data part as the file, and a resource part holding 'Rset' 256 unless there is none.
bool HoldDrawing(const ScratchFile& scratch, const std::uint8_t* data, std::size_t size, const std::uint8_t* scale,
                 std::size_t scaleSize, bool withResources) {
  if (!scratch.Hold(data, size)) return false;
  if (!withResources) return true;
  PortCreateResFilePath(scratch.path.c_str());
  const SInt16 ref = PortOpenResFilePath(scratch.path.c_str(), kResPermReadWrite);
  if (ref == -1) return false;
  Handle rset = PortHandleFromBytes(scale, Size(scaleSize));
  if (rset) PortAddResource(rset, FourCC("Rset"), 256, nullptr);
  PortCloseResFile(ref);
  return true;
}

}  // namespace

Outcome ReadClaris(const std::uint8_t* data, std::size_t size) {
  Begin();
  // The first two bytes: the scale resource's length (0xFFFF: no resource part), its bytes next.
  if (size < 2) return Refused("the input has no resource length");
  const std::size_t length = std::size_t(data[0]) | std::size_t(data[1]) << 8;
  const bool withResources = length != 0xFFFF;
  const std::size_t scaleSize = withResources ? std::min(length, size - 2) : 0;
  static ScratchFile scratch("vl-claris-fuzz");
  if (!HoldDrawing(scratch, data + 2 + scaleSize, size - 2 - scaleSize, data + 2, scaleSize, withResources))
    return Refused("the scratch file cannot be written");
  FreshModel model;
  try {
    Owned<CImportExportClaris> translator(new CImportExportClaris);
    translator->Init();
    translator->ReadFileAt(scratch.path);
  } catch (const DETException& refusal) {
    if (refusal.GetCode() != kDEErrorErrorReadingClarisFile) throw;
    return Refused();
  }
  return Accepted();
}

Outcome ImportPicture(const std::uint8_t* data, std::size_t size) {
  Begin();
  PicHandle picture = PortPictureFromBytes(data, Size(size));
  if (!picture) return Refused();
  Outcome outcome = Accepted();
  if (PortCheckPicture(picture) != noErr) {
    outcome = Refused();
  } else {
    FreshModel model;
    gPictureFacets = 24;
    if (PlayPictureIntoModel(picture) != noErr) outcome = Refused();
    for (VLUser3DObject* object : gPictureObjects) object->Select();
    gPictureObjects.clear();
  }
  PortKillPicture(picture);
  return outcome;
}

}  // namespace vlfuzz
