// The drawing engines: one, the OpenGL renderer the library draws with.
#include <cstring>

#include "RAVE.h"
#include "internal/GL.h"

// Answers engine queries with one static object whose address is the handle. Enumeration hands it
// out while OpenGL is ready, and a fact query checks both pointer and readiness again before
// writing.
struct TQAEngine {
  int unused;
};

namespace {

TQAEngine gOpenGL{0};

bool Known(const TQAEngine* engine) { return engine == &gOpenGL && q3d::gl::Ready(); }

}  // namespace

TQAError QAEngineEnable(TQ3Int32, TQ3Int32) { return kQANoErr; }

TQAEngine* QADeviceGetFirstEngine(const TQADevice*) { return q3d::gl::Ready() ? &gOpenGL : nullptr; }

TQAEngine* QADeviceGetNextEngine(const TQADevice*, const TQAEngine*) { return nullptr; }

TQAError QAEngineGestalt(const TQAEngine* engine, TQAGestaltSelector selector, void* response) {
  if (!Known(engine) || !response) return kQAParamErr;
  const std::string& name = q3d::gl::RendererName();
  TQ3Int32 value = 0;
  switch (selector) {
    case kQAGestalt_VendorID:
      value = kQAVendor_Velmora;
      break;
    case kQAGestalt_EngineID:
      value = kQAEngine_OpenGL;
      break;
    case kQAGestalt_Revision:
      value = 1;
      break;
    case kQAGestalt_ASCIINameLength:
      value = TQ3Int32(name.size());
      break;
    case kQAGestalt_ASCIIName:
      // The buffer's size cannot be checked here, so callers ask for the length first: a name of 8
      // characters answers 8 and writes 9 bytes.
      std::memcpy(response, name.c_str(), name.size() + 1);
      return kQANoErr;
    default:
      return kQAParamErr;
  }
  // Copying bytes writes exactly four and asks no alignment of response.
  std::memcpy(response, &value, sizeof value);
  return kQANoErr;
}
