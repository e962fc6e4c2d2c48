/*
 * Maps the program's error codes to user messages by a linear search of one constant table.
 * FindDEError tells a known code from an unknown one, while DEErrorMessage builds on it and
 * substitutes a general message, so its callers get text for whatever code they pass. Both return
 * pointers into the table, which the caller must not free.
 */
#include "DEErrors.h"

// The row order matters in one place: DEErrorMessage takes its fallback from index 1, so
// kDEErrorUnspecified must stay second. A new code needs its enumerator, a row here and a higher
// kDEErrorTableRows; with the count raised but no row added, the last entry would be filled with
// code 0 and empty texts. A message such as "of an internal programming error" is a sentence's
// tail, so new ones must read on from the alert's wording.
const DEErrorTableEntry gDEErrorTable[kDEErrorTableRows] = {
    {kDEErrorNone, "kDEErrorNone", "of an unspecified error"},
    {kDEErrorUnspecified, "kDEErrorUnspecified", "of an unspecified error"},
    {kDEErrorSilent, "kDEErrorSilent", "of an unspecified error"},
    {kDEErrorQD3DInternal, "kDEErrorQD3DInternal", "of an internal QuickDraw 3D error"},
    {kDEErrorInitializationFailed, "kDEErrorInitializationFailed", "the application could not be initialized"},
    {kDEErrorQD3DInitializationFailed, "kDEErrorQD3DInitializationFailed", "QuickDraw 3D could not be initialized"},
    {kDEErrorReadingApplicationResource, "kDEErrorReadingApplicationResource",
     "an application resource could not be read"},
    {kDEErrorNotEnoughMemory, "kDEErrorNotEnoughMemory", "there is not enough memory"},
    {kDEErrorNilPointer, "kDEErrorNilPointer", "of an internal programming error"},
    {kDEErrorAssertionViolated, "kDEErrorAssertionViolated", "of an internal programming error"},
    {kDEErrorFileSystemError, "kDEErrorFileSystemError", "because of a file system error"},
    {kDEErrorErrorReadingFile, "kDEErrorErrorReadingFile", "Velmora was unable to read the file"},
    {kDEErrorErrorWritingFile, "kDEErrorErrorWritingFile", "Velmora was unable to write the file"},
    {kDEErrorErrorReadingModelFile, "kDEErrorErrorReadingModelFile", "Velmora was unable to read the file"},
    {kDEErrorErrorWritingModelFile, "kDEErrorErrorWritingModelFile", "Velmora was unable to write the file"},
    {kDEErrorErrorReadingClarisFile, "kDEErrorErrorReadingClarisFile",
     "Velmora was unable to read the Claris CAD file"},
    {kDEErrorErrorWritingClarisFile, "kDEErrorErrorWritingClarisFile",
     "Velmora was unable to write the Claris CAD file"},
    {kDEErrorErrorReadingSectionFile, "kDEErrorErrorReadingSectionFile",
     "Velmora was unable to read the section CAD file"},
    {kDEErrorErrorWritingSectionFile, "kDEErrorErrorWritingSectionFile",
     "Velmora was unable to write the section CAD file"},
    {kDEErrorErrorWritingQTMovie, "kDEErrorErrorWritingQTMovie", "Velmora was unable to write the QuickTime Movie"},
    {kDEErrorTextureFolderNotFound, "kDEErrorTextureFolderNotFound",
     "Velmora was unable to find the \"Textures\" folder."},
    {kDEErrorErrorReadingTextureFile, "kDEErrorErrorReadingTextureFile",
     "there was an error while reading a texture file"},
    {kDEErrorErrorWritingTextureFile, "kDEErrorErrorWritingTextureFile",
     "there was an error while writing a texture file"},
    {kDEErrorErrorReadingMaterialPrefFile, "kDEErrorErrorReadingMaterialPrefFile",
     "Velmora could not read the \"VL Material Prefs\" file"},
    {kDEErrorErrorWritingMaterialPrefFile, "kDEErrorErrorWritingMaterialPrefFile",
     "Velmora could not write the \"VL Material Prefs\" file"},
    {kDEErrorErrorReadingMaterialResource, "kDEErrorErrorReadingMaterialResource",
     "Velmora could not read the Material Resource"},
    {kDEErrorErrorWritingMaterialResource, "kDEErrorErrorWritingMaterialResource",
     "Velmora could not write the Material Resource"},
    {kDEErrorNotAValidVelmoraFile, "kDEErrorNotAValidVelmoraFile", "the file is not a valid Velmora file"},
    {kDEErrorLastError, "kDEErrorLastError", "of an unspecified error"},
};

const DEErrorTableEntry* FindDEError(std::int32_t code) {
  // The codes have gaps, so they can't serve as indexes: -9981 and -9979 have rows, but -9980 runs
  // through the loop and gives null. If two rows shared a code, the first would win.
  for (const auto& row : gDEErrorTable)
    if (row.code == code) return &row;
  return nullptr;
}

ConstStringPtr DEErrorMessage(std::int32_t code) {
  const DEErrorTableEntry* row = FindDEError(code);
  // A system error such as -43 has no row here and so gets the unspecified text. Code 0 does have
  // a row, with the same wording.
  return row ? row->message : gDEErrorTable[1].message;
}
