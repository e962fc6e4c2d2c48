// The text records the importer reads: blocks and their openings as rows of corner coordinates,
// with a few header records. Words are runs of non-blank characters; numbers are read as the
// standard formatted input reads them, each skipping white space before it.
//
//   "Layer" ...            the rest of the line is skipped
//   "0" ...                a header record; the second one's number times 3 is the scale
//   "Block" i i colour ... a block: the line's rest skipped, then eight corners
//   "Opening"              an opening of the last object in the list: eight corners
//   anything else          ignored (keywords are compared case and all)
//
// Eight corners are two groups, each an integer and two rows "X Y Z1 Z2": the rows' (X, Y, Z1)
// are the lower corners and (X, Y, Z2) the upper ones, and every corner becomes the model point
// (-x s, y s, z s) for the scale s, which starts at 0.
//
// A number that does not parse leaves its field as it was (fields keep their values from record
// to record) and ends the record's numbers; its characters are read as the next word. Words
// longer than their room are cut and the rest of them dropped. Corners that are not finite
// numbers make no block and no opening.
#pragma once

#include <cstddef>
#include <string_view>

#include "MacTypes.h"
#include "Vector3d.h"

class VLArray;

class TextRecordReader {
 public:
  // The longest word kept, and the two words of the first header record.
  static constexpr std::size_t kWordRoom = 255;
  static constexpr std::size_t kFirstHeaderWordRooms[2] = {7, 15};

  explicit TextRecordReader(std::string_view text) : text_(text) {}

  // What reading the whole text would make: its blocks, and its openings with finite corners
  // (each counted whether the object it is offered to takes it or not).
  struct Counts {
    long blocks = 0;
    long openings = 0;
  };

  // Reads every record: each block is made, coloured and appended to the list (the current
  // object list, through which openings find their owners). Raises kDEErrorNotEnoughMemory when
  // a block cannot be made; what was made before stays in the list.
  void ReadAll(VLArray* objects);
  // Reads every record as ReadAll does, making nothing: what ReadAll would make. A reader counts
  // or reads once.
  Counts Count();

  double Scale() const { return scale_; }
  long BlocksMade() const { return blocksMade_; }

 private:
  // The next word, at most room characters of it; empty at the end of the text.
  std::string_view NextWord(std::size_t room);
  void SkipBlanks();
  // Characters up to and including the first line end, or to the end of the text.
  void SkipLine();
  // One conversion each: false, the field and the text untouched, when no number is there.
  bool ReadDouble(double* field);
  bool ReadInteger(int* field);
  void ReadHeader();
  // The eight model points of the next corner groups in corner order; false when one of them is
  // not a finite number.
  bool ReadCorners(Vector3d corners[8]);
  void MakeBlock(VLArray* objects, const Vector3d corners[8]);
  // Every record, each block's corners given to block() and each opening's to opening().
  template <class Block, class Opening>
  void Walk(Block block, Opening opening);

  std::string_view text_;
  std::size_t at_ = 0;
  double scale_ = 0.0;
  long headerCount_ = 0;
  long blocksMade_ = 0;
  // The fields of the records, kept from one record to the next.
  double headerNumbers_[4] = {};
  int headerIntegers_[2] = {};
  int blockIntegers_[3] = {};
  int groupIntegers_[2] = {};
  double rows_[4][4] = {};
};
