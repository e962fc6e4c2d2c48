// Files the program finds "beside itself": its own module path's folder joined with a leaf.
#pragma once

#include <cstddef>

// The folder of the program's module path joined with the leaf, cut to the buffer (size - 1
// characters and a terminator); the buffer.
char* PathBesideProgram(const char* leaf, char* buffer, std::size_t size);
