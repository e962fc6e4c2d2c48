// The frame of an R13/R14 DWG file as the reader takes it: the file header and its section
// locators, the header variables (DwgR13HeaderVariables.cpp), the preview pictures, the object
// map, the ten table control objects, the two layout block records, the named-object
// dictionary and the multiline styles; and the reader slots that work at this level: the
// classes and the object pass. What they find goes into the drawing (its DwgR13ReadState
// r13read, its control, dictionary and layout handles); the loader frees a drawing whose
// reading failed. Implemented in DwgR13FileSections.cpp and DwgR13HeaderVariables.cpp.
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct ClassRecord;
struct Drawing;
struct HeaderRecord;

// The locators the reader takes by their place in the list.
inline constexpr u32 kR13LeastLocators = 3;
inline constexpr u32 kR13MeasurementLocator = 4;
// The header-variable section must fit the bit reader's window over the read buffer.
inline constexpr u32 kR13HeaderWindow = 32768;
// Every section the reader enters opens with a sentinel it skips.
inline constexpr u32 kR13SentinelSize = 16;

// The R13/R14 part of reader slot 10, after the version is known: 1, or 0 with the error
// number and its reason: kErrR13Sections for a section, locator or picture beyond the file or a
// section larger than the read window, kErrR13NullHandle for a null control-object handle or a
// null handle among the seven that follow them, kErrHeaderUnreadable for a locator after the
// fourth beyond the file and for a control object, layout block record or dictionary that
// cannot be read. MEASUREMENT comes from the byte 2 after locator 4's offset in an AC1014 file
// that has that locator; otherwise it keeps the template's value.
i16 DwgR13ReadFileSections(Drawing* drawing, HeaderRecord* header);
// The header variables from the bit reader, in file order, into the header record, the drawing's
// control and special handles and its first viewport-entity header; 1, or 0 when the reader ran
// past the section.
i16 DwgR13ReadHeaderVariables(Drawing* drawing, HeaderRecord* header);

// Slot 22: loads the classes section into the read buffer for DwgReadClassRecord; 1, or 0
// (kErrR13Sections) when it lies beyond the file or is larger than the read buffer.
i16 DwgStartClasses(Drawing* drawing);
// Slot 6: the next class record; 1, or 0 after the last (the error number unchanged) and when
// a record runs past the section (kErrR13Sections).
i16 DwgReadClassRecord(Drawing* drawing, ClassRecord* record);

// Slot 28: lists the objects still to load: the named-object dictionary, then every object of
// the map that no loaded record holds and that is not a control object, the named-object
// dictionary or a layout's BLOCK or ENDBLK. 1, or 0 when the list cannot be made.
i16 DwgCollectObjectHandles(Drawing* drawing);
// Slot 1: positions the file at the next listed object the object pass reads and gives its kind
// (kObjectKindDictionary, kObjectKindMlineStyle, kObjectKindGroup, or the class number of a
// custom object); kObjectKindNone after the last.
u16 DwgNextObjectKind(Drawing* drawing);
// Slot 27: positions the file at the first multiline style; 1, or 0 when the drawing has none.
i16 DwgStartMlineStyles(Drawing* drawing);

// The bits the active reader has read since the object's data start.
std::uint64_t BitsReadInObject();
// The first failure of the bit reader as the drawing's error (kErrR13Sections with the reader's
// reason); 0.
i16 FailFromBitReader(const char* fallback);

}  // namespace toolkit
