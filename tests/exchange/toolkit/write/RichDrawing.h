// A drawing holding every entity type and object kind the toolkit keeps, built on a new drawing
// for the save tests: a block with an attribute definition inserted with its attribute, lines,
// circles, arcs, text, solids, faces, a 3D polyline, a LWPOLYLINE, an ellipse, a spline, MTEXT, a
// solid HATCH, an IMAGE, a proxy entity, an XRECORD and a GROUP (both with extended data) and a
// proxy object.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "Drawing.h"
#include "DrawingTables.h"
#include "DrawingTestSupport.h"
#include "DxfTextSupport.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "NewDrawing.h"
#include "ObjectRecords.h"
#include "Objects.h"
#include "TempStream.h"

namespace toolkittest {

// A stream of the doubles.
inline toolkit::TempStream* Doubles(std::initializer_list<double> values) {
  using namespace toolkit;
  // The write end has to be closed before the stream is attached to a record. The stream carries
  // no count, so the record must state how many values there are.
  TempStream* stream = TempStreamNew();
  TempStream* writer = TempStreamOpenWrite(stream);
  for (double value : values) TempStreamPutDouble(writer, value);
  TempStreamCloseWrite(writer);
  return stream;
}

// Build fills the drawing in an order that later steps rely on: the layer first, as Add stamps its
// handle on each entity, then the block, as the insert refers to it. The drawing is borrowed and
// is not closed here. The helpers return nothing because ASSERT needs a void function; a failed
// ASSERT leaves only the helper it stands in, so Build carries on with the next one.
class RichDrawing {
 public:
  explicit RichDrawing(toolkit::Drawing* drawing) : d_(drawing) {}

  // Adds everything; the types and kinds the version cannot hold are left out by the save.
  void Build() {
    using namespace toolkit;
    LayerRecord walls = Layer("WALLS", 0);
    walls.colour = 3;
    walls.linetype = d_->byLayerLinetype;
    // The layer is made with handle 0 and gets a free one from the drawing, so it cannot clash
    // with the default records.
    NextHandle(d_, &walls.handle);
    ASSERT_EQ(AddLayerRecord(d_, walls), 1);
    layer_ = walls.handle;
    AddDoorBlock();
    AddInsert();
    Add(kEntityLine, [](EntityData& e) { e.line = LineData{{1.5, 2.25, 0}, {-4, 5.125, 0}}; });
    Add(kEntityCircle, [](EntityData& e) { e.circle = CircleData{{5, 5, 0}, 2.5}; });
    // Angles are in radians: a quarter circle from 0 to half pi.
    Add(kEntityArc, [](EntityData& e) { e.arc = ArcData{{5, 5, 0}, 1, 0, 1.5707963267948966}; });
    Add(kEntityText, [](EntityData& e) {
      e.text.insertion[0] = 1;
      e.text.options.height = 0.5;
      e.text.options.xScale = 1;
      std::strcpy(e.text.text, "Hall");
    });
    Add(kEntitySolid, [](EntityData& e) { e.corners = CornersData{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}}; });
    Add(kEntity3dFace, [](EntityData& e) { e.face = FaceData{{{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 1}}, 0}; });
    // Flag 8 makes it a 3D polyline, and its vertices carry the matching flag 32. They follow it
    // in the same list up to the SEQEND, so no other entity may be added in between.
    Add(kEntityPolyline, [](EntityData& e) { e.polyline.flags = 8; });
    // Gives the points (0, 0, 0), (1, 0, 1) and (2, 0, 2).
    for (double z : {0.0, 1.0, 2.0})
      Add(kEntityVertex, [z](EntityData& e) {
        e.vertex.location[0] = z;
        e.vertex.location[2] = z;
        e.vertex.flags = 32;
      });
    Add(kEntitySeqEnd, [](EntityData&) {});
    Add(LwPolylineClassNumber(d_), [](EntityData& e) {
      // Must agree with the stream: three vertices are six doubles, x and y in turn.
      e.lwpolyline.vertexCount = 3;
      e.lwpolyline.flags = kLwClosed;
      e.lwpolyline.vertices = Doubles({0, 0, 4, 0, 4, 4});
    });
    Add(kEntityEllipse, [](EntityData& e) {
      // The second triple is the major axis, 2 long; the ratio 0.5 makes the minor one 1, and the
      // parameters run a full turn.
      e.ellipse = EllipseData{{0, 0, 0}, {2, 0, 0}, 0.5, 0, 6.283185307179586};
    });
    Add(kEntitySpline, [](EntityData& e) {
      e.spline.degree = 3;
      // A spline needs control points + degree + 1 knots: 4 + 3 + 1 = 8.
      e.spline.knotCount = 8;
      e.spline.controlCount = 4;
      e.spline.knotTolerance = e.spline.controlTolerance = 1e-10;
      // The eight knots come first, then four control points of three coordinates, 20 doubles in
      // all. The repeated end knots make the curve start and end on its outer points.
      e.spline.geometry = Doubles({0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 2, 0, 2, 2, 0, 3, 0, 0});
    });
    Add(kEntityMText, [](EntityData& e) {
      e.mtext.height = 0.25;
      e.mtext.width = 10;
      e.mtext.attachment = 1;
      e.mtext.direction = 1;
      e.mtext.xAxis[0] = 1;
      // The \P is the MTEXT paragraph break, so the text has the lines "Two" and "lines".
      std::strcpy(e.mtext.buffer, "Two\\Plines");
    });
    Add(HatchClassNumber(d_), [](EntityData& e) {
      std::strcpy(e.hatch.pattern, "SOLID");
      e.hatch.solid = 1;
      e.hatch.pathCount = 1;
      e.hatch.patternScale = 1;
      e.hatch.style = 0;
      e.hatch.patternType = 1;
      TempStream* boundary = TempStreamNew();
      TempStream* w = TempStreamOpenWrite(boundary);
      // The values follow the order of a HATCH polyline path: type flags 3, no bulges, closed,
      // four vertices, their coordinates (a square of side 2), then no source objects. Reading
      // depends on this order and on the integer widths.
      TempStreamPutLong(w, 2 | 1);  // an outer polyline path
      TempStreamPutShort(w, 0);
      TempStreamPutShort(w, 1);
      TempStreamPutLong(w, 4);
      for (double v : {0.0, 0.0, 2.0, 0.0, 2.0, 2.0, 0.0, 2.0}) TempStreamPutDouble(w, v);
      TempStreamPutLong(w, 0);
      TempStreamCloseWrite(w);
      e.hatch.boundary = boundary;
    });
    AddImage();
    AddProxyEntity();
    AddObjects();
  }

  toolkit::Handle layer() const { return layer_; }

 private:
  // Adds one entity to the list given, or to model space without one. The caller's fill sees
  // zeroed data and sets only what its type needs; layer, handle and text style are supplied here.
  template <typename Fill>
  void Add(toolkit::i16 type, Fill fill, toolkit::StorageList* list = nullptr) {
    using namespace toolkit;
    // Each fill type has its own static pair, and the vertex loop uses the same one three times,
    // so the data must be cleared on every call.
    static EntityHeader header;
    static EntityData data;
    std::memset(&data, 0, sizeof data);
    header.type = type;
    SetEntityDefaults(d_, &header, &data);
    // Clears the data once more, so that of the defaults only those in the header remain.
    std::memset(&data, 0, sizeof data);
    header.layer = layer_;
    NextHandle(d_, &header.handle);
    fill(data);
    // Texts in the current text style.
    const toolkit::Handle style = d_->header->current.textStyle;
    // Set after the fill, so a style chosen there would be overwritten.
    if (type == kEntityText) data.text.options.style = style;
    if (type == kEntityAttdef) data.attdef.front.options.style = style;
    if (type == kEntityAttrib) data.attrib.front.options.style = style;
    if (type == kEntityMText) data.mtext.style = style;
    ASSERT_EQ(AddEntity(d_, list ? list : d_->modelSpace, header, data), 1) << type;
  }

  void AddDoorBlock() {
    using namespace toolkit;
    toolkit::Handle handle{};
    NextHandle(d_, &handle);
    block_ = handle;
    ListNode* node = AddBlock(d_, "DOOR", HandleValue(handle));
    ASSERT_NE(node, nullptr);
    // The block's entities go into its own list, bracketed by BLOCK and ENDBLK, and not into model
    // space.
    StorageList* list = BlockHeaderOf(node)->extra.entities;
    Add(
        kEntityBlock, [](EntityData& e) { std::strcpy(e.block.name, "DOOR"); }, list);
    Add(
        kEntityLine,
        [](EntityData& e) {
          e.line = LineData{{0, 0, 0}, {1, 0, 0}};
        },
        list);
    Add(
        kEntityAttdef,
        [](EntityData& e) {
          e.attdef.front.options.height = 0.5;
          e.attdef.front.options.xScale = 1;
          std::strcpy(e.attdef.tag, "NUM");
          std::strcpy(e.attdef.prompt, "Number");
          std::strcpy(e.attdef.value, "1");
        },
        list);
    Add(
        kEntityEndBlock, [](EntityData&) {}, list);
  }

  void AddInsert() {
    using namespace toolkit;
    const toolkit::Handle block = block_;
    Add(kEntityInsert, [block](EntityData& e) {
      e.insert.insertion[0] = 3;
      e.insert.insertion[1] = 3;
      e.insert.scale[0] = e.insert.scale[1] = e.insert.scale[2] = 1;
      e.insert.rows = e.insert.columns = 1;
      // Announces the ATTRIB and the SEQEND added next; the three have to stay together and in
      // this order.
      e.insert.attributesFollow = 1;
      e.insert.block = block;
    });
    Add(kEntityAttrib, [](EntityData& e) {
      e.attrib.front.insertion[0] = 3;
      e.attrib.front.options.height = 0.5;
      e.attrib.front.options.xScale = 1;
      // The same tag as the block's attribute definition, with the value 7 in place of its default
      // 1.
      std::strcpy(e.attrib.tag, "NUM");
      std::strcpy(e.attrib.value, "7");
    });
    Add(kEntitySeqEnd, [](EntityData&) {});
  }

  // An IMAGE of a 64 by 48 picture, with its definition.
  void AddImage() {
    using namespace toolkit;
    ObjectHeader header{};
    static ObjectData data;
    std::memset(&data, 0, sizeof data);
    header.type = ImageDefClassNumber(d_);
    NextHandle(d_, &header.handle);
    std::strcpy(data.imageDef.fileName, "door.png");
    data.imageDef.size[0] = 64;
    data.imageDef.size[1] = 48;
    data.imageDef.pixel[0] = data.imageDef.pixel[1] = 1;
    data.imageDef.loaded = 1;
    // The definition goes in before the image, which refers to it by handle.
    ASSERT_EQ(AddObject(d_, header, data), 1);
    const toolkit::Handle definition = header.handle;
    Add(ImageClassNumber(d_), [definition](EntityData& e) {
      e.image.u[0] = 1;
      e.image.v[1] = 1;
      e.image.size[0] = 64;
      e.image.size[1] = 48;
      e.image.display = 7;
      e.image.brightness = 50;
      e.image.contrast = 50;
      e.image.boundaryType = 1;
      // Two opposite corners describe the rectangle. From -0.5 to 63.5 is 64 pixels and from -0.5
      // to 47.5 is 48, so the whole picture shows.
      e.image.clipCount = 2;
      e.image.corners[0] = e.image.corners[1] = -0.5;
      e.image.corners[2] = 63.5;
      e.image.corners[3] = 47.5;
      e.image.definition = definition;
    });
  }

  void AddProxyEntity() {
    using namespace toolkit;
    const i16 number = AddClass(d_, "VL_WIDGET", "VlWidget", "Velmora", 0, kProxyEntity, 1);
    ASSERT_GT(number, 0);
    Add(number, [number](EntityData& e) {
      e.classEntity.proxyClass = kProxyEntity;
      e.classEntity.classNumber = number;
      // Counted in bits: the one double in the stream is 8 bytes, or 64 bits.
      e.classEntity.dataSize = 64;
      e.classEntity.data = Doubles({1.0});
    });
  }

  void AddObjects() {
    using namespace toolkit;
    ObjectHeader header{};
    static ObjectData data;
    std::memset(&data, 0, sizeof data);
    header.type = XRecordClassNumber(d_);
    NextHandle(d_, &header.handle);
    TempStream* items = TempStreamNew();
    TempStream* w = TempStreamOpenWrite(items);
    static GroupItem item;
    // The static item is reset before each group, so nothing of the value before it is written
    // along.
    item = GroupItem{};
    item.code = 1;
    std::strcpy(item.value.text, "note");
    WriteGroupItem(w, item);
    item = GroupItem{};
    item.code = 10;
    item.value.point[0] = 1;
    item.value.point[1] = 2;
    item.value.point[2] = 3;
    WriteGroupItem(w, item);
    item = GroupItem{};
    item.code = 50;
    item.value.real = 0.5;
    WriteGroupItem(w, item);
    TempStreamCloseWrite(w);
    data.xrecord.data = items;
    // Objects with extended data: readers take them only as the object's last groups.
    header.xdata = XDataStreamOf({XApplication(d_, "ACAD"), XText(1000, "kept")});
    ASSERT_EQ(AddObject(d_, header, data), 1);

    // A fresh header drops the pointer to the XRECORD's extended data; the group gets a stream of
    // its own, and the proxy object further down has none.
    header = ObjectHeader{};
    std::memset(&data, 0, sizeof data);
    header.type = kObjectGroup;
    NextHandle(d_, &header.handle);
    std::strcpy(data.group.description, "walls");
    data.group.selectable = 1;
    // The group has a description but no members, so no handle stream is needed.
    data.group.count = 0;
    header.xdata = XDataStreamOf({XApplication(d_, "ACAD"), XText(1000, "grouped")});
    ASSERT_EQ(AddObject(d_, header, data), 1);

    const i16 number = AddClass(d_, "VL_NOTE", "VlNote", "Velmora", 0, kProxyObject, 1);
    ASSERT_GT(number, 0);
    header = ObjectHeader{};
    std::memset(&data, 0, sizeof data);
    header.type = number;
    NextHandle(d_, &header.handle);
    data.proxy.dataSize = 64;
    data.proxy.data = Doubles({2.0});
    ASSERT_EQ(AddObject(d_, header, data), 1);
  }

  toolkit::Drawing* d_;
  // Zero until Build has added the layer.
  toolkit::Handle layer_{};
  toolkit::Handle block_{};
};

}  // namespace toolkittest
