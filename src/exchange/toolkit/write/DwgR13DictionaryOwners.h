// The owners of non-entity objects in an R13/R14 file: an object listed in a dictionary is
// owned by that dictionary. The table pairs every item of every DICTIONARY of the drawing with
// its dictionary, in list order, in pages of 2048 pairs; it also notes the items named
// "ACAD_GROUP" and "ACAD_MLINESTYLE", which the second file header names.
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;

struct DictionaryOwnerPair {
  Handle item;
  Handle dictionary;
};
inline constexpr i32 kDictionaryOwnerPage = 2048;

struct DictionaryOwnerTable {
  DictionaryOwnerPair** pages;
  i32 pageCount;
  i32 pairCount;
  Handle groupDictionary;       // the last item named "ACAD_GROUP", or null
  Handle mlineStyleDictionary;  // the last item named "ACAD_MLINESTYLE", or null
};

// Builds the table from the drawing's DICTIONARY objects (the OBJECTS cursor is left at the
// end). 1, or 0: kErrR13FileWriterPages when the pages cannot be had (the error callback told),
// an entry read's error. The table is left empty on failure.
i16 BuildDictionaryOwnerTable(Drawing* source, DictionaryOwnerTable* table);
// The dictionary of the first pair whose item is the object; null when none lists it.
void FindObjectOwner(const Handle& object, const DictionaryOwnerTable& table, Handle* owner);
void FreeDictionaryOwnerTable(DictionaryOwnerTable* table);

}  // namespace toolkit
