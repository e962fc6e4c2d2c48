/*
 * Holds the factory values of a drawing's header and two sorted tables that turn a variable name
 * into the place and form of its value. A lookup by name runs a binary search over one of the
 * tables and hands back a row; the caller then uses the row's offset, kind and length or element
 * to reach the value. The default header is built once, shared read-only, and copied into a
 * drawing by HeaderRecordDefaults. The names of current records live apart from the record, in the
 * toolkit context, and have to be reset on their own with ResetContextNames.
 */
#include "HeaderRecord.h"

#include <cstddef>
#include <cstring>

#include "ToolkitContext.h"

namespace toolkit {
namespace {

// The cast cuts the offset to 16 bits without a warning, so HeaderRecord has to stay below 65536
// bytes or late fields would get wrapped offsets.
#define VL_HEADER(field) u16(offsetof(HeaderRecord, field))

// Rows must stay in strcmp order, or the binary search misses names: DIMALT comes before DIMALTD,
// and DIMBLK1 before DIMCEN. The third column is a HeaderValueKind and has to fit the field's
// type, 0 for a u8 and 1 for an i16. The fourth is the size limit of a text, which may be below
// the buffer's size (16 for DIMPOST, whose array holds 121), or an array element: USERI3 has the
// offset of useri and element 2, so it means useri[2]. SAVEIMAGES and PROXYGRAPHICS share one
// field, so whichever is set last wins.
constexpr HeaderDescriptor kHeaderDescriptors[] = {
    {"ACADMAINTVER", VL_HEADER(acadmaintver), 1, 0},
    {"ACADVER", VL_HEADER(acadver), 5, 7},
    {"ANGBASE", VL_HEADER(angbase), 2, 0},
    {"ANGDIR", VL_HEADER(angdir), 1, 0},
    {"ATTDIA", VL_HEADER(attdia), 1, 0},
    {"ATTMODE", VL_HEADER(attmode), 1, 0},
    {"ATTREQ", VL_HEADER(attreq), 1, 0},
    {"AUNITS", VL_HEADER(aunits), 1, 0},
    {"AUPREC", VL_HEADER(auprec), 1, 0},
    {"AXISMODE", VL_HEADER(axismode), 1, 0},
    {"AXISUNIT", VL_HEADER(axisunit), 3, 0},
    {"BLIPMODE", VL_HEADER(blipmode), 1, 0},
    {"CECOLOR", VL_HEADER(cecolor), 1, 0},
    {"CELTSCALE", VL_HEADER(celtscale), 2, 0},
    {"CHAMFERA", VL_HEADER(chamfera), 2, 0},
    {"CHAMFERB", VL_HEADER(chamferb), 2, 0},
    {"CHAMFERC", VL_HEADER(chamferc), 2, 0},
    {"CHAMFERD", VL_HEADER(chamferd), 2, 0},
    {"CMLJUST", VL_HEADER(cmljust), 1, 0},
    {"CMLSCALE", VL_HEADER(cmlscale), 2, 0},
    {"COORDS", VL_HEADER(coords), 1, 0},
    {"DELOBJ", VL_HEADER(delobj), 0, 0},
    {"DIMALT", VL_HEADER(dimalt), 0, 0},
    {"DIMALTD", VL_HEADER(dimaltd), 0, 0},
    {"DIMALTF", VL_HEADER(dimaltf), 2, 0},
    {"DIMALTTD", VL_HEADER(dimalttd), 1, 0},
    {"DIMALTTZ", VL_HEADER(dimalttz), 0, 0},
    {"DIMALTU", VL_HEADER(dimaltu), 1, 0},
    {"DIMALTZ", VL_HEADER(dimaltz), 0, 0},
    {"DIMAPOST", VL_HEADER(dimapost), 5, 16},
    {"DIMASO", VL_HEADER(dimaso), 0, 0},
    {"DIMASZ", VL_HEADER(dimasz), 2, 0},
    {"DIMAUNIT", VL_HEADER(dimaunit), 1, 0},
    {"DIMBLK", VL_HEADER(dimblk), 5, 32},
    {"DIMBLK1", VL_HEADER(dimblk1), 5, 32},
    {"DIMBLK2", VL_HEADER(dimblk2), 5, 32},
    {"DIMCEN", VL_HEADER(dimcen), 2, 0},
    {"DIMCLRD", VL_HEADER(dimclrd), 1, 0},
    {"DIMCLRE", VL_HEADER(dimclre), 1, 0},
    {"DIMCLRT", VL_HEADER(dimclrt), 1, 0},
    {"DIMDEC", VL_HEADER(dimdec), 1, 0},
    {"DIMDLE", VL_HEADER(dimdle), 2, 0},
    {"DIMDLI", VL_HEADER(dimdli), 2, 0},
    {"DIMEXE", VL_HEADER(dimexe), 2, 0},
    {"DIMEXO", VL_HEADER(dimexo), 2, 0},
    {"DIMFIT", VL_HEADER(dimfit), 0, 0},
    {"DIMGAP", VL_HEADER(dimgap), 2, 0},
    {"DIMJUST", VL_HEADER(dimjust), 0, 0},
    {"DIMLFAC", VL_HEADER(dimlfac), 2, 0},
    {"DIMLIM", VL_HEADER(dimlim), 0, 0},
    {"DIMPOST", VL_HEADER(dimpost), 5, 16},
    {"DIMRND", VL_HEADER(dimrnd), 2, 0},
    {"DIMSAH", VL_HEADER(dimsah), 0, 0},
    {"DIMSCALE", VL_HEADER(dimscale), 2, 0},
    {"DIMSD1", VL_HEADER(dimsd1), 0, 0},
    {"DIMSD2", VL_HEADER(dimsd2), 0, 0},
    {"DIMSE1", VL_HEADER(dimse1), 0, 0},
    {"DIMSE2", VL_HEADER(dimse2), 0, 0},
    {"DIMSHO", VL_HEADER(dimsho), 0, 0},
    {"DIMSOXD", VL_HEADER(dimsoxd), 0, 0},
    {"DIMTAD", VL_HEADER(dimtad), 0, 0},
    {"DIMTDEC", VL_HEADER(dimtdec), 1, 0},
    {"DIMTFAC", VL_HEADER(dimtfac), 2, 0},
    {"DIMTIH", VL_HEADER(dimtih), 0, 0},
    {"DIMTIX", VL_HEADER(dimtix), 0, 0},
    {"DIMTM", VL_HEADER(dimtm), 2, 0},
    {"DIMTOFL", VL_HEADER(dimtofl), 0, 0},
    {"DIMTOH", VL_HEADER(dimtoh), 0, 0},
    {"DIMTOL", VL_HEADER(dimtol), 0, 0},
    {"DIMTOLJ", VL_HEADER(dimtolj), 0, 0},
    {"DIMTP", VL_HEADER(dimtp), 2, 0},
    {"DIMTSZ", VL_HEADER(dimtsz), 2, 0},
    {"DIMTVP", VL_HEADER(dimtvp), 2, 0},
    {"DIMTXT", VL_HEADER(dimtxt), 2, 0},
    {"DIMTZIN", VL_HEADER(dimtzin), 0, 0},
    {"DIMUNIT", VL_HEADER(dimunit), 1, 0},
    {"DIMUPT", VL_HEADER(dimupt), 0, 0},
    {"DIMZIN", VL_HEADER(dimzin), 0, 0},
    {"DISPSILH", VL_HEADER(dispsilh), 0, 0},
    {"DRAGMODE", VL_HEADER(dragmode), 1, 0},
    {"DWGCODEPAGE", VL_HEADER(dwgcodepage), 10, 0},
    {"ELEVATION", VL_HEADER(elevation), 2, 0},
    {"EXTMAX", VL_HEADER(extmax), 4, 0},
    {"EXTMIN", VL_HEADER(extmin), 4, 0},
    {"FASTZOOM", VL_HEADER(fastzoom), 1, 0},
    {"FILLETRAD", VL_HEADER(filletrad), 2, 0},
    {"FILLMODE", VL_HEADER(fillmode), 1, 0},
    {"FLATLAND", VL_HEADER(flatland), 1, 0},
    {"GRIDMODE", VL_HEADER(gridmode), 1, 0},
    {"GRIDUNIT", VL_HEADER(gridunit), 3, 0},
    {"HANDLING", VL_HEADER(handling), 1, 0},
    {"HANDSEED", VL_HEADER(handseed), 9, 0},
    {"INSBASE", VL_HEADER(insbase), 4, 0},
    {"LIMCHECK", VL_HEADER(limcheck), 1, 0},
    {"LIMMAX", VL_HEADER(limmax), 3, 0},
    {"LIMMIN", VL_HEADER(limmin), 3, 0},
    {"LTSCALE", VL_HEADER(ltscale), 2, 0},
    {"LUNITS", VL_HEADER(lunits), 1, 0},
    {"LUPREC", VL_HEADER(luprec), 1, 0},
    {"MAXACTVP", VL_HEADER(maxactvp), 1, 0},
    {"MEASUREMENT", VL_HEADER(measurement), 1, 0},
    {"MENU", VL_HEADER(menu), 5, 61},
    {"MIRRTEXT", VL_HEADER(mirrtext), 1, 0},
    {"ORTHOMODE", VL_HEADER(orthomode), 1, 0},
    {"OSMODE", VL_HEADER(osmode), 1, 0},
    {"PDMODE", VL_HEADER(pdmode), 1, 0},
    {"PDSIZE", VL_HEADER(pdsize), 2, 0},
    {"PELEVATION", VL_HEADER(pelevation), 2, 0},
    {"PEXTMAX", VL_HEADER(pextmax), 4, 0},
    {"PEXTMIN", VL_HEADER(pextmin), 4, 0},
    {"PICKSTYLE", VL_HEADER(pickstyle), 0, 0},
    {"PINSBASE", VL_HEADER(pinsbase), 4, 0},
    {"PLIMCHECK", VL_HEADER(plimcheck), 1, 0},
    {"PLIMMAX", VL_HEADER(plimmax), 3, 0},
    {"PLIMMIN", VL_HEADER(plimmin), 3, 0},
    {"PLINEGEN", VL_HEADER(plinegen), 1, 0},
    {"PLINEWID", VL_HEADER(plinewid), 2, 0},
    {"PROXYGRAPHICS", VL_HEADER(proxygraphics), 0, 0},
    {"PSLTSCALE", VL_HEADER(psltscale), 1, 0},
    {"PUCSORG", VL_HEADER(pucsorg), 4, 0},
    {"PUCSXDIR", VL_HEADER(pucsxdir), 4, 0},
    {"PUCSYDIR", VL_HEADER(pucsydir), 4, 0},
    {"QTEXTMODE", VL_HEADER(qtextmode), 1, 0},
    {"REGENMODE", VL_HEADER(regenmode), 1, 0},
    {"SAVEIMAGES", VL_HEADER(proxygraphics), 0, 0},
    {"SHADEDGE", VL_HEADER(shadedge), 1, 0},
    {"SHADEDIF", VL_HEADER(shadedif), 1, 0},
    {"SKETCHINC", VL_HEADER(sketchinc), 2, 0},
    {"SKPOLY", VL_HEADER(skpoly), 1, 0},
    {"SNAPANG", VL_HEADER(snapang), 2, 0},
    {"SNAPBASE", VL_HEADER(snapbase), 3, 0},
    {"SNAPISOPAIR", VL_HEADER(snapisopair), 1, 0},
    {"SNAPMODE", VL_HEADER(snapmode), 1, 0},
    {"SNAPSTYLE", VL_HEADER(snapstyle), 1, 0},
    {"SNAPUNIT", VL_HEADER(snapunit), 3, 0},
    {"SPLFRAME", VL_HEADER(splframe), 1, 0},
    {"SPLINESEGS", VL_HEADER(splinesegs), 1, 0},
    {"SPLINETYPE", VL_HEADER(splinetype), 1, 0},
    {"SURFTAB1", VL_HEADER(surftab1), 1, 0},
    {"SURFTAB2", VL_HEADER(surftab2), 1, 0},
    {"SURFTYPE", VL_HEADER(surftype), 1, 0},
    {"SURFU", VL_HEADER(surfu), 1, 0},
    {"SURFV", VL_HEADER(surfv), 1, 0},
    {"TDCREATE", VL_HEADER(tdcreate), 6, 0},
    {"TDINDWG", VL_HEADER(tdindwg), 6, 0},
    {"TDUPDATE", VL_HEADER(tdupdate), 6, 0},
    {"TDUSRTIMER", VL_HEADER(tdusrtimer), 6, 0},
    {"TEXTSIZE", VL_HEADER(textsize), 2, 0},
    {"THICKNESS", VL_HEADER(thickness), 2, 0},
    {"TILEMODE", VL_HEADER(tilemode), 1, 0},
    {"TRACEWID", VL_HEADER(tracewid), 2, 0},
    {"TREEDEPTH", VL_HEADER(treedepth), 1, 0},
    {"UCSORG", VL_HEADER(ucsorg), 4, 0},
    {"UCSXDIR", VL_HEADER(ucsxdir), 4, 0},
    {"UCSYDIR", VL_HEADER(ucsydir), 4, 0},
    {"UNITMODE", VL_HEADER(unitmode), 1, 0},
    {"USERI1", VL_HEADER(useri), 7, 0},
    {"USERI2", VL_HEADER(useri), 7, 1},
    {"USERI3", VL_HEADER(useri), 7, 2},
    {"USERI4", VL_HEADER(useri), 7, 3},
    {"USERI5", VL_HEADER(useri), 7, 4},
    {"USERR1", VL_HEADER(userr), 8, 0},
    {"USERR2", VL_HEADER(userr), 8, 1},
    {"USERR3", VL_HEADER(userr), 8, 2},
    {"USERR4", VL_HEADER(userr), 8, 3},
    {"USERR5", VL_HEADER(userr), 8, 4},
    {"USRTIMER", VL_HEADER(usrtimer), 1, 0},
    {"VIEWCTR", VL_HEADER(viewctr), 4, 0},
    {"VIEWDIR", VL_HEADER(viewdir), 4, 0},
    {"VIEWSIZE", VL_HEADER(viewsize), 2, 0},
    {"VIEWTWIST", VL_HEADER(viewtwist), 2, 0},
    {"VISRETAIN", VL_HEADER(visretain), 1, 0},
    {"WORLDVIEW", VL_HEADER(worldview), 1, 0},
};
#undef VL_HEADER

// Here the second column is a ContextName index into the context's name buffers, not a byte
// offset, so these rows must not be applied to a HeaderRecord. The enum happens to run in
// alphabetical order too, so each row's index equals its position; a new name has to keep both the
// sort order and the enum value right.
constexpr HeaderDescriptor kContextNames[kContextNameCount] = {
    {"CELTYPE", kNameCelType, kHeaderText, 33},  {"CLAYER", kNameCLayer, kHeaderText, 33},
    {"CMLSTYLE", kNameCMlStyle, kHeaderText, 33}, {"DIMSTYLE", kNameDimStyle, kHeaderText, 32},
    {"DIMTXSTY", kNameDimTxSty, kHeaderText, 33}, {"PUCSNAME", kNamePUcsName, kHeaderText, 32},
    {"TEXTSTYLE", kNameTextStyle, kHeaderText, 32}, {"UCSNAME", kNameUcsName, kHeaderText, 32},
};

// Binary search over rows sorted by strcmp, case-sensitive. Looking for PUCSNAME among the eight
// context names tries row 3 (DIMSTYLE, too small), then row (4 + 7) / 2 = 5, which matches. With a
// count of 0 the loop never starts and the result is null.
const HeaderDescriptor* Find(const HeaderDescriptor* rows, int count, const char* name) {
  int low = 0, high = count - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const int order = std::strcmp(rows[middle].name, name);
    if (order == 0) return &rows[middle];
    if (order < 0)
      low = middle + 1;
    else
      high = middle - 1;
  }
  return nullptr;
}

// The value-initialisation sets every field to zero first, so only defaults other than zero are
// written below. A new field whose default is not zero needs its own line here.
HeaderRecord MakeDefaultHeader() {
  HeaderRecord h{};
  // Six characters and the terminator, exactly the 7 that the ACADVER row allows.
  std::strcpy(h.acadver, "AC1012");
  h.attmode = 1;
  h.attreq = 1;
  h.blipmode = 1;
  // Colour 256 is BYLAYER: new entities take the colour of their layer.
  h.cecolor = 256;
  h.celtscale = 1;
  h.cmlscale = 1;
  h.delobj = 1;
  h.dimaltd = 2;
  // Millimetres per inch, so a length of 2 would show 50.8 as its alternate value.
  h.dimaltf = 25.4;
  h.dimalttd = 2;
  h.dimaltu = 2;
  h.dimaso = 1;
  h.dimasz = 0.18;
  h.dimcen = 0.09;
  h.dimdec = 4;
  h.dimdli = 0.38;
  h.dimexe = 0.18;
  h.dimexo = 0.0625;
  h.dimfit = 3;
  h.dimgap = 0.09;
  h.dimlfac = 1;
  h.dimscale = 1;
  h.dimsho = 1;
  h.dimtdec = 4;
  h.dimtfac = 1;
  h.dimtih = 1;
  h.dimtoh = 1;
  h.dimtolj = 1;
  h.dimtxt = 0.18;
  h.dimunit = 2;
  h.dragmode = 2;
  h.dwgcodepage = 12;
  // The extents start inside out, minimum above maximum, which marks them as empty. Widening them
  // with a first point at x = 5 then gives min(1e20, 5) = 5 and max(-1e20, 5) = 5; starting from
  // zeros would wrongly keep the origin inside. The paper-space extents below do the same.
  h.extmin[0] = 1e20;
  h.extmin[1] = 1e20;
  h.extmin[2] = 1e20;
  h.extmax[0] = -1e20;
  h.extmax[1] = -1e20;
  h.extmax[2] = -1e20;
  h.unnamedReal = 0.5;
  h.fastzoom = 1;
  h.fillmode = 1;
  h.handling = 1;
  h.ltscale = 1;
  h.lunits = 2;
  h.luprec = 4;
  h.maxactvp = 16;
  std::strcpy(h.menu, "acad");
  h.mirrtext = 1;
  h.pextmin[0] = 1e20;
  h.pextmin[1] = 1e20;
  h.pextmin[2] = 1e20;
  h.pextmax[0] = -1e20;
  h.pextmax[1] = -1e20;
  h.pextmax[2] = -1e20;
  h.pickstyle = 1;
  h.plimmax[0] = 12;
  h.plimmax[1] = 9;
  h.plinegen = 1;
  // With the zeros already in place this gives the X axis (1, 0, 0) and the Y axis (0, 1, 0). Zero
  // vectors would not define a coordinate system, so both lines are needed, here and for ucsxdir
  // and ucsydir.
  h.pucsxdir[0] = 1;
  h.pucsydir[1] = 1;
  h.regenmode = 1;
  h.shadedge = 3;
  h.shadedif = 70;
  h.sketchinc = 0.1;
  h.snapunit[0] = 1;
  h.snapunit[1] = 1;
  h.splinesegs = 8;
  h.splinetype = 6;
  h.surftab1 = 6;
  h.surftab2 = 6;
  h.surftype = 6;
  h.surfu = 6;
  h.surfv = 6;
  h.textsize = 0.2;
  h.tilemode = 1;
  h.tracewid = 0.05;
  h.treedepth = 3020;
  h.ucsxdir[0] = 1;
  h.ucsydir[1] = 1;
  h.usrtimer = 1;
  // AddDefaultViewport copies these view values into the default viewport, so the two agree. The
  // centre's y is half the view height, 9.158369 / 2 = 4.579184, which puts the lower edge of the
  // view at y = 0.
  h.viewctr[0] = 6.591288;
  h.viewctr[1] = 4.579184;
  h.viewsize = 9.158369;
  // Looks straight down the Z axis, a plan view; the direction must not be a zero vector.
  h.viewdir[2] = 1;
  h.worldview = 1;
  // No descriptor row points at the r13 fields, so a variable looked up by name cannot reach them
  // and a new drawing keeps these values.
  h.r13Reals[0] = 412148564080.0;
  h.r13Reals[1] = h.r13Reals[2] = h.r13Reals[3] = 1;
  h.r13Longs[0] = 24;
  h.r13Words[0] = 4;
  h.r13Words[1] = 50;
  return h;
}

}  // namespace

// The record is built on the first call and lives until the program ends, so the reference stays
// valid. It is shared by all callers; one that wants to change values takes a copy through
// HeaderRecordDefaults.
const HeaderRecord& DefaultHeaderRecord() {
  static const HeaderRecord header = MakeDefaultHeader();
  return header;
}

// Overwrites the whole record, including handseed and the handles in current, so anything specific
// to a drawing has to be filled in after this call.
void HeaderRecordDefaults(HeaderRecord* header) { *header = DefaultHeaderRecord(); }

// The count comes from the array's size and follows when rows are added. It is written without a
// check, so count must not be null.
const HeaderDescriptor* HeaderDescriptors(int* count) {
  *count = int(sizeof kHeaderDescriptors / sizeof kHeaderDescriptors[0]);
  return kHeaderDescriptors;
}

const HeaderDescriptor* ContextNameDescriptors(int* count) {
  *count = kContextNameCount;
  return kContextNames;
}

const HeaderDescriptor* FindHeaderDescriptor(const char* name) {
  int count = 0;
  const HeaderDescriptor* rows = HeaderDescriptors(&count);
  return Find(rows, count, name);
}

const HeaderDescriptor* FindContextNameDescriptor(const char* name) { return Find(kContextNames, kContextNameCount, name); }

// Entries stand in ContextName order: index 1, kNameCLayer, gets "0". The layer, linetype and
// style names here are those under which the default records of a new drawing are stored, so a
// change to one side needs the same change on the other. The context must exist before this is
// called.
void ResetContextNames() {
  static constexpr const char* kDefaults[kContextNameCount] = {"CONTINUOUS", "0", "STANDARD", "STANDARD",
                                                               "STANDARD",   "",  "STANDARD", ""};
  for (int i = 0; i < kContextNameCount; ++i) std::strcpy(gToolkitContext->headerNames[i], kDefaults[i]);
}

}  // namespace toolkit
