// What the reader of an R13/R14 DWG file notes of the file's frame for the later load stages:
// the sections, the preview pictures, the layout blocks' entity handles, where the named-object
// dictionary and the multiline styles lie, the entity pass's place, and the cursors of the block
// headers, the viewport-entity headers and the object pass. A drawing keeps one; the header
// reader fills it, the slots of the later stages read and move it.
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct TempStream;

// The block-header handles cached at a time.
inline constexpr int kR13BlockCacheSize = 200;
// The viewport entities that take part in the viewport numbering.
inline constexpr int kR13ViewportEntitiesKept = 16;

enum R13Section : int { kR13SectionHeader, kR13SectionClasses, kR13SectionMap, kR13Sections };
enum R13Picture : int { kR13PictureBmp, kR13PictureWmf, kR13Pictures };
enum R13LayoutEntity : int { kR13FirstEntity, kR13LastEntity };

struct DwgR13ReadState {
  u32 fileLength;
  u32 sectionOffset[kR13Sections];      // header variables, classes, object map
  u32 sectionSize[kR13Sections];
  u32 locatorCount;                     // the locators the file header lists
  u32 measurementOffset;                // locator 4's offset (AC1014); 0 without one
  // The preview section: where it lies, its size field, its header entry, the pictures copied.
  u32 previewOffset;
  u32 previewSize;
  u32 previewHeaderStart, previewHeaderSize;
  TempStream* pictures[kR13Pictures];   // the drawing owns them; null when absent
  u32 blockControlPosition;             // the file position of the BLOCK control object
  Handle firstViewportHeader;           // of the viewport-entity header chain
  // First and last entity of model space [0] and paper space [1] (the BLOCK and ENDBLK
  // entities are the drawing's layoutBlockEntities).
  Handle layoutEntities[2][2];
  u32 namedDictionaryPosition;
  i32 mlineStyleCount;
  u32 mlineStylesStart;                 // 0 when the drawing has none
  // The entity pass: the layout being read (0 paper space, 1 model space then), reading a
  // block's entities, and the progress spans the first measurement takes.
  u8 layoutFlag;
  u8 blockFlag;
  u8 spansKnown;
  u32 spanStart[2], spanLength[2];      // model space [0], paper space [1]
  i16 lastProgress;
  // Classes: the bytes of class records in the read buffer.
  u32 classBytes;
  // Block headers: the next one to give, and the cached handles from cacheFirst on.
  i32 blockCounter;
  i32 cacheFirst, cacheCount;
  Handle blockCache[kR13BlockCacheSize];
  // Viewport-entity headers: the viewport entities of the chain, in chain order; the next read
  // is the first after the start.
  Handle viewportEntities[kR13ViewportEntitiesKept];
  i32 viewportEntityCount;
  u8 viewportFirstRead;
  // The object pass: the handles still to load (8 bytes each, ended by a null one) and their reader.
  TempStream* objectList;
  TempStream* objectReader;
};

}  // namespace toolkit
