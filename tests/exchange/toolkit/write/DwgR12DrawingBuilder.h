// Building drawings for the R12-family DWG writer's tests: entities added to a list with the
// drawing's defaults, and a drawing with every table and every entity type those files hold
// (layers, linetypes, text styles, views, UCSs, paper-space viewports, blocks of which one
// deleted and one anonymous, extended data).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Drawing.h"
#include "DrawingTables.h"
#include "DrawingTestSupport.h"
#include "DxfTextSupport.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "NewDrawing.h"
#include "RichDrawing.h"
#include "TableRecords.h"

namespace toolkittest {

// Adds an entity of the type to the list with the drawing's defaults, filled by `fill`; its
// Handle.
inline toolkit::Handle AddTo(toolkit::Drawing* d, toolkit::StorageList* list, toolkit::i16 type,
                             const std::function<void(toolkit::EntityHeader&, toolkit::EntityData&)>& fill = nullptr) {
  using namespace toolkit;
  // The scratch header and data are static, so the references handed to `fill` point at storage
  // that the next call overwrites. A `fill` must therefore not call AddTo itself, nor keep the
  // references after it returns.
  static EntityHeader header;
  static EntityData data;
  // Both objects outlive the call, so they are cleared here. Otherwise a circle's radius or an
  // extrusion left by the previous entity would leak into the next one.
  header = EntityHeader{};
  std::memset(&data, 0, sizeof data);
  // The type is set before the defaults are asked for, and the defaults and the Handle come before
  // `fill`, so whatever `fill` assigns wins over them.
  header.type = type;
  SetEntityDefaults(d, &header, &data);
  NextHandle(d, &header.handle);
  // Paper space is recognised by comparing list pointers. Entities added to model space or to a
  // block's list keep the flag as the defaults left it.
  if (list == d->paperSpace) header.flags |= kEntityPaperSpace;
  if (fill) fill(header, data);
  // AddEntity reports success as 1. The check is non-fatal, so after a failure the test goes on
  // and the Handle is still returned, although the entity may not be in the list.
  EXPECT_EQ(AddEntity(d, list, header, data), 1) << "type " << type << " error " << gToolkitContext->error;
  return header.handle;
}

// A table record stored under a new Handle at the end of its list.
template <typename Record>
inline toolkit::Handle StoreRecordOf(toolkit::Drawing* d, toolkit::DrawingTable table, Record record) {
  using namespace toolkit;
  // The record was passed by value, so the new Handle lands in this copy only. A caller that needs
  // it must take the return value, as the text style below does.
  NextHandle(d, &record.handle);
  // Value initialisation zeroes what StoredRecord holds besides the record, so the stored bytes do
  // not depend on what was on the stack.
  StoredRecord<Record> stored{};
  stored.record = record;
  EXPECT_NE(StoreTableRecord(record.handle, &d->index, &stored, sizeof stored, d->lists[table], kAtEnd, nullptr),
            nullptr);
  return record.handle;
}

// A block with its BLOCK and ENDBLK around the entities `fill` adds; its list node.
inline toolkit::ListNode* AddBlockWith(toolkit::Drawing* d, const char* name,
                                       const std::function<void(toolkit::StorageList*)>& fill = nullptr) {
  using namespace toolkit;
  // The block takes its Handle before its BLOCK entity, the contents and ENDBLK take theirs, so
  // numbers are handed out in that order.
  toolkit::Handle handle{};
  NextHandle(d, &handle);
  ListNode* node = AddBlock(d, name, HandleValue(handle));
  EXPECT_NE(node, nullptr);
  StorageList* list = BlockHeaderOf(node)->extra.entities;
  // The entities go in file order: BLOCK first, then the contents from `fill`, then ENDBLK. The
  // name is limited to 33 bytes with its terminator, so a name longer than 32 characters is cut in
  // the BLOCK entity.
  AddTo(d, list, kEntityBlock, [&](EntityHeader&, EntityData& e) { std::snprintf(e.block.name, 33, "%s", name); });
  if (fill) fill(list);
  AddTo(d, list, kEntityEndBlock);
  return node;
}

// Every table and entity type of the R12 family, on a new drawing.
inline void BuildR12Drawing(toolkit::Drawing* d) {
  using namespace toolkit;
  // One dash of 0.5 and one gap of 0.25, the gap being negative. The pattern length is the sum of
  // their sizes, 0.5 + 0.25 = 0.75, and has to be changed together with them.
  LinetypeRecord dashed{};
  std::strcpy(dashed.name, "DASHED");
  std::strcpy(dashed.description, "__ __");
  dashed.alignment = 'A';
  dashed.dashCount = 2;
  dashed.patternLength = 0.75;
  dashed.dashes[0].length = 0.5;
  dashed.dashes[1].length = -0.25;
  // The Handle is taken by the caller here, not by a helper, because the layer below refers to the
  // linetype through it.
  NextHandle(d, &dashed.handle);
  // A failed ASSERT leaves only this function. The calling test carries on with a partly built
  // drawing unless it checks for fatal failures.
  ASSERT_EQ(AddLinetypeRecord(d, dashed), 1);
  LayerRecord walls = Layer("WALLS", 0);
  walls.colour = 3;
  walls.linetype = dashed.handle;
  NextHandle(d, &walls.handle);
  ASSERT_EQ(AddLayerRecord(d, walls), 1);
  TextStyleRecord notes{};
  std::strcpy(notes.name, "NOTES");
  std::strcpy(notes.fontFile, "romans");
  notes.widthFactor = 0.8;
  // This Handle is shared by the attribute definition, the shape, the texts and the attribute, so
  // the style has to be stored before them.
  const toolkit::Handle style = StoreRecordOf(d, kListStyle, notes);
  ViewRecord view{};
  // The defaults are filled in first and the name and sizes after them, so that the defaults
  // cannot overwrite the test's values. The UCS follows the same order.
  ViewRecordDefaults(&view);
  std::strcpy(view.name, "FRONT");
  view.height = 20;
  view.width = 30;
  StoreRecordOf(d, kListView, view);
  UcsRecord ucs{};
  UcsRecordDefaults(&ucs);
  std::strcpy(ucs.name, "SITE");
  ucs.origin[0] = 100;
  StoreRecordOf(d, kListUcs, ucs);
  AppIdRecord app{};
  // The first model-space line names the same application in its extended data, so the two strings
  // have to stay equal.
  std::strcpy(app.name, "VELMORA");
  StoreRecordOf(d, kListAppId, app);

  // Blocks: a door with an attribute definition, an anonymous dimension block, a deleted one.
  ListNode* door = AddBlockWith(d, "DOOR", [&](StorageList* list) {
    AddTo(d, list, kEntityLine, [](EntityHeader&, EntityData& e) { e.line = LineData{{0, 0, 0}, {1, 0, 0}}; });
    AddTo(d, list, kEntityAttdef, [&](EntityHeader&, EntityData& e) {
      e.attdef.front.options.height = 0.5;
      e.attdef.front.options.xScale = 1;
      e.attdef.front.options.style = style;
      // The ATTRIB after the model-space INSERT uses this same tag with another value, 7 instead
      // of 1.
      std::strcpy(e.attdef.tag, "NUM");
      std::strcpy(e.attdef.prompt, "Number");
      std::strcpy(e.attdef.value, "1");
    });
  });
  // Taken once here, since both the PAIR block and the model-space INSERT refer to the door by
  // Handle.
  const toolkit::Handle doorHandle = BlockHeaderOf(door)->header.handle;
  ListNode* dimension = AddBlockWith(d, "*D7", [&](StorageList* list) {
    AddTo(d, list, kEntityLine, [](EntityHeader&, EntityData& e) { e.line = LineData{{0, 0, 0}, {4, 0, 0}}; });
    AddTo(d, list, kEntitySolid, [](EntityHeader&, EntityData& e) {
      // The last two corners are equal, which makes the four-cornered solid a triangle: an
      // arrowhead 0.2 long and 0.1 wide with its tip at the origin.
      e.corners = CornersData{{{0, 0, 0}, {0.2, 0.05, 0}, {0.2, -0.05, 0}, {0.2, -0.05, 0}}};
    });
  });
  // The block's flags are replaced, not combined: bit 1 marks it anonymous, in line with the
  // asterisk that starts its name.
  BlockHeaderOf(dimension)->header.flags = 0x01;
  ListNode* gone = AddBlockWith(d, "GONE");
  // The deletion is expressed by this field alone. The block stays in the table with its BLOCK and
  // ENDBLK.
  BlockHeaderOf(gone)->header.notLoaded = 1;
  // A block inserting the door: looked up while the blocks are written.
  AddBlockWith(d, "PAIR", [&](StorageList* list) {
    AddTo(d, list, kEntityInsert, [&](EntityHeader&, EntityData& e) {
      e.insert.scale[0] = e.insert.scale[1] = e.insert.scale[2] = 1;
      e.insert.rows = e.insert.columns = 1;
      e.insert.block = doorHandle;
    });
  });

  StorageList* model = d->modelSpace;
  auto onWalls = [&](EntityHeader& h) { h.layer = walls.handle; };
  AddTo(d, model, kEntityLine, [&](EntityHeader& h, EntityData& e) {
    onWalls(h);
    // The ends differ in z, 0 and 5, so the line cannot be stored as a flat one with a single
    // elevation.
    e.line = LineData{{1, 2, 0}, {3, 4, 5}};
    h.xdata = XDataStreamOf({XApplication(d, "VELMORA"), XText(1000, "wall"), XLong(7), XReal(2.5)});
  });
  AddTo(d, model, kEntityPoint, [](EntityHeader& h, EntityData& e) {
    e.point.location[0] = 2;
    h.colour = 1;
  });
  AddTo(d, model, kEntityCircle, [&](EntityHeader& h, EntityData& e) {
    e.circle = CircleData{{5, 5, 1}, 2.5};
    // Linetype and thickness both leave their usual values here, so the record needs these
    // optional common fields.
    h.linetype = d->byBlockLinetype;
    h.thickness = 3;
  });
  AddTo(d, model, kEntityShape, [&](EntityHeader&, EntityData& e) {
    e.shape.size = 1;
    e.shape.number = 131;
    e.shape.xScale = 1;
    e.shape.style = style;
  });
  AddTo(d, model, kEntityText, [&](EntityHeader& h, EntityData& e) {
    e.text.insertion[0] = 1;
    e.text.options.height = 0.5;
    e.text.options.xScale = 1;
    e.text.options.horizontal = 1;
    e.text.options.alignment[0] = 4;
    e.text.options.style = style;
    std::strcpy(e.text.text, "Hall");
    // The reversed extrusion goes together with the flag on the next line. The vector and the flag
    // are separate fields and have to be set as a pair.
    h.extrusion[2] = -1;
    h.flags |= kEntityExtruded;
  });
  AddTo(d, model, kEntityArc, [](EntityHeader&, EntityData& e) { e.arc = ArcData{{5, 5, 0}, 1, 0, 1.5}; });
  AddTo(d, model, kEntityTrace, [](EntityHeader&, EntityData& e) {
    // Corners run in the zigzag order of TRACE and SOLID: the third lies above the first and the
    // fourth above the second. Listing them around the outline would give a bow tie.
    e.corners = CornersData{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}};
  });
  AddTo(d, model, kEntitySolid, [](EntityHeader&, EntityData& e) {
    e.corners = CornersData{{{0, 0, 2}, {1, 0, 2}, {0, 1, 2}, {1, 1, 2}}};
  });
  AddTo(d, model, kEntityInsert, [&](EntityHeader&, EntityData& e) {
    e.insert.insertion[0] = 3;
    e.insert.scale[0] = e.insert.scale[1] = e.insert.scale[2] = 2;
    e.insert.rotation = 0.5;
    e.insert.rows = e.insert.columns = 1;
    // Announces attributes, so the ATTRIB and the SEQEND added next must follow this INSERT
    // directly in the list.
    e.insert.attributesFollow = 1;
    e.insert.block = doorHandle;
  });
  AddTo(d, model, kEntityAttrib, [&](EntityHeader&, EntityData& e) {
    e.attrib.front.insertion[0] = 3;
    e.attrib.front.options.height = 0.5;
    e.attrib.front.options.xScale = 1;
    e.attrib.front.options.style = style;
    e.attrib.front.fieldLength = 4;
    std::strcpy(e.attrib.tag, "NUM");
    std::strcpy(e.attrib.value, "7");
  });
  AddTo(d, model, kEntitySeqEnd);
  AddTo(d, model, kEntityPolyline, [](EntityHeader&, EntityData& e) {
    // Flag 1 closes the polyline. Its elevation of 2 is repeated as the z of its vertices, whose
    // bulges come out as 0, 0.25 and 0.5.
    e.polyline.flags = 1;
    e.polyline.startWidth = 0.1;
    e.polyline.elevation = 2;
  });
  for (double x : {0.0, 1.0, 2.0})
    AddTo(d, model, kEntityVertex, [x](EntityHeader&, EntityData& e) {
      e.vertex.location[0] = x;
      e.vertex.location[2] = 2;
      e.vertex.bulge = x / 4;
    });
  AddTo(d, model, kEntitySeqEnd);
  AddTo(d, model, kEntityPolyline, [](EntityHeader&, EntityData& e) {
    // Flag 64 makes this a polyface mesh, where the M count is the number of positions, 4, and the
    // N count the number of faces, 1. Both must match the vertices that follow.
    e.polyline.flags = 64;
    e.polyline.mCount = 4;
    e.polyline.nCount = 1;
  });
  for (double x : {0.0, 1.0, 1.0, 0.0})
    AddTo(d, model, kEntityVertex, [x](EntityHeader&, EntityData& e) {
      e.vertex.location[0] = x;
      e.vertex.location[1] = x;
      // 64 with 128 marks a position of the mesh. The face record below carries 128 alone, and
      // positions come before faces.
      e.vertex.flags = 64 | 128;
    });
  AddTo(d, model, kEntityVertex, [](EntityHeader&, EntityData& e) {
    e.vertex.flags = 128;
    e.vertex.faceCount = 3;
    // Face indices count the positions from 1, so this face joins the first three of the four.
    e.vertex.faces[0] = 1;
    e.vertex.faces[1] = 2;
    e.vertex.faces[2] = 3;
  });
  AddTo(d, model, kEntitySeqEnd);
  AddTo(d, model, kEntity3dLine, [](EntityHeader&, EntityData& e) { e.line = LineData{{0, 0, 1}, {2, 2, 3}}; });
  AddTo(d, model, kEntity3dFace, [](EntityHeader&, EntityData& e) {
    e.face = FaceData{{{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 1}}, 3};
  });
  AddTo(d, model, kEntityDimension, [&](EntityHeader&, EntityData& e) {
    // Points at the anonymous block built above. Its line runs from 0 to 4, which agrees with the
    // definition point at x 4 and the text midpoint at x 2.
    e.dimension.block = BlockHeaderOf(dimension)->header.handle;
    e.dimension.dimStyle = d->header->current.dimStyle;
    e.dimension.definition[0] = 4;
    e.dimension.textMid[0] = 2;
    e.dimension.textMid[1] = 0.5;
    e.dimension.point14[0] = 4;
    // The pair of angle brackets stands for the measured value.
    std::strcpy(e.dimension.text, "<>");
  });
  // The type number is asked of the drawing, as this entity is identified by a class number and
  // not by a fixed constant.
  AddTo(d, model, LwPolylineClassNumber(d), [](EntityHeader&, EntityData& e) {
    e.lwpolyline.vertexCount = 3;
    e.lwpolyline.flags = kLwClosed;
    // Three x, y pairs make six doubles, so the vertex count above has to be half the length of
    // this list.
    e.lwpolyline.vertices = Doubles({0, 0, 4, 0, 4, 4});
  });
  // Paper space: two viewports and a note.
  for (int i = 0; i < 2; ++i)
    AddTo(d, d->paperSpace, kEntityViewport, [d, i](EntityHeader& h, EntityData& e) {
      h.xdata = ViewportXData(d);
      e.viewport.on = 1;
      // Status and identifier run 1, 2. With a width of 8, the centres at 5 and 15 give the spans
      // 1 to 9 and 11 to 19, so the viewports do not overlap.
      e.viewport.status = i16(i + 1);
      e.viewport.identifier = i16(i + 1);
      e.viewport.centre[0] = 5 + 10 * i;
      e.viewport.width = 8;
      e.viewport.height = 6;
    });
  AddTo(d, d->paperSpace, kEntityText, [&](EntityHeader&, EntityData& e) {
    e.text.options.height = 0.25;
    e.text.options.xScale = 1;
    e.text.options.style = style;
    std::strcpy(e.text.text, "Sheet 1");
  });
}

}  // namespace toolkittest
