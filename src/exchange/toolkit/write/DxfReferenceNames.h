// While a DXF file is written, the records it refers to by Handle are named: each reference is
// turned into the record's name just before the record that uses it is written, into the
// context's name slots (headerNames for the HEADER, entity for an entity, layerLinetypeName for
// a LAYER entry). Anonymous block names ("*U17") are renumbered by the block's place in the
// block table ("*U3"), as the drivers write their definitions. Layers, linetypes, text styles,
// blocks and dimension styles keep a one-entry cache each in the source drawing (its writer
// state, emptied by ResetWriterState at the start of every file), so that runs of entities with
// the same references cost one look-up.
//
// Extended data is prepared before it is written: the application (1001) and layer (1003)
// Handles it holds become names. Every operation answers 1, or 0 with the error number in the
// context.
#pragma once

#include "Handles.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct Drawing;
struct EntityData;
struct EntityHeader;
struct HeaderRecord;
struct TempStream;
struct XDataGroup;

// The look-ups of table records the resolvers have made since the toolkit started (the caches'
// tests count them).
i32 DxfNameLookups();

// Each writes the NUL-terminated name (at most 32 characters) into name.
// The BYLAYER and BYBLOCK linetypes name themselves without a look-up; kErrLinetypeNotFound.
i16 DxfLinetypeName(Drawing* source, const Handle& handle, char* name);
i16 DxfLayerName(Drawing* source, const Handle& handle, char* name);      // kErrLayerNotFound
i16 DxfTextStyleName(Drawing* source, const Handle& handle, char* name);  // kErrTextStyleNotFound
// The block table's cursor is left as it was; an anonymous name is renumbered;
// kErrBlockNotFound.
i16 DxfBlockName(Drawing* source, const Handle& handle, char* name);
// The null Handle names "*UNNAMED" whatever was resolved before; kErrDimStyleNotFound.
i16 DxfDimStyleName(Drawing* source, const Handle& handle, char* name);
// The MLINESTYLE object's name; 0 without an error number of its own when none has the Handle.
i16 DxfMlineStyleName(Drawing* source, const Handle& handle, char* name);
// The name of the block at place `position` of the block table, renumbered when anonymous.
void DxfRenumberBlockName(const char* stored, i32 position, char* name);

// The eight header names, in the order $CLAYER (kErrHeaderLayer), $CELTYPE, $DIMSTYLE, $UCSNAME,
// $PUCSNAME (the empty name for a null Handle), $TEXTSTYLE, $DIMTXSTY and $CMLSTYLE
// (kErrHeaderMlineStyle); a failure's number replaces the resolver's.
i16 DxfResolveHeaderNames(Drawing* source, const HeaderRecord* header);
// The entity's linetype and layer, then what its type refers to: the text style (SHAPE, TEXT,
// ATTDEF, ATTRIB, MTEXT), the block (INSERT, DIMENSION), the dimension style (DIMENSION, LEADER,
// TOLERANCE), the MLINESTYLE (MLINE); a SHAPE whose number names no shape of its style's font
// gets the number 255 in data.
i16 DxfResolveEntityNames(Drawing* source, Drawing* context, const EntityHeader* header, EntityData* data);

// The extended data being prepared: DxfClearXDataOut empties it, DxfPrepareXDataGroup appends
// one group (a 1001 names its application, kErrAppIdNotFound when none; a 1003 names its layer,
// and is dropped for the null Handle or a missing layer), DxfWriteXDataOut writes what is there.
void DxfClearXDataOut();
i16 DxfPrepareXDataGroup(Drawing* source, Drawing* context, const XDataGroup& group);
i16 DxfWriteXDataOut(Drawing* context);
// The three steps over a record's extended-data stream (null writes nothing); nothing is written
// when a group cannot be prepared.
i16 DxfWriteRecordXData(Drawing* source, Drawing* context, TempStream* xdata);

}  // namespace toolkit
