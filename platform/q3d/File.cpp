// File objects, the primitive reads and writes of registered classes, unknown
// objects, and writing through views.
#include <cerrno>
#include <cstdlib>

#include "ByteReader.h"
#include "Refusal.h"
#include "internal/Classes.h"
#include "internal/Metafile.h"
#include "internal/MetafileFormat.h"
#include "internal/Storage.h"
#include "internal/View.h"

namespace q3d {
namespace {

// Ties a storage to a ReadContext or a WriteContext while a file is open, and carries the calls
// made on it. Opening for reading loads the whole storage and picks a binary or text reader from
// its first bytes; writing gathers everything in the context, and Finish puts it on the storage at
// close. The primitive reads and writes work only while an object's read or write method runs. A
// view is bound to a file already open for writing, and ending the view's writing does not close
// that file. The storage's inUse flag is set on opening and cleared by Finish.
struct FileObj : OpaqueTQ3Object {
  using OpaqueTQ3Object::OpaqueTQ3Object;
  // The status of this last write is lost, so whoever needs to know whether the file reached its
  // storage must close it first.
  ~FileObj() override {
    // An open file being written is finished as it goes; nothing may escape here.
    try {
      Finish(false);
    } catch (...) {
    }
  }
  // The clone starts closed and without an idle method: just the storage is carried over.
  Ref Clone() const override {
    Ref copy(new FileObj(cls));
    static_cast<FileObj*>(copy.get())->storage = storage.Copy();
    return copy;
  }

  // The cast relies on Q3File_SetStorage having checked the type. The result is null while no
  // storage is set.
  StorageObject* Store() const { return static_cast<StorageObject*>(storage.get()); }
  // At most one of the two is set, since both open functions refuse a file that is already open.
  bool IsOpen() const { return reading || writing; }

  // Ends reading or writing; writing puts the file on the storage unless cancelled.
  TQ3Status Finish(bool cancel) {
    TQ3Status status = kQ3Success;
    if (writing) {
      // Taking the context out first means the file counts as closed on every way out of here,
      // failures included. A failed close therefore cannot be tried again, and what was written is
      // dropped with the context.
      std::unique_ptr<WriteContext> ctx = std::move(writing);
      // A file no reader would take is not put on the storage: what it held stays as it was.
      if (!cancel && ctx->TooLarge()) {
        Store()->inUse = false;
        return kQ3Failure;
      }
      if (!cancel) {
        std::vector<TQ3Uns8> bytes = ctx->Finish();
        // TooLarge was asked before the bytes were put together, so their real length is tested
        // too. The bound is the one Q3File_OpenRead applies, so a file that passes can be loaded
        // again.
        if (bytes.size() > LargestFile()) {
          Store()->inUse = false;
          vlcore::NoteRefusal(FileSizeRefusal(true));
          PostError(kQ3ErrorValueExceedsMaximumSize, FileSizeRefusal(true));
          return kQ3Failure;
        }
        // The one step that changes the storage. The size refusals come before it, so they leave
        // the old contents in place.
        if (!Store()->WriteAll(bytes)) {
          Store()->inUse = false;
          PostError(kQ3ErrorUnixError);
          return kQ3Failure;
        }
      }
    }
    reading.reset();
    // Cancelling or destroying a file that never had a storage also gets here, hence the test.
    if (storage) Store()->inUse = false;
    return status;
  }

  Ref storage;
  std::unique_ptr<ReadContext> reading;
  std::unique_ptr<WriteContext> writing;
  // Mode and version keep their last values after closing; their getters ask IsOpen first.
  TQ3FileMode mode = 0;
  TQ3FileVersion version = 0;
  // A result other than kQ3Success from this method asks for the work to stop. idleData is passed
  // back to it untouched.
  TQ3FileIdleMethod idle = nullptr;
  const void* idleData = nullptr;
};

OpaqueTQ3Object* MakeFile(ClassInfo* c) { return new FileObj(c); }

FileObj* FileOf(TQ3Object file) { return As<FileObj>(file, kQ3SharedTypeFile); }

// The reader inside a read method, or null with the error posted.
Reader* MethodReader(TQ3FileObject file) {
  FileObj* f = FileOf(file);
  if (!f) return nullptr;
  // An open file is not enough: between objects there is no read method whose data could be read.
  if (!f->reading || !f->reading->InMethod()) {
    PostError(kQ3ErrorReadStateInactive);
    return nullptr;
  }
  return &f->reading->r();
}

// The writer inside a write method, or null with the error posted.
Writer* MethodWriter(TQ3FileObject file) {
  FileObj* f = FileOf(file);
  if (!f) return nullptr;
  // No open object means no write method is running, so a value would belong to nothing.
  if (!f->writing || f->writing->w().OpenObjects() == 0) {
    PostError(kQ3ErrorWriteStateInactive);
    return nullptr;
  }
  return &f->writing->w();
}

// Readers report bad or missing data by throwing ReadFailure, which becomes a plain failure here
// instead of leaving through the public functions. The value is assigned after fn returns, so a
// failed read leaves the caller's variable alone.
template <class T, class F>
TQ3Status ReadValue(TQ3FileObject file, T* out, F fn) {
  Reader* r = MethodReader(file);
  if (!r || !CheckPointer(out)) return kQ3Failure;
  try {
    *out = fn(*r);
    return kQ3Success;
  } catch (ReadFailure&) {
    return kQ3Failure;
  }
}

// Success means that the value was handed to the writer. Whether the writing as a whole went well
// is asked of the context, through ok(), in SubmitForWriting and Q3View_EndWriting.
template <class F>
TQ3Status WriteValue(TQ3FileObject file, F fn) {
  Writer* w = MethodWriter(file);
  if (!w) return kQ3Failure;
  fn(*w);
  return kQ3Success;
}

}  // namespace

// The cast is unchecked, so the argument must be a file object. The result is null when the file
// is not open for reading, and likewise below for writing.
ReadContext* FileReading(TQ3FileObject file) { return static_cast<FileObj*>(file)->reading.get(); }
WriteContext* FileWriting(TQ3FileObject file) { return static_cast<FileObj*>(file)->writing.get(); }

// True means carry on, which is also the answer when no idle method is set.
bool CallFileIdle(TQ3FileObject file) {
  auto* f = static_cast<FileObj*>(file);
  return !f->idle || f->idle(file, f->idleData) == kQ3Success;
}

void RegisterFileClasses() {
  AddClass(kQ3ObjectTypeShared, kQ3SharedTypeFile, "File", MakeFile, nullptr, false);
  RegisterViewClass();
}

}  // namespace q3d

using namespace q3d;

// ---------------------------------------------------------------------------
// Files.
TQ3FileObject Q3File_New() { return NewObject(kQ3SharedTypeFile).release(); }

TQ3Status Q3File_GetStorage(TQ3FileObject file, TQ3StorageObject* storage) {
  FileObj* f = FileOf(file);
  if (!f || !CheckPointer(storage)) return kQ3Failure;
  *storage = f->storage.Copy().release();
  return kQ3Success;
}

TQ3Status Q3File_SetStorage(TQ3FileObject file, TQ3StorageObject storage) {
  FileObj* f = FileOf(file);
  // A null storage skips the type check and leaves the file without one.
  if (!f || (storage && !Check(storage, kQ3SharedTypeStorage))) return kQ3Failure;
  // Swapping the storage of an open file would make Finish write to, and clear inUse on, a
  // different storage from the one that was opened.
  if (f->IsOpen()) {
    PostError(kQ3ErrorFileIsOpen);
    return kQ3Failure;
  }
  f->storage = Ref::Share(storage);
  return kQ3Success;
}

TQ3Status Q3File_OpenRead(TQ3FileObject file, TQ3FileMode* mode) {
  FileObj* f = FileOf(file);
  if (!f) return kQ3Failure;
  if (!f->storage) {
    PostError(kQ3ErrorNoStorageSetForFile);
    return kQ3Failure;
  }
  if (f->IsOpen()) {
    PostError(kQ3ErrorFileAlreadyOpen);
    return kQ3Failure;
  }
  // A file is held whole while it is read: every storage refuses one past the bound (EFBIG)
  // before allocating or reading a byte of it.
  std::vector<TQ3Uns8> bytes;
  // Clears any older platform error, so that an EFBIG seen below comes from this ReadAll.
  Q3Error_PlatformGet(kQ3True);
  if (!f->Store()->ReadAll(bytes, LargestFile())) {
    if (Q3Error_PlatformGet(kQ3False) == EFBIG) {
      vlcore::NoteRefusal(FileSizeRefusal(false));
      PostError(kQ3ErrorValueExceedsMaximumSize);
    } else {
      vlcore::NoteRefusal("the file could not be read");
      PostError(kQ3ErrorUnixError);
    }
    return kQ3Failure;
  }
  if (bytes.empty()) {
    vlcore::NoteRefusal("the file is empty");
    PostError(kQ3ErrorInvalidMetafile);
    return kQ3Failure;
  }
  std::unique_ptr<Reader> reader;
  // The first four bytes decide the format: the magic number as it stands means binary, the same
  // number with its bytes swapped means binary in the other byte order, and anything else is tried
  // as text. It has to be read before the bytes are moved into a reader.
  const TQ3Uns32 magic = vlcore::ByteReader(bytes.data(), bytes.size()).U32();
  if (magic == format::kMagic)
    reader = NewBinaryReader(std::move(bytes), false);
  else if (magic == format::kSwappedMagic)
    reader = NewBinaryReader(std::move(bytes), true);
  else
    reader = NewTextReader(std::move(bytes));
  if (!reader) return kQ3Failure;
  auto ctx = std::make_unique<ReadContext>(std::move(reader), file);
  TQ3FileMode found = 0;
  TQ3FileVersion version = 0;
  // The file object is changed only after the context has opened. A failure up to here leaves the
  // file closed, its mode and version as they were and inUse unset, so it can be opened again.
  if (!ctx->Open(&found, &version)) return kQ3Failure;
  f->reading = std::move(ctx);
  f->mode = found;
  f->version = version;
  f->Store()->inUse = true;
  // The mode is optional: the caller may pass null.
  if (mode) *mode = found;
  return kQ3Success;
}

TQ3Status Q3File_OpenWrite(TQ3FileObject file, TQ3FileMode mode) {
  FileObj* f = FileOf(file);
  if (!f) return kQ3Failure;
  if (!f->storage) {
    PostError(kQ3ErrorNoStorageSetForFile);
    return kQ3Failure;
  }
  if (f->IsOpen()) {
    PostError(kQ3ErrorFileAlreadyOpen);
    return kQ3Failure;
  }
  // Text and stream are separate bits of the mode; without the text bit the file is binary.
  bool stream = (mode & kQ3FileModeStream) != 0;
  auto writer = (mode & kQ3FileModeText) ? NewTextWriter(stream) : NewBinaryWriter(stream);
  f->writing = std::make_unique<WriteContext>(std::move(writer), file);
  f->mode = mode;
  // The major number sits in the upper 16 bits: major 1 and minor 5 would give 0x00010005.
  f->version = (format::kMajorVersion << 16) | format::kMinorVersion;
  // The storage is marked but not written yet; its old contents stay until Finish succeeds.
  f->Store()->inUse = true;
  return kQ3Success;
}

TQ3Status Q3File_IsOpen(TQ3FileObject file, TQ3Boolean* isOpen) {
  FileObj* f = FileOf(file);
  if (!f || !CheckPointer(isOpen)) return kQ3Failure;
  *isOpen = f->IsOpen() ? kQ3True : kQ3False;
  return kQ3Success;
}

TQ3Status Q3File_GetMode(TQ3FileObject file, TQ3FileMode* mode) {
  FileObj* f = FileOf(file);
  if (!f || !CheckPointer(mode)) return kQ3Failure;
  if (!f->IsOpen()) {
    PostError(kQ3ErrorFileNotOpen);
    return kQ3Failure;
  }
  *mode = f->mode;
  return kQ3Success;
}

TQ3Status Q3File_GetVersion(TQ3FileObject file, TQ3FileVersion* version) {
  FileObj* f = FileOf(file);
  if (!f || !CheckPointer(version)) return kQ3Failure;
  if (!f->IsOpen()) {
    PostError(kQ3ErrorFileNotOpen);
    return kQ3Failure;
  }
  *version = f->version;
  return kQ3Success;
}

TQ3Status Q3File_Close(TQ3FileObject file) {
  FileObj* f = FileOf(file);
  if (!f) return kQ3Failure;
  if (!f->IsOpen()) {
    PostError(kQ3ErrorFileNotOpen);
    return kQ3Failure;
  }
  // The file is closed afterwards even when this reports a failure.
  return f->Finish(false);
}

TQ3Status Q3File_Cancel(TQ3FileObject file) {
  FileObj* f = FileOf(file);
  if (!f) return kQ3Failure;
  // Unlike Q3File_Close, this succeeds on a file that is not open. What was written is thrown away
  // and the storage keeps its contents; for a file being read it does the same as closing.
  return f->Finish(true);
}

static ReadContext* Reading(TQ3FileObject file) {
  FileObj* f = FileOf(file);
  if (!f) return nullptr;
  // Needs no running read method, unlike MethodReader. A file open for writing also gets
  // kQ3ErrorFileNotOpen here.
  if (!f->reading) {
    PostError(kQ3ErrorFileNotOpen);
    return nullptr;
  }
  return f->reading.get();
}

TQ3Object Q3File_ReadObject(TQ3FileObject file) {
  ReadContext* ctx = Reading(file);
  // The caller owns the object returned.
  return ctx ? ctx->ReadNext().release() : nullptr;
}

TQ3Status Q3File_SkipObject(TQ3FileObject file) {
  ReadContext* ctx = Reading(file);
  return ctx && ctx->SkipNext() ? kQ3Success : kQ3Failure;
}

TQ3Boolean Q3File_IsEndOfData(TQ3FileObject file) {
  ReadContext* ctx = Reading(file);
  // Without a file being read the answer is true, as in the two functions below, so a loop that
  // reads until the end stops instead of running forever.
  return !ctx || ctx->AtEndOfData() ? kQ3True : kQ3False;
}

// The object argument is ignored; the answer is about the container the context is in now.
TQ3Boolean Q3File_IsEndOfContainer(TQ3FileObject file, TQ3Object) {
  ReadContext* ctx = Reading(file);
  return !ctx || ctx->AtEndOfContainer() ? kQ3True : kQ3False;
}

TQ3Boolean Q3File_IsEndOfFile(TQ3FileObject file) {
  ReadContext* ctx = Reading(file);
  return !ctx || ctx->AtEndOfFile() ? kQ3True : kQ3False;
}

TQ3Status Q3File_SetIdleMethod(TQ3FileObject file, TQ3FileIdleMethod idle, const void* idleData) {
  // May be called while the file is open, and the next idle call uses the new method. Null removes
  // it.
  FileObj* f = FileOf(file);
  if (!f) return kQ3Failure;
  f->idle = idle;
  f->idleData = idleData;
  return kQ3Success;
}

TQ3Status Q3File_GetPosition(TQ3FileObject file, TQ3Uns32* position, TQ3Uns32* length) {
  ReadContext* ctx = Reading(file);
  // Works while reading only: a file being written has no position to give.
  if (!ctx || !CheckPointer(position) || !CheckPointer(length)) return kQ3Failure;
  *position = TQ3Uns32(ctx->Progress());
  *length = TQ3Uns32(ctx->r().Length());
  return kQ3Success;
}

// ---------------------------------------------------------------------------
// Primitives.
TQ3Status Q3Uns8_Read(TQ3Uns8* d, TQ3FileObject f) { return ReadValue(f, d, [](Reader& r) { return r.U8(); }); }
// Each of these names the Reader call for its type; ReadValue does the checks and turns a thrown
// failure into a status.
TQ3Status Q3Int8_Read(TQ3Int8* d, TQ3FileObject f) { return ReadValue(f, d, [](Reader& r) { return r.I8(); }); }
TQ3Status Q3Uns16_Read(TQ3Uns16* d, TQ3FileObject f) { return ReadValue(f, d, [](Reader& r) { return r.U16(); }); }
TQ3Status Q3Int16_Read(TQ3Int16* d, TQ3FileObject f) { return ReadValue(f, d, [](Reader& r) { return r.I16(); }); }
TQ3Status Q3Uns32_Read(TQ3Uns32* d, TQ3FileObject f) { return ReadValue(f, d, [](Reader& r) { return r.U32(); }); }
TQ3Status Q3Int32_Read(TQ3Int32* d, TQ3FileObject f) { return ReadValue(f, d, [](Reader& r) { return r.I32(); }); }
TQ3Status Q3Float32_Read(TQ3Float32* d, TQ3FileObject f) {
  return ReadValue(f, d, [](Reader& r) { return r.F32(); });
}
TQ3Status Q3Float64_Read(TQ3Float64* d, TQ3FileObject f) {
  return ReadValue(f, d, [](Reader& r) { return r.F64(); });
}
TQ3Status Q3Point2D_Read(TQ3Point2D* d, TQ3FileObject f) {
  return ReadValue(f, d, [](Reader& r) { return r.Point2D(); });
}
TQ3Status Q3Point3D_Read(TQ3Point3D* d, TQ3FileObject f) {
  return ReadValue(f, d, [](Reader& r) { return r.Point3D(); });
}
TQ3Status Q3Vector2D_Read(TQ3Vector2D* d, TQ3FileObject f) {
  return ReadValue(f, d, [](Reader& r) {
    // There is no vector call in use here: a 2D vector is read as a point, x and then y, and
    // repacked.
    TQ3Point2D p = r.Point2D();
    return TQ3Vector2D{p.x, p.y};
  });
}
TQ3Status Q3Vector3D_Read(TQ3Vector3D* d, TQ3FileObject f) {
  return ReadValue(f, d, [](Reader& r) { return r.Vector3D(); });
}
TQ3Status Q3Param2D_Read(TQ3Param2D* d, TQ3FileObject f) {
  return ReadValue(f, d, [](Reader& r) { return r.Param2D(); });
}
TQ3Status Q3Matrix4x4_Read(TQ3Matrix4x4* d, TQ3FileObject f) {
  return ReadValue(f, d, [](Reader& r) { return r.Matrix4x4(); });
}

TQ3Status Q3Uns8_Write(TQ3Uns8 v, TQ3FileObject f) { return WriteValue(f, [v](Writer& w) { w.U8(v); }); }
// Outside a write method these fail with kQ3ErrorWriteStateInactive, posted by MethodWriter.
TQ3Status Q3Int8_Write(TQ3Int8 v, TQ3FileObject f) { return WriteValue(f, [v](Writer& w) { w.I8(v); }); }
TQ3Status Q3Uns16_Write(TQ3Uns16 v, TQ3FileObject f) { return WriteValue(f, [v](Writer& w) { w.U16(v); }); }
TQ3Status Q3Int16_Write(TQ3Int16 v, TQ3FileObject f) { return WriteValue(f, [v](Writer& w) { w.I16(v); }); }
TQ3Status Q3Uns32_Write(TQ3Uns32 v, TQ3FileObject f) { return WriteValue(f, [v](Writer& w) { w.U32(v); }); }
TQ3Status Q3Int32_Write(TQ3Int32 v, TQ3FileObject f) { return WriteValue(f, [v](Writer& w) { w.I32(v); }); }
TQ3Status Q3Float32_Write(TQ3Float32 v, TQ3FileObject f) { return WriteValue(f, [v](Writer& w) { w.F32(v); }); }
TQ3Status Q3Float64_Write(TQ3Float64 v, TQ3FileObject f) { return WriteValue(f, [v](Writer& w) { w.F64(v); }); }

template <class T, class F>
static TQ3Status WritePointer(const T* v, TQ3FileObject f, F fn) {
  // The pointer is checked before it is dereferenced. Capturing by reference works because
  // WriteValue calls the lambda before it returns.
  if (!CheckPointer(v)) return kQ3Failure;
  return WriteValue(f, [&](Writer& w) { fn(w, *v); });
}

TQ3Status Q3Point2D_Write(const TQ3Point2D* v, TQ3FileObject f) {
  return WritePointer(v, f, [](Writer& w, const TQ3Point2D& p) { w.Point2D(p); });
}
TQ3Status Q3Point3D_Write(const TQ3Point3D* v, TQ3FileObject f) {
  return WritePointer(v, f, [](Writer& w, const TQ3Point3D& p) { w.Point3D(p); });
}
TQ3Status Q3Vector2D_Write(const TQ3Vector2D* v, TQ3FileObject f) {
  // Passes the address of x as an array of two floats, so y must directly follow x in the struct.
  return WritePointer(v, f, [](Writer& w, const TQ3Vector2D& p) { w.Floats(&p.x, 2); });
}
TQ3Status Q3Vector3D_Write(const TQ3Vector3D* v, TQ3FileObject f) {
  return WritePointer(v, f, [](Writer& w, const TQ3Vector3D& p) { w.Vector3D(p); });
}
TQ3Status Q3Param2D_Write(const TQ3Param2D* v, TQ3FileObject f) {
  return WritePointer(v, f, [](Writer& w, const TQ3Param2D& p) { w.Param2D(p); });
}
TQ3Status Q3Matrix4x4_Write(const TQ3Matrix4x4* v, TQ3FileObject f) {
  return WritePointer(v, f, [](Writer& w, const TQ3Matrix4x4& m) { w.Matrix4x4(m); });
}

// Meant for two calls: with null data it gives the length, and a second call with a buffer of
// length + 1 bytes reads the string itself.
TQ3Status Q3String_Read(char* data, TQ3Uns32* length, TQ3FileObject file) {
  Reader* r = MethodReader(file);
  if (!r || !CheckPointer(length)) return kQ3Failure;
  try {
    if (!data) {
      // Only the length: the data stays unread.
      Reader::Range saved = r->Data();
      std::string s = r->String();
      // Puts the reader back to where it was, so the next call reads the same string. The length
      // is capped exactly as the copying path below caps it, so a buffer sized from it is large
      // enough.
      r->SetData(saved);
      *length = TQ3Uns32(std::min<size_t>(s.size(), kQ3StringMaximumLength - 1));
      return kQ3Success;
    }
    std::string s = r->String();
    // The maximum counts the terminator: with a maximum of M, a string of M characters is cut to M
    // - 1 and fills M bytes. The cut is a warning, and the call still succeeds.
    if (s.size() >= kQ3StringMaximumLength) {
      PostWarning(kQ3WarningStringExceedsMaximumLength);
      s.resize(kQ3StringMaximumLength - 1);
    }
    // Copies the terminator too, while the length reported leaves it out.
    std::memcpy(data, s.c_str(), s.size() + 1);
    *length = TQ3Uns32(s.size());
    return kQ3Success;
  } catch (ReadFailure&) {
    return kQ3Failure;
  }
}

TQ3Status Q3String_Write(const char* data, TQ3FileObject file) {
  if (!CheckPointer(data)) return kQ3Failure;
  return WriteValue(file, [data](Writer& w) { w.String(data); });
}

TQ3Status Q3RawData_Read(unsigned char* data, TQ3Uns32 size, TQ3FileObject file) {
  Reader* r = MethodReader(file);
  // A size of zero needs no buffer, so null data is accepted then; the same holds for writing.
  if (!r || (size && !CheckPointer(data))) return kQ3Failure;
  try {
    r->Raw(data, size);
    return kQ3Success;
  } catch (ReadFailure&) {
    return kQ3Failure;
  }
}

TQ3Status Q3RawData_Write(const unsigned char* data, TQ3Uns32 size, TQ3FileObject file) {
  if (size && !CheckPointer(data)) return kQ3Failure;
  return WriteValue(file, [=](Writer& w) { w.Raw(data, size); });
}

TQ3Status Q3Comment_Write(const char* comment, TQ3FileObject file) {
  if (!CheckPointer(comment)) return kQ3Failure;
  return WriteValue(file, [comment](Writer& w) { w.Comment(comment); });
}

TQ3Status Q3NewLine_Write(TQ3FileObject file) {
  return WriteValue(file, [](Writer& w) { w.NewLine(); });
}

// Rounds up to a multiple of four: 5 becomes 8, 8 stays 8 and 0 stays 0.
TQ3Size Q3Size_Pad(TQ3Size size) { return (size + 3) & ~TQ3Size(3); }

// ---------------------------------------------------------------------------
// Unknown objects.
static UnknownObject* UnknownOf(TQ3Object object, TQ3ObjectType type) { return As<UnknownObject>(object, type); }

// Gives the caller a terminated copy, or null when there is no memory. The Empty functions below
// release it with std::free.
static char* CopyText(const std::string& s) {
  char* out = AllocArray<char>(s.size() + 1);
  if (out) std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

TQ3ObjectType Q3Unknown_GetType(TQ3UnknownObject unknownObject) {
  if (!Check(unknownObject, kQ3ShapeTypeUnknown)) return kQ3ObjectTypeInvalid;
  return unknownObject->cls->type;
}

TQ3Status Q3UnknownText_GetData(TQ3UnknownObject unknownObject, TQ3UnknownTextData* d) {
  UnknownObject* u = UnknownOf(unknownObject, kQ3UnknownTypeText);
  if (!u || !CheckPointer(d)) return kQ3Failure;
  // Both texts are copies of the object's own, to be released with Q3UnknownText_EmptyData.
  d->objectName = CopyText(u->name);
  d->contents = CopyText(u->contents);
  return kQ3Success;
}

TQ3Status Q3UnknownText_EmptyData(TQ3UnknownTextData* d) {
  if (!CheckPointer(d)) return kQ3Failure;
  // std::free accepts null, and the struct is cleared afterwards, so emptying it twice does no
  // harm. The pointers must be ones that the matching GetData call gave out.
  std::free(d->objectName);
  std::free(d->contents);
  *d = TQ3UnknownTextData{};
  return kQ3Success;
}

TQ3Status Q3UnknownBinary_GetData(TQ3UnknownObject unknownObject, TQ3UnknownBinaryData* d) {
  UnknownObject* u = UnknownOf(unknownObject, kQ3UnknownTypeBinary);
  if (!u || !CheckPointer(d)) return kQ3Failure;
  // This is the type kept from the file, whereas Q3Unknown_GetType gives the object's class type.
  // The contents are copied without swapping, and byteOrder tells the caller how to read them.
  d->objectType = u->fileType;
  d->size = TQ3Size(u->contents.size());
  d->byteOrder = u->byteOrder;
  d->contents = AllocArray<char>(u->contents.size());
  // The copy is skipped for empty contents, where data() may be null.
  if (d->contents && !u->contents.empty()) std::memcpy(d->contents, u->contents.data(), u->contents.size());
  return kQ3Success;
}

TQ3Status Q3UnknownBinary_EmptyData(TQ3UnknownBinaryData* d) {
  if (!CheckPointer(d)) return kQ3Failure;
  std::free(d->contents);
  *d = TQ3UnknownBinaryData{};
  return kQ3Success;
}

TQ3Status Q3UnknownBinary_GetTypeString(TQ3UnknownObject unknownObject, char** typeString) {
  UnknownObject* u = UnknownOf(unknownObject, kQ3UnknownTypeBinary);
  if (!u || !CheckPointer(typeString)) return kQ3Failure;
  *typeString = CopyText(u->name);
  return kQ3Success;
}

TQ3Status Q3UnknownBinary_EmptyTypeString(char** typeString) {
  if (!CheckPointer(typeString)) return kQ3Failure;
  // Releases the string from Q3UnknownBinary_GetTypeString and sets the caller's pointer to null,
  // so a second call does nothing.
  std::free(*typeString);
  *typeString = nullptr;
  return kQ3Success;
}

// ---------------------------------------------------------------------------
// Writing through views.

// The file a view is writing, or null with the error posted.
static WriteContext* ViewWriting(ViewObj& v) {
  // The file can be closed while the view still holds it, so having a file is not enough; it must
  // still have a write context.
  if (!v.file || !FileWriting(v.file.get())) {
    PostError(kQ3ErrorViewNotStarted);
    return nullptr;
  }
  return FileWriting(v.file.get());
}

TQ3Status Q3View_StartWriting(TQ3ViewObject view, TQ3FileObject file) {
  ViewObj* v = ViewOf(view);
  FileObj* f = FileOf(file);
  if (!v || !f) return kQ3Failure;
  // The view does not open the file: Q3File_OpenWrite has to come first.
  if (!f->writing) {
    PostError(kQ3ErrorFileNotOpen);
    return kQ3Failure;
  }
  // Ends whatever pass the view was in. Sharing the file keeps it alive until EndWriting, and
  // clearing the flag keeps an earlier cancel from blocking this writing.
  AbandonPass(*v);
  v->file = Ref::Share(file);
  v->cancelled = false;
  f->writing->SetView(view);
  return kQ3Success;
}

namespace q3d {
void EndWriting(ViewObj& v) {
  // The context is told first because dropping the file may destroy it. If the file has been
  // closed meanwhile there is no context, and only the reference goes. The view must hold a file
  // when this is called.
  if (WriteContext* ctx = FileWriting(v.file.get())) ctx->SetView(nullptr);
  v.file.reset();
}
}  // namespace q3d

TQ3ViewStatus Q3View_EndWriting(TQ3ViewObject view) {
  ViewObj* v = ViewOf(view);
  if (!v) return kQ3ViewStatusError;
  if (!v->file) {
    PostError(kQ3ErrorViewNotStarted);
    return kQ3ViewStatusError;
  }
  WriteContext* ctx = FileWriting(v->file.get());
  // Asked before EndWriting, after which the file and its context may be gone. A file closed too
  // early counts as an error, and a cancel takes precedence over either result.
  bool ok = ctx && ctx->ok();
  EndWriting(*v);
  if (v->cancelled) return kQ3ViewStatusCancelled;
  return ok ? kQ3ViewStatusDone : kQ3ViewStatusError;
}

TQ3Status q3d::SubmitForWriting(ViewObj& v, TQ3Object object) {
  WriteContext* ctx = ViewWriting(v);
  if (!ctx) return kQ3Failure;
  // While a traverse method runs, submitted objects are gathered for the object being written and
  // not written at once.
  if (WriteContext::Pending* pending = ctx->CurrentPending()) {
    // Inside a traverse method: a sub-object of what is being written.
    if (!object->IsShared()) {
      PostError(kQ3ErrorInvalidObjectType);
      return kQ3Failure;
    }
    pending->subObjects.push_back(Ref::Share(object));
    return kQ3Success;
  }
  // After a cancel, further objects are refused until Q3View_StartWriting clears the flag.
  if (v.cancelled) return kQ3Failure;
  ctx->WriteObject(object);
  // Asked after each object written from the top level, so the object during which the user
  // cancels has already gone to the context.
  if (!CallFileIdle(v.file.get())) {
    v.cancelled = true;
    PostNotice(kQ3NoticeFileCancelled);
    return kQ3Failure;
  }
  return ctx->ok() ? kQ3Success : kQ3Failure;
}

TQ3Status Q3XView_SubmitWriteData(TQ3ViewObject view, TQ3Size size, void* data, TQ3XDataDeleteMethod deleteData) {
  ViewObj* v = ViewOf(view);
  if (!v) return kQ3Failure;
  WriteContext* ctx = ViewWriting(*v);
  if (!ctx) return kQ3Failure;
  WriteContext::Pending* pending = ctx->CurrentPending();
  // Valid once for each object, and only inside its traverse method; a second call would overwrite
  // the first one's data.
  if (!pending || pending->submitted) {
    PostError(kQ3ErrorWriteStateInactive);
    return kQ3Failure;
  }
  // Nothing is written yet: the pointer and its delete method are kept with the pending object, so
  // the data must stay in place after this returns. On the failures above, deleteData is not
  // called here.
  pending->size = size;
  pending->data = data;
  pending->deleteData = deleteData;
  pending->submitted = true;
  return kQ3Success;
}
