// The memory of the projections model objects keep aside for the views that are not drawing
// (VLUser3DObject::UseProjection), in one pool for every view that goes back to the system once
// no view keeps a projection aside. Under the address sanitizer a block is closed to every use
// while it is free, and the room of its class past the bytes asked for while it is held.
#pragma once

#include <cstddef>

#include "MacTypes.h"

namespace vlmodel {

// A block of bytes for a projection kept aside for view, 8-byte aligned; null when no memory is
// left.
void* TakeProjectionBlock(UInt32 view, std::size_t bytes);
// Gives back a block TakeProjectionBlock made for view with that size: the projections a window
// kept aside are given back as the window takes them back, or as it goes.
void GiveProjectionBlock(UInt32 view, void* block, std::size_t bytes);
// The block, taken for view from with that size, becomes view to's, as if given back and taken
// again: an object whose projections of two views change places in one block. False, and
// nothing changed, when no count for to can be made, or when from holds no such block, which is
// counted as a block given back wrongly.
bool HandOverProjectionBlock(UInt32 from, UInt32 to, const void* block, std::size_t bytes);
// The bytes of the projections kept aside for every view, and the number of pools (none while
// no view keeps one, else one).
std::size_t ProjectionBlockBytes();
std::size_t ProjectionPoolCount();

// The blocks given back or handed over wrongly since last asked, which the store dropped or left
// where they were: under a view with no pool (its pool went while the block was held, or it was
// never the view's), and in debug builds, given back twice or with another view or size than
// taken. Tests fail on any.
std::size_t TakeProjectionStoreFaults();

}  // namespace vlmodel
