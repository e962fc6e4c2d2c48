// Sections: the frame; the variable writers; the HEADER section in its order.
#include "DxfHeaderWriter.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "CodePages.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "DxfFormat.h"
#include "DxfGroupOutput.h"
#include "HeaderRecord.h"
#include "OutputFile.h"
#include "ToolkitContext.h"

namespace toolkit {

// ---- Frame ----

i16 DxfBeginSection(Drawing* context, const char* name) {
  // A section opens with two groups, 0 SECTION and 2 with its name. DxfWriteEndSection must close
  // it before the next one begins.
  return DxfWriteStringGroup(context, kDxfCodeStart, kDxfSection) && DxfWriteStringGroup(context, kDxfCodeName, name);
}

i16 DxfBeginTablesSection(Drawing* context) { return DxfBeginSection(context, kDxfTablesSection); }

i16 DxfEndTable(Drawing* context) { return DxfWriteStringGroup(context, kDxfCodeStart, kDxfEndTable); }

i16 DxfWriteEndSection(Drawing* context) { return DxfWriteStringGroup(context, kDxfCodeStart, kDxfEndSection); }

i16 DxfBeginBlocksSection(Drawing* context) {
  // The count starts again with the section; DxfBeginEntitiesSection resets it too, so nothing
  // counted under BLOCKS carries over.
  context->dxfBlockEntities = 0;
  return DxfBeginSection(context, kDxfBlocksSection);
}

i16 DxfBeginEntitiesSection(Drawing* context) {
  context->dxfSectionEntities = 0;
  context->dxfBlockEntities = 0;
  context->dxfInBlock = 0;
  // The position is taken before the section's first group is written, and is -1 when there is no
  // open stream.
  context->dxfEntitiesStart = context->output ? std::ftell(context->output) : -1;
  return DxfBeginSection(context, kDxfEntitiesSection);
}

i16 DxfFinishFile(Drawing* context) {
  // Each step is tried whatever the one before gave, so that the file is closed and the
  // context freed on every path.
  const i16 ended = DxfWriteEndSection(context);
  const i16 eof = DxfWriteStringGroup(context, kDxfCodeStart, kDxfEndOfFile);
  // A stream closed already (an abandoned write) failed before.
  const bool closeFailed = context->outputClosed || CloseOutputFile(context) != 0;
  // The context is gone after this call, so the results are held in locals and the caller must not
  // touch the context again, whether the answer is 1 or 0.
  FreeWriteContext(context);
  return ended && eof && !closeFailed ? 1 : 0;
}

// ---- Variable writers ----

namespace {

// A header variable is group 9 with its name followed by its value groups. The writers below send
// the name first and stop if that fails, so no value is written without its name.
i16 Name(Drawing* context, const char* name) { return DxfWriteStringGroup(context, kDxfCodeVariable, name); }

}  // namespace

// The text goes out as it stands, without the caret escaping of DxfWriteEscapedStringGroup.
i16 DxfWriteHeaderString(Drawing* context, const char* name, i16 code, const char* text) {
  return Name(context, name) && DxfWriteStringGroup(context, code, text);
}

i16 DxfWriteHeaderShort(Drawing* context, const char* name, i16 code, i16 value) {
  return Name(context, name) && DxfWriteShortGroup(context, code, value);
}

// Group 70 carries any 16-bit setting here, counts and modes as well as switches.
i16 DxfWriteHeaderFlag(Drawing* context, const char* name, i16 value) {
  return DxfWriteHeaderShort(context, name, kDxfCodeFlags, value);
}

i16 DxfWriteHeaderReal(Drawing* context, const char* name, double value) {
  return Name(context, name) && DxfWriteRealGroup(context, 40, &value);
}

// Takes radians; the file gets degrees under group 50.
i16 DxfWriteHeaderAngle(Drawing* context, const char* name, double radians) {
  return Name(context, name) && DxfWriteAngleGroup(context, 50, &radians);
}

i16 DxfWriteHeaderPoint2(Drawing* context, const char* name, i16 code, const double* point) {
  return Name(context, name) && DxfWritePoint2(context, code, point);
}

i16 DxfWriteHeaderPoint3(Drawing* context, const char* name, i16 code, const double* point) {
  return Name(context, name) && DxfWritePoint3(context, code, point);
}

// Uses the 16-decimal form, so the precision chosen for the file does not round the coordinates.
i16 DxfWriteHeaderPrecisePoint3(Drawing* context, const char* name, i16 code, const double* point) {
  return Name(context, name) && DxfWritePrecisePoint3(context, code, point);
}

i16 DxfWriteHeaderDate(Drawing* context, const char* name, const i32* date, i16 kind) {
  // date[0] counts whole days and date[1] milliseconds, the factor being one part in 86,400,000.
  // The minus sign and the negative factor cancel, so the two are added: 2450000 and 43200000 give
  // 2450000.5.
  const double value = double(date[0]) - double(date[1]) * -1.1574074074074074e-08;
  if (!Name(context, name)) return 0;
  if (context->fileKind == kFileKindBinaryDxf) return DxfWriteRealGroup(context, 40, &value);
  char text[64];
  // Formatted here rather than by DxfWriteRealGroup, whose precision could be too coarse for the
  // time of day. Kind 9 gives nine decimals and any other kind ten, with trailing zeros kept:
  // "2450000.500000000".
  const auto result = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, kind == 9 ? 9 : 10);
  *result.ptr = 0;
  return DxfWriteStringGroup(context, 40, text);
}

i16 DxfWriteHandseed(Drawing* context, const HeaderRecord* header) {
  // Besides writing the variable, this sets the context's handle state from the header: the low
  // byte of handling and the seed. Both are stored before the first write, so they are set even
  // when the write fails.
  context->dxfHandles = u8(header->handling & 0xFF);
  context->handSeed = header->handseed;
  return Name(context, "$HANDSEED") && DxfWriteHandleGroup(context, kDxfCodeHandle, &context->handSeed);
}

// ---- HEADER section ----

namespace {

// The writers of one header, bound to its context, header and version.
class HeaderOut {
 public:
  // Keeps the context pointer and a reference to the header without owning either. Both must be
  // valid and outlive the object, and the version is read once, here.
  HeaderOut(Drawing* context, const HeaderRecord* header) : c_(context), h_(*header), v_(context->outputVersion) {}

  i16 version() const { return v_; }
  // Text style, layer, linetype and the like are written by name, taken from a slot of the toolkit
  // context, so the slots must be filled before the section is written.
  const char* SlotName(int slot) const { return gToolkitContext->headerNames[slot]; }

  i16 Flag(const char* name, i16 value) { return DxfWriteHeaderFlag(c_, name, value); }
  i16 Real(const char* name, double value) { return DxfWriteHeaderReal(c_, name, value); }
  i16 Angle(const char* name, double value) { return DxfWriteHeaderAngle(c_, name, value); }
  i16 Text(const char* name, i16 code, const char* text) { return DxfWriteHeaderString(c_, name, code, text); }
  i16 Point2(const char* name, const double* point) { return DxfWriteHeaderPoint2(c_, name, 10, point); }
  i16 Point3(const char* name, const double* point) { return DxfWriteHeaderPoint3(c_, name, 10, point); }
  // 10/20, and 30 from the version given.
  i16 PointFrom(const char* name, const double* point, i16 zFrom) {
    // With zFrom AC1009, a file for AC1006 gets groups 10 and 20 and one for AC1009 also 30.
    return v_ >= zFrom ? Point3(name, point) : Point2(name, point);
  }
  i16 Precise(const char* name, const double* point) { return DxfWriteHeaderPrecisePoint3(c_, name, 10, point); }
  i16 Date(const char* name, const i32* date, i16 kind) { return DxfWriteHeaderDate(c_, name, date, kind); }
  // The code page's name; upper case for AC1014.
  i16 CodePage() {
    const char* name = CodePageName(h_.dwgcodepage);
    // The name is copied because UpperCaseName changes its argument in place and the code page's
    // own name must stay as it is. An unknown code page is written as "undefined".
    char text[kNameSize];
    std::snprintf(text, sizeof text, "%s", name ? name : "undefined");
    if (v_ == kVersionAC1014) UpperCaseName(text);
    return Text("$DWGCODEPAGE", 3, text);
  }

  i16 Opening(i16 mode);
  i16 Drawing1();
  i16 Dimensions();
  i16 Units();
  i16 Later(i16 r12);

  Drawing* c_;
  const HeaderRecord& h_;
  i16 v_;
};

// Mode 0 writes the whole opening, mode 2 only the extents, and any other mode the version and the
// extents.
i16 HeaderOut::Opening(i16 mode) {
  if (mode != 2) {
    char version[8];
    // The version doubles as an index into the string table; one outside the table gives an empty
    // text instead of a read past its end.
    std::snprintf(version, sizeof version, "%s", v_ >= 0 && v_ < kVersionCount ? kVersionStrings[v_] : "");
    if (!Text("$ACADVER", 1, version)) return 0;
    if (v_ == kVersionAC1014 && !Flag("$ACADMAINTVER", h_.acadmaintver)) return 0;
  }
  if (mode == 0) {
    // Versions before AC1012 get no code page here; Later writes it for AC1009 when the extras are
    // asked for.
    if (v_ >= kVersionAC1012 && !CodePage()) return 0;
    if (!PointFrom("$INSBASE", h_.insbase, kVersionAC1006)) return 0;
  }
  // The extents go out in each mode. Their z starts with AC1009, while $INSBASE above has it from
  // AC1006.
  return PointFrom("$EXTMIN", h_.extmin, kVersionAC1009) && PointFrom("$EXTMAX", h_.extmax, kVersionAC1009);
}

// Writes limits, drawing modes and current properties. The version tests stand between the writes,
// not around separate lists, so that the variables keep one order for all targets.
i16 HeaderOut::Drawing1() {
  if (!Point2("$LIMMIN", h_.limmin) || !Point2("$LIMMAX", h_.limmax)) return 0;
  // View, snap and grid settings are header variables only up to AC1006; later targets skip the
  // whole group.
  if (v_ <= kVersionAC1006) {
    if (!Point2("$VIEWCTR", h_.viewctr) || !Real("$VIEWSIZE", h_.viewsize) || !Flag("$SNAPMODE", h_.snapmode) ||
        !Point2("$SNAPUNIT", h_.snapunit) || !Point2("$SNAPBASE", h_.snapbase) || !Angle("$SNAPANG", h_.snapang) ||
        !Flag("$SNAPSTYLE", h_.snapstyle) || !Flag("$SNAPISOPAIR", h_.snapisopair) || !Flag("$GRIDMODE", h_.gridmode) ||
        !Point2("$GRIDUNIT", h_.gridunit))
      return 0;
  }
  if (!Flag("$ORTHOMODE", h_.orthomode) || !Flag("$REGENMODE", h_.regenmode) || !Flag("$FILLMODE", h_.fillmode) ||
      !Flag("$QTEXTMODE", h_.qtextmode))
    return 0;
  if (v_ >= kVersionAC1006 && !Flag("$MIRRTEXT", h_.mirrtext)) return 0;
  // $CECOLOR is written through DxfWriteHeaderShort because its group is 62, whereas Flag is fixed
  // to 70.
  if (!Flag("$DRAGMODE", h_.dragmode) || !Real("$LTSCALE", h_.ltscale) || !Flag("$OSMODE", h_.osmode) ||
      !Flag("$ATTMODE", h_.attmode) || !Real("$TEXTSIZE", h_.textsize) || !Real("$TRACEWID", h_.tracewid) ||
      !Text("$TEXTSTYLE", kDxfCodeTextStyle, SlotName(kNameTextStyle)) ||
      !Text("$CLAYER", kDxfCodeLayer, SlotName(kNameCLayer)) ||
      !Text("$CELTYPE", kDxfCodeLinetype, SlotName(kNameCelType)) ||
      !DxfWriteHeaderShort(c_, "$CECOLOR", 62, h_.cecolor))
    return 0;
  if (v_ >= kVersionAC1012 &&
      (!Real("$CELTSCALE", h_.celtscale) || !Flag("$DELOBJ", h_.delobj) || !Flag("$DISPSILH", h_.dispsilh)))
    return 0;
  return 1;
}

// The version blocks add up: a file for AC1009 gets the common variables and the AC1003, AC1006
// and AC1009 blocks, and one for AC1012 the last block as well.
i16 HeaderOut::Dimensions() {
  const struct {
    const char* name;
    double value;
  } reals[] = {{"$DIMSCALE", h_.dimscale}, {"$DIMASZ", h_.dimasz}, {"$DIMEXO", h_.dimexo}, {"$DIMDLI", h_.dimdli},
               {"$DIMRND", h_.dimrnd},     {"$DIMDLE", h_.dimdle}, {"$DIMEXE", h_.dimexe}, {"$DIMTP", h_.dimtp},
               {"$DIMTM", h_.dimtm},       {"$DIMTXT", h_.dimtxt}, {"$DIMCEN", h_.dimcen}, {"$DIMTSZ", h_.dimtsz}};
  // The table order is the file order, so a variable added to the array appears at the same place
  // in the output.
  for (const auto& real : reals)
    if (!Real(real.name, real.value)) return 0;
  const struct {
    const char* name;
    u8 value;
  } flags[] = {{"$DIMTOL", h_.dimtol}, {"$DIMLIM", h_.dimlim}, {"$DIMTIH", h_.dimtih}, {"$DIMTOH", h_.dimtoh},
               {"$DIMSE1", h_.dimse1}, {"$DIMSE2", h_.dimse2}, {"$DIMTAD", h_.dimtad}, {"$DIMZIN", h_.dimzin}};
  for (const auto& flag : flags)
    if (!Flag(flag.name, flag.value)) return 0;
  // An empty block name is still written, as a variable with an empty value.
  if (!Text("$DIMBLK", 1, h_.dimblk)) return 0;
  if (v_ >= kVersionAC1003) {
    if (!Flag("$DIMASO", h_.dimaso) || !Flag("$DIMSHO", h_.dimsho) || !Text("$DIMPOST", 1, h_.dimpost) ||
        !Text("$DIMAPOST", 1, h_.dimapost) || !Flag("$DIMALT", h_.dimalt) || !Flag("$DIMALTD", h_.dimaltd) ||
        !Real("$DIMALTF", h_.dimaltf) || !Real("$DIMLFAC", h_.dimlfac))
      return 0;
  }
  if (v_ >= kVersionAC1006) {
    if (!Flag("$DIMTOFL", h_.dimtofl) || !Real("$DIMTVP", h_.dimtvp) || !Flag("$DIMTIX", h_.dimtix) ||
        !Flag("$DIMSOXD", h_.dimsoxd) || !Flag("$DIMSAH", h_.dimsah) || !Text("$DIMBLK1", 1, h_.dimblk1) ||
        !Text("$DIMBLK2", 1, h_.dimblk2))
      return 0;
  }
  if (v_ >= kVersionAC1009) {
    // The dimension style is given by name under group 2.
    if (!Text("$DIMSTYLE", kDxfCodeName, SlotName(kNameDimStyle)) || !Flag("$DIMCLRD", h_.dimclrd) ||
        !Flag("$DIMCLRE", h_.dimclre) || !Flag("$DIMCLRT", h_.dimclrt) || !Real("$DIMTFAC", h_.dimtfac) ||
        !Real("$DIMGAP", h_.dimgap))
      return 0;
  }
  if (v_ >= kVersionAC1012) {
    const struct {
      const char* name;
      i16 value;
    } later[] = {{"$DIMJUST", h_.dimjust},   {"$DIMSD1", h_.dimsd1},    {"$DIMSD2", h_.dimsd2},
                 {"$DIMTOLJ", h_.dimtolj},   {"$DIMTZIN", h_.dimtzin},  {"$DIMALTZ", h_.dimaltz},
                 {"$DIMALTTZ", h_.dimalttz}, {"$DIMFIT", h_.dimfit},    {"$DIMUPT", h_.dimupt},
                 {"$DIMUNIT", h_.dimunit},   {"$DIMDEC", h_.dimdec},    {"$DIMTDEC", h_.dimtdec},
                 {"$DIMALTU", h_.dimaltu},   {"$DIMALTTD", h_.dimalttd}};
    for (const auto& flag : later)
      if (!Flag(flag.name, flag.value)) return 0;
    // The dimension text style uses group 7, as $TEXTSTYLE does.
    if (!Text("$DIMTXSTY", kDxfCodeTextStyle, SlotName(kNameDimTxSty)) || !Flag("$DIMAUNIT", h_.dimaunit)) return 0;
  }
  return 1;
}

// Writes units, times, spline, surface and coordinate system settings and the user variables.
// Older and newer variables are interleaved, so a single version test may guard just one line.
i16 HeaderOut::Units() {
  if (!Flag("$LUNITS", h_.lunits) || !Flag("$LUPREC", h_.luprec)) return 0;
  // The axis settings end with AC1009, while $VIEWDIR and $FASTZOOM below already end with AC1004.
  if (v_ <= kVersionAC1009 && (!Flag("$AXISMODE", h_.axismode) || !Point2("$AXISUNIT", h_.axisunit))) return 0;
  if (!Real("$SKETCHINC", h_.sketchinc) || !Real("$FILLETRAD", h_.filletrad) || !Flag("$AUNITS", h_.aunits) ||
      !Flag("$AUPREC", h_.auprec) || !Text("$MENU", 1, h_.menu) || !Real("$ELEVATION", h_.elevation))
    return 0;
  if (v_ >= kVersionAC1009 && !Real("$PELEVATION", h_.pelevation)) return 0;
  if (!Real("$THICKNESS", h_.thickness)) return 0;
  if (v_ <= kVersionAC1004 && !Point3("$VIEWDIR", h_.viewdir)) return 0;
  if (!Flag("$LIMCHECK", h_.limcheck) || !Flag("$BLIPMODE", h_.blipmode) || !Real("$CHAMFERA", h_.chamfera) ||
      !Real("$CHAMFERB", h_.chamferb))
    return 0;
  if (v_ >= kVersionAC1012 && (!Real("$CHAMFERC", h_.chamferc) || !Real("$CHAMFERD", h_.chamferd))) return 0;
  if (v_ <= kVersionAC1004 && !Flag("$FASTZOOM", h_.fastzoom)) return 0;
  // The creation and update times get nine decimals, the two elapsed times ten.
  if (!Flag("$SKPOLY", h_.skpoly) || !Date("$TDCREATE", h_.tdcreate, 9) || !Date("$TDUPDATE", h_.tdupdate, 9) ||
      !Date("$TDINDWG", h_.tdindwg, 10) || !Date("$TDUSRTIMER", h_.tdusrtimer, 10) || !Flag("$USRTIMER", h_.usrtimer) ||
      !Angle("$ANGBASE", h_.angbase) || !Flag("$ANGDIR", h_.angdir) || !Flag("$PDMODE", h_.pdmode) ||
      !Real("$PDSIZE", h_.pdsize) || !Real("$PLINEWID", h_.plinewid) || !Flag("$COORDS", h_.coords))
    return 0;
  if (v_ >= kVersionAC1004 && !Flag("$SPLFRAME", h_.splframe)) return 0;
  // $SPLINETYPE starts with AC1006 but stands between variables that start with AC1004, which is
  // why the AC1004 test is made twice.
  if (v_ >= kVersionAC1006 && !Flag("$SPLINETYPE", h_.splinetype)) return 0;
  // Only the low byte of the segment count is written: 0x0108 gives 8.
  if (v_ >= kVersionAC1004 &&
      (!Flag("$SPLINESEGS", i16(h_.splinesegs & 0xFF)) || !Flag("$ATTDIA", h_.attdia) || !Flag("$ATTREQ", h_.attreq)))
    return 0;
  if (v_ >= kVersionAC1006) {
    // DxfWriteHandseed also stores the handle state in the context. For targets before AC1006 it
    // is not called, and dxfHandles keeps the 0 that DxfWriteHeaderSection gave it.
    if (!Flag("$HANDLING", h_.handling) || !DxfWriteHandseed(c_, &h_) || !Flag("$SURFTAB1", h_.surftab1) ||
        !Flag("$SURFTAB2", h_.surftab2) || !Flag("$SURFTYPE", h_.surftype) || !Flag("$SURFU", h_.surfu) ||
        !Flag("$SURFV", h_.surfv))
      return 0;
    // $FLATLAND belongs to AC1006 alone, hence the test for equality.
    if (v_ == kVersionAC1006 && !Flag("$FLATLAND", h_.flatland)) return 0;
    // Origin and axes use the precise form, so a slightly tilted axis is not flattened by a low
    // file precision.
    if (!Text("$UCSNAME", kDxfCodeName, SlotName(kNameUcsName)) || !Precise("$UCSORG", h_.ucsorg) ||
        !Precise("$UCSXDIR", h_.ucsxdir) || !Precise("$UCSYDIR", h_.ucsydir))
      return 0;
  }
  if (v_ >= kVersionAC1009 &&
      (!Text("$PUCSNAME", kDxfCodeName, SlotName(kNamePUcsName)) || !Precise("$PUCSORG", h_.pucsorg) ||
       !Precise("$PUCSXDIR", h_.pucsxdir) || !Precise("$PUCSYDIR", h_.pucsydir)))
    return 0;
  char name[16];
  for (int i = 0; i < 5; ++i) {
    // Names count from 1 and the array from 0, so useri[0] is $USERI1. The five integers come
    // before the five reals.
    std::snprintf(name, sizeof name, "$USERI%d", i + 1);
    if (!Flag(name, h_.useri[i])) return 0;
  }
  for (int i = 0; i < 5; ++i) {
    std::snprintf(name, sizeof name, "$USERR%d", i + 1);
    if (!Real(name, h_.userr[i])) return 0;
  }
  if (v_ >= kVersionAC1006 && !Flag("$WORLDVIEW", h_.worldview)) return 0;
  return 1;
}

// The caller runs this only from AC1009, so the first variables need no version test of their own.
i16 HeaderOut::Later(i16 r12) {
  if (!Flag("$SHADEDGE", h_.shadedge) || !Flag("$SHADEDIF", h_.shadedif) || !Flag("$TILEMODE", h_.tilemode) ||
      !Flag("$MAXACTVP", h_.maxactvp) || !Point3("$PINSBASE", h_.pinsbase) || !Flag("$PLIMCHECK", h_.plimcheck) ||
      !Point3("$PEXTMIN", h_.pextmin) || !Point3("$PEXTMAX", h_.pextmax) || !Point2("$PLIMMIN", h_.plimmin) ||
      !Point2("$PLIMMAX", h_.plimmax) || !Flag("$UNITMODE", h_.unitmode) || !Flag("$VISRETAIN", h_.visretain))
    return 0;
  // r12 matters only for AC1009: from AC1012 these three variables are written whatever it says.
  const bool r12Extras = v_ == kVersionAC1009 && r12;
  if ((v_ >= kVersionAC1012 || r12Extras) &&
      (!Flag("$PLINEGEN", h_.plinegen) || !Flag("$PSLTSCALE", h_.psltscale) || !Flag("$TREEDEPTH", h_.treedepth)))
    return 0;
  // Opening writes the code page only from AC1012 and this line only for AC1009, so the variable
  // never appears twice.
  if (r12Extras && !CodePage()) return 0;
  if (v_ < kVersionAC1012) return 1;
  if (!Flag("$PICKSTYLE", h_.pickstyle) || !Text("$CMLSTYLE", kDxfCodeName, SlotName(kNameCMlStyle)) ||
      !Flag("$CMLJUST", h_.cmljust) || !Real("$CMLSCALE", h_.cmlscale))
    return 0;
  if (v_ == kVersionAC1014 && (!Flag("$PROXYGRAPHICS", h_.proxygraphics) || !Flag("$MEASUREMENT", h_.measurement)))
    return 0;
  // AC1012 and AC1014 write the same header field under different names, $SAVEIMAGES here and
  // $PROXYGRAPHICS above; the equality tests keep a file from getting both.
  if (v_ == kVersionAC1012 && !Flag("$SAVEIMAGES", h_.proxygraphics)) return 0;
  return 1;
}

}  // namespace

i16 DxfWriteHeaderSection(Drawing* context, const HeaderRecord* header, i16 r12) {
  // The sentinel must be the first bytes of a binary file, so it goes out before the section's
  // opening groups. Text files have none.
  if (context->fileKind == kFileKindBinaryDxf && !WriteBytes(kDxfBinarySentinel, kDxfBinarySentinelSize, context))
    return 0;
  if (!DxfBeginSection(context, kDxfHeaderSection)) return 0;
  const i16 mode = gToolkitContext->dxfHeaderMode;
  HeaderOut out(context, header);
  // Cleared before any variable is written, because DxfWriteHandseed sets it during Units. It
  // stays 0 for a target before AC1006 and for a mode other than 0, which never reaches Units.
  context->dxfHandles = 0;
  if (!out.Opening(mode)) return 0;
  if (mode == 0) {
    if (!out.Drawing1() || !out.Dimensions() || !out.Units()) return 0;
    // This test is what Later relies on; targets before AC1009 end their header with the variables
    // of Units.
    if (out.version() >= kVersionAC1009 && !out.Later(r12)) return 0;
  }
  // Reached only when all writes above succeeded; a failure returns earlier and leaves the section
  // open.
  return DxfWriteEndSection(context);
}

}  // namespace toolkit
