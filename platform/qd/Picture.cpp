// Pictures as blocks and files: the frame of a picture, pictures from bytes and PICT files, and
// the fixed-point numbers of picture comments. Recording is in PictRecorder.cpp and playing in
// PictPlayer.cpp.

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ByteReader.h"
#include "FileOps.h"
#include "Memory.h"
#include "PictFormat.h"
#include "QDInternal.h"
#include "Refusal.h"
#include "SafeReplace.h"

using namespace qdimpl;
using namespace qdimpl::pict;

Rect PortPictureFrame(PicHandle pic) {
  Handle h = reinterpret_cast<Handle>(pic);
  if (!pic || !*pic) return Rect{};
  vlcore::ByteReader in(*h, std::size_t(PortHandleSize(h)));
  in.U16();  // the size
  Rect frame = in.ReadRect();
  return in.ok() ? frame : Rect{};
}

UInt32 PortDoubleToCommentFixed(double value) {
  vlcore::ByteWriter bytes;
  bytes.U32(UInt32(DoubleToFixed(value)));
  UInt32 out;
  std::memcpy(&out, bytes.bytes().data(), sizeof out);
  return out;
}

double PortCommentFixedToDouble(UInt32 value) {
  return FixedToDouble(Fixed(vlcore::ByteReader(&value, sizeof value).U32()));
}

PicHandle PortPictureFromBytes(const void* data, Size size) {
  if (!data || size < Size(kMinPictSize)) {
    vlcore::NoteRefusal("the picture is shorter than its header");
    SetError(kPictureDataErr);
    return nullptr;
  }
  Handle h = PortHandleFromBytes(data, size);
  if (!h) {
    SetError(memFullErr);
    return nullptr;
  }
  return reinterpret_cast<PicHandle>(h);
}

namespace {

// The writer of a PICT file of the picture, and the codes a file made for it gets.
std::function<OSErr(std::FILE*)> PictFileWriter(Handle h) {
  return [h](std::FILE* f) {
    static const UInt8 header[kPictFileHeaderSize] = {};
    const std::size_t size = std::size_t(PortHandleSize(h));
    const bool written =
        std::fwrite(header, 1, sizeof header, f) == sizeof header && std::fwrite(*h, 1, size, f) == size;
    return written ? OSErr(noErr) : OSErr(ioErr);
  };
}

std::optional<vlfiles::FileCodes> PictCodes(OSType newFileCreator) {
  if (newFileCreator == 0) return std::nullopt;
  return vlfiles::FileCodes{FourCC("PICT"), newFileCreator, true};
}

}  // namespace

OSErr PortWritePictFile(PicHandle pic, const std::string& path, OSType newFileCreator,
                        vlfiles::Replacement::NotPutBackList* notPutBack) {
  if (notPutBack) notPutBack->clear();
  Handle h = reinterpret_cast<Handle>(pic);
  if (!pic || !PortIsHandle(h)) return paramErr;
  // Through a temporary file beside it, as every file that replaces another.
  return vlfiles::ReplaceFile(path, PictFileWriter(h), PictCodes(newFileCreator), notPutBack);
}

OSErr PortWritePictFile(PicHandle pic, const vlfiles::SaveFolder& folder, const std::string& name,
                        OSType newFileCreator, vlfiles::Replacement::NotPutBackList* notPutBack) {
  if (notPutBack) notPutBack->clear();
  Handle h = reinterpret_cast<Handle>(pic);
  if (!pic || !PortIsHandle(h)) return paramErr;
  return vlfiles::ReplaceFile(folder, name, PictFileWriter(h), PictCodes(newFileCreator), notPutBack);
}

OSErr PortReadPictFile(const std::string& path, PicHandle* pic) {
  if (!pic) return paramErr;
  *pic = nullptr;
  // Only a regular file, opened without waiting (a named pipe nobody writes to would hold the
  // program); the opener notes why it refused one.
  OSErr err = noErr;
  std::FILE* f = vlfiles::OpenRegularStream(path, &err);
  if (!f) return err == notAFileErr ? err : OSErr(fnfErr);
  std::vector<UInt8> bytes;
  UInt8 buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    bytes.insert(bytes.end(), buf, buf + n);
    if (bytes.size() > std::size_t(kMaxBlockSize)) break;
  }
  bool readErr = std::ferror(f) != 0;
  std::fclose(f);
  if (readErr) return ioErr;
  if (bytes.size() > std::size_t(kMaxBlockSize))
    return vlcore::Refuse(OSErr(memFullErr), "the picture file is too large");
  if (bytes.size() < kPictFileHeaderSize + kMinPictSize)
    return vlcore::Refuse(OSErr(kPictureDataErr), "the picture file is shorter than its headers");
  PicHandle p = PortPictureFromBytes(bytes.data() + kPictFileHeaderSize, Size(bytes.size() - kPictFileHeaderSize));
  if (!p) return PortQDError();
  OSErr e = PortCheckPicture(p);
  if (e != noErr) {
    PortKillPicture(p);
    return e;
  }
  *pic = p;
  return noErr;
}
