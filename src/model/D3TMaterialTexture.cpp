// A texture material's picture: loaded once through the image library or as a PICT file, kept as
// a texture shader and shared by reference from then on.
#include <memory>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Alerts.h"
#include "D3TMaterial.h"
#include "D3TMaterialList.h"
#include "D3TTextureFile.h"
#include "DETException.h"
#include "FileOps.h"
#include "FilePaths.h"
#include "Folders.h"
#include "ImageFileReader.h"
#include "ImageSaveOptions.h"
#include "PixelReduction.h"
#include "Q3Core.h"
#include "Q3Renderer.h"
#include "Q3Scene.h"
#include "Q3Storage.h"
#include "Refusal.h"
#include "SceneObjectOwner.h"

namespace {

constexpr const char* kShaderContext = "D3TMaterialList::TextureToShader";

// The picture file's name is outside input (the preference file, a document's material block):
// only a plain name of a file in the "Textures" folder is opened. The reason it is not; null for
// a plain name.
const char* NameRefusal(const std::string& name) {
  if (name.find_first_of("/:\\") != std::string::npos || name == "." || name == "..")
    return "its name is not a plain file name in the Textures folder";
  if (name.size() > 63) return "its name is longer than a file name may be";
  return nullptr;
}

// The folder the material's list found, or the one it would find.
SInt32 TexturesFolder(const D3TMaterialArray* owner) {
  if (owner && owner->TexturesFolder() != 0) return owner->TexturesFolder();
  const std::string folder = D3TMaterialList::TexturesFolderPath();
  return folder.empty() ? 0 : vlfiles::FolderIdForPath(folder);
}

// The user hears once in a run of each picture file that could not be read.
bool unreadableAlertsQuiet = false;

void TellOnce(const std::string& key, ConstStringPtr file, const char* reason, ConstStringPtr materialName) {
  static std::set<std::string> told;
  if (unreadableAlertsQuiet) return;
  if (!told.insert(key).second) return;
  const Str255 why(reason && *reason ? reason : "it could not be read");
  PortSetAlertTexts(file, why, materialName, nullptr);
  PortShowAlert(D3TMaterial::kTextureUnreadableAlert);
}

}  // namespace

bool D3TMaterial::QuietUnreadableAlerts(bool quiet) { return std::exchange(unreadableAlertsQuiet, quiet); }

// ---- Requests ----

Boolean D3TMaterial::GetTexture(TQ3ShaderObject* shader) { return FetchTexture(shader, false); }

Boolean D3TMaterial::GetTextureWithStatus(TQ3ShaderObject* shader, TextureStatus* status) {
  const Boolean ready = FetchTexture(shader, true);
  status->ready = ready;
  status->failed = ready ? nullptr : this;
  return ready;
}

Boolean D3TMaterial::FetchTexture(TQ3ShaderObject* shader, bool propertiesReady) {
  *shader = nullptr;
  if (!hasQuickDraw3D) return false;
  if (textureTried && textureShader) {
    *shader = Q3Shared_GetReference(textureShader);
    return true;
  }
  if (HasName(Str255("None"))) return true;
  if (propertiesReady && kind == kProperties) return true;
  TQ3ShaderObject loaded = nullptr;
  LoadTexture(pictureFile, name, &loaded);
  textureTried = 1;
  if (!loaded) {
    ++textureFailures;
    return false;
  }
  textureFailure = nullptr;
  if (textureShader) Q3Object_Dispose(textureShader);
  textureShader = loaded;
  *shader = Q3Shared_GetReference(textureShader);
  return true;
}

// ---- Loading ----

namespace {

// The shader of a bitmap of the image library: below 16 bits per pixel at 16, above at 32, in
// rows padded to four bytes. Null, with the reason noted, for rows that do not fit in memory.
TQ3ShaderObject BitmapToShader(const D3TMaterial& material, const vlimage::ImageBitmap& bitmap) {
  const UInt16 bits = bitmap.bitsPerPixel <= 16 ? 16 : 32;
  const UInt32 rowBytes = vlimage::ImageRowBytes(bitmap.width, bits);
  const std::uint64_t size = std::uint64_t(rowBytes) * bitmap.height;
  if (rowBytes == 0 || size > 0xFFFFFFFFu) {
    vlcore::NoteRefusal("the picture's rows take more than 4 GB");
    return nullptr;
  }
  const std::unique_ptr<UInt8[]> buffer(new (std::nothrow) UInt8[std::size_t(size)]);
  if (!buffer) ThrowError(kDEErrorNilPointer, Str255("D3TMaterial::LoadTexture"));
  vlimage::GetImageBits(bitmap, bits, rowBytes, buffer.get());
  const SceneObjectOwner storage(Q3MemoryStorage_New(buffer.get(), TQ3Uns32(size)));
  if (!storage) ThrowError(kDEErrorNilPointer, Str255("D3TMaterial::LoadTexture"));
  TQ3StoragePixmap pixmap{};
  pixmap.image = storage.get();
  pixmap.width = bitmap.width;
  pixmap.height = bitmap.height;
  pixmap.rowBytes = rowBytes;
  pixmap.pixelSize = bits;
  pixmap.pixelType = bits == 16 ? kQ3PixelTypeRGB16 : kQ3PixelTypeRGB32;
  pixmap.bitOrder = kQ3EndianLittle;
  pixmap.byteOrder = kQ3EndianLittle;
  return material.TextureToShader(&pixmap);
}

// A PICT picture's pixmap (32 bits a pixel) larger than the renderers draw, reduced to that: a
// new, smaller storage, the pixmap's fields set for it. Null, the pixmap as it was, when it fits.
TQ3StorageObject FitPixmap(TQ3StoragePixmap* pixmap) {
  UInt32 width = 0, height = 0;
  vlcore::ReducedSize(pixmap->width, pixmap->height, kQ3TextureMaximumSide, &width, &height);
  unsigned char* pixels = nullptr;
  TQ3Uns32 size = 0;
  if ((width == pixmap->width && height == pixmap->height) || pixmap->pixelSize != 32 ||
      Q3MemoryStorage_GetBuffer(pixmap->image, &pixels, &size, nullptr) != kQ3Success ||
      std::uint64_t(size) < std::uint64_t(pixmap->rowBytes) * pixmap->height)
    return nullptr;
  std::vector<UInt8> reduced(std::size_t(width) * height * 4);
  vlcore::ReducePixels(pixels, pixmap->width, pixmap->height, pixmap->rowBytes, 4, reduced.data(), width, height,
                       std::size_t(width) * 4);
  TQ3StorageObject smaller = Q3MemoryStorage_New(reduced.data(), TQ3Uns32(reduced.size()));
  if (!smaller) ThrowError(kDEErrorNilPointer, Str255("D3TMaterial::LoadTexture"));
  pixmap->image = smaller;
  pixmap->width = width;
  pixmap->height = height;
  pixmap->rowBytes = width * 4;
  return smaller;
}

}  // namespace

void D3TMaterial::LoadTexture(ConstStringPtr file, ConstStringPtr materialName, TQ3ShaderObject* shader) {
  *shader = nullptr;
  if (!hasQuickDraw3D) return;
  const std::string leaf = PStrToStd(file);
  if (leaf.empty()) {
    textureFailure = "the material names no picture file";  // nothing to load, and nothing to tell
    return;
  }
  if (const char* refusal = NameRefusal(leaf)) {
    vlcore::NoteRefusal(refusal);
    textureFailure = refusal;
    TellOnce("name:" + leaf, file, refusal, materialName);
    return;
  }
  // Materials of one picture share its texture: it is read, and held, once.
  if (const SceneObjectOwner texture(LoadedTextureOf(leaf)); texture) {
    *shader = ShaderOnTexture(texture.get());
    return;
  }
  *shader = ReadTexture(leaf, file, materialName);
}

TQ3TextureObject D3TMaterial::LoadedTextureOf(const std::string& pictureName) const {
  for (long i = 1; owner && i <= owner->GetNumItems(); ++i) {
    const D3TMaterial* other = owner->MaterialAt(i);
    if (!other || other == this || !other->textureTried || !other->textureShader ||
        !Q3Object_IsType(other->textureShader, kQ3SurfaceShaderTypeTexture) ||
        PStrToStd(other->pictureFile) != pictureName)
      continue;
    TQ3TextureObject texture = nullptr;
    if (Q3TextureShader_GetTexture(other->textureShader, &texture) == kQ3Success && texture) return texture;
  }
  return nullptr;
}

TQ3ShaderObject D3TMaterial::ReadTexture(const std::string& leaf, ConstStringPtr file, ConstStringPtr materialName) {
  FSSpec spec;
  spec.vRefNum = vlfiles::kVolumeRef;
  spec.parID = TexturesFolder(owner);
  PStrFromStd(leaf, spec.name, 63);
  const std::string key = "path:" + std::to_string(spec.parID) + ":" + leaf;
  const auto refuse = [&](const char* reason) -> TQ3ShaderObject {
    textureFailure = reason && *reason ? reason : "it could not be read";
    TellOnce(key, file, textureFailure, materialName);
    return nullptr;
  };

  vlcore::ClearRefusal();
  vlimage::ImageBitmap bitmap;
  vlimage::ImagePalette palette;
  const OSErr imageErr = ImageSaveOptions().ReadImage(vlfiles::PathFromSpec(spec), &bitmap, &palette);
  if (imageErr == noErr) {
    // What the renderers draw of it is all that is kept.
    vlimage::ReduceImage(&bitmap, kQ3TextureMaximumSide);
    TQ3ShaderObject made = BitmapToShader(*this, bitmap);
    return made ? made : refuse(vlcore::LastRefusal());
  }
  // A picture of the library's formats that it could not read says best what is wrong with it;
  // the PICT reader still has its turn.
  const bool imageFormat = imageErr == vlimage::kImageDamagedErr || imageErr == vlimage::kImageTooLargeErr;
  const char* imageReason = vlcore::LastRefusal();

  D3TTextureFile picture;
  picture.SpecifyFSSpec(&spec);
  if (picture.Open(fsRdPerm) != noErr)
    return refuse(imageErr == fnfErr ? "the file is not in the Textures folder" : imageReason);
  vlcore::ClearRefusal();
  TQ3StoragePixmap pixmap{};
  try {
    picture.ReadAll(&pixmap);
  } catch (const DETException& e) {
    // A picture that cannot be read leaves the material untextured; running out of memory
    // goes on to the caller.
    if (e.GetCode() != kDEErrorErrorReadingTextureFile) throw;
    return refuse(imageFormat ? imageReason : vlcore::LastRefusal());
  }
  SceneObjectOwner storage(pixmap.image);
  if (TQ3StorageObject smaller = FitPixmap(&pixmap)) storage.reset(smaller);
  return TextureToShader(&pixmap);
}

TQ3ShaderObject D3TMaterial::TextureToShader(const TQ3StoragePixmap* pixmap) const {
  const SceneObjectOwner texture(Q3PixmapTexture_New(pixmap));
  if (!texture) ThrowError(kDEErrorNilPointer, Str255(kShaderContext));
  return ShaderOnTexture(texture.get());
}

TQ3ShaderObject D3TMaterial::ShaderOnTexture(TQ3TextureObject texture) const {
  TQ3ShaderObject shader = Q3TextureShader_New(texture);
  if (!shader) ThrowError(kDEErrorNilPointer, Str255(kShaderContext));
  if (kind == kCenteredTexture) {
    Q3Shader_SetUBoundary(shader, kQ3ShaderUVBoundaryClamp);
    Q3Shader_SetVBoundary(shader, kQ3ShaderUVBoundaryClamp);
  }
  return shader;
}
