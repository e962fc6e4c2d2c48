// The renderer classes installed in the scene library, listed once at start-up so that scene
// views can offer them by nick name and switch renderers by menu index. The order is the order in
// which the library lists the subclasses of the renderer class; the generic renderer is never in
// the list.
#pragma once

#include "Q3Types.h"

#include <cstdint>

// Builds the list (replacing one built before). A renderer class without a nick name is listed
// under its class name.
void D3BuildRendererList();
// Empties the list.
void D3DisposeRendererList();
std::int16_t D3GetRendererCount();
// The class type at a 0-based index; 0 when the index is negative or not below the count.
TQ3ObjectType D3GetRendererType(std::int16_t index);
// The nick name at an index; "" when the index is out of range.
const char* D3GetRendererNickName(std::int16_t index);
// The index of the first entry of `type`; the count when none has it.
std::int16_t D3FindRendererIndex(TQ3ObjectType type);

// Where the list's classes come from: Q3ObjectHierarchy_GetSubClassData unless a test installs
// its own (answering data released with Q3ObjectHierarchy_EmptySubClassData). Answers the
// previous source; null restores the library's.
using D3RendererClassSource = TQ3Status (*)(TQ3ObjectType parentClass, TQ3SubClassData* subClasses);
D3RendererClassSource D3SetRendererClassSource(D3RendererClassSource source);
