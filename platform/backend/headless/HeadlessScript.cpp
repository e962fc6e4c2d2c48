/*
 * Turns script text into a list of parsed lines and a set-up record, and stops at the first fault
 * with a message that names the script and the line. The text is gone through twice: once for the
 * set-up comments at its head, then line by line for the actions. Each action line is split into
 * words, and its first word decides which form is tried and which fields of the ScriptLine are
 * filled. Helpers report a fault either as false or as a message, where an empty message means
 * success. Results are built in local objects and handed over at the end, so a failed parse leaves
 * the caller's Script or ScriptSetup as it was.
 */
#include "HeadlessScript.h"

#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Events.h"
#include "PString.h"

namespace vlheadless {
namespace {

struct NamedKey {
  const char* name;
  unsigned char code;
};
// Key looks here before it tries a word as a single character. The match is exact, so "Return"
// with a capital is not found and, being longer than one character, is refused.
constexpr NamedKey kNamedKeys[] = {
    {"return", kReturnChar},    {"enter", kEnterChar},          {"tab", kTabChar},        {"escape", kEscapeChar},
    {"delete", kBackspaceChar}, {"forwarddelete", kDeleteChar}, {"space", kSpaceChar},    {"left", kLeftArrowChar},
    {"right", kRightArrowChar}, {"up", kUpArrowChar},           {"down", kDownArrowChar}, {"home", kHomeChar},
    {"end", kEndChar},
};

// Words separated by blanks; a word in double quotes may hold blanks, \" and \\.
bool Words(const std::string& line, std::vector<std::string>* words, std::string* problem) {
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // Blanks at the end of a line must not add an empty word.
    if (i >= line.size()) break;
    std::string w;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        // A backslash is dropped only before a quote or another backslash; elsewhere it stays, so
        // "a\"b" gives a"b while "a\nb" keeps its backslash and its n.
        if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
          w += line[i++];
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          w += c;
        }
      }
      // The line ended inside the quotes. Words found earlier stay in the list, so a caller must
      // go by the result and not by the list.
      if (!closed) {
        *problem = "a quoted text is not closed";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') w += line[i++];
    }
    // A quoted "" arrives here as an empty word and counts as one. A closing quote ends its word
    // at once, so "a"b makes two words even without a blank between them.
    words->push_back(w);
  }
  return true;
}

// The rest of a line after its first word: a quoted text, or the characters as they stand.
std::string Rest(const std::string& raw, std::size_t verbLength) {
  // verbLength has to match the verb at the start of raw; blanks before the verb are skipped
  // first.
  std::string rest = raw.substr(std::min(raw.size(), raw.find_first_not_of(" \t") + verbLength));
  // One blank separates the verb from its text. Further blanks belong to the text: "type", two
  // blanks and "x" types a blank and then x.
  if (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.erase(0, 1);
  std::vector<std::string> words;
  std::string problem;
  // The quotes are removed only when the whole rest is one quoted word. With "a" b there are two
  // words, and with "a alone the quote is not closed; both are kept as written, quotes included.
  if (rest.size() >= 2 && rest.front() == '"' && Words(rest, &words, &problem) && words.size() == 1) return words[0];
  return rest;
}

// Reads a whole word as a decimal number within low and high, both allowed. An empty word, a
// leading plus, characters left over as in "12x", or a value too big for long long all fail, and
// *out is then left alone.
template <class T>
bool Number(const std::string& word, T low, T high, T* out) {
  long long value = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size()) return false;
  // The range is checked in the wide type before the cast; 70000 cast to SInt16 first would wrap
  // to 4464 and pass.
  if (value < static_cast<long long>(low) || value > static_cast<long long>(high)) return false;
  *out = static_cast<T>(value);
  return true;
}

// Finds the character code for a key word: a name from the table, or else a single character that
// becomes exactly one Mac Roman byte.
bool Key(const std::string& word, unsigned char* out) {
  for (const auto& named : kNamedKeys) {
    if (word == named.name) {
      *out = named.code;
      return true;
    }
  }
  std::string mac = Utf8ToMacRoman(word);
  // A result of "?" counts only when the script asked for "?", so that a substitute is not taken
  // for the question mark key.
  if (mac.size() != 1 || (mac == "?" && word != "?")) return false;
  *out = static_cast<unsigned char>(mac[0]);
  return true;
}

// Modifier words from index `from`; an empty message means they are fine.
std::string Modifiers(const std::vector<std::string>& w, std::size_t from, UInt16* out) {
  // Bits are added to what *out already holds, and repeating a modifier changes nothing. When from
  // is past the last word the loop does not run and the result is success, so callers need not
  // check for missing modifiers.
  for (std::size_t i = from; i < w.size(); ++i) {
    if (w[i] == "cmd") *out |= cmdKey;
    else if (w[i] == "shift") *out |= shiftKey;
    else if (w[i] == "option") *out |= optionKey;
    else return "unknown modifier: " + w[i];
  }
  return {};
}

bool Coordinate(const std::string& word, SInt16* out) { return Number<SInt16>(word, -32768, 32767, out); }

// Reads X into h and then Y into v. The caller must have made sure that w[at + 1] exists, since
// the size is not checked here.
std::string Point2(const std::vector<std::string>& w, std::size_t at, Point* p) {
  if (!Coordinate(w[at], &p->h) || !Coordinate(w[at + 1], &p->v))
    return "the point is not two 16-bit numbers: " + w[at] + " " + w[at + 1];
  return {};
}

// Parses one line; an empty message means it is fine.
std::string ParseLine(const std::vector<std::string>& w, const std::string& raw, ScriptLine* line) {
  // w must hold at least the verb. The branches check the word count before they index further
  // words, and that order has to be kept when a form is changed. On a fault the line may be half
  // filled, so the caller must drop it.
  const std::string& verb = w[0];
  if (verb == "command") {
    if (w.size() != 2) return "expected: command N";
    line->kind = ScriptLine::kCommand;
    // The lowest value is written as a subtraction because 2147483648 does not fit a 32-bit long
    // before it is negated.
    if (!Number<long>(w[1], -2147483647L - 1, 2147483647L, &line->command))
      return "the command is not a 32-bit number: " + w[1];
    return {};
  }
  if (verb == "key") {
    if (w.size() < 2) return "expected: key C [cmd] [shift] [option]";
    line->kind = ScriptLine::kKey;
    if (!Key(w[1], &line->key)) return "not one character or key name: " + w[1];
    return Modifiers(w, 2, &line->modifiers);
  }
  if (verb == "type") {
    line->kind = ScriptLine::kType;
    // The text comes from raw and not from w, because ParseScript may have put only the verb in w
    // and splitting would lose the blanks in the text.
    line->text = Rest(raw, 4);
    if (line->text.empty()) return "expected: type TEXT";
    return {};
  }
  if (verb == "click") {
    if (w.size() >= 3 && w[1] == "item") {
      line->kind = ScriptLine::kClickItem;
      if (!Number<SInt16>(w[2], 1, 32767, &line->item)) return "the item is not a number from 1 to 32767: " + w[2];
      // The part word is optional, and modifiers start after it: at word 4 in "click item 3 top
      // shift", at word 3 in "click item 3 shift". itemPart is -1 for top and 1 for bottom.
      const bool part = w.size() > 3 && (w[3] == "top" || w[3] == "bottom");
      if (part) line->itemPart = w[3] == "top" ? -1 : 1;
      return Modifiers(w, part ? 4 : 3, &line->modifiers);
    }
    if (w.size() < 3) return "expected: click X Y [twice] [cmd] [shift] [option] or click item N";
    line->kind = ScriptLine::kClick;
    if (std::string p = Point2(w, 1, &line->from); !p.empty()) return p;
    const bool twice = w.size() > 3 && w[3] == "twice";
    // For a click, steps carries the number of clicks.
    line->steps = twice ? 2 : 1;
    return Modifiers(w, twice ? 4 : 3, &line->modifiers);
  }
  if (verb == "move") {
    if (w.size() != 3) return "expected: move X Y";
    line->kind = ScriptLine::kMove;
    return Point2(w, 1, &line->from);
  }
  if (verb == "drag") {
    if (w.size() < 6 || w[3] != "to") return "expected: drag X1 Y1 to X2 Y2 [steps N] [cmd] [shift] [option]";
    line->kind = ScriptLine::kDrag;
    if (std::string p = Point2(w, 1, &line->from); !p.empty()) return p;
    if (std::string p = Point2(w, 4, &line->to); !p.empty()) return p;
    // Modifiers start at word 6, or at word 8 after "steps N". Without "steps N" the line keeps
    // the step count it was created with. A last word "steps" with no number is not taken here and
    // ends up refused as an unknown modifier.
    std::size_t next = 6;
    if (w.size() >= 8 && w[6] == "steps") {
      if (!Number<int>(w[7], 1, 1000, &line->steps)) return "the steps are not a number from 1 to 1000: " + w[7];
      next = 8;
    }
    return Modifiers(w, next, &line->modifiers);
  }
  // Must come before the next branch, which would refuse a point because it accepts only "item".
  // Lines with the wrong word count fall through to it and get its usage message.
  if (verb == "choose" && w.size() == 4 && w[1] != "item") {
    // A popup or drop-down list of a window: pressed at the point.
    line->kind = ScriptLine::kChooseAt;
    if (std::string p = Point2(w, 1, &line->from); !p.empty()) return p;
    line->names.assign(1, w[3]);
    return {};
  }
  if (verb == "choose") {
    if (w.size() != 4 || w[1] != "item") return "expected: choose item N \"Text\" or choose X Y \"Text\"";
    line->kind = ScriptLine::kChooseItem;
    if (!Number<SInt16>(w[2], 1, 32767, &line->item)) return "the item is not a number from 1 to 32767: " + w[2];
    line->names.assign(1, w[3]);
    return {};
  }
  if (verb == "menu") {
    if (w.size() < 3) return "expected: menu \"Title\" \"Item\" [\"Item\" ...]";
    line->kind = ScriptLine::kMenu;
    line->names.assign(w.begin() + 1, w.end());
    return {};
  }
  if (verb == "answer") {
    if (w.size() >= 2 && (w[1] == "getfile" || w[1] == "putfile")) {
      if (w.size() != 3) return "expected: answer " + w[1] + " PATH";
      line->kind = ScriptLine::kAnswerFile;
      line->fileKind = w[1];
      line->text = w[2];
      return {};
    }
    if (w.size() >= 2 && w[1] == "color") {
      if (w.size() != 5) return "expected: answer color R G B";
      line->kind = ScriptLine::kAnswerColor;
      // Each 8-bit part is widened to the full 16-bit range by multiplying by 257: 0 stays 0, 128
      // becomes 32896 and 255 becomes 65535.
      UInt16* parts[3] = {&line->color.red, &line->color.green, &line->color.blue};
      for (int i = 0; i < 3; ++i) {
        UInt16 v = 0;
        if (!Number<UInt16>(w[std::size_t(2 + i)], 0, 255, &v)) return "the colour is not three numbers from 0 to 255";
        *parts[i] = UInt16(v * 257);
      }
      return {};
    }
    if (w.size() != 4 || w[1] != "alert") return "expected: answer alert ID N";
    line->kind = ScriptLine::kAnswerAlert;
    if (!Number<SInt16>(w[2], -32768, 32767, &line->alertId)) return "the alert id is not a 16-bit number: " + w[2];
    if (!Number<SInt16>(w[3], 1, 255, &line->item)) return "the item is not a number from 1 to 255: " + w[3];
    return {};
  }
  if (verb == "cancel") {
    if (w.size() != 1) return "expected: cancel";
    line->kind = ScriptLine::kCancel;
    return {};
  }
  if (verb == "clipboard") {
    line->kind = ScriptLine::kClipboard;
    // Unlike a type line, an empty text is accepted here: "clipboard" alone gives an empty string.
    line->text = Rest(raw, 9);
    return {};
  }
  if (verb == "copy") {
    if (w.size() != 4 || w[2] != "as") return "expected: copy FILE as TYPE";
    line->kind = ScriptLine::kCopy;
    line->text = w[1];
    line->names = {w[3]};
    return {};
  }
  if (verb == "resize") {
    if (w.size() != 3) return "expected: resize W H";
    line->kind = ScriptLine::kResize;
    if (!Number<SInt16>(w[1], 1, 8192, &line->to.h) || !Number<SInt16>(w[2], 1, 8192, &line->to.v))
      return "the size is not two numbers from 1 to 8192";
    return {};
  }
  if (verb == "cut") {
    // The word count tells the two forms apart: three words give a number, kept in command, and
    // four give the text to look for, kept in names. An empty text is refused.
    if (w.size() != 3 && !(w.size() == 4 && w[2] == "after" && !w[3].empty())) return "expected: cut FILE N or cut FILE after \"TEXT\"";
    line->kind = ScriptLine::kCut;
    line->text = w[1];
    if (w.size() == 4) {
      line->names = {w[3]};
    } else if (!Number<long>(w[2], -2147483647L, 2147483647L, &line->command)) {
      return "the length is not a number: " + w[2];
    }
    return {};
  }
  if (verb == "snapshot") {
    if (w.size() != 2) return "expected: snapshot FILE.png";
    line->kind = ScriptLine::kSnapshot;
    line->text = w[1];
    return {};
  }
  if (verb == "compare") {
    const std::string usage =
        "expected: compare screen FILE.png, compare window \"Title\" FILE.png, compare dialog FILE.png, compare "
        "clipboard TYPE FILE.png or compare scrap FILE.png, then [channel N] [pixels P%]";
    // Index of the file name. A window title or a clipboard type takes one more word, so "compare
    // window "A" a.png" has its file at 3 and "compare screen a.png" at 2. The words from 1 up to
    // that index go into names.
    std::size_t file = w.size() >= 3 && (w[1] == "window" || w[1] == "clipboard") ? 3 : 2;
    if (w.size() <= file ||
        (w[1] != "screen" && w[1] != "window" && w[1] != "dialog" && w[1] != "clipboard" && w[1] != "scrap"))
      return usage;
    line->kind = ScriptLine::kCompare;
    line->names.assign(w.begin() + 1, w.begin() + std::ptrdiff_t(file));
    line->text = w[file];
    // Options come in pairs of name and value, in either order; if one is repeated, the last value
    // stands.
    for (std::size_t i = file + 1; i < w.size(); i += 2) {
      if (i + 1 >= w.size()) return usage;
      const std::string& value = w[i + 1];
      // Starts outside the accepted range, because from_chars leaves it unchanged when the number
      // is malformed or too large, and the range test then refuses it.
      double percent = -1;
      if (w[i] == "channel") {
        if (!Number<int>(value, 0, 255, &line->tolerance.channel))
          return "the channel is not a number from 0 to 255: " + value;
      } else if (w[i] == "pixels" && value.size() >= 2 && value.back() == '%' &&
                 std::from_chars(value.data(), value.data() + value.size() - 1, percent).ptr ==
                     value.data() + value.size() - 1 &&
                 percent >= 0 && percent <= 100) {
        // The share is kept as a fraction: "0.5%" becomes 0.005.
        line->tolerance.share = percent / 100.0;
      } else if (w[i] == "pixels") {
        return "the pixels are not a share from 0% to 100%: " + value;
      } else {
        return usage;
      }
    }
    return {};
  }
  if (verb == "expect") {
    const std::string usage =
        "expected: expect alert ID, expect dialog ID, expect command N, expect window \"Title\", expect no window "
        "\"Title\", expect front \"Title\", expect item N \"text\", expect clipboard \"text\" or expect beeps N";
    if (w.size() < 2) return usage;
    const std::string& what = w[1];
    if (what == "alert" || what == "dialog") {
      if (w.size() != 3) return "expected: expect " + what + " ID";
      line->kind = what == "alert" ? ScriptLine::kExpectAlert : ScriptLine::kExpectDialog;
      if (!Number<SInt16>(w[2], -32768, 32767, &line->alertId))
        return "the " + what + " id is not a 16-bit number: " + w[2];
      return {};
    }
    if (what == "command") {
      if (w.size() != 3) return "expected: expect command N";
      line->kind = ScriptLine::kExpectCommand;
      if (!Number<long>(w[2], -2147483647L - 1, 2147483647L, &line->command))
        return "the command is not a 32-bit number: " + w[2];
      return {};
    }
    if (what == "beeps") {
      if (w.size() != 3) return "expected: expect beeps N";
      line->kind = ScriptLine::kExpectBeeps;
      if (!Number<long>(w[2], 0, 2147483647L, &line->command)) return "the beeps are not a number from 0: " + w[2];
      return {};
    }
    if (what == "window" || what == "front" || what == "clipboard") {
      if (w.size() != 3) return "expected: expect " + what + " \"text\"";
      // The three forms have the same shape and differ only in the kind; the text to match goes
      // into text for each.
      line->kind = what == "window" ? ScriptLine::kExpectWindow
                   : what == "front" ? ScriptLine::kExpectFront
                                     : ScriptLine::kExpectClipboard;
      line->text = w[2];
      return {};
    }
    if (what == "no") {
      if (w.size() != 4 || w[2] != "window") return "expected: expect no window \"Title\"";
      line->kind = ScriptLine::kExpectNoWindow;
      line->text = w[3];
      return {};
    }
    if (what == "same") {
      const std::string sameUsage = "expected: expect same FILE1 FILE2 [but line N]";
      if (w.size() != 4 && (w.size() != 7 || w[4] != "but" || w[5] != "line")) return sameUsage;
      line->kind = ScriptLine::kExpectSameFiles;
      line->names = {w[2], w[3]};
      // steps holds the line number given after "but line".
      if (w.size() == 7 && !Number<int>(w[6], 1, 2147483647, &line->steps)) return sameUsage;
      // Set to 0 to mark that no line was named; a named line is at least 1, so the two cases
      // cannot be confused.
      if (w.size() == 4) line->steps = 0;
      return {};
    }
    if (what == "item") {
      if (w.size() != 4) return "expected: expect item N \"text\"";
      line->kind = ScriptLine::kExpectItem;
      if (!Number<SInt16>(w[2], 1, 32767, &line->item)) return "the item is not a number from 1 to 32767: " + w[2];
      line->text = w[3];
      return {};
    }
    return usage;
  }
  if (verb == "wait") {
    if (w.size() != 2) return "expected: wait TICKS";
    line->kind = ScriptLine::kWait;
    if (!Number<UInt32>(w[1], 0, 0x7FFFFFFF, &line->ticks)) return "the ticks are not a number from 0 to 2147483647: " + w[1];
    return {};
  }
  return "unknown action: " + verb;
}

// The set-up lines among the comment lines before the first action.
bool ReadSetup(const std::string& text, const std::string& name, ScriptSetup* out, std::string* error) {
  // One kind of set-up line: its names can be added to a list of the set-up, to the program's
  // arguments, or to both.
  struct Key {
    const char* text;
    std::vector<std::string> ScriptSetup::*made;  // where the names go to be made; null: nowhere
    bool give;                                    // given at start too
  };
  // No entry is the beginning of another, so a line matches at most one of them. Any new entry has
  // to keep to this, because the loop below does not stop after a match.
  static const Key kKeys[] = {{"# files:", &ScriptSetup::make, true},
                              {"# make:", &ScriptSetup::make, false},
                              {"# copies:", &ScriptSetup::copies, true},
                              {"# folders:", &ScriptSetup::folders, true},
                              {"# locked:", &ScriptSetup::locked, false},
                              {"# config:", &ScriptSetup::config, false},
                              {"# plug-ins:", &ScriptSetup::plugins, false},
                              {"# args:", nullptr, true}};
  static constexpr char kExitStatus[] = "# exit status:";
  ScriptSetup setup;
  std::istringstream in(text);
  std::string raw;
  // The count goes up for skipped lines too, so that messages give the line's real place in the
  // script.
  for (int number = 1; std::getline(in, raw); ++number) {
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::size_t first = raw.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    // The first action ends the set-up; a "# files:" line further down is an ordinary comment.
    if (raw[first] != '#') break;
    const std::string line = raw.substr(first);
    std::string problem;
    std::vector<std::string> words;
    // rfind with position 0 tests whether the line starts with the text. The sizeof below counts
    // the closing zero byte, hence the minus one.
    if (line.rfind(kExitStatus, 0) == 0) {
      if (!Words(line.substr(sizeof kExitStatus - 1), &words, &problem) || words.size() != 1 ||
          !Number<int>(words[0], 0, 255, &setup.exitStatus))
        problem = "expected: # exit status: N (0 to 255)";
    }
    for (const Key& key : kKeys) {
      if (line.rfind(key.text, 0) != 0) continue;
      if (!Words(line.substr(std::strlen(key.text)), &words, &problem)) break;
      // Set even when the line names nothing, so a bare "# plug-ins:" still asks for the folder.
      if (key.made == &ScriptSetup::plugins) setup.pluginFolder = true;
      for (const std::string& word : words) {
        // Repeated lines add up in script order. "# files: a b" puts a and b both in make and in
        // arguments, "# make: a" only in make, and "# args: x" only in arguments.
        if (key.made) (setup.*key.made).push_back(word);
        if (key.give) setup.arguments.push_back(word);
      }
    }
    if (!problem.empty()) {
      if (error) *error = name + ":" + std::to_string(number) + ": " + problem;
      return false;
    }
  }
  *out = std::move(setup);
  return true;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string* text, std::string* error) {
  // A folder opens as a stream that reads as empty: it would run as an empty script.
  std::error_code ec;
  // With the error code this call does not throw; a path that does not exist answers false and is
  // reported by the open below.
  if (std::filesystem::is_directory(path, ec)) {
    if (error) *error = path + ": is a folder, not a script";
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  if (file) bytes << file.rdbuf();
  // The file stream is tested, not bytes: inserting an empty file sets the fail bit on bytes, and
  // an empty file must still count as read.
  if (!file || file.bad()) {
    if (error) *error = path + ": cannot be read";
    return false;
  }
  *text = bytes.str();
  return true;
}

// Tells the lines that give the program mouse, key, menu or command input from the rest. Waits,
// answers, resizes, clipboard lines and checks answer false, and so does a new kind until it is
// listed here.
bool IsInputLine(const ScriptLine& line) {
  switch (line.kind) {
    case ScriptLine::kCommand:
    case ScriptLine::kKey:
    case ScriptLine::kClick:
    case ScriptLine::kDrag:
    case ScriptLine::kMove:
    case ScriptLine::kType:
    case ScriptLine::kMenu:
    case ScriptLine::kClickItem:
    case ScriptLine::kChooseItem:
    case ScriptLine::kChooseAt:
      return true;
    default:
      return false;
  }
}

// These checks concern alerts, dialogs, commands, the clipboard, beeps and files, which do not
// depend on a window still being open. Checks of windows and items, and compare lines, answer
// false.
bool LooksAtWhatTheRunLeft(const ScriptLine& line) {
  switch (line.kind) {
    case ScriptLine::kExpectAlert:
    case ScriptLine::kExpectDialog:
    case ScriptLine::kExpectCommand:
    case ScriptLine::kExpectClipboard:
    case ScriptLine::kExpectBeeps:
    case ScriptLine::kExpectSameFiles:
      return true;
    default:
      return false;
  }
}

// A cancel line counts as an answer although its verb is not "answer".
bool IsAnswerLine(const ScriptLine& line) {
  return line.kind == ScriptLine::kAnswerAlert || line.kind == ScriptLine::kAnswerFile ||
         line.kind == ScriptLine::kAnswerColor || line.kind == ScriptLine::kCancel;
}

bool ParseScript(const std::string& text, const std::string& name, Script* out, std::string* error) {
  Script script;
  script.name = name;
  // The set-up is read first, so a fault in it is reported before one in the actions. The loop
  // below starts again from the top and skips the same lines as comments.
  if (!ReadSetup(text, name, &script.setup, error)) return false;
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    // The file is read in binary, so lines ending in CR LF still carry the CR, which would
    // otherwise become part of the last word or text.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::vector<std::string> words;
    std::string problem;
    std::size_t first = raw.find_first_not_of(" \t");
    if (first == std::string::npos || raw[first] == '#') continue;
    // Free text is not split into words, since a lone quote in it is allowed: type "hi types the
    // quote as well, where Words would refuse the line.
    if (raw.compare(first, 5, "type ") != 0 && raw.compare(first, 10, "clipboard ") != 0 &&
        !Words(raw, &words, &problem)) {
      if (error) *error = name + ":" + std::to_string(number) + ": " + problem;
      return false;
    }
    // Only the free-text lines get here without words, as a line that is not blank gives at least
    // one. ParseLine needs the verb in words[0].
    if (words.empty()) {
      std::istringstream verb(raw);
      std::string v;
      verb >> v;
      words.push_back(v);
    }
    ScriptLine line;
    line.line = number;
    problem = ParseLine(words, raw, &line);
    if (!problem.empty()) {
      if (error) *error = name + ":" + std::to_string(number) + ": " + problem;
      return false;
    }
    script.lines.push_back(line);
  }
  *out = std::move(script);
  return true;
}

// The path serves as the script's name, so messages begin with it. Parsing is not tried when
// reading fails.
bool LoadScript(const std::string& path, Script* out, std::string* error) {
  std::string text;
  return ReadWholeFile(path, &text, error) && ParseScript(text, path, out, error);
}

// Reads the set-up alone; the actions are not parsed, so a fault in them does not show here.
bool LoadScriptSetup(const std::string& path, ScriptSetup* out, std::string* error) {
  std::string text;
  return ReadWholeFile(path, &text, error) && ReadSetup(text, path, out, error);
}

}  // namespace vlheadless
