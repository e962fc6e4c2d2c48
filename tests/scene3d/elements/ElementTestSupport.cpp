/*
 * Turns the byte vectors of the q3test helpers into strings, so that a test can write objects,
 * edit the file with Replace and read it back. The fixture registers attributes before elements
 * once the library is up, and takes them away in reverse before the library goes down.
 */
#include "ElementTestSupport.h"

#include "elements/D3CustomElements.h"
#include "elements/D4CustomAttributes.h"

namespace elementtest {

void Replace(std::string* text, const std::string& from, const std::string& to) {
  const std::size_t at = text->find(from);
  ASSERT_NE(at, std::string::npos) << from << " in\n" << *text;
  text->replace(at, from.size(), to);
}

std::string WriteObjects(const std::vector<TQ3Object>& objects, TQ3FileMode mode) {
  const std::vector<TQ3Uns8> bytes = q3test::WriteObjects(objects, mode);
  EXPECT_FALSE(bytes.empty());
  return std::string(bytes.begin(), bytes.end());
}

std::vector<Obj> ReadObjects(const std::string& bytes, bool* ok) {
  // Errors logged by earlier work would otherwise make this read count as failed.
  q3test::Log().errors.clear();
  std::vector<Obj> objects;
  const bool read = q3test::ReadObjects(std::vector<TQ3Uns8>(bytes.begin(), bytes.end()), objects);
  if (ok) *ok = read && q3test::Log().errors.empty();
  return objects;
}

TQ3ElementType TypeOf(const char* name) {
  TQ3ObjectType type = 0;
  if (Q3ObjectHierarchy_GetTypeFromString(name, &type) != kQ3Success) return 0;
  return type;
}

std::vector<TQ3ElementType> TypesIn(TQ3SetObject set) {
  std::vector<TQ3ElementType> types;
  TQ3ElementType type = kQ3ElementTypeNone;
  // kQ3ElementTypeNone both starts the walk and marks its end. The limit of 1000 turns an
  // iteration that never ends into a failure instead of a hang.
  while (types.size() < 1000 && Q3Set_GetNextElementType(set, &type) == kQ3Success && type != kQ3ElementTypeNone)
    types.push_back(type);
  EXPECT_LT(types.size(), 1000u) << "the set's element types never end";
  return types;
}

void Elements::SetUp() {
  q3test::Library::SetUp();
  D4RegisterAllCustomAttributes();
  D3RegisterAllCustomElements();
}

void Elements::TearDown() {
  D3UnregisterAllCustomElements();
  D4UnregisterAllCustomAttributes();
  q3test::Library::TearDown();
}

}  // namespace elementtest
