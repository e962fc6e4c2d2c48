// The start of an R13/R14 file and its header variables section. The file start holds the
// version, the code page and the section locators, left zero here and filled when the file is
// complete; the section holds the header variables as one bit stream between two sentinels,
// with its byte count and a CRC-16 from 0xC0C1 over count and bytes.
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct DwgR13WriteState;
struct HeaderRecord;

inline constexpr u8 kR13FileHeaderSentinel[16] = {0x95, 0xA0, 0x4E, 0x28, 0x99, 0x82, 0x1A, 0xE5,
                                                  0x5E, 0x41, 0xE0, 0x5F, 0x9D, 0x3A, 0x4D, 0x00};
inline constexpr u8 kR13HeaderBegin[16] = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                           0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
inline constexpr u8 kR13HeaderEnd[16] = {0x30, 0x84, 0xE0, 0xDC, 0x02, 0x21, 0xC7, 0x56,
                                         0xA0, 0x83, 0x97, 0x47, 0xB1, 0x92, 0xCC, 0xA0};
// The file header's locators start here, 9 bytes each.
inline constexpr u32 kR13LocatorStart = 0x19;

// The new handle of an old one through the viewport-entity-header pairs; 1 when found, else 0
// with *out the old one.
i16 DwgR13TranslateHandle(const DwgR13WriteState& state, const Handle& old, Handle* out);
// The current paper-space viewport (translated), kept in the state: the first listed VIEWPORT
// with status 1 when two or more are listed, else null; also null when its handle has no
// translation, so that the section stays in step.
Handle DwgR13FindCurrentViewport(Drawing* source, Drawing* context);

// Writes the bit writer's bytes (they must lie in its one buffer) as a sized section: u32 byte
// count, the bytes, the CRC-16 from 0xC0C1 of count and bytes. 1, or 0: kErrR13Sections when
// the bytes passed the buffer (nothing written), a write's error.
i16 DwgR13WriteSizedSection(Drawing* context);

// Writes the file start and the header variables section at the output's start, noting the
// section's position and size in the state. 1 or 0 (a write's error; kErrR13Sections when the
// variables do not fit the bit buffer).
i16 DwgR13WriteHeader(Drawing* source, Drawing* context, const HeaderRecord& header);

}  // namespace toolkit
