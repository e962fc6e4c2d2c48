/*
 * Fills fresh records, entity headers and entity data with starting values, and hands out the
 * handles of the drawing's control objects and two space blocks. Record functions clear the whole
 * record first and then set the fields whose start value is not zero. Several defaults are
 * references taken from the first entry of a table in the drawing, so the layer, linetype, text
 * style and dimension style lists have to be filled before these functions run, or the references
 * come out null. DimStyleFromHeader builds on DimStyleRecordDefaults, and SetEntityDefaults also
 * resets an elevation kept in the global toolkit context.
 */
#include <cstring>

#include "Drawing.h"
#include "DrawingTables.h"
#include "EntityRecords.h"
#include "HeaderRecord.h"
#include "NewDrawing.h"
#include "Objects.h"
#include "StorageList.h"
#include "ToolkitContext.h"

namespace toolkit {
namespace {

// Rounded at the 13th decimal, so it lies slightly above the true value of two pi; compare end
// angles set from it with a tolerance.
constexpr double kTwoPi = 6.2831853071796;

// Takes the record at the head of the list, whatever its name, and gives the null handle when the
// list is empty. Record must be the type stored in that table, because the node is reinterpreted
// without a check.
template <typename Record>
Handle FirstHandle(Drawing* drawing, DrawingTable table) {
  ListNode* node = ListFirst(drawing->lists[table]);
  return node ? RecordOf<Record>(node)->handle : Handle{};
}

void TextFieldDefaults(Drawing* drawing, TextOptions* options) {
  options->height = 1.0;
  options->xScale = 1.0;
  options->style = FirstHandle<TextStyleRecord>(drawing, kListStyle);
}

// OBJECTS mixes all object types, so the list is walked until the first multiline style. The
// object header lies directly behind the list node, which is why node + 1 is read as one.
Handle FirstMlineStyle(Drawing* drawing) {
  for (ListNode* node = ListFirst(drawing->lists[kListObjects]); node; node = node->next) {
    const ObjectHeader* header = reinterpret_cast<const ObjectHeader*>(node + 1);
    if (header->type == kObjectMlineStyle) return header->handle;
  }
  return Handle{};
}

}  // namespace

// Not a recursion: this calls the overload that takes the drawing's seed and the header's seed and
// handling fields.
void ResetHandSeed(Drawing* drawing, HeaderRecord* header) {
  ResetHandSeed(&drawing->handSeed, &header->handseed, &header->handling);
}

// A given table must hold 12 entries: the controls by index, then model space at 10 and paper
// space at 11. Without one the order of the NextHandle calls decides the values: if they yield 1,
// 2, 3 and so on, controls 0 to 8 get 1 to 9, the blocks 10 and 11, and control 9 gets 12.
void AssignHeaderHandles(Drawing* drawing, const Handle* handles) {
  // Without a table the controls are given out in the order 0 to 8, the blocks, then 9.
  static constexpr int kOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 9};
  for (int index : kOrder) {
    Handle handle{};
    if (handles)
      handle = handles[index];
    else
      NextHandle(drawing, &handle);
    if (index < kControlHandleCount)
      drawing->controls[index] = handle;
    else if (index == 10)
      drawing->modelSpaceBlock = handle;
    else
      drawing->paperSpaceBlock = handle;
  }
}

void ResetWriterState(Drawing* drawing) {
  std::memset(drawing->writerBytes, 0xFF, sizeof drawing->writerBytes);
  for (Handle& handle : drawing->writerHandles) handle = Handle{};
  // Empties each name through its first byte; the bytes behind it keep their old content.
  for (char* name : drawing->writerNames) name[0] = 0;
}

void LinetypeRecordDefaults(LinetypeRecord* record) {
  *record = LinetypeRecord{};
  record->dwgWord = -1;
  record->alignment = 'A';
}

// The layer points at the first linetype of the drawing and keeps a pointer to the drawing itself,
// unlike the other records here.
void LayerRecordDefaults(Drawing* drawing, LayerRecord* record) {
  *record = LayerRecord{};
  record->dwgWord = -1;
  record->colour = 7;
  record->linetype = FirstHandle<LinetypeRecord>(drawing, kListLinetype);
  record->drawing = drawing;
}

// Fills a record of the VPORT table by copying the shared default; the viewport entity gets its
// values in SetEntityDefaults.
void ViewportRecordDefaults(VportRecord* record) { *record = DefaultVportRecord(); }
void ViewRecordDefaults(ViewRecord* record) { *record = DefaultViewRecord(); }

void UcsRecordDefaults(UcsRecord* record) {
  *record = UcsRecord{};
  record->dwgWord = -1;
  // With the cleared origin this gives the world axes, X (1,0,0) and Y (0,1,0).
  record->xAxis[0] = 1.0;
  record->yAxis[1] = 1.0;
}

void AppIdRecordDefaults(AppIdRecord* record) {
  *record = AppIdRecord{};
  record->dwgWord = -1;
}

void TextStyleRecordDefaults(TextStyleRecord* record) {
  *record = TextStyleRecord{};
  record->dwgWord = -1;
  record->widthFactor = 1.0;
}

void DimStyleRecordDefaults(Drawing* drawing, DimStyleRecord* record) {
  *record = DimStyleRecord{};
  record->dwgWord = -1;
  record->dimscale = 1.0;
  record->dimasz = 0.18;
  record->dimexo = 0.0625;
  record->dimdli = 0.38;
  record->dimexe = 0.18;
  record->dimtxt = 0.18;
  record->dimcen = 0.09;
  record->dimaltf = 25.4;
  record->dimlfac = 1.0;
  record->dimtfac = 1.0;
  record->dimgap = 0.09;
  record->dimtih = 1;
  record->dimtoh = 1;
  record->dimaltd = 2;
  record->dimunit = 2;
  record->dimdec = 4;
  record->dimtdec = 4;
  record->dimaltu = 2;
  record->dimalttd = 2;
  record->dimtolj = 1;
  record->dimtxsty = FirstHandle<TextStyleRecord>(drawing, kListStyle);
}

// Needs a header in the drawing. The defaults go in first so that fields not copied below, such as
// the name and flags, still have defined values.
void DimStyleFromHeader(Drawing* drawing, DimStyleRecord* record) {
  DimStyleRecordDefaults(drawing, record);
  const HeaderRecord& h = *drawing->header;
  auto text = [](char* to, std::size_t size, const char* from) {
    // Cuts the text to the target's size and always ends it: a 16-byte field takes at most 15
    // characters and the terminator.
    const std::size_t n = strnlen(from, size - 1);
    std::memcpy(to, from, n);
    to[n] = 0;
  };
  record->dimalt = h.dimalt;
  record->dimaltd = h.dimaltd;
  record->dimaltf = h.dimaltf;
  text(record->dimapost, sizeof record->dimapost, h.dimapost);
  record->dimasz = h.dimasz;
  text(record->dimblk, sizeof record->dimblk, h.dimblk);
  text(record->dimblk1, sizeof record->dimblk1, h.dimblk1);
  text(record->dimblk2, sizeof record->dimblk2, h.dimblk2);
  record->dimcen = h.dimcen;
  record->dimclrd = h.dimclrd;
  record->dimclre = h.dimclre;
  record->dimclrt = h.dimclrt;
  record->dimdle = h.dimdle;
  record->dimdli = h.dimdli;
  record->dimexe = h.dimexe;
  record->dimexo = h.dimexo;
  record->dimgap = h.dimgap;
  record->dimlfac = h.dimlfac;
  record->dimlim = h.dimlim;
  text(record->dimpost, sizeof record->dimpost, h.dimpost);
  record->dimrnd = h.dimrnd;
  record->dimsah = h.dimsah;
  record->dimscale = h.dimscale;
  record->dimse1 = h.dimse1;
  record->dimse2 = h.dimse2;
  record->dimtfac = h.dimtfac;
  record->dimtih = h.dimtih;
  record->dimtm = h.dimtm;
  record->dimtoh = h.dimtoh;
  record->dimtofl = h.dimtofl;
  record->dimtol = h.dimtol;
  record->dimtp = h.dimtp;
  record->dimtsz = h.dimtsz;
  record->dimtxt = h.dimtxt;
  record->dimtvp = h.dimtvp;
  record->dimsoxd = h.dimsoxd;
  record->dimtad = h.dimtad;
  record->dimtix = h.dimtix;
  record->dimzin = h.dimzin;
  record->dimalttd = h.dimalttd;
  record->dimalttz = h.dimalttz;
  record->dimaltu = h.dimaltu;
  record->dimaltz = h.dimaltz;
  record->dimaunit = h.dimaunit;
  record->dimdec = h.dimdec;
  record->dimfit = h.dimfit;
  record->dimjust = h.dimjust;
  record->dimsd1 = h.dimsd1;
  record->dimsd2 = h.dimsd2;
  record->dimtdec = h.dimtdec;
  record->dimtolj = h.dimtolj;
  record->dimtzin = h.dimtzin;
  record->dimunit = h.dimunit;
  record->dimupt = h.dimupt;
  // Also drops the text style that DimStyleRecordDefaults had set, so the record leaves here
  // without a handle, text style or extension dictionary.
  record->handle = record->dimtxsty = record->xdict = Handle{};
}

void SetEntityDefaults(Drawing* drawing, EntityHeader* header, EntityData* data) {
  // The type is the one input taken from the header; it must be saved before the template
  // overwrites everything and put back afterwards.
  const i16 type = header->type;
  *header = EntityHeaderTemplate();
  header->type = type;
  header->layer = FirstHandle<LayerRecord>(drawing, kListLayer);
  header->linetype = drawing->byLayerLinetype;
  gToolkitContext->entityElevation = 0.0;
  const Handle firstDimStyle = FirstHandle<DimStyleRecord>(drawing, kListDimStyle);
  // Class numbers differ from drawing to drawing, so they cannot be case labels and are compared
  // here at run time, before the switch on the fixed types.
  if (IsClassCode(type)) {
    const i16* classes = drawing->classNumbers;
    if (type == classes[kClassHatch]) {
      data->hatch = HatchData{};
      data->hatch.associative = 1;
    } else if (type == classes[kClassImage]) {
      data->image = ImageData{};
      data->image.u[0] = 1.0;
      data->image.v[1] = 1.0;
    } else if (type == classes[kClassOle2Frame]) {
      data->ole2frame = Ole2FrameData{};
    } else if (type == classes[kClassLwPolyline]) {
      data->lwpolyline = LwPolylineData{};
    } else {
      data->classEntity = ClassEntityData{};
    }
    return;
  }
  switch (type) {
    case kEntityLine:
    case kEntity3dLine: data->line = LineData{}; break;
    case kEntityPoint: data->point = PointData{}; break;
    case kEntity3dFace: data->face = FaceData{}; break;
    case kEntityPolyline: data->polyline = PolylineData{}; break;
    case kEntityVertex: data->vertex = VertexData{}; break;
    case kEntityCircle:
      data->circle = CircleData{};
      data->circle.radius = 1.0;
      break;
    case kEntityArc:
      data->arc = ArcData{};
      data->arc.radius = 1.0;
      // Starting at angle 0, the default arc runs through the full turn.
      data->arc.endAngle = kTwoPi;
      break;
    case kEntityEllipse:
      data->ellipse = EllipseData{};
      data->ellipse.ratio = 1.0;
      data->ellipse.endParameter = kTwoPi;
      break;
    case kEntityShape:
      data->shape = ShapeData{};
      data->shape.size = 1.0;
      data->shape.xScale = 1.0;
      break;
    case kEntitySpline:
      data->spline = SplineData{};
      data->spline.degree = 3;
      data->spline.knotTolerance = data->spline.controlTolerance = data->spline.fitTolerance = 1e-6;
      break;
    case kEntityText:
      data->text = TextData{};
      TextFieldDefaults(drawing, &data->text.options);
      break;
    case kEntityAttdef:
      data->attdef = AttdefData{};
      TextFieldDefaults(drawing, &data->attdef.front.options);
      break;
    case kEntityAttrib:
      data->attrib = AttribData{};
      TextFieldDefaults(drawing, &data->attrib.front.options);
      break;
    case kEntityTrace:
    case kEntitySolid:
      data->corners = CornersData{};
      // The corners become (0,0), (0,1), (1,0) and (1,1). They run in zigzag order, as these
      // entities store them, so the outline of the unit square goes 0, 1, 3, 2.
      data->corners.corners[1][1] = 1.0;
      data->corners.corners[2][0] = 1.0;
      data->corners.corners[3][0] = data->corners.corners[3][1] = 1.0;
      break;
    case kEntityBlock: data->block = BlockData{}; break;
    case kEntityInsert:
      data->insert = InsertData{};
      data->insert.scale[0] = data->insert.scale[1] = data->insert.scale[2] = 1.0;
      data->insert.rows = data->insert.columns = 1;
      break;
    case kEntityDimension: data->dimension = DimensionData{}; break;
    case kEntityViewport:
      data->viewport = ViewportData{};
      data->viewport.on = 1;
      data->viewport.word = -1;
      break;
    case kEntityRegion:
    case kEntity3dSolid:
    case kEntityBody: data->modeler = ModelerData{}; break;
    case kEntityRay:
    case kEntityXLine:
      data->ray = RayData{};
      data->ray.direction[0] = 1.0;
      break;
    case kEntityLeader:
      data->leader = LeaderData{};
      data->leader.arrowhead = 1;
      data->leader.hookDirection = 1;
      // Colour 256 stands for BYLAYER.
      data->leader.colour = 256;
      data->leader.horizontal[0] = 1.0;
      data->leader.dimStyle = firstDimStyle;
      break;
    case kEntityMText:
      data->mtext = MTextData{};
      data->mtext.xAxis[0] = 1.0;
      data->mtext.attachment = 1;
      data->mtext.direction = 1;
      data->mtext.style = FirstHandle<TextStyleRecord>(drawing, kListStyle);
      break;
    case kEntityTolerance:
      data->tolerance = ToleranceData{};
      data->tolerance.xAxis[0] = 1.0;
      data->tolerance.dimStyle = firstDimStyle;
      break;
    case kEntityMLine:
      data->mline = MLineData{};
      data->mline.scale = 1.0;
      data->mline.style = FirstMlineStyle(drawing);
      break;
    // Types not listed keep their data as it was; their header has been reset all the same.
    default:
      break;
  }
}

}  // namespace toolkit
