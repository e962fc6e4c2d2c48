// The user's DWG/DXF and image-export options in the program's INI file ("vl.ini" beside the
// program, which the profile functions keep in the user's configuration folder). Every call
// reads the file again; a key missing or empty sets its field to its default in that very call
// and is written back with it, so that the file shows what can be set. Values that match no name,
// and values that are no finite number of the key's kind within its range, leave the field as it
// was: the scale factors from 1e-6 to 1e6, quality and smoothing whole numbers from 0 to 100, each
// side of the size a whole number from 1 to 32767. No state of its own: callers make one for the
// call.
#pragma once

class DXFExchange;
class ImageSaveOptions;

class ExchangeOptions {
 public:
  // Section "ACAD": the version code, geometry, scene geometry and the two scale factors. A
  // missing or empty section is written with its five keys, and the fields take them.
  void ReadDXFOptions(DXFExchange* exchange);
  // Section "IMAGE": depth, TIFF compression, JPEG scale, quality, smoothing, GIF compression,
  // dither, PNG interlace and size. A missing or empty section is written with seven keys (not
  // "GIFCompression" nor "ImageSize"), and the record takes the defaults of all nine.
  void ReadImageOptions(ImageSaveOptions* options);
};
