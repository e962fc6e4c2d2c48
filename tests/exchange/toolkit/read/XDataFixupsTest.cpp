// Extended-data references to applications and layers, patched once the tables are loaded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Drawing.h"
#include "DrawingTables.h"
#include "DwgFormat.h"
#include "NewDrawing.h"
#include "TableRecords.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "ToolkitTestSupport.h"
#include "XDataFixups.h"
#include "XDataStream.h"

using namespace toolkit;

namespace {

using Bytes = std::vector<u8>;

// Sized once and filled: an insert after an initializer list trips GCC 12's bounds warning.
Bytes Name(u8 code, const std::string& name) {
  Bytes bytes(2 + name.size());
  bytes[0] = code;
  // One byte of length, so a name may have at most 255 characters.
  bytes[1] = u8(name.size());
  std::copy(name.begin(), name.end(), bytes.begin() + 2);
  return bytes;
}
// Low byte first: 99 becomes 63 00 and -1 becomes FF FF.
Bytes Index(u8 code, i16 index) { return {code, u8(index & 0xFF), u8(index >> 8)}; }
// A layer reference takes all 8 bytes of the Handle, leading zeros included, unlike the shortened
// form in an application block's start.
Bytes HandleBytes(u8 code, const toolkit::Handle& handle) {
  Bytes bytes(9);
  bytes[0] = code;
  std::copy(handle.bytes, handle.bytes + 8, bytes.begin() + 1);
  return bytes;
}

// An R13/R14 application block's start (its size filled in later) naming the application.
Bytes ApplicationBlockStart(const toolkit::Handle& application) {
  // Handle bytes are stored most significant first, so the significant ones are the last n of the
  // 8. For 0x12, n is 1 and the result is 00 00 01 12, the first two bytes being the size still to
  // be set.
  const int n = HandleSignificantBytes(application);
  Bytes bytes(std::size_t(3 + n));
  bytes[2] = u8(n);
  std::copy(application.bytes + 8 - n, application.bytes + 8, bytes.begin() + 3);
  return bytes;
}

// Tests declare this after the StartedToolkit, so it is destroyed first and the drawing is closed
// while the toolkit is still running.
struct NewOne {
  Drawing* drawing = NewDrawing(nullptr);
  ~NewOne() {
    if (drawing) CloseDrawing(drawing);
  }
};

// The 1001 and 1003 Handles of the stream, in order.
std::vector<toolkit::Handle> References(TempStream* stream) {
  // Null Handles are kept in the list, so a reference that was not found still holds its place in
  // the comparison.
  std::vector<toolkit::Handle> handles;
  TempStream* reader = TempStreamOpenRead(stream);
  XDataGroup group{};
  while (ReadXDataGroup(reader, &group))
    if (group.code == 1001 || group.code == 1003) handles.push_back(group.value.handle);
  TempStreamCloseRead(reader);
  return handles;
}

TEST(XDataFixups, ReferencesResolveByNameIndexOrHandle) {
  toolkittest::StartedToolkit toolkit;
  NewOne made;
  ASSERT_NE(made.drawing, nullptr);
  Drawing* drawing = made.drawing;
  toolkit::Handle acad{}, layer0{};
  ASSERT_EQ(FindAppIdByName(drawing, "ACAD", &acad), 1);
  ASSERT_EQ(FindLayerByName(drawing, "0", &layer0), 1);
  // What a reference becomes when its name, index or Handle matches no table entry.
  const toolkit::Handle none{};
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  // The three rows put the same references in each format's own form. The 1070 group in the DXF
  // row is no reference and has no entry in `expected`; it checks that the references around it
  // are still patched at the right places.
  struct Case {
    const char* name;
    i8 kind;
    i16 version;
    Bytes raw;
    std::vector<toolkit::Handle> expected;
  } cases[] = {
      {"DXF names", kFileKindAsciiDxf, kVersionAC1012,
       join({Name(1, "ACAD"), {70, 5, 0}, Name(3, "0"), Name(1, "NOAPP"), Name(3, "NOLAYER")}),
       {acad, layer0, none, none}},
      {"R12-family indexes", kFileKindDwg, kVersionAC1009, join({Index(1, 0), Index(3, 0), Index(3, 99), Index(1, -1)}),
       {acad, layer0, none, none}},
      {"R13/R14 Handles", kFileKindDwg, kVersionAC1014,
       join({ApplicationBlockStart(acad), HandleBytes(3, layer0), HandleBytes(3, HandleFromValue(0x7FFF)), Bytes{0, 0}}),
       {acad, layer0, none}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same drawing is relabelled for each case, so its tables and the expected Handles stay
    // the same and only the way the bytes are decoded changes.
    drawing->fileKind = c.kind;
    drawing->version = c.version;
    Bytes raw = c.raw;
    // The size leaves out the two closing zero bytes, the size field, the count byte and the
    // Handle. With a one-byte Handle the data is 24 bytes, so 24 - 2 - 3 - 1 = 18, the two 9-byte
    // layer groups. It fits the low byte, and the high one stays 0.
    if (c.version == kVersionAC1014) {
      // One application block: its size counts the groups after the application's Handle.
      raw[0] = u8(raw.size() - 2 - 3 - raw[2]);
    }
    std::memcpy(gToolkitContext->readObjectBuffer, raw.data(), raw.size());
    gToolkitContext->xdataLength = u16(raw.size());
    TempStream* stream = nullptr;
    ASSERT_EQ(ReadXDataToStream(drawing, &stream), 1);
    ASSERT_NE(stream, nullptr);
    // Reading only notes the references to patch; this step writes the Handles into the stream and
    // empties the list. The stream therefore has to be inspected after it.
    ResolveXDataFixups(drawing);
    EXPECT_EQ(drawing->xdataFixups, nullptr);
    const std::vector<toolkit::Handle> found = References(stream);
    // Stops here on a different count, since the loop below indexes both lists with one counter.
    ASSERT_EQ(found.size(), c.expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) EXPECT_EQ(HandleValue(found[i]), HandleValue(c.expected[i])) << i;
    TempStreamFree(stream);
  }
}

}  // namespace
