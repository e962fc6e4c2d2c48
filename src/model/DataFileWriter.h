// What a model object sees of the file a drawing export writes records into (the Claris CAD
// export's data file): one operation that writes bytes.
#pragma once

class DataFileWriter {
 public:
  virtual ~DataFileWriter() = default;

  // Writes count bytes from the buffer at the file's end; a failure raises DETException.
  virtual void WriteBytes(const void* bytes, long count) = 0;
};
