/*
 * Swaps the last component of the running module's path for the leaf, writing into the caller's
 * buffer.
 */
#include "ProgramFolderPath.h"

#include <cstring>
#include <string>

#include "ModulePath.h"

char* PathBesideProgram(const char* leaf, char* buffer, std::size_t size) {
  // Zero must leave here: size - 1 below would wrap around.
  if (size == 0) return buffer;
  char module[256] = {};
  GetModuleFileNameA(nullptr, module, sizeof module);
  std::string path = module;
  const std::size_t cut = path.find_last_of('/');
  path = (cut == std::string::npos ? std::string() : path.substr(0, cut + 1)) + leaf;
  const std::size_t n = path.size() < size ? path.size() : size - 1;
  std::memcpy(buffer, path.data(), n);
  buffer[n] = 0;
  return buffer;
}
