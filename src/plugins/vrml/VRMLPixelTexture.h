// The PixelTexture node of a texture shader's pixmap: defined with its pixels where the export
// first writes it, used by name everywhere after.
#pragma once

#include <memory>

#include "Q3Types.h"
#include "SceneObjectOwner.h"
#include "SFNode.h"

class VRMLPixelTexture : public SFNode {
 public:
  // The texture of a shader whose pixmap can be read whole: 16 or 32 bits a pixel, rows of at
  // least the width's bytes, and storage that holds every row. None otherwise, and the shape is
  // written without a texture.
  static std::unique_ptr<VRMLPixelTexture> FromShader(TQ3ShaderObject shader);
  ~VRMLPixelTexture() override;

  // Called right after "texture": " USE " and the name when the shader's texture was written
  // already; otherwise " DEF ", the name and the node with its pixels, from the bottom row up,
  // each as 0xRRGGBBAA (AA the pixel's top byte, or ff for a 16-bit pixel).
  std::ostream& Write(std::ostream& out, VRMLWriterState& state) override;

  std::uint32_t Width() const { return pixmap.width; }
  std::uint32_t Height() const { return pixmap.height; }

 private:
  explicit VRMLPixelTexture(TQ3ShaderObject shader) : shader(shader) {}

  TQ3ShaderObject shader;  // the key of its name; the attribute set that carries it keeps it
  TQ3StoragePixmap pixmap{};  // with a reference of its own to the image storage
  std::uint32_t components = 4;
  bool repeatS = true;
  bool repeatT = true;
};
