// A VLArray whose items carry 32-bit keys, held in a second owned array kept in step.
//
// Keys are found through an index (key to position, and the largest key), so that a cluster of
// many items (a document's phases, one for each layer of an imported drawing) answers IndexOfKey
// and NewKey at once. The index is kept up by appends and by removals of the last item; any other
// change that moves keys (an insertion before the end, a removal, a move) marks it stale, and the
// next look-up makes it again from the keys.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "VLArray.h"

class VLIndexedCluster : public VLArray {
  VL_REGISTERED_CLASS(VLIndexedCluster, VLArray)

 public:
  VLIndexedCluster();  // no key array until Reset
  explicit VLIndexedCluster(long itemSize);
  ~VLIndexedCluster() override;

  void Reset(long itemSize);

  CCollaborator* Clone() const override;
  void InsertAtIndex(const void* item, long index) override;
  void DeleteItem(long index) override;
  void MoveItem(long from, long to) override;

  virtual void RemoveQuietly(long index);
  virtual void InsertWithKey(const void* item, long index, std::int32_t key);
  virtual void DeleteByKey(std::int32_t key);
  virtual void SetItemByKey(const void* item, std::int32_t key);
  virtual void GetItemByKey(void* item, std::int32_t key) const;
  virtual void First(void* item, std::int32_t* key);
  virtual void Next(void* item, std::int32_t* key);
  // The largest key present plus 1 (1 when there is none above 0); gaps are never filled. When
  // the largest key is 2147483647 there is none left: raises kDEErrorAssertionViolated.
  virtual std::int32_t NewKey() const;
  virtual std::int32_t KeyAt(long index) const;
  // The first position whose key it is; 0 when no item has the key.
  virtual long IndexOfKey(std::int32_t key) const;
  virtual void Append(const void* item, std::int32_t key);

  // This cluster takes the other's items, keys and step, and the other this one's: a list built
  // aside replaces a whole one at once. Asks for no memory and broadcasts nothing.
  void ExchangeItems(VLIndexedCluster& other) noexcept;

  // The step by which the items and their keys grow alike.
  void SetBlockSize(SInt16 newBlockSize);

  long GetCursor() const { return cursor; }
  const VLArray* Keys() const { return keys; }

 private:
  // The index made again from the keys when it is stale.
  void MakeIndex() const;
  // Keeps the index up with a key just put at the end.
  void IndexAppended(std::int32_t key) const;

  VLArray* keys = nullptr;
  long cursor = 0;
  mutable std::unordered_map<std::int32_t, long> positions_;  // each key's first position
  mutable std::int32_t largest_ = 0;                          // the largest key, 0 when none is above
  mutable bool indexed_ = false;                              // positions_ and largest_ are the keys'
};
