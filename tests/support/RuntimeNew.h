// For a test program that replaces operator new to watch or refuse allocations: each call passes
// an allocation on to the definition the program replaced (the sanitizer runtime's, or the C++
// library's), looked up once by its symbol. Such a program replaces operator new only, never
// operator delete, so that every delete stays that runtime's own and the sanitizer still tells a
// block freed another way than it was made (new[] and delete, malloc and delete). It links
// vl_runtimenew, which under the sanitizers makes their runtime a shared library (the operators
// of the static one cannot be reached once replaced). Each answers as the form it stands for:
// std::bad_alloc thrown, or null for the nothrow forms.
#pragma once

#include <cstddef>
#include <new>

namespace vltest {

void* RuntimeNew(std::size_t size);
void* RuntimeNewArray(std::size_t size);
void* RuntimeNew(std::size_t size, const std::nothrow_t& tag) noexcept;
void* RuntimeNewArray(std::size_t size, const std::nothrow_t& tag) noexcept;
void* RuntimeNew(std::size_t size, std::align_val_t alignment);
void* RuntimeNewArray(std::size_t size, std::align_val_t alignment);
void* RuntimeNew(std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept;
void* RuntimeNewArray(std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept;

}  // namespace vltest
