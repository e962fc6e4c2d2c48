// The material preference file "VL Material Prefs": a text data file given by its folder and name,
// opened with the runtime library's buffered streams for one read at a time (a read takes the
// file whole first, and its stream reads that text). It is never opened for writing: writing goes
// through a complete new file that replaces the old (D3TMaterialList::WritePrefFile).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "VLANSIDataFile.h"

class D3TMaterialPrefFile : public VLANSIDataFile {
  VL_REGISTERED_CLASS(D3TMaterialPrefFile, VLANSIDataFile)

 public:
  // Permissions of Open: reading only, so that nothing appends to the file by its name.
  enum Permission : SInt16 { kRead = 1 };

  D3TMaterialPrefFile() = default;
  // Closes the stream when it is open.
  ~D3TMaterialPrefFile() override;

  // Opens the stream on the file's path (made when not made yet) for reading. Reading takes the
  // file whole first, as a text file (vlfiles::ReadTextFile): one past the bound, holding a zero
  // byte, that cannot be read, or a name that leads to no file (a folder, a named pipe) raises
  // kDEErrorErrorReadingMaterialPrefFile with the sentence that names the file and says why
  // (ReadRefusal), and nothing of it is read.
  virtual void Open(Permission permission);
  virtual Boolean IsOpen() const { return stream != nullptr; }
  virtual void Close();
  // The open stream, or null.
  std::FILE* GetStream() const { return stream; }

  // The most bytes the file may hold, read or written: vlfiles::kLargestTextFile, or a test's.
  static std::size_t LargestFile();
  // For tests: another bound (0 gives the file's own back).
  static void SetLargestFileForTest(std::size_t bytes);

 private:
  std::FILE* stream = nullptr;
  // The text a reading stream reads.
  std::string text;
};
