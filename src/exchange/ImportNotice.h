// What an import tells the user besides its objects: the entities of a drawing it left out, by
// kind and reason, a stop the user asked for, a model space that was empty because the drawing
// lies in paper space, and the layers whose entities went to the first phase. An import collects
// it while it reads and shows it once, at its end, as one alert (kImportNoticeAlert) whose two
// texts fit the alert's 255 characters each.
//
// Also what one import may make (ImportBudget), and the sentences of an import that is refused:
// the file named, the reason given.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "DEErrors.h"
#include "FileRefusals.h"
#include "MacTypes.h"

// Why an entity made no object.
enum class LeftOutReason {
  kKind,    // a kind the import does not bring in (texts, dimensions, hatches, ...)
  kNumber,  // a value that is not a number, or a point beyond what a model holds
  kSize,    // more vertices, edges or faces than one object holds
  kBlock,   // a block that inserts itself, or blocks nested deeper than the import follows
  kDamaged, // parts that do not agree (a mesh's vertices not the count it gives)
  kUnread,  // a kind the drawing's reader passes over (of a version newer than it reads)
};

class ImportNotice {
 public:
  // Counts n entities of the kind (its DXF name) left out for the reason.
  void Leave(LeftOutReason reason, const std::string& kind, long n = 1);
  // The user stopped the work (an "import", a "reading"); `kept` objects of it stay in the model.
  // The closing sentence, when given, ends the alert's text (what a save of the rest does).
  void Stopped(long kept, const std::string& work = "import", const std::string& closing = {});
  // Nothing came into the model because the drawing's `entities` entities are in paper space.
  void OnlyPaperSpace(long entities);
  // The drawing's own version stamp, when it is newer than the versions read ("AC1024").
  void NewerVersion(const std::string& stamp) { newer_ = stamp; }
  // The entities of `layers` layers went to the first phase (named `phase`, in Mac Roman): the
  // phase numbers, which end at `lastNumber`, were all taken.
  void LayersOnFirstPhase(long layers, const std::string& phase, long lastNumber);
  long LayersOnFirstPhaseCount() const { return layersOnFirst_; }

  long LeftOutCount() const;
  long Count(LeftOutReason reason, const std::string& kind) const;
  bool WasStopped() const { return stopped_; }
  // Whether there is anything to tell.
  bool Any() const {
    return stopped_ || paperSpace_ > 0 || !newer_.empty() || !counts_.empty() || layersOnFirst_ > 0;
  }

  // The alert's two texts for the file (its name shown, not its folder): a sentence of what
  // happened (and where the layers past the phase numbers went), then the kinds left out with
  // their counts, grouped by reason, and the closing sentence of a stop. Empty when there is
  // nothing to tell.
  std::pair<std::string, std::string> Texts(const std::string& path) const;
  // Shows the alert (kImportNoticeAlert) when there is anything to tell.
  void Show(const std::string& path) const;

 private:
  std::map<std::pair<LeftOutReason, std::string>, long> counts_;
  bool stopped_ = false;
  long kept_ = 0;
  std::string work_ = "import";
  std::string closing_;
  long paperSpace_ = 0;
  std::string newer_;
  long layersOnFirst_ = 0;
  std::string firstPhase_;
  long lastPhaseNumber_ = 0;
};

// The alert of an import's notice: ^0 the sentence naming the file, ^1 the kinds left out.
constexpr SInt16 kImportNoticeAlert = 4021;

// The most one import of a drawing, a picture or a Claris CAD file makes: objects (groups and
// their members included) and vertices over all of them. Past either the import is refused.
constexpr long kImportObjectLimit = 250000;
constexpr long kImportVertexLimit = 4000000;

// What one import has made, against its bounds.
struct ImportBudget {
  long objectLimit = kImportObjectLimit;
  long vertexLimit = kImportVertexLimit;
  long objects = 0;
  long vertices = 0;
  bool exceeded = false;  // a Take was refused
  // Counts one object of n vertices; false, counting nothing and noting the excess, when it
  // would pass a bound.
  bool Take(long n);
  // The sentences of the refusal: "The <what> makes more than ... Nothing was imported."
  std::string Refusal(const char* what) const;
};

// The file's name as a sentence shows it, in curly quotes, its folder left out and a long name
// cut to 60 characters.
std::string QuotedFileName(const std::string& path);
// "“name”: reason" (the reason a sentence or more, each ending with its stop), cut with an
// ellipsis to what an alert's text holds: the sentence that tells a file's refusal.
std::string FileRefusalMessage(const std::string& path, const std::string& reason);
// Raises the code (kDEErrorErrorReadingFile unless given) with that message.
[[noreturn]] void RefuseImport(const std::string& path, const std::string& reason,
                               std::int32_t code = kDEErrorErrorReadingFile);
// A file that could not be written, told once, in words: raises the code with the message
// "“name”: " and WriteFailureSentence (with what this writing could not put back), which alert
// 4020 shows after the code's sentence.
[[noreturn]] void RefuseWriting(const std::string& path, OSErr err, std::int32_t code = kDEErrorErrorWritingFile,
                                const vlfiles::Replacement::NotPutBackList& notPutBack = {});
// The path of the file a save dialog chose (by its folder or volume reference, folder id and
// name), however long: the writing then tells a path the system does not take as any refusal,
// naming the file, its folder and why. A name no file can have, or a folder no longer known,
// refuses the writing (RefuseWriting with the code) naming the file.
std::string PathToWrite(SInt16 vRefNum, SInt32 dirID, ConstStringPtr name, std::int32_t code = kDEErrorErrorWritingFile);
// A file that could not be opened or read (or one whose folder is not known) for the system's
// error err, told the same way with ReadFailureSentence: the error's own words ("“plan.vl”: The
// file could not be found."), or "The system refused it (error N)."; a name that leads to no
// file at all (notAFileErr) with what it leads to ("“plan.vl”: It is a named pipe, not a file."),
// a text file past its bound or holding a zero byte with that reason.
[[noreturn]] void RefuseFile(const std::string& path, OSErr err, std::int32_t code = kDEErrorErrorReadingFile);
// The reader's refusal noted since it was cleared (vlcore::LastRefusal), else the fallback, as a
// sentence: the reason RefuseImport is given.
std::string RefusalSentence(const std::string& fallback);
// A number as a sentence writes it: digits grouped in threes by commas.
std::string GroupedNumber(long n);
// A count with its words, singular for 1: "1 object", "2,500 objects".
std::string Counted(long n, const char* one, const char* many);
// A drawing version stamp with the name of its release: "R2000 (AC1015)"; the stamp alone for
// one without a name.
std::string VersionName(const std::string& stamp);
