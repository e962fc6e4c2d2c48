/*
 * Collects edges in a sorted set, so that a repeated key is held once, and copies them out in key
 * order.
 */
#include "EdgeSet.h"

#include "VLUser3DObject.h"

void EdgeSet::Add(int a, int b) {
  if (a > b) AddAsGiven(b, a);
  else AddAsGiven(a, b);
}

void EdgeSet::AddAsGiven(int a, int b) { keys_.insert(EdgeKey{std::int16_t(a), std::int16_t(b)}); }

void EdgeSet::WriteTo(VLUser3DObject* object) const {
  object->SetArrayPointers();
  SInt16 n = 0;
  for (const EdgeKey& key : keys_) {
    object->edges[n].a = key.first;
    object->edges[n].b = key.second;
    ++n;
  }
  object->edgeCount = n;
}
