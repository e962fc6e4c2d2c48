/*
 * Gathers what an import left out or cut short and words it for the user, and raises the refusals
 * of files that cannot be read or written. The notice is filled through its recording methods;
 * Show then has Texts build two strings, the outcome first and the kinds left out second, and
 * hands them to the alert. The refusal functions put the quoted file name before a reason and end
 * in one raising function. The import budget counts objects and vertices and words its own
 * refusal.
 */
#include "ImportNotice.h"

#include <string_view>
#include <vector>

#include "Alerts.h"
#include "DETException.h"
#include "FilePaths.h"
#include "FileRefusals.h"
#include "PString.h"
#include "Refusal.h"

namespace {

// Alert texts are Mac Roman: curly quotes.
constexpr const char* kOpenQuote = "\xD2";
constexpr const char* kCloseQuote = "\xD3";
constexpr std::size_t kShownNameLength = 60;
// A phase's name is shown shorter: the sentence naming it shares its text with the file's name.
constexpr std::size_t kShownPhaseLength = 32;
// The longest text a Str255 holds, since its length is a single byte.
constexpr std::size_t kTextLimit = 255;

// What the reason says after the kinds it names.
const char* ReasonText(LeftOutReason reason) {
  switch (reason) {
    case LeftOutReason::kKind: return "not brought in by the import";
    case LeftOutReason::kNumber: return "a value that is not a number, or a point too far out";
    case LeftOutReason::kSize: return "too many vertices for one object";
    case LeftOutReason::kBlock: return "a block inserting itself or nested too deep";
    case LeftOutReason::kDamaged: return "damaged";
    case LeftOutReason::kUnread: return "not read from a file of this version";
  }
  return "";
}

// Appends the part, or an ellipsis once the text would pass its limit.
void AppendWithin(std::string* text, const std::string& part, bool* cut) {
  if (*cut) return;
  // Two bytes stay free, for the full stop Texts adds and the blank Show puts in front: a text of
  // 250 bytes takes a part of 3, but one of 4 is replaced by the ellipsis.
  if (text->size() + part.size() + 2 > kTextLimit) {
    *text += "\xC9";  // an ellipsis in Mac Roman
    *cut = true;
    return;
  }
  *text += part;
}

// A name (Mac Roman) as a sentence shows it: in curly quotes, cut to `length` characters (the
// last an ellipsis).
std::string QuotedName(std::string name, std::size_t length) {
  // The quotes come on top of the length: with 60, a name of 70 bytes keeps 59 and the ellipsis,
  // 62 bytes in all.
  if (name.size() > length) name = name.substr(0, length - 1) + "\xC9";
  return kOpenQuote + name + kCloseQuote;
}

}  // namespace

void ImportNotice::Leave(LeftOutReason reason, const std::string& kind, long n) {
  // Repeated calls for one reason and kind add up under one key. A count of 0 or less makes no
  // entry, so it cannot put an empty kind into the sentence.
  if (n > 0) counts_[{reason, kind}] += n;
}

// The work completes "The ... of" the file's name in the first text; closing is a whole sentence
// put at the end of the second.
void ImportNotice::Stopped(long kept, const std::string& work, const std::string& closing) {
  stopped_ = true;
  kept_ = kept;
  work_ = work;
  closing_ = closing;
}

void ImportNotice::OnlyPaperSpace(long entities) { paperSpace_ = entities; }

void ImportNotice::LayersOnFirstPhase(long layers, const std::string& phase, long lastNumber) {
  layersOnFirst_ = layers;
  firstPhase_ = phase;
  lastPhaseNumber_ = lastNumber;
}

long ImportNotice::LeftOutCount() const {
  long total = 0;
  for (const auto& [key, n] : counts_) total += n;
  return total;
}

long ImportNotice::Count(LeftOutReason reason, const std::string& kind) const {
  // Looked up with find, which adds no entry for a kind that was never left out.
  const auto found = counts_.find({reason, kind});
  return found == counts_.end() ? 0 : found->second;
}

// Only one opening is used: a stop goes before paper space, and paper space before a newer
// version. The second text groups the kinds by reason, as in "3 A, 1 B (damaged); 2 C (too many
// vertices for one object)."
std::pair<std::string, std::string> ImportNotice::Texts(const std::string& path) const {
  if (!Any()) return {};
  const std::string name = QuotedFileName(path);
  std::string first;
  if (stopped_)
    first = "The " + work_ + " of " + name + " was stopped: " + Counted(kept_, "object", "objects") + " read before the stop " +
            (kept_ == 1 ? "was" : "were") + " kept.";
  else if (paperSpace_ > 0)
    first = name + " brought nothing into the model: its " + Counted(paperSpace_, "entity is", "entities are") +
            " in paper space, which is not imported.";
  else if (!newer_.empty())
    first = name + " is a drawing of " + VersionName(newer_) +
            ", newer than Velmora reads: what its reader knows of it was imported.";
  else
    first = name + " was imported.";
  if (layersOnFirst_ > 0)
    first += " The entities of " + Counted(layersOnFirst_, "layer", "layers") + " went to the first phase, " +
             QuotedName(firstPhase_, kShownPhaseLength) + ": a document has no more than " +
             GroupedNumber(lastPhaseNumber_) + " phases.";
  const long left = LeftOutCount();
  if (left > 0) first += " " + Counted(left, "entity was", "entities were") + " left out:";
  // Cut without an ellipsis, unlike the second text. The sentence about what was left out comes
  // last and so is the first to go.
  if (first.size() > kTextLimit) first.resize(kTextLimit);

  std::string second;
  bool cut = false;
  // This list sets the order of the reasons in the text; within a reason the kinds follow the
  // order of the map.
  for (LeftOutReason reason : {LeftOutReason::kKind, LeftOutReason::kNumber, LeftOutReason::kSize,
                               LeftOutReason::kBlock, LeftOutReason::kDamaged, LeftOutReason::kUnread}) {
    std::vector<std::string> kinds;
    for (const auto& [key, n] : counts_)
      if (key.first == reason) kinds.push_back(GroupedNumber(n) + " " + key.second);
    if (kinds.empty()) continue;
    std::string part = second.empty() ? "" : "; ";
    for (std::size_t i = 0; i < kinds.size(); ++i) part += (i == 0 ? "" : ", ") + kinds[i];
    part += std::string(" (") + ReasonText(reason) + ")";
    // A reason goes in whole or not at all. After the first that does not fit, the later reasons,
    // the full stop and the closing sentence are dropped too.
    AppendWithin(&second, part, &cut);
  }
  if (!second.empty() && !cut) second += ".";
  if (stopped_ && !closing_.empty()) AppendWithin(&second, (second.empty() ? "" : " ") + closing_, &cut);
  return {first, second};
}

void ImportNotice::Show(const std::string& path) const {
  if (!Any()) return;
  const auto [first, second] = Texts(path);
  // The alert's text is ^0^1: a blank between the two sentences when there is a second.
  const Str255 text0(first), text1(second.empty() ? second : " " + second);
  PortSetAlertTexts(text0, text1, nullptr, nullptr);
  PortAlertVariant(kImportNoticeAlert);
}

std::string QuotedFileName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  // Converted before it is cut, so that the length counts single-byte characters and no UTF-8
  // sequence is split. A path without a slash is taken whole.
  return QuotedName(Utf8ToMacRoman(slash == std::string::npos ? path : path.substr(slash + 1)), kShownNameLength);
}

std::string FileRefusalMessage(const std::string& path, const std::string& reason) {
  std::string message = QuotedFileName(path) + ": " + reason;
  // 254 bytes and the ellipsis make 255. The reason loses its end, while the file's name in front
  // stays.
  if (message.size() > kTextLimit) message = message.substr(0, kTextLimit - 1) + "\xC9";
  return message;
}

void RefuseImport(const std::string& path, const std::string& reason, std::int32_t code) {
  ThrowError(code, Str255(FileRefusalMessage(path, reason)));
}

void RefuseWriting(const std::string& path, OSErr err, std::int32_t code,
                   const vlfiles::Replacement::NotPutBackList& notPutBack) {
  RefuseImport(path, WriteFailureSentence(err, path, notPutBack), code);
}

std::string PathToWrite(SInt16 vRefNum, SInt32 dirID, ConstStringPtr name, std::int32_t code) {
  std::string path;
  // Any result but 0 is refused under the name alone, as there is no resolved path to show; a null
  // name counts as empty.
  if (const OSErr err = vlfiles::ResolvePath(vRefNum, dirID, name, &path))
    RefuseWriting(name ? MacRomanToUtf8(PStrToStd(name)) : std::string(), err, code);
  return path;
}

void RefuseFile(const std::string& path, OSErr err, std::int32_t code) {
  RefuseImport(path, ReadFailureSentence(err, path), code);
}

std::string RefusalSentence(const std::string& fallback) {
  // The last recorded refusal goes before the caller's fallback, which serves only when that is
  // empty.
  const std::string refusal = vlcore::LastRefusal();
  return AsSentence(refusal.empty() ? fallback : refusal);
}

// Asks for one object of n vertices before it is made. Reaching a limit exactly is allowed: with
// 90 of 100 vertices used, 10 more pass and 11 do not. A refusal leaves both totals as they were
// and sets exceeded, which a later success does not clear.
bool ImportBudget::Take(long n) {
  if (objects + 1 > objectLimit || vertices + n > vertexLimit) {
    exceeded = true;
    return false;
  }
  ++objects;
  vertices += n;
  return true;
}

std::string ImportBudget::Refusal(const char* what) const {
  // Worked out again from the totals, which a failed Take leaves alone. When both limits are hit,
  // the objects are named.
  const bool manyObjects = objects + 1 > objectLimit;
  return std::string("The ") + what + " makes more than " + GroupedNumber(manyObjects ? objectLimit : vertexLimit) +
         (manyObjects ? " objects" : " vertices") + ", the most one import makes. Nothing was imported.";
}

std::string VersionName(const std::string& stamp) {
  static const std::pair<const char*, const char*> kNames[] = {
      {"AC1002", "R2.5"}, {"AC1003", "R2.6"},  {"AC1004", "R9"},    {"AC1006", "R10"},
      {"AC1009", "R12"},  {"AC1012", "R13"},   {"AC1014", "R14"},   {"AC1015", "R2000"},
      {"AC1018", "R2004"}, {"AC1021", "R2007"}, {"AC1024", "R2010"}, {"AC1027", "R2013"},
      {"AC1032", "R2018"}};
  for (const auto& [code, name] : kNames)
    if (stamp == code) return std::string(name) + " (" + stamp + ")";
  // A stamp not in the table is shown as it is, so that a version unknown here still gets a name.
  return stamp;
}

// Just 1 takes the singular, so 0 gives "0 objects". The words may carry their verb, as in "entity
// was" and "entities were".
std::string Counted(long n, const char* one, const char* many) { return GroupedNumber(n) + " " + (n == 1 ? one : many); }

std::string GroupedNumber(long n) {
  const std::string digits = std::to_string(n < 0 ? -n : n);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits from it to the end are a multiple of three:
    // 1234567 gets them at i = 1 and i = 4, giving 1,234,567. The sign is left out until the end,
    // so that it does not count as a digit.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return n < 0 ? "-" + grouped : grouped;
}
