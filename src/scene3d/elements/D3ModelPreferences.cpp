/*
 * Converts a model's preferences to and from their file record and provides the read, traverse and
 * write methods of the element that carries them. On reading, the element takes the record named
 * by gModelBeingRead, fills it and adds a pointer to it to the set. On writing, the traversal
 * works out the record's size from the same format texts that the write method then puts out.
 * Reader, writer and size function share one fixed field order, so a change to one must be made in
 * all three.
 */
#include "elements/D3ModelPreferences.h"

#include <cstring>
#include <string>

#include "NameToUnitTable.h"
#include "UnitToNameTable.h"
#include "UnitToNameTableScope.h"
#include "elements/D3Element.h"

// Borrowed, not owned. A pointer to the record stays in the set it was read into, so the record
// must outlive that set.
D3ModelPreferences* gModelBeingRead = nullptr;

namespace {

// The format's text as the record carries it; false when it does not fit.
bool PrefsFormatText(const Format& format, char (&text)[kD3PrefsFormatTextMax + 1]) {
  try {
    // Must be in place before ToString runs; as a local it is also released when ToString throws.
    UnitToNameTableScope names(gDisplayNameTable);
    // The array is passed by reference, so sizeof gives its full 32 bytes: 31 characters and the
    // terminator.
    format.ToString(text, sizeof text);
    return true;
  } catch (Format::Error) {
    return false;
  }
}

// May leave the colour half changed on failure; the caller passes a working copy that it then
// discards.
TQ3Status ReadPrefsColor(TQ3ColorRGB* color, TQ3FileObject file) {
  if (Q3Float32_Read(&color->r, file) != kQ3Success || Q3Float32_Read(&color->g, file) != kQ3Success ||
      Q3Float32_Read(&color->b, file) != kQ3Success)
    return kQ3Failure;
  return kQ3Success;
}

TQ3Status WritePrefsColor(const TQ3ColorRGB& color, const char* comment, TQ3FileObject file) {
  if (Q3Float32_Write(color.r, file) != kQ3Success || Q3Float32_Write(color.g, file) != kQ3Success ||
      Q3Float32_Write(color.b, file) != kQ3Success)
    return kQ3Failure;
  // Comments show up in text files only and take no room in a binary one, so
  // D3ModelPreferencesSize does not count them.
  return Q3Comment_Write(comment, file);
}

// A format string, bounded by the string reader's buffer and parsed with the unit names.
TQ3Status ReadPrefsFormat(Format* format, const NameToUnitTable& names, TQ3FileObject file) {
  char text[kQ3StringMaximumLength];
  TQ3Uns32 length = 0;
  if (Q3String_Read(text, &length, file) != kQ3Success) return kQ3Failure;
  // The reader cuts a longer string to the buffer: such a string is no format.
  if (length >= kQ3StringMaximumLength - 1) return kQ3Failure;
  try {
    Format parsed(std::string_view(text, length), names);
    // Text that parses but names no unit is refused too.
    if (parsed.UsedUnits() == 0) return kQ3Failure;
    *format = parsed;
  } catch (Format::Error) {
    return kQ3Failure;
  }
  return kQ3Success;
}

}  // namespace

TQ3Status D3ReadModelPreferences(D3ModelPreferences* prefs, TQ3FileObject file) {
  // All fields go into this copy first. A record that ends after the two colours, 24 bytes, keeps
  // the flags and both formats the model had.
  D3ModelPreferences read = *prefs;
  if (!Q3File_IsEndOfData(file) && ReadPrefsColor(&read.skyColor, file) != kQ3Success) return kQ3Failure;
  if (!Q3File_IsEndOfData(file) && ReadPrefsColor(&read.groundColor, file) != kQ3Success) return kQ3Failure;
  if (!Q3File_IsEndOfData(file)) {
    TQ3Uns32 flags = 0;
    if (Q3Uns32_Read(&flags, file) != kQ3Success) return kQ3Failure;
    // Flags of 5, for example, show the ground plane and the ground and hide the sky. Higher bits
    // are ignored.
    read.groundPlaneVisible = flags & kD3PrefsGroundPlaneVisibleBit;
    read.skyVisible = flags & kD3PrefsSkyVisibleBit;
    read.groundVisible = flags & kD3PrefsGroundVisibleBit;
  }
  if (!Q3File_IsEndOfData(file) && ReadPrefsFormat(&read.lengthFormat, gLengthNameTable, file) != kQ3Success)
    return kQ3Failure;
  if (!Q3File_IsEndOfData(file) && ReadPrefsFormat(&read.angleFormat, gAngleNameTable, file) != kQ3Success)
    return kQ3Failure;
  *prefs = read;
  return kQ3Success;
}

TQ3Status D3WriteModelPreferences(const D3ModelPreferences& prefs, TQ3FileObject file) {
  char length[kD3PrefsFormatTextMax + 1];
  char angle[kD3PrefsFormatTextMax + 1];
  // Both texts are made before the first write, so a format that does not fit fails with nothing
  // of the record written yet.
  if (!PrefsFormatText(prefs.lengthFormat, length) || !PrefsFormatText(prefs.angleFormat, angle)) return kQ3Failure;
  const TQ3Uns32 flags = (prefs.groundPlaneVisible ? kD3PrefsGroundPlaneVisibleBit : 0) |
                         (prefs.skyVisible ? kD3PrefsSkyVisibleBit : 0) |
                         (prefs.groundVisible ? kD3PrefsGroundVisibleBit : 0);
  // The fields carry no tags, so this order is all the reader has to tell them apart.
  if (WritePrefsColor(prefs.skyColor, "sky color", file) != kQ3Success ||
      WritePrefsColor(prefs.groundColor, "ground color", file) != kQ3Success ||
      Q3Uns32_Write(flags, file) != kQ3Success || Q3Comment_Write("flags", file) != kQ3Success ||
      Q3String_Write(length, file) != kQ3Success || Q3Comment_Write("length format", file) != kQ3Success ||
      Q3String_Write(angle, file) != kQ3Success || Q3Comment_Write("angle format", file) != kQ3Success)
    return kQ3Failure;
  return kQ3Success;
}

TQ3Size D3ModelPreferencesSize(const D3ModelPreferences& prefs) {
  char length[kD3PrefsFormatTextMax + 1];
  char angle[kD3PrefsFormatTextMax + 1];
  if (!PrefsFormatText(prefs.lengthFormat, length) || !PrefsFormatText(prefs.angleFormat, angle)) return 0;
  // The 28 bytes are two colours of three 4-byte floats and 4 bytes of flags. Each string counts
  // its terminator and is padded to a multiple of 4: with texts of 5 and 8 characters, 28 + 8 + 12
  // = 48.
  return 28 + Q3Size_Pad(TQ3Size(std::strlen(length) + 1)) + Q3Size_Pad(TQ3Size(std::strlen(angle) + 1));
}

TQ3Status D3ReadPreferencesElement(TQ3Object set, TQ3FileObject file, TQ3ElementType type) {
  D3ModelPreferences* model = gModelBeingRead;
  // Cleared before the read, so a record that fails to read uses up the model as well.
  gModelBeingRead = nullptr;
  // With no model being read (a second Preferences element of a file, or an import), the
  // record's data is passed over: nothing is applied and nothing added.
  if (!model) return kQ3Success;
  if (D3ReadModelPreferences(model, file) != kQ3Success) return kQ3Failure;
  // The element's value is the pointer, so the address of the pointer is passed and not the
  // record.
  return D3AddIfConsumed(set, type, &model, file);
}

TQ3Status D3TraversePreferencesElement(TQ3Object, void* data, TQ3ViewObject view) {
  if (!data) return kQ3Success;
  const D3ModelPreferences* prefs = *static_cast<D3ModelPreferences* const*>(data);
  // An element without data is skipped above, but one holding a null pointer fails, since it has
  // no record to size.
  if (!prefs) return kQ3Failure;
  const TQ3Size size = D3ModelPreferencesSize(*prefs);
  // Zero can only mean a format without fitting text, as a real record takes more than 28 bytes.
  if (size == 0) return kQ3Failure;
  return Q3XView_SubmitWriteData(view, size, data, nullptr);
}

TQ3Status D3WritePreferencesElement(const void* data, TQ3FileObject file) {
  const D3ModelPreferences* prefs = *static_cast<D3ModelPreferences* const*>(data);
  return prefs ? D3WriteModelPreferences(*prefs, file) : kQ3Failure;
}
