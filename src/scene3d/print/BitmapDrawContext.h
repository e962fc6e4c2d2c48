// A device-independent bitmap under a pixmap draw context, for a scene rendered off the screen
// (printing, image export). By pixel type the bitmap has 32 bits (RGB32, ARGB32), 24 bits
// (RGB24), 16 bits with the 5-6-5 masks (RGB16_565) or 16 bits (RGB16, ARGB16 and any other).
#pragma once

#include "DeviceBitmap.h"
#include "Q3Types.h"

// The bitmap of that size for the pixel type, every pixel white, rows from the top; false
// (nothing made) for a size a bitmap cannot have (MakeDeviceBitmap).
bool MakePixelTypeBitmap(UInt32 width, UInt32 height, TQ3PixelType type, vlimage::DeviceBitmap* bitmap);

// A pixmap draw context on the bitmap's pixels (little-endian), cleared to opaque white, without
// pane, mask or double buffer; the caller owns it and keeps the bitmap while it lives. Null when
// the scene library refuses it (it reports why).
TQ3DrawContextObject NewBitmapDrawContext(vlimage::DeviceBitmap& bitmap, TQ3PixelType type);
