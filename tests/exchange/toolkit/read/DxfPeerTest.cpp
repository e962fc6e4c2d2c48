// Drawings an independent DXF reader (python3-ezdxf) makes and reads, loaded here: entity counts
// by type, layer names and coordinates must agree with what that reader reports.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Drawing.h"
#include "DrawingLoader.h"
#include "DrawingTables.h"
#include "DwgFormat.h"
#include "EntityLists.h"
#include "EntityRecords.h"
#include "IndependentDxfReader.h"
#include "NewDrawing.h"
#include "ReaderSlotTable.h"
#include "StorageList.h"
#include "TableRecords.h"
#include "TempStream.h"
#include "TempFolder.h"
#include "ToolkitContext.h"
#include "ToolkitTestSupport.h"

using namespace toolkit;

namespace {

// Makes the four drawings: R12 and R2000, ASCII and binary.
constexpr const char* kMake = R"(
import os
folder = sys.argv[1]
def build(version):
    doc = ezdxf.new(version)
    doc.layers.new('WALLS', dxfattribs={'color': 1})
    doc.layers.new('DOORS', dxfattribs={'color': 2})
    doc.linetypes.new('MYDASH', dxfattribs={'description': 'dash', 'pattern': [1.0, 0.5, -0.5]})
    doc.styles.new('NOTES', dxfattribs={'font': 'txt'})
    block = doc.blocks.new('DOOR')
    block.add_line((0, 0), (1, 0))
    block.add_attdef('NUM', (0, 0), dxfattribs={'height': 0.5})
    msp = doc.modelspace()
    msp.add_line((0, 0, 0), (10, 0, 0), dxfattribs={'layer': 'WALLS', 'linetype': 'MYDASH'})
    msp.add_line((1.5, 2.25, 3), (-4, 5.125, 0), dxfattribs={'layer': 'DOORS'})
    msp.add_circle((5, 5), 2.5)
    msp.add_arc((5, 5), 1, 0, 90)
    msp.add_text('Hall', dxfattribs={'style': 'NOTES', 'height': 0.5, 'insert': (1, 1)})
    insert = msp.add_blockref('DOOR', (3, 3))
    insert.add_attrib('NUM', '7', (3, 3))
    msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 1), (0, 1, 1)])
    msp.add_polyline2d([(0, 0), (4, 0), (4, 4)], dxfattribs={'layer': 'DOORS'})
    msp.add_polyline3d([(0, 0, 0), (1, 1, 1), (2, 0, 2)])
    mesh = msp.add_polymesh((3, 3))
    for m in range(3):
        for n in range(3):
            mesh.set_mesh_vertex((m, n), (m, n, m * n))
    face = msp.add_polyface()
    face.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])
    if version != 'R12':
        msp.add_mtext('one two')
        msp.add_lwpolyline([(0, 0), (1, 1), (2, 0)])
        msp.add_ellipse((0, 0), (2, 0, 0), 0.5)
        picture = doc.add_image_def(filename='plan.png', size_in_pixel=(640, 480))
        msp.add_image(picture, insert=(1, 2), size_in_units=(6.4, 4.8), rotation=0)
        clipped = msp.add_image(picture, insert=(3, 4), size_in_units=(6.4, 4.8), rotation=0)
        clipped.set_boundary_path([(0, 0), (100, 0), (100, 100), (0, 0)])
        msp.add_mline([(0, 0), (10, 0), (10, 5)])
        msp.new_entity('OLE2FRAME', {})
        hatch = msp.add_hatch(color=2)
        hatch.paths.add_polyline_path([(0, 0), (10, 0), (10, 10)], is_closed=True)
        edges = hatch.paths.add_edge_path()
        edges.add_line((0, 0), (5, 0))
        edges.add_arc((5, 2), 2, -90, 90)
        edges.add_ellipse((0, 2), (2, 0), 0.5, 90, 270)
        patterned = msp.add_hatch()
        patterned.set_pattern_fill('ANSI31', scale=2)
        patterned.paths.add_polyline_path([(0, 0), (3, 0), (3, 3)])
        patterned.set_seed_points([(1, 1), (2, 1)])
    return doc
build('R12').saveas(os.path.join(folder, 'r12.dxf'))
build('R12').saveas(os.path.join(folder, 'r12-binary.dxf'), fmt='bin')
build('R2000').saveas(os.path.join(folder, 'r2000.dxf'))
build('R2000').saveas(os.path.join(folder, 'r2000-binary.dxf'), fmt='bin')
)";

// What the reader reports of a file: counts by type (a plain 2D POLYLINE counted as the
// LWPOLYLINE it becomes here), layer names, and the LINEs' and CIRCLEs' numbers.
constexpr const char* kReport = R"(
def kind(e):
    t = e.dxftype()
    if t == 'POLYLINE' and not (e.dxf.flags & (2 | 4 | 8 | 16 | 64)):
        points = [tuple(v.dxf.location) for v in e.vertices]
        if all(points[i] != points[i + 1] for i in range(len(points) - 1)):
            return 'LWPOLYLINE'
    return t
counts = {}
for e in doc.modelspace():
    counts[kind(e)] = counts.get(kind(e), 0) + 1
for t in sorted(counts):
    out.write('COUNT %s %d\n' % (t, counts[t]))
for layer in doc.layers:
    out.write('LAYER %s\n' % layer.dxf.name.upper())
for e in doc.modelspace():
    if e.dxftype() == 'LINE':
        out.write('LINE %r %r %r %r %r %r\n' % (tuple(e.dxf.start) + tuple(e.dxf.end)))
    if e.dxftype() == 'CIRCLE':
        out.write('CIRCLE %r %r %r %r\n' % (tuple(e.dxf.center) + (e.dxf.radius,)))
    if e.dxftype() == 'IMAGE':
        out.write('IMAGE %r %r %r %r %r %d\n' % (tuple(e.dxf.insert) + tuple(e.dxf.image_size)[:2] + (len(e.boundary_path),)))
    if e.dxftype() == 'HATCH':
        out.write('HATCH %d %d %d\n' % (len(e.paths), len(e.pattern.lines) if e.pattern else 0, len(e.seeds)))
    if e.dxftype() == 'MLINE':
        out.write('MLINE' + ''.join(' %r %r %r' % tuple(v.location) for v in e.vertices) + '\n')
)";

// The same report of a drawing loaded here.
std::string OurReport(Drawing* drawing) {
  // The map sorts types by name, which matches the sorted(counts) of the script, so the COUNT
  // lines come out in the same order on both sides.
  std::map<std::string, int> counts;
  std::ostringstream geometry;
  // Seventeen significant digits tell any two different doubles apart, so a coordinate that is off
  // in its last bit still shows. TheirReport must use the same setting.
  geometry.precision(17);
  EntityHeader header{};
  // Static storage keeps the record off the stack. It is reused for every entity, so its members
  // mean something only under the type in the header just read.
  static EntityData data;
  // GetNextEntity continues from a position held by the list, so the walk has to begin with a
  // rewind.
  RewindEntityList(drawing->modelSpace);
  while (GetNextEntity(drawing->modelSpace, &header, &data)) {
    std::string type;
    // These four types have no fixed number: each drawing assigns its own, held in classNumbers.
    // They are tested first, and the types with constant numbers are left to EntityTypeName.
    if (header.type == drawing->classNumbers[kClassLwPolyline]) {
      type = "LWPOLYLINE";
    } else if (header.type == drawing->classNumbers[kClassImage]) {
      type = "IMAGE";
    } else if (header.type == drawing->classNumbers[kClassOle2Frame]) {
      type = "OLE2FRAME";
    } else if (header.type == drawing->classNumbers[kClassHatch]) {
      type = "HATCH";
    } else if (const char* name = EntityTypeName(header.type)) {
      // A type that has no name here stays an empty string and is still counted, so it appears as
      // a COUNT line the other report cannot match.
      type = name;
    }
    // The loaded list holds these as entities of their own between their owner and the next one,
    // whereas the script's walk of the model space counts only the owner.
    if (type == "VERTEX" || type == "SEQEND" || type == "ATTRIB") continue;
    ++counts[type];
    // Geometry lines are written as the entities come and are not sorted, so the comparison also
    // requires the same drawing order.
    if (header.type == kEntityLine) {
      const LineData& line = data.line;
      geometry << "LINE " << line.start[0] << ' ' << line.start[1] << ' ' << line.start[2] << ' ' << line.end[0] << ' '
               << line.end[1] << ' ' << line.end[2] << '\n';
    }
    if (header.type == drawing->classNumbers[kClassImage]) {
      // The last number is the length of the clip boundary, which separates the image with a
      // boundary path of its own from the one without.
      const ImageData& image = data.image;
      geometry << "IMAGE " << image.insertion[0] << ' ' << image.insertion[1] << ' ' << image.insertion[2] << ' '
               << image.size[0] << ' ' << image.size[1] << ' ' << image.clipCount << '\n';
    }
    // The script makes two hatches in R2000: a solid one with two paths, a polyline and an edge
    // path, and a patterned one with one path and two seed points. The counts tell them apart.
    if (header.type == drawing->classNumbers[kClassHatch])
      geometry << "HATCH " << data.hatch.pathCount << ' ' << data.hatch.patternLines << ' ' << data.hatch.seedCount
               << '\n';
    if (header.type == kEntityMLine) {
      // Each vertex: nine f64, then per line two counted runs.
      geometry << "MLINE";
      // A missing or unreadable stream leaves a bare MLINE line, which fails the comparison
      // instead of crashing the test.
      TempStream* reader = data.mline.vertices ? TempStreamOpenRead(data.mline.vertices) : nullptr;
      for (i16 v = 0; reader && v < data.mline.vertexCount; ++v) {
        // Only the first three values, the vertex's position, are reported. The other six are read
        // with them because the stream can only be passed over by reading.
        double values[9] = {};
        TempStreamRead(reader, values, sizeof values);
        geometry << ' ' << values[0] << ' ' << values[1] << ' ' << values[2];
        // With two lines there are four runs to skip after each vertex. A run is an i16 count
        // followed by that many f64, so a run of 3 takes 2 + 3 * 8 = 26 bytes; skipping too few
        // would make the next vertex start in the wrong place.
        for (int run = 0; run < 2 * data.mline.lines; ++run) {
          i16 count = 0;
          TempStreamRead(reader, &count, 2);
          for (double skipped; count > 0; --count) TempStreamRead(reader, &skipped, 8);
        }
      }
      if (reader) TempStreamCloseRead(reader);
      geometry << '\n';
    }
    if (header.type == kEntityCircle) {
      const CircleData& circle = data.circle;
      geometry << "CIRCLE " << circle.centre[0] << ' ' << circle.centre[1] << ' ' << circle.centre[2] << ' '
               << circle.radius << '\n';
    }
  }
  std::ostringstream report;
  for (const auto& [type, n] : counts) report << "COUNT " << type << ' ' << n << '\n';
  std::set<std::string> layers;
  // The set sorts the names and drops repeats, so the order of the layer table does not matter.
  // Names are taken as loaded while the script writes them in upper case, so the loader must have
  // stored them in upper case too.
  for (ListNode* node = ListFirst(drawing->lists[kListLayer]); node; node = node->next)
    layers.insert(RecordOf<LayerRecord>(node)->name);
  for (const std::string& layer : layers) report << "LAYER " << layer << '\n';
  // Counts, then layers, then geometry: TheirReport joins its parts in the same order, since the
  // two are compared as whole strings.
  return report.str() + geometry.str();
}

// The reader's report in the same order and number form.
std::string TheirReport(const std::string& text) {
  // The script's lines are sorted into three parts by their first word, so it may write them in
  // another order than the final report.
  std::istringstream in(text);
  std::ostringstream counts, geometry;
  geometry.precision(17);
  std::set<std::string> layers;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string what;
    fields >> what;
    if (what == "COUNT") {
      // Copied unchanged: the script already writes these sorted and in the form OurReport uses.
      counts << line << '\n';
    } else if (what == "LAYER") {
      // Cuts off "LAYER " by its six characters, so a name containing spaces stays whole, which
      // reading it with >> would not allow.
      layers.insert(line.substr(6));
    } else {
      geometry << what;
      // Numbers are parsed and written again so that both reports share one form: Python writes
      // 10.0 where a C++ stream writes 10. Integer counts take the same path and come out
      // unchanged, and the loop ends when the line has no more numbers.
      for (double value; fields >> value;) geometry << ' ' << value;
      geometry << '\n';
    }
  }
  std::ostringstream report;
  report << counts.str();
  for (const std::string& layer : layers) report << "LAYER " << layer << '\n';
  return report.str() + geometry.str();
}

TEST(DxfPeer, DrawingsOfTheIndependentReaderLoadAlike) {
  // The other reader is an outside program, so without it the test is skipped and does not fail.
  if (!vltest::IndependentDxfReaderPresent()) GTEST_SKIP() << "python3-ezdxf is not installed";
  vltest::TempFolder folder;
  std::string ignored;
  // This first run writes the four drawings into the folder, which kMake takes from sys.argv[1].
  // The scripts use names such as sys, ezdxf, doc and out without defining them; those have to
  // come from the runner.
  ASSERT_TRUE(vltest::RunIndependentDxfScript(folder.Path(""), kMake, &ignored, false));
  toolkittest::StartedToolkit toolkit;
  // The DXF reader has to be installed in the started toolkit before OpenDrawing is asked for a
  // DXF file.
  InstallDxfReader();
  // ASCII and binary files of one version come from the same build function, so the binary pair
  // shows that the encoding makes no difference to what is loaded.
  for (const char* name : {"r12.dxf", "r12-binary.dxf", "r2000.dxf", "r2000-binary.dxf"}) {
    SCOPED_TRACE(name);
    const std::string path = folder.Path(name);
    std::string theirs;
    ASSERT_TRUE(vltest::RunIndependentDxfScript(path, kReport, &theirs));
    Drawing* drawing = OpenDrawing(path.c_str(), 1);
    ASSERT_NE(drawing, nullptr) << "error " << gToolkitContext->error;
    // Files of R2000 are read as the AC1014 files whose layout they keep.
    EXPECT_EQ(drawing->version, std::string(name).find("r2000") == 0 ? kVersionAC1014 : kVersionAC1009);
    // One comparison covers counts, layers and coordinates, and a mismatch prints both reports. As
    // an EXPECT it does not leave the loop, so the drawing is still closed and the remaining files
    // are still tried.
    EXPECT_EQ(OurReport(drawing), TheirReport(theirs));
    CloseDrawing(drawing);
  }
}

}  // namespace
