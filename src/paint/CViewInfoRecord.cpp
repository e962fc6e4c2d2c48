// A saved view's records: the "View:" text record of the native file and the 262-byte binary
// record.
#include <algorithm>
#include <cmath>
#include <string>

#include "ByteReader.h"
#include "CViewInfo.h"
#include "DEErrors.h"
#include "DETException.h"
#include "Refusal.h"
#include "TextLines.h"
#include "ViewConventions.h"
#include "internal/ViewMath.h"

using namespace vlviews;

namespace {

// The type names of the record, by view type.
constexpr const char* kTypeNames[kViewKindCount] = {"Perspective",   "Plan",          "NorthElevation", "SouthElevation",
                                                    "EastElevation", "WestElevation", "Axonometric"};
// Coordinates closer to 0 than this are written as 0.
constexpr double kZeroBelow = 0.000001;
constexpr std::int32_t kContext = kDEErrorErrorWritingModelFile;

// A point's coordinate as the record holds it: tiny ones 0, the rest in file units.
double Written(double value, double factor) { return std::fabs(value) < kZeroBelow ? 0.0 : value * factor; }

// A save never writes a number no reader takes back: WriteNumber refuses one that is not finite.
void WritePoint(std::FILE* file, const char* key, const Vector3d& p, double factor) {
  vltext::WriteNumber(file, key, Written(p.x, factor), " ", kContext);
  vltext::WriteNumber(file, "", Written(p.y, factor), " ", kContext);
  vltext::WriteNumber(file, "", Written(p.z, factor), "\n", kContext);
}

bool ReadPoint(std::istream& in, Vector3d* p) {
  return vltext::ReadDouble(in, &p->x) && vltext::ReadDouble(in, &p->y) && vltext::ReadDouble(in, &p->z);
}

bool IsFinite(const Vector3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The up vector a view of the type is read with.
Vector3d UpOfType(SInt16 type) { return type == kPlanView ? Vector3d{0.0, -1.0, 0.0} : Vector3d{0.0, 0.0, 1.0}; }

}  // namespace

// ---- The text record ----

void CViewInfo::Write(std::FILE* file, double factor) const {
  // A line end in the name would end the name early and leave the rest for the reader to choke
  // on: control characters are written as blanks. The reader skips the blanks that begin the
  // name, so they are not written: the name read back is the name written, save after save.
  std::string text = name.Std();
  for (char& c : text)
    if ((unsigned char)c < 32 || c == 127) c = ' ';
  text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
  const vltext::RecordInWriting record("the saved view \"" + text + "\"");
  vltext::CheckPrint(std::fputs("\nView: ", file), kContext);
  if (!text.empty()) vltext::CheckPrint(std::fwrite(text.data(), 1, text.size(), file) == text.size() ? 0 : -1, kContext);
  vltext::CheckPrint(std::fprintf(file, "\n%hd\n", viewNumber), kContext);
  // A type outside the table would be an empty name, which fails the record when it is read.
  const SInt16 type = viewType >= 0 && viewType < kViewKindCount ? viewType : SInt16(kPerspectiveView);
  vltext::CheckPrint(std::fprintf(file, "ViewType: %s\n", kTypeNames[type]), kContext);
  // Points farther apart than a number holds are refused where read: such a view is not written.
  const Vector3d eye = GetEyePoint(), line = Minus(eye, lookPoint);
  vltext::CheckFinite(std::sqrt(Dot(line, line)) * factor);
  WritePoint(file, "EyePoint: ", eye, factor);
  WritePoint(file, "LookPoint: ", lookPoint, factor);
  vltext::CheckPrint(std::fprintf(file, "ScriptView: %d\n", scriptView ? 1 : 0), kContext);
  ThrowIfFileError(file, kContext);
}

void CViewInfo::Read(std::istream& in, double factor, char delimiter) {
  viewType = 0;
  zoom = 0.0;
  scriptView = 0;
  const std::streampos start = vltext::Tell(in);
  std::string text;
  if (!vltext::ReadName(in, delimiter, &text)) return;
  name = Str255(text);
  if (!vltext::ReadShort(in, &viewNumber)) return;

  Vector3d eye, look;
  bool haveEye = false, haveLook = false;
  while (in.good()) {
    const std::streampos at = vltext::Tell(in);
    const std::string key = vltext::ReadWord(in);
    if (key == "ViewType:") {
      const std::streampos typeAt = vltext::Tell(in);
      const std::string typeName = vltext::ReadWord(in);
      SInt16 found = -1;
      for (SInt16 t = 0; t < kViewKindCount; ++t)
        if (typeName == kTypeNames[t]) found = t;
      if (found < 0) {
        vltext::FailAt(in, typeAt, "a saved view's type is not one the file knows");
        return;
      }
      viewType = found;
    } else if (key == "EyePoint:") {
      haveEye = ReadPoint(in, &eye);
      if (!haveEye) return;
    } else if (key == "LookPoint:") {
      haveLook = ReadPoint(in, &look);
      if (!haveLook) return;
    } else if (key == "ScriptView:") {
      long flag = 0;
      if (!vltext::ReadInteger(in, INT32_MIN, INT32_MAX, &flag)) return;
      scriptView = UInt8(flag & 0xFF);
    } else {
      // The next record's keyword, or the end of the input, ends this one.
      if (!key.empty()) {
        in.clear();
        in.seekg(at);
      }
      break;
    }
  }
  if (in.fail()) return;

  upVector = UpOfType(viewType);
  viewValues = Vector3d{0.0, 0.0, kReadDistance};
  const Vector3d eyeAt = Scaled(eye, factor), lookAt = Scaled(look, factor);
  if (haveEye && haveLook) {
    // The view looks from its eye toward its look point: a direction no double holds, or none at
    // all, would be saved back as other points (or as numbers no reader takes), so the record is
    // refused.
    const Vector3d line = Minus(eyeAt, lookAt);
    const double length = std::sqrt(Dot(line, line));
    if (!IsFinite(eyeAt) || !IsFinite(lookAt) || !std::isfinite(length)) {
      vltext::FailAt(in, start, "a saved view's eye and look points lie farther apart than a number can hold");
      return;
    }
    // A view whose eye is its look point has no direction of its own: it looks down, and keeps
    // both points as read, so that it is saved back as it was (points that differ in digits
    // the file does not keep may have been written so).
    direction = length == 0.0 ? Vector3d{0.0, 0.0, 1.0} : Scaled(line, 1.0 / length);
    lookPoint = lookAt;
    centre = Minus(eyeAt, Scaled(direction, kReadDistance));
  } else {
    // No camera to build: one that is defined all the same, above the origin looking down.
    direction = Vector3d{0.0, 0.0, 1.0};
    lookPoint = Vector3d{};
    centre = Vector3d{};
  }
}

// ---- The binary record ----

Boolean CViewInfo::ReadBinaryRecord(const void* record, std::size_t size, double factor) {
  constexpr std::size_t kNameField = 64;
  if (size < kBinaryRecordSize) {
    vlcore::NoteRefusal("a binary view record is shorter than 262 bytes");
    return false;
  }
  vlcore::ByteReader in(record, size);
  Vector3d vectors[5];
  for (Vector3d& v : vectors) {
    v.x = in.Extended96();
    v.y = in.Extended96();
    v.z = in.Extended96();
  }
  const SInt16 type = in.S16();
  const double recordZoom = in.Extended96();
  const unsigned char* nameField = in.Take(kNameField);
  const UInt8 script = in.U8();
  in.Skip(1);
  const SInt16 number = in.S16();
  if (!in.ok()) {
    vlcore::NoteRefusal(in.failure());
    return false;
  }
  vectors[kLookPoint] = Scaled(vectors[kLookPoint], factor);
  vectors[kCentre] = Scaled(vectors[kCentre], factor);
  for (const Vector3d& v : vectors)
    if (!IsFinite(v)) {
      vlcore::NoteRefusal("a number of a binary view record is not finite");
      return false;
    }
  if (!std::isfinite(recordZoom)) {
    vlcore::NoteRefusal("a number of a binary view record is not finite");
    return false;
  }
  lookPoint = vectors[kLookPoint];
  centre = vectors[kCentre];
  upVector = vectors[kUpVector];
  viewValues = vectors[kViewValues];
  direction = vectors[kDirection];
  viewType = type >= 0 && type < kViewKindCount ? type : SInt16(kPerspectiveView);
  zoom = recordZoom;
  // The length byte may claim more characters than the field holds.
  const std::size_t length = nameField[0] < kNameField ? nameField[0] : kNameField - 1;
  name = Str255(std::string_view(reinterpret_cast<const char*>(nameField + 1), length));
  scriptView = script;
  viewNumber = number;
  return true;
}
