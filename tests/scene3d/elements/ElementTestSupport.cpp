#include "ElementTestSupport.h"

#include "elements/D3CustomElements.h"
#include "elements/D4CustomAttributes.h"

namespace elementtest {

std::string WriteObjects(const std::vector<TQ3Object>& objects, TQ3FileMode mode) {
  Obj storage(Q3MemoryStorage_New(nullptr, 0));
  Obj file(Q3File_New());
  Q3File_SetStorage(file, storage);
  EXPECT_EQ(Q3File_OpenWrite(file, mode), kQ3Success);
  Obj view(Q3View_New());
  EXPECT_EQ(Q3View_StartWriting(view, file), kQ3Success);
  do {
    for (TQ3Object o : objects) Q3Object_Submit(o, view);
  } while (Q3View_EndWriting(view) == kQ3ViewStatusRetraverse);
  Q3File_Close(file);
  unsigned char* buffer = nullptr;
  TQ3Uns32 valid = 0;
  TQ3Uns32 size = 0;
  Q3MemoryStorage_GetBuffer(storage, &buffer, &valid, &size);
  return std::string(reinterpret_cast<const char*>(buffer), valid);
}

std::vector<Obj> ReadObjects(const std::string& bytes, bool* ok) {
  Q3Error_Get(nullptr);
  Obj storage(Q3MemoryStorage_New(reinterpret_cast<const unsigned char*>(bytes.data()), TQ3Uns32(bytes.size())));
  Obj file(Q3File_New());
  Q3File_SetStorage(file, storage);
  TQ3FileMode mode = 0;
  std::vector<Obj> objects;
  bool fine = Q3File_OpenRead(file, &mode) == kQ3Success;
  while (fine && !Q3File_IsEndOfFile(file)) {
    TQ3Object o = Q3File_ReadObject(file);
    if (o) objects.emplace_back(o);
    if (Q3Error_Get(nullptr) != kQ3ErrorNone) fine = false;
  }
  Q3File_Close(file);
  if (ok) *ok = fine;
  return objects;
}

void Replace(std::string* text, const std::string& from, const std::string& to) {
  const std::size_t at = text->find(from);
  ASSERT_NE(at, std::string::npos) << from << " in\n" << *text;
  text->replace(at, from.size(), to);
}

TQ3ElementType TypeOf(const char* name) {
  TQ3ObjectType type = 0;
  if (Q3ObjectHierarchy_GetTypeFromString(name, &type) != kQ3Success) return 0;
  return type;
}

std::vector<TQ3ElementType> TypesIn(TQ3SetObject set) {
  std::vector<TQ3ElementType> types;
  TQ3ElementType type = kQ3ElementTypeNone;
  while (Q3Set_GetNextElementType(set, &type) == kQ3Success && type != kQ3ElementTypeNone) types.push_back(type);
  return types;
}

void Elements::SetUp() {
  ASSERT_EQ(Q3Initialize(), kQ3Success);
  D4RegisterAllCustomAttributes();
  D3RegisterAllCustomElements();
}

void Elements::TearDown() {
  D3UnregisterAllCustomElements();
  D4UnregisterAllCustomAttributes();
  Q3Exit();
}

}  // namespace elementtest
