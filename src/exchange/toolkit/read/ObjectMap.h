// The object map of an R13/R14 file: where each object lies, by handle. It is read from the file
// once, kept as a compact stream of entries in ascending handle order with a 512-slot page
// index, and followed by every look-up, so that reading the objects one handle after another
// never searches.
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct BufferedFile;
struct Drawing;

// Modular chars read from the file: 7 bits a byte, the first the lowest, 0x80 while more
// follow; a signed one has its sign in 0x40 of its last byte. *count: the bytes read. A signed
// one of 7 bytes or more calls the error callback with kReasonLengthOutOfRange and gives 0.
i32 ReadFileModularChar(BufferedFile* file, int* count);
// Unsigned, up to 10 bytes, into a Handle.
void ReadFileModularHandle(BufferedFile* file, int* count, Handle* handle);

// Reads the map at the drawing's map offset: sections of a big-endian size S, S - 2 bytes of
// entries (a modular handle and a modular offset, each added to its running value) and a check
// value, until an empty section or one whose last offset step is 0. 1, or 0 with a reason (a
// section smaller than 2, entries running past their section, a section beyond the file) and no
// map.
i16 BuildObjectMap(Drawing* drawing);
// Positions the drawing's file at the object with the Handle and notes it as the current
// object; 1, or 0 for the null handle and a handle not in the map.
i16 SeekObjectByHandle(Drawing* drawing, const Handle& handle);
// Calls visit with every entry of the map in ascending handle order (its handle and file
// offset); the map's read position is restored.
void VisitObjectMap(Drawing* drawing, void (*visit)(void* context, const Handle& handle, i32 offset), void* context);
// Test hook: the look-ups so far that searched the page index.
long ObjectMapSearchCount();
// Frees the map's stream.
void FreeObjectMap(Drawing* drawing);

}  // namespace toolkit
