#include "RuntimeNew.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The next definition of the symbol after this program's own: the one its operator replaced.
template <class Form>
Form Replaced(const char* symbol) {
  void* found = dlsym(RTLD_NEXT, symbol);
  if (!found) {
    std::fprintf(stderr, "no %s to pass allocations on to\n", symbol);
    std::abort();
  }
  return reinterpret_cast<Form>(found);
}

using Plain = void* (*)(std::size_t);
using PlainNothrow = void* (*)(std::size_t, const std::nothrow_t&) noexcept;
using Aligned = void* (*)(std::size_t, std::align_val_t);
using AlignedNothrow = void* (*)(std::size_t, std::align_val_t, const std::nothrow_t&) noexcept;

}  // namespace

namespace vltest {

#if defined(VL_ASAN)
// The sanitizer's nothrow forms stand alone, and its throwing forms end the program on a request
// they refuse where the library's throw: the throwing forms go through the nothrow ones.

void* RuntimeNew(std::size_t size, const std::nothrow_t& tag) noexcept {
  static const PlainNothrow next = Replaced<PlainNothrow>("_ZnwmRKSt9nothrow_t");
  return next(size, tag);
}
void* RuntimeNewArray(std::size_t size, const std::nothrow_t& tag) noexcept {
  static const PlainNothrow next = Replaced<PlainNothrow>("_ZnamRKSt9nothrow_t");
  return next(size, tag);
}
void* RuntimeNew(std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept {
  static const AlignedNothrow next = Replaced<AlignedNothrow>("_ZnwmSt11align_val_tRKSt9nothrow_t");
  return next(size, alignment, tag);
}
void* RuntimeNewArray(std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept {
  static const AlignedNothrow next = Replaced<AlignedNothrow>("_ZnamSt11align_val_tRKSt9nothrow_t");
  return next(size, alignment, tag);
}
void* RuntimeNew(std::size_t size) {
  if (void* made = RuntimeNew(size, std::nothrow)) return made;
  throw std::bad_alloc();
}
void* RuntimeNewArray(std::size_t size) {
  if (void* made = RuntimeNewArray(size, std::nothrow)) return made;
  throw std::bad_alloc();
}
void* RuntimeNew(std::size_t size, std::align_val_t alignment) {
  if (void* made = RuntimeNew(size, alignment, std::nothrow)) return made;
  throw std::bad_alloc();
}
void* RuntimeNewArray(std::size_t size, std::align_val_t alignment) {
  if (void* made = RuntimeNewArray(size, alignment, std::nothrow)) return made;
  throw std::bad_alloc();
}

#else
// The library's nothrow and array forms call its plain ones through the symbols this program
// replaced (they would come back here, counted twice): every form goes through the library's
// plain forms, the nothrow ones catching their failure.

void* RuntimeNew(std::size_t size) {
  static const Plain next = Replaced<Plain>("_Znwm");
  return next(size);
}
void* RuntimeNewArray(std::size_t size) { return RuntimeNew(size); }
void* RuntimeNew(std::size_t size, std::align_val_t alignment) {
  static const Aligned next = Replaced<Aligned>("_ZnwmSt11align_val_t");
  return next(size, alignment);
}
void* RuntimeNewArray(std::size_t size, std::align_val_t alignment) { return RuntimeNew(size, alignment); }
void* RuntimeNew(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return RuntimeNew(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* RuntimeNewArray(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return RuntimeNewArray(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* RuntimeNew(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return RuntimeNew(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* RuntimeNewArray(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return RuntimeNewArray(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
#endif

}  // namespace vltest
