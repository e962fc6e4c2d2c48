// The text of the native model file: the header (version, path comment, settings, site,
// colours, phases, materials), the saved-view records and the reader's keyword loop. The object
// records are the objects' own (VLObjectRecords.cpp); saving and opening are VLDocumentSave.cpp.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <string_view>

#include "Alerts.h"
#include "CGroup.h"
#include "Cursors.h"
#include "CPolyhedron.h"
#include "CPreferences.h"
#include "CProgressDialog.h"
#include "CViewInfo.h"
#include "DETException.h"
#include "FileOps.h"
#include "Resources.h"
#include "TextLines.h"
#include "UnitBase.h"
#include "Unwinding.h"
#include "VLCube.h"
#include "VLDocument.h"
#include "VLDocumentViews.h"
#include "VLPolyline.h"
#include "VLUser3DObject.h"

namespace {

// ---- Codes of the keyword table ----

enum : SInt32 {
  kComment = 0,
  kLastSetting = 20,
  kLatitude = 21,
  kGroundPlaneVisible = 22,
  kGroundColor = 23,
  kSkyColor = 24,
  kObjectColor = 25,
  kNumPhases = 26,
  kPhase = 27,
  kCurrPhase = 28,
  kNumMaterials = 29,
  kMaterial = 30,
  kNumViews = 31,
  kView = 32,
  kNumObjects = 33,
  kCube = 34,
  kPolyline = 35,
  kExtrusion = 36,
  kPolyhedron = 37,
  kGroup = 38,
};

const Str255 kWhere("VLDocument::Read");
// The comment of line 3, before its count: a file cut short names more objects than it holds.
constexpr char kObjectCountComment[] = "//\tNumber of Objects:";
const Str255 kWriteWhere("VLDocument::WriteHeader");

void Print(int result, std::int32_t context = kDEErrorErrorWritingFile) { vltext::CheckPrint(result, context); }

void GiveBack(std::istream& in, std::streampos at) {
  in.clear();
  in.seekg(at);
}

}  // namespace

// What a file that is no document holds, by its first bytes: the item of string list 2210 that
// says so. Drawings are told apart, which the program imports rather than opens.
SInt16 VLDocument::KindOfForeignFile(std::string_view head) {
  if (head.size() >= 6 && head.substr(0, 3) == "AC1" && std::isdigit(static_cast<unsigned char>(head[3])) &&
      std::isdigit(static_cast<unsigned char>(head[4])) && std::isdigit(static_cast<unsigned char>(head[5])))
    return VLDocument::kDwgNotADocument;
  if (head.substr(0, 18) == "AutoCAD Binary DXF") return VLDocument::kDxfNotADocument;
  // A DXF text file opens with the group code 0 and a SECTION, or with a 999 comment.
  std::istringstream words{std::string(head)};
  std::string code, value;
  words >> code >> value;
  if ((code == "0" && value == "SECTION") || code == "999") return VLDocument::kDxfNotADocument;
  return VLDocument::kNotADocument;
}

namespace {

bool ReadColour(std::istream& in, RGBColor* colour) {
  long c[3];
  for (long& v : c)
    if (!vltext::ReadInteger(in, 0, 65535, &v)) return false;
  *colour = RGBColor{UInt16(c[0]), UInt16(c[1]), UInt16(c[2])};
  return true;
}

}  // namespace

// ---- The keyword table ----

const std::map<std::string, SInt32>& VLDocument::KeywordTable() {
  static const std::map<std::string, SInt32> table = {
      {"//", 0},
      {"LengthUnits:", 1},
      {"AngleUnits:", 2},
      {"SnapToHandleDistance:", 3},
      {"ViewRotateFactor:", 4},
      {"ViewMoveFactor:", 5},
      {"RotationConstraint:", 6},
      {"RotationPrecision:", 7},
      {"BackgroundGridSizeAndSpacing:", 8},
      {"SnapGridSpacing:", 9},
      {"WallifyThickness:", 10},
      {"SectionPoint:", 11},
      {"CircleFaceting:", 12},
      {"PerspLinkedWithAxon:", 13},
      {"GroupWithoutPrompting:", 14},
      {"SunStudyWidthAndHeight:", 15},
      {"SunStudyFrameCount:", 16},
      {"SunStudyQuickTime:", 17},
      {"SunStudyPICT:", 18},
      {"SunStudyStartTime:", 19},
      {"SunStudyEndTime:", 20},
      {"Latitude:", 21},
      {"GroundPlaneVisible:", 22},
      {"GroundColor:", 23},
      {"SkyColor:", 24},
      {"ObjectColor:", 25},
      {"numPhases:", 26},
      {"Phase:", 27},
      {"CurrPhase:", 28},
      {"numMaterials:", 29},
      {"Material:", 30},
      {"numViews:", 31},
      {"View:", 32},
      {"numObjects:", 33},
      {"Cube:", 34},
      {"Polyline:", 35},
      {"Extrusion:", 36},
      {"Polyhedron:", 37},
      {"Group:", 38},
  };
  return table;
}

// ---- Writing ----

void VLDocument::WriteText(std::FILE* file, const char* path) {
  // The file is in this document's units, also when another document is the active one (a quit
  // saves every document): they are in force while it is written, and the others' after.
  const Format lengthFormat = gLengthFormat, angleFormat = gAngleFormat;
  const UnitBase lengthUnit = gLengthEntryUnit, angleUnit = gAngleEntryUnit;
  struct Restore {
    const Format& length;
    const Format& angle;
    const UnitBase& lengthEntry;
    const UnitBase& angleEntry;
    ~Restore() {
      gLengthFormat = length;
      gAngleFormat = angle;
      gLengthEntryUnit = lengthEntry;
      gAngleEntryUnit = angleEntry;
    }
  } restore{lengthFormat, angleFormat, lengthUnit, angleUnit};
  PublishUnits();
  double factor = 1.0;
  try {
    factor = gFeet.Ratio(gLengthEntryUnit);
  } catch (UnitBase::Error) {
    ThrowError(kDEErrorErrorWritingFile, kWriteWhere);
  }
  WriteHeader(file, path, factor);
  // The working view (position 1) is the document's own: it is never written.
  for (long i = 2; i <= itsSavedViews->GetNumItems(); ++i)
    if (CViewInfo* view = GetSavedView(i)) view->Write(file, factor);
  VLArray* objects = GetObjectList();
  for (long i = kFirstModelObject; i <= objects->GetNumItems(); ++i)
    if (auto* object = static_cast<VLUser3DObject*>(objects->PointerAt(i))) {
      const vltext::RecordInWriting record("model object " + std::to_string(i - kFirstModelObject + 1));
      object->WriteText(file, factor);
    }
  ThrowIfFileError(file, kDEErrorErrorWritingModelFile);
}

SInt32 VLDocument::CountModelObjects() const {
  SInt32 count = 0;
  VLArray* objects = GetObjectList();
  for (long i = kFirstModelObject; objects && i <= objects->GetNumItems(); ++i)
    if (auto* object = static_cast<VLUser3DObject*>(objects->PointerAt(i))) count += object->CountObjects();
  return count;
}

void VLDocument::WriteHeader(std::FILE* file, const char* path, double writeFactor) {
  Print(std::fprintf(file, "%d\n", int(kFileVersion)));
  Print(std::fprintf(file, "//\t%s\n", path));
  Print(std::fprintf(file, "%s %d\n", kObjectCountComment, int(CountModelObjects())));
  itsPreferences->WriteHeaderLines(file, this, writeFactor);

  double latitudeText = 0.0;
  try {
    latitudeText = latitude * gDegrees.Ratio(gAngleEntryUnit);
  } catch (UnitBase::Error) {
    ThrowError(kDEErrorErrorWritingFile, kWriteWhere);
  }
  {
    const vltext::RecordInWriting record("the Latitude: line");
    vltext::WriteNumber(file, "\nLatitude: ", latitudeText, "\n", kDEErrorErrorWritingFile);
  }
  Print(std::fprintf(file, "GroundPlaneVisible: %d\n", groundPlaneVisible));
  RGBColor ground, sky;
  itsViews->GetGroundAndSky(&ground, &sky);
  for (const auto& [key, c] : {std::pair{"GroundColor:", ground}, {"SkyColor:", sky}, {"ObjectColor:", gDefaultObjectColor}})
    Print(std::fprintf(file, "%s %u  %u  %u\n", key, unsigned(c.red), unsigned(c.green), unsigned(c.blue)));
  ThrowIfFileError(file, kDEErrorErrorWritingFile);

  Print(std::fprintf(file, "\nnumPhases: %ld\n", itsPhases->GetNumItems()));
  for (long i = 1; i <= itsPhases->GetNumItems(); ++i) {
    const std::int32_t key = itsPhases->KeyAt(i);
    if (key == 0) break;
    PhaseRecord record;
    itsPhases->GetItemByKey(&record, key);
    Print(std::fprintf(file, "Phase: %s\n", PStrToStd(record.name).c_str()));
    Print(std::fprintf(file, "%ld  %d  %d\n", long(key), record.visible, record.selectable));
  }
  Print(std::fprintf(file, "CurrPhase: %d\n", currentPhase));
  ThrowIfFileError(file, kDEErrorErrorWritingFile);
  GetMaterialList()->WriteMaterials(file);
}

// ---- Reading ----

void VLDocument::RefuseAsNoDocument(SInt16 kind) {
  Str255 fileName;
  GetName(fileName);
  RefuseAsNoDocument(kind, fileName);
}

void VLDocument::RefuseAsNoDocument(SInt16 kind, ConstStringPtr fileName) {
  const std::string bound = kind == kTooLargeForADocument ? BytesBound(LargestFile()) : std::string();
  ThrowError(kDEErrorNotAValidVelmoraFile, FileRefusal(kind, MacRomanToUtf8(PStrToStd(fileName)), bound));
}

void VLDocument::RefuseAsNoFile(const std::string& path, ConstStringPtr fileName) {
  if (vlfiles::KindOfFile(path) == vlfiles::FileKind::kFolder) RefuseAsNoDocument(kFolderNotADocument, fileName);
  ThrowError(kDEErrorNotAValidVelmoraFile, NotAFileRefusal(path, MacRomanToUtf8(PStrToStd(fileName))));
}

double VLDocument::ReadFactor() const { return itsPreferences->GetLengthUnit().Ratio(gFeet); }

void VLDocument::Read(std::istream& in) {
  in.seekg(0, std::ios::end);
  const double size = double(in.tellg());
  const double step = size > 0 ? 0.9 / size : 0.0;
  in.seekg(0);

  // The line delimiter: a bare CR ends the first line of a Macintosh file.
  char head[256];
  in.read(head, sizeof head);
  const std::streamsize got = in.gcount();
  lineDelimiter = 10;
  for (std::streamsize i = 0; i < got; ++i) {
    if (head[i] == '\n') break;
    if (head[i] == '\r') {
      if (i + 1 >= got || head[i + 1] != '\n') lineDelimiter = 13;
      break;
    }
  }
  in.clear();
  in.seekg(0);

  fileVersion = 0;
  if (in.peek() != '/') {
    long version = 0;
    if (vltext::ReadInteger(in, -2147483647L, 2147483647L, &version)) fileVersion = SInt32(version);
  }
  in >> std::ws;
  std::string rest;
  if (!(in.good() && in.get() == '/' && in.good() && in.get() == '/' && in.good() &&
        vltext::ReadRestOfLine(in, char(lineDelimiter), &rest, vltext::LongLine::kCut)))
    RefuseAsNoDocument(KindOfForeignFile(std::string_view(head, std::size_t(got))));

  if (fileVersion < kFileVersion) {
    PortSetArrowCursor();
    Str255 fileName;
    GetName(fileName);
    PortSetAlertTexts(fileName, nullptr, nullptr, nullptr);
    if (PortAlertVariant(kOlderFileAlert) != 1) ThrowError(kDEErrorSilent, kWhere);
  } else if (fileVersion > kFileVersion) {
    ThrowError(kErrorNewerFile, kWhere);
  }

  // Lengths the file gives before (or without) its units lines are in the document's units.
  PublishUnits();
  namedObjects = -1;
  recordInReading = -1;
  lastObjectRecord = -1;
  lastObjectMade = nullptr;
  SInt32 lastRecord = -1;
  const auto& table = KeywordTable();
  int shownPercent = -1;
  while (!in.fail() && !in.eof()) {
    // The bar moves by whole percents: drawing it for every record would cost more than reading.
    const std::streampos here = vltext::Tell(in);
    const int percent = int(100.0 * double(here) * step);
    if (gProgressDialog && percent != shownPercent) {
      shownPercent = percent;
      if (!gProgressDialog->Update(double(here) * step)) ThrowError(kDEErrorSilent, kWhere);
    }
    const std::string word = vltext::ReadWord(in);
    if (word.empty()) break;
    // Two slashes begin a comment, whatever follows them on the line.
    if (word.starts_with("//")) {
      ReadComment(in, std::string_view(word).substr(2));
      continue;
    }
    const auto found = table.find(word);
    if (found == table.end()) {
      // A file that ends inside this word ends inside the object record it begins (only objects
      // follow objects), or else inside the record before it, which gave it back as none of its
      // own (a cut "numOpenings:").
      const bool beginsObject = std::any_of(table.begin(), table.end(), [&](const auto& entry) {
        return entry.second >= kCube && entry.second <= kGroup && entry.first.starts_with(word);
      });
      if (!beginsObject) recordInReading = lastRecord;
      GiveBack(in, here);
      in >> std::ws;
      vltext::FailAt(in, in.tellg(), "the keyword is not one the file knows");
      break;
    }
    recordInReading = found->second;
    if (found->second >= kCube) {
      lastObjectRecord = found->second;
      lastObjectRecordAt = std::size_t(here);
      lastObjectMade = nullptr;
    } else if (found->second != kComment) {
      lastObjectRecord = -1;
    }
    ReadRecord(in, found->second);
    if (in.fail()) break;
    lastRecord = found->second;
    recordInReading = -1;
  }
}

namespace {

// The end of the line that begins at `from`: its CR or LF (npos for a line the text ends inside).
std::size_t LineEnd(std::string_view text, std::size_t from) {
  return from >= text.size() ? std::string_view::npos : text.find_first_of("\r\n", from);
}

// The start of the line after the one that begins at `from` (npos when that one has no end).
std::size_t NextLine(std::string_view text, std::size_t from) {
  const std::size_t end = LineEnd(text, from);
  if (end == std::string_view::npos) return end;
  return end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
}

}  // namespace

bool VLDocument::WrittenByTheProgram(std::string_view text) {
  if (text.empty() || text[0] == '/') return false;
  const std::size_t second = NextLine(text, 0);
  return second != std::string_view::npos && text.substr(second, 3) == "//\t";
}

bool VLDocument::EndsBeforeItsCount(std::string_view text) {
  const std::size_t third = NextLine(text, NextLine(text, 0));
  return third == std::string_view::npos || LineEnd(text, third) == std::string_view::npos;
}

bool VLDocument::EndsInsideALine(std::string_view text) {
  // Blanks after the last line end begin no line.
  const std::size_t last = text.find_last_not_of(" \t");
  return last != std::string_view::npos && text[last] != '\n' && text[last] != '\r';
}

bool VLDocument::LastObjectCutShort(std::string_view text) const {
  // An owner's record may end after its faces: a body without its openings list is whole. A
  // group's record without its name line is cut, which leaves its members as they were read.
  if (lastObjectRecord != kGroup) return false;
  const std::size_t keyword = text.find_first_not_of(" \t\r\n", lastObjectRecordAt);
  if (keyword == std::string_view::npos) return false;
  const std::string_view record = text.substr(keyword);
  // The name line at the start of a line (a name never holds a line end).
  constexpr std::string_view kKey = "Name:";
  for (std::size_t at = record.find(kKey); at != std::string_view::npos; at = record.find(kKey, at + 1))
    if (at > 0 && (record[at - 1] == '\n' || record[at - 1] == '\r')) return false;
  return true;
}

void VLDocument::DropObjectCutShort() {
  if (recordInReading < kCube || recordInReading > kGroup || recordInReading != lastObjectRecord) return;
  // A group's record that stopped before its group was made left its members as they were.
  VLArray* objects = GetObjectList();
  const long last = objects->GetNumItems();
  if (!lastObjectMade || last < kFirstModelObject || objects->PointerAt(last) != lastObjectMade) return;
  objects->DeleteItem(last);
  VLUser3DObject* partial = lastObjectMade;
  lastObjectMade = nullptr;
  Owned<VLUser3DObject> gone(partial);
  if (auto* group = dynamic_cast<CGroup*>(partial)) {
    // The members were read whole: back into the list, the first the file gave first.
    VLUser3DObject* member = nullptr;
    while (group->RemoveLastMember(&member)) objects->AppendPointer(member);
  }
  gObjectCount = SInt32(objects->GetNumItems());
  readObjectsBoxWhole = false;
}

void VLDocument::ReadComment(std::istream& in, std::string_view head) {
  std::string text;
  vltext::ReadRestOfLine(in, char(lineDelimiter), &text, vltext::LongLine::kCut);
  if (in.fail() && in.eof()) in.clear(std::ios::eofbit);
  if (namedObjects >= 0) return;
  // The count as the writer puts it: "Number of Objects: N" after the slashes and blanks.
  if (!head.empty()) text = std::string(head) + " " + text;
  std::string_view rest(text);
  constexpr std::string_view kLabel = std::string_view(kObjectCountComment).substr(3);
  rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
  if (!rest.starts_with(kLabel)) return;
  rest.remove_prefix(kLabel.size());
  rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
  SInt32 count = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), count);
  if (error == std::errc() && count >= 0 && rest.substr(std::size_t(end - rest.data())).find_first_not_of(" \t\r") ==
                                                std::string_view::npos)
    namedObjects = count;
}

void VLDocument::ReadRecord(std::istream& in, SInt32 code) {
  const char delimiter = char(lineDelimiter);
  std::string text;
  long value = 0;
  switch (code) {
    case kComment:
      ReadComment(in, {});
      break;
    case kLatitude: {
      double degrees = 0.0;
      if (CPreferences::ReadMeasurementLine(in, delimiter, true, itsPreferences->GetAngleFormat().units[0], &degrees))
        latitude = degrees;
      break;
    }
    case kGroundPlaneVisible:
      if (vltext::ReadInteger(in, INT32_MIN, INT32_MAX, &value)) {
        groundPlaneVisible = UInt8(value & 0xFF);
        itsViews->SetGroundVisible(groundPlaneVisible);
      }
      break;
    case kGroundColor:
    case kSkyColor: {
      RGBColor colour;
      if (!ReadColour(in, &colour)) break;
      if (code == kGroundColor)
        itsViews->SetGroundColor(colour);
      else
        itsViews->SetSkyColor(colour);
      break;
    }
    case kObjectColor:
      ReadColour(in, &gDefaultObjectColor);
      break;
    case kNumPhases:
    case kNumMaterials:
    case kNumViews:
    case kNumObjects:
      vltext::ReadInteger(in, INT32_MIN, INT32_MAX, &value);
      break;
    case kPhase:
      ReadPhase(in);
      break;
    case kCurrPhase: {
      SInt16 phase = 0;
      if (vltext::ReadShort(in, &phase)) currentPhase = phase;
      break;
    }
    case kMaterial:
      ReadMaterial(in);
      break;
    case kView:
      ReadSavedView(in);
      break;
    case kCube:
    case kPolyline:
    case kExtrusion:
    case kPolyhedron:
      ReadObject(in, code);
      break;
    case kGroup:
      ReadGroup(in);
      break;
    default:
      if (code >= 1 && code <= kLastSetting) itsPreferences->ReadHeaderLines(in, code, delimiter, this);
      break;
  }
}

void VLDocument::ReadPhase(std::istream& in) {
  std::string phaseName;
  vltext::SkipBlanks(in);
  if (!vltext::ReadName(in, char(lineDelimiter), &phaseName)) return;
  Str255 nameText(phaseName);
  if (phaseName == "Untitled") PortGetListString(nameText, kPhaseStrings, phaseCounter);
  long key = 0;
  const std::streampos at = in.tellg();
  // Phase numbers are 16-bit and positive; a number the cluster has already is refused.
  if (fileVersion >= 1 && !vltext::ReadInteger(in, 1, 32767, &key)) return;
  long first = 0, second = 0;
  if (!vltext::ReadInteger(in, INT32_MIN, INT32_MAX, &first) || !vltext::ReadInteger(in, INT32_MIN, INT32_MAX, &second))
    return;
  if (fileVersion < 1) key = itsPhases->NewKey();
  if (key < 1 || key > 32767 || itsPhases->IndexOfKey(std::int32_t(key)) != 0) {
    vltext::FailAt(in, at, "a phase number is out of range or given twice");
    return;
  }
  PhaseRecord record;
  record.visible = UInt8(first);
  record.selectable = UInt8(second);
  PStrCopy(record.name, nameText, 255);
  itsPhases->Append(&record, std::int32_t(key));
  ++phaseCounter;
}

void VLDocument::ReadMaterial(std::istream& in) {
  D3TMaterialList* materials = GetMaterialList();
  auto* made = new (std::nothrow) D3TMaterial(materials, D3TMaterial::kProperties, Str255(""));
  if (!made) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
  std::unique_ptr<D3TMaterial> material(made);
  SInt32 id = 0;
  const std::streampos at = in.tellg();
  material->ReadText(in, &id, char(lineDelimiter));
  if (!in.good() && !(in.eof() && !in.fail())) return;
  if (id <= 0) return;
  // Objects name their material by id: two materials of one id would make that ambiguous.
  D3TMaterial* existing = nullptr;
  if (materials->GetMaterial(id, &existing)) {
    vltext::FailAt(in, at, "a material id is given twice");
    return;
  }
  materials->AddMaterial(id, material.release());
}

void VLDocument::ReadSavedView(std::istream& in) {
  Owned<CViewInfo> view(new (std::nothrow) CViewInfo);
  if (!view.get()) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
  view->Read(in, ReadFactor(), char(lineDelimiter));
  if (in.fail()) return;
  // The list holds kMaxViews views, the working view among them: a view beyond is read and
  // dropped.
  const long position = itsSavedViews->GetNumItems() + 1;
  if (position > kMaxViews) return;
  Owned<CViewInfo> copy;
  if (view->scriptView) {
    copy.reset(view->Duplicate());
    if (!copy.get()) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
  }
  view->SetMenuNumber(SInt16(position));
  const SInt16 number = view->GetViewNumber();
  if (number >= viewNumberCounter && number < 32767) viewNumberCounter = SInt16(number + 1);
  itsSavedViews->AppendPointer(view.get());
  view.release();
  if (copy.get()) {
    itsWalkthroughViews->AppendPointer(copy.get());
    copy.release();
  }
}

void VLDocument::ReadObject(std::istream& in, SInt32 code) {
  Owned<VLUser3DObject> made;
  if (code == kCube) {
    auto* cube = new (std::nothrow) VLCube;
    made.reset(cube);
    if (cube && !cube->InitStorage()) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
  } else if (code == kPolyhedron) {
    auto* polyhedron = new (std::nothrow) CPolyhedron;
    made.reset(polyhedron);
    if (polyhedron) polyhedron->InitStorage();
  } else {
    auto* polyline = new (std::nothrow) VLPolyline;
    made.reset(polyline);
    if (polyline) polyline->InitStorage();
  }
  if (!made.get()) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
  VLArray* objects = GetObjectList();
  VLUser3DObject* object = made.get();
  objects->AppendPointer(object);
  made.release();  // the list holds it now
  lastObjectMade = object;
  gObjectCount = SInt32(objects->GetNumItems());
  object->typeCode = code == kCube        ? kObjectTypeBlock
                     : code == kPolyline  ? kObjectTypePolyline
                     : code == kExtrusion ? kObjectTypeExtrusion
                                          : kObjectTypePolyhedron;
  object->ReadText(in, ReadFactor(), char(lineDelimiter));
  if (readObjectsBoxWhole) ExtendBounds(readObjectsBox, object);
}

void VLDocument::ReadGroup(std::istream& in) {
  // The objects read before now belong to the group: the model box is taken afresh at the end.
  readObjectsBoxWhole = false;
  const std::streampos at = in.tellg();
  long count = 0;
  if (vltext::ReadWord(in) != "Previous" || !vltext::ReadInteger(in, INT32_MIN, INT32_MAX, &count) ||
      vltext::ReadWord(in) != "objects") {
    vltext::FailAt(in, at, "a group record is not \"Previous N objects\"");
    return;
  }
  auto* made = new (std::nothrow) CGroup;
  if (!made) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
  Owned<CGroup> group(made);
  group->IGroup();
  VLArray* objects = GetObjectList();
  // The members are the objects read last; never the planes, whatever the count says.
  for (long n = 0; n < count && objects->GetNumItems() >= kFirstModelObject; ++n) {
    const long last = objects->GetNumItems();
    auto* member = static_cast<VLUser3DObject*>(objects->PointerAt(last));
    group->AddMember(member);
    objects->DeleteItem(last);
    group->phase = member->phase;
  }
  gObjectCount = SInt32(objects->GetNumItems());
  // Drawing, writing, copying and disposing go down a group one call per level.
  if (group->NestingDepth() > CGroup::kMaxNesting) {
    vltext::FailAt(in, at, CGroup::NestingRefusal());
    return;
  }
  group->SyncAttachedTransformer();
  group->RecalcBox();
  // The members were finished when they were read.
  group->SettleOwnFaces();
  objects->AppendPointer(group.get());
  CGroup* kept = group.release();
  lastObjectMade = kept;
  gObjectCount = SInt32(objects->GetNumItems());

  if (!in.good()) return;
  const std::streampos nameAt = in.tellg();
  const std::string word = vltext::ReadWord(in);
  if (word.empty()) return;
  if (word != "Name:") {
    GiveBack(in, nameAt);
    return;
  }
  std::string groupName;
  if (vltext::ReadName(in, char(lineDelimiter), &groupName)) {
    if (!groupName.empty()) kept->SetNameText(groupName.c_str());
  } else if (in.eof()) {
    // A group without a name ends its record with "Name: ": a text that ends there, without its
    // line end, holds the group whole, as it holds a named one whose line lost its end.
    in.clear(std::ios::eofbit);
  }
}
