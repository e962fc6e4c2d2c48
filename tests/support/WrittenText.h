// What a writer that writes into a C stream puts there, read back whole: the text writers of the
// document take a FILE*, and tests compare what they wrote.
#pragma once

#include <cstdio>
#include <string>

namespace vltest {

// Calls write with a temporary file and returns what it holds then.
template <class Write>
std::string WrittenText(Write&& write) {
  std::FILE* file = std::tmpfile();
  if (!file) return {};
  write(file);
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(char(c));
  std::fclose(file);
  return text;
}

}  // namespace vltest
