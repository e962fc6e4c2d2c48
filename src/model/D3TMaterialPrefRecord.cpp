// The preference form of a material: one tab-separated line of the "VL Material Prefs" file, and
// the same record in the default sets of the text resources.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "D3TMaterial.h"
#include "DETException.h"
#include "MaterialTextSource.h"
#include "Q3Core.h"
#include "Q3Scene.h"
#include "Refusal.h"
#include "TextLines.h"
#include "UnitToNameTableScope.h"

namespace {

constexpr std::int32_t kWriteContext = kDEErrorErrorWritingMaterialPrefFile;

// Fields a record of each kind holds after its name and kind, and the reason a file record
// that does not have them gives.
struct KindLayout {
  int fields;
  const char* reason;
};
constexpr KindLayout kLayouts[D3TMaterial::kKindCount] = {{6, "D3TMaterial::Read.2"}, {6, "D3TMaterial::Read.2"},
                                                          {6, "D3TMaterial::Read.2"}, {5, "D3TMaterial::Read.3"},
                                                          {8, "D3TMaterial::Read.5"}, {5, "D3TMaterial::Read.6"}};

void Print(std::FILE* file, const char* format, double value) {
  vltext::CheckPrint(std::fprintf(file, format, value), kWriteContext);
}

void PrintText(std::FILE* file, const char* text) { vltext::CheckPrint(std::fprintf(file, "%s", text), kWriteContext); }

// A name or file name as a token the reader gives back whole, zero bytes too: in double quotes
// when it holds white space, is empty, starts with a quote or would read as the start of a comment
// line, with each quote inside doubled.
void PrintToken(std::FILE* file, ConstStringPtr text) {
  const std::string token = PStrToStd(text);
  const bool comment = token.rfind('#', 0) == 0 || token.rfind("//", 0) == 0;
  const bool quote = token.empty() || comment || token.front() == '"' ||
                     std::any_of(token.begin(), token.end(), [](char c) { return vlmaterial::IsSpace(c); });
  std::string written;
  if (quote) {
    written.push_back('"');
    for (char c : token) written.append(c == '"' ? 2 : 1, c);
    written.push_back('"');
  } else {
    written = token;
  }
  if (std::fwrite(written.data(), 1, written.size(), file) != written.size()) ThrowIfOSErr(ioErr, kWriteContext);
}

// A value of the file as a sentence shows it: in curly quotes (Mac Roman, as alert texts are),
// control bytes as "?", a long one cut.
std::string Shown(const std::string& value) {
  constexpr std::size_t kShownLength = 40;
  std::string shown;
  for (char c : value.substr(0, kShownLength)) {
    const auto byte = static_cast<unsigned char>(c);
    shown.push_back(byte < 0x20 || byte == 0x7F ? '?' : c);
  }
  if (value.size() > kShownLength) shown += "\xC9";  // an ellipsis
  return "\xD2" + shown + "\xD3";
}

// The texture unit names the file reads, grouped by the unit they name, the smallest unit first:
// "mm, cm, ...".
std::string TextureUnitNames() {
  std::string names;
  for (const auto& unit : gTextureUnitWriteNames)
    for (const auto& entry : gTextureUnitNames)
      if (entry.value == unit.key) names += (names.empty() ? "" : ", ") + std::string(entry.key);
  return names;
}

// Reads the record's fields in order and counts them, stopping at the first that does not
// read; that field and what stood in its place are kept as a sentence (Why). Names outside their
// tables are handled as the form asks: the file form leaves an attenuation or fall-off as it was
// and counts it, and does not count a unit; the stream form raises with the reader's name.
class FieldReader {
 public:
  // The sentence of a refused field goes to *why as well, when given.
  FieldReader(vlmaterial::TextSource& source, bool fileForm, const std::string& material, std::string* why)
      : source_(source), fileForm_(fileForm), material_(material), out_(why) {}

  int Count() const { return count_; }
  bool Ok() const { return ok_; }
  // The sentence naming the field refused and its value, and the short reason of the check.
  const std::string& Why() const { return why_; }
  const char* Reason() const { return reason_; }

  void Number(float* out, const char* field) {
    double value = 0.0;
    std::string word;
    if (!TakeNumber(field, &value, &word)) return;
    if (!(std::fabs(value) <= FLT_MAX)) {
      Refuse(field, word, " is larger than a material holds.", "a material number is too large");
      return;
    }
    *out = float(value);
    ++count_;
  }
  void Shininess(D3TMaterial* material) {
    double value = 0.0;
    std::string word;
    if (!TakeNumber("shininess", &value, &word)) return;
    material->SetShininess(value);
    ++count_;
  }
  void Color(float* colour) {
    static constexpr const char* kChannels[3] = {"red", "green", "blue"};
    for (int i = 0; i < 3 && ok_; ++i) {
      Number(&colour[i], kChannels[i]);
      if (!ok_ && !fileForm_) Raise("D3TMaterial::ReadColorRGB");
    }
  }
  void Text(std::string* out, const char* field) {
    if (!ok_) return;
    const vlmaterial::Token read = vlmaterial::ReadToken(source_, true, out);
    if (read == vlmaterial::Token::kEnd) return Missing(field);
    if (read == vlmaterial::Token::kBad) {
      Refuse(field, *out, " has no closing quote or is longer than 255 characters.",
             "a material's file name is unclosed or too long");
      return;
    }
    ++count_;
  }
  void Named(UInt32* out, bool (*fromName)(const char*, UInt32*), const char* raised, const char* field) {
    std::string word;
    if (!TakeWord(field, &word)) return;
    UInt32 value = 0;
    if (fromName(word.c_str(), &value)) {
      *out = value;
    } else if (!fileForm_) {
      Refuse(field, word, " is not a name the record reads.", "a material name of a value is unknown");
      Raise(raised);
    }
    ++count_;
  }
  void Unit(UnitBase* out) {
    std::string word;
    if (!TakeWord("texture unit", &word)) return;
    const UnitBase unit = UnitBase::Lookup(word, gTextureUnitNames);
    if (unit.kind != UnitBase::kLengthKind) {
      Refuse("texture unit", word, " is not a unit name the file reads (" + TextureUnitNames() + ").",
             "a texture unit name is unknown");
      if (!fileForm_) Raise("D3TMaterial::ReadUVUnitStream");
      return;
    }
    *out = unit;
    ++count_;
  }

  [[noreturn]] static void Raise(const char* reason) {
    ThrowError(kDEErrorErrorReadingMaterialResource, Str255(reason));
  }

 private:
  // The next token, as a word where a field must stand; false, the field refused, at the end of
  // the text or for a token too long.
  bool TakeWord(const char* field, std::string* word) {
    if (!ok_) return false;
    const vlmaterial::Token read = vlmaterial::ReadToken(source_, false, word);
    if (read == vlmaterial::Token::kEnd) {
      Missing(field);
      return false;
    }
    if (read == vlmaterial::Token::kBad) {
      Refuse(field, *word, " is longer than 255 characters.", "a material field is too long");
      return false;
    }
    return true;
  }
  // A number that the whole token spells, finite.
  bool TakeNumber(const char* field, double* value, std::string* word) {
    if (!TakeWord(field, word)) return false;
    char* end = nullptr;
    *value = std::strtod(word->c_str(), &end);
    if (end == word->c_str() || *end != '\0' || !std::isfinite(*value)) {
      Refuse(field, *word, " is not a number.", "a material field is not a number");
      return false;
    }
    return true;
  }
  void Missing(const char* field) {
    Note("The material " + Shown(material_) + " ends before its " + field + ".",
         "a material line lacks a field its kind needs");
  }
  void Refuse(const char* field, const std::string& value, const std::string& what, const char* reason) {
    Note("The " + std::string(field) + " " + Shown(value) + " of the material " + Shown(material_) + what, reason);
  }
  void Note(std::string sentence, const char* reason) {
    ok_ = false;
    why_ = std::move(sentence);
    reason_ = reason;
    if (out_) *out_ = why_;
  }

  vlmaterial::TextSource& source_;
  bool fileForm_;
  const std::string& material_;
  std::string* out_;
  int count_ = 0;
  bool ok_ = true;
  std::string why_;
  const char* reason_ = "";
};

}  // namespace

void D3TMaterial::WritePrefLine(std::FILE* file) const {
  PrintToken(file, name);
  PrintText(file, "\t");
  PrintText(file, MaterialKindName(kind));
  PrintText(file, "\t");
  if (IsTexture()) {
    PrintToken(file, pictureFile);
    Print(file, "\t%f\t", GetShininess());
    Print(file, "%f\t", double(opacity));
    Print(file, "%f\t", double(textureWidth));
    Print(file, "%f\t", double(textureHeight));
    // A unit without a texture unit name is kept as feet, the unit of new textures, rather than
    // leaving a gap that the reader would fill from the next line.
    const std::string_view unitName = gTextureUnitWriteNames.NameOf(textureUnit);
    PrintText(file, unitName.empty() ? "feet" : std::string(unitName).c_str());
    PrintText(file, "\n");
  } else if (kind == kProperties) {
    Print(file, "%f\t", GetShininess());
    Print(file, "%f\t", double(opacity));
    for (float c : colour) Print(file, "%f\t", double(c));
    PrintText(file, "\n");
  } else {
    Print(file, "%f\t", double(brightness));
    for (float c : colour) Print(file, "%f\t", double(c));
    PrintText(file, AttenuationName(attenuation));
    PrintText(file, "\t");
    if (IsSpotLight()) {
      PrintText(file, FallOffName(fallOff));
      Print(file, "\t%f\t", double(innerHalfAngle));
      Print(file, "%f\n", double(outerHalfAngle));
    } else {
      PrintText(file, "\n");
    }
  }
  vltext::CheckStream(file, kWriteContext);
}

int D3TMaterial::Read(std::FILE* file, SInt32* lineNumber, std::string* why) {
  vlmaterial::FileSource source(file, *lineNumber);
  const int result = ReadPrefRecord(source, lineNumber, true, why);
  *lineNumber = source.Line();
  return result;
}

void D3TMaterial::ReadTabRecord(std::istream& in, SInt32* lineNumber, std::string* why) {
  ReleaseObjects();
  if (!in.good()) {
    in.setstate(std::ios::failbit);
    return;
  }
  vlmaterial::StreamSource source(in, *lineNumber);
  const int result = ReadPrefRecord(source, lineNumber, false, why);
  *lineNumber = source.Line();
  // No record: the end of the text, or the name that ends a default set.
  if (result < 0) in.setstate(std::ios::failbit);
}

int D3TMaterial::ReadPrefRecord(vlmaterial::TextSource& source, SInt32* lineNumber, bool fileForm,
                                std::string* why) {
  ReleaseObjects();
  if (why) why->clear();
  for (;;) {
    vlmaterial::SkipSpace(source);
    if (!vlmaterial::AtComment(source)) break;
    vlmaterial::SkipLine(source);
  }
  // Errors name the line where the record starts.
  *lineNumber = source.Line();
  auto malformed = [fileForm, why](const char* fileReason, const char* streamReason, const char* reason,
                                   const std::string& sentence) {
    vlcore::NoteRefusal(reason);
    if (why) *why = sentence;
    if (fileForm) ThrowError(kDEErrorErrorReadingMaterialPrefFile, Str255(fileReason));
    FieldReader::Raise(streamReason);
  };

  std::string token;
  bool quoted = false;
  const vlmaterial::Token read = vlmaterial::ReadToken(source, true, &token, &quoted);
  if (read == vlmaterial::Token::kEnd) return -1;
  if (!fileForm && token.rfind("EOF", 0) == 0) return -1;
  // A name must read back from a document, where an empty one would stop the whole file.
  if (read == vlmaterial::Token::kBad || token.empty()) {
    const std::string sentence = token.empty() ? std::string("A material name is empty.")
                                 : token.size() >= vlmaterial::kMaxTokenLength
                                     ? "The material name " + Shown(token) + " is longer than 255 characters."
                                     : "The material name " + Shown(token) + " has no closing quote.";
    malformed("D3TMaterial::Read.1", "D3TMaterial::Write", "a material name is missing, unclosed or too long",
              sentence);
  }
  SetName(Str255(token));

  std::string word;
  const vlmaterial::Token kindRead = vlmaterial::ReadToken(source, false, &word);
  if (kindRead == vlmaterial::Token::kEnd)
    malformed("D3TMaterial::Read.1", "D3TMaterial::ReadMaterialType", "a material has no kind",
              "The material " + Shown(token) + " has no kind.");
  // An unknown kind name is a malformed line: keeping the previous kind would read the fields
  // as another kind's.
  if (kindRead == vlmaterial::Token::kBad || !MaterialKindFromName(word.c_str(), &kind)) {
    std::string kinds;
    for (UInt32 k = 0; k < kKindCount; ++k) kinds += (k == 0 ? "" : ", ") + std::string(MaterialKindName(k));
    malformed(kindRead == vlmaterial::Token::kBad ? "D3TMaterial::Read.1" : "D3TMaterial::Read.4",
              "D3TMaterial::ReadMaterialType", "a material kind is unknown",
              "The kind " + Shown(word) + " of the material " + Shown(token) + " is not a kind the file reads (" +
                  kinds + ").");
  }

  FieldReader fields(source, fileForm, token, why);
  if (IsTexture()) {
    std::string picture;
    fields.Text(&picture, "picture file");
    if (fields.Ok()) SetPictureFile(Str255(picture));
    fields.Shininess(this);
    fields.Number(&opacity, "opacity");
    fields.Number(&textureWidth, "texture width");
    fields.Number(&textureHeight, "texture height");
    fields.Unit(&textureUnit);
  } else if (kind == kProperties) {
    fields.Shininess(this);
    fields.Number(&opacity, "opacity");
    fields.Color(colour);
  } else {
    fields.Number(&brightness, "brightness");
    fields.Color(colour);
    fields.Named(&attenuation, AttenuationFromName, "D3TMaterial::ReadAttenuationType", "attenuation");
    if (IsSpotLight()) {
      fields.Named(&fallOff, FallOffFromName, "D3TMaterial::ReadFallOffTypeStream", "fall-off");
      fields.Number(&innerHalfAngle, "inner half angle");
      fields.Number(&outerHalfAngle, "outer half angle");
    }
  }
  if (fields.Count() != kLayouts[kind].fields)
    malformed(kLayouts[kind].reason, "D3TMaterial::Write", fields.Reason(), fields.Why());
  FinishPrefRecord(!fileForm);
  return 0;
}

void D3TMaterial::FinishPrefRecord(Boolean requireName) {
  if (IsTexture()) {
    textureTried = 0;
    return;
  }
  if (IsLight()) {
    textureTried = 1;
    if (hasQuickDraw3D && (!requireName || nameObject)) textureShader = Q3NULLIllumination_New();
  }
}
