// The drawing engines the interactive renderer can be asked to use. There is one: the OpenGL
// renderer the library draws with, named by its GL_RENDERER string; none when OpenGL is not
// available. The engines belong to the null device (a null device pointer).
#pragma once

#include "Q3Types.h"

enum TQAError : TQ3Int32 { kQANoErr = 0, kQAError = 1, kQAOutOfMemory = 2, kQANotSupported = 3, kQAParamErr = 5 };

enum TQAGestaltSelector : TQ3Uns32 {
  kQAGestalt_OptionalFeatures = 0,
  kQAGestalt_FastFeatures = 1,
  kQAGestalt_VendorID = 2,          // TQ3Int32
  kQAGestalt_EngineID = 3,          // TQ3Int32
  kQAGestalt_Revision = 4,          // TQ3Int32
  kQAGestalt_ASCIINameLength = 5,   // TQ3Int32: the name's length without its terminating zero
  kQAGestalt_ASCIIName = 6          // the name and a terminating zero, into a buffer of length + 1 bytes
};

// The vendor and engine identifiers of the library's engine.
constexpr TQ3Int32 kQAVendor_Velmora = 0x564C4D52;  // 'VLMR'
constexpr TQ3Int32 kQAEngine_OpenGL = 1;

struct TQADevice;
struct TQAEngine;

// Makes engines of the vendor available (engine -1: all of them). The library's engine is always
// available; kQANoErr.
TQAError QAEngineEnable(TQ3Int32 vendorID, TQ3Int32 engineID);
// The first engine of the device, or null; the next one after engine, or null.
TQAEngine* QADeviceGetFirstEngine(const TQADevice* device);
TQAEngine* QADeviceGetNextEngine(const TQADevice* device, const TQAEngine* currentEngine);
// One fact about the engine into *response (kQAParamErr for an unknown engine, a null response
// or another selector).
TQAError QAEngineGestalt(const TQAEngine* engine, TQAGestaltSelector selector, void* response);
