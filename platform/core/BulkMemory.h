// Memory for what a large model holds many of, beside the relocatable blocks (Memory.h), whose
// pool of small blocks it shares.
#pragma once

#include <cstddef>

#include "MacTypes.h"

// The size of a handle the caller knows to be live, without looking it up among the master
// pointers nor touching the memory error: for code that re-derives pointers into a block often.
Size PortLiveHandleSize(Handle h);

// Memory for an object of a kind a program keeps by the hundred thousand (model objects): a
// block of the pool the small relocatable blocks come from when the size fits one, else from the
// system; not zero-filled; null when there is none. Given back with the size it was asked with.
void* PortNewObjectMemory(std::size_t size);
void PortFreeObjectMemory(void* memory, std::size_t size);

// Memory for a whole file's bytes, read at once: not zero-filled, null when there is none; freed
// with PortFreeFileMemory. A large block is asked of the system in large pages where it has
// them, since touching thousands of fresh small pages costs more than reading the file.
char* PortNewFileMemory(std::size_t size);
void PortFreeFileMemory(char* memory);
