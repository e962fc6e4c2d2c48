// The headless backend's script language (README.md beside this file): one action a line.
#pragma once

#include <string>
#include <vector>

#include "Golden.h"
#include "MacTypes.h"

namespace vlheadless {

struct ScriptLine {
  enum Kind {
    kCommand,          // command N
    kKey,              // key C [mods]
    kAnswerAlert,      // answer alert ID N
    kExpectAlert,      // expect alert ID
    kWait,             // wait TICKS
    kClick,            // click X Y [twice] [mods]
    kDrag,             // drag X1 Y1 to X2 Y2 [steps N] [mods]
    kMove,             // move X Y
    kType,             // type TEXT
    kMenu,             // menu "Title" "Item" ["Item" ...]
    kClickItem,        // click item N [top|bottom] [mods]
    kChooseItem,       // choose item N "Text"
    kChooseAt,         // choose X Y "Text"
    kAnswerFile,       // answer getfile PATH / answer putfile PATH
    kAnswerColor,      // answer color R G B
    kCancel,           // cancel
    kClipboard,        // clipboard TEXT
    kCopy,             // copy FILE as TYPE
    kResize,           // resize W H
    kSnapshot,         // snapshot FILE
    kCut,              // cut FILE N / cut FILE after "TEXT"
    kExpectDialog,     // expect dialog ID
    kExpectCommand,    // expect command N
    kExpectWindow,     // expect window "Title"
    kExpectNoWindow,   // expect no window "Title"
    kExpectFront,      // expect front "Title"
    kExpectItem,       // expect item N "text"
    kExpectClipboard,  // expect clipboard "text"
    kExpectBeeps,      // expect beeps N
    kExpectSameFiles,  // expect same FILE1 FILE2 [but line N]
    kCompare,          // compare screen FILE.png / compare window "Title" FILE.png / compare dialog FILE.png /
                       // compare clipboard TYPE FILE.png / compare scrap FILE.png [...]
  };
  Kind kind = kCommand;
  int line = 0;            // line number in the script, from 1
  long command = 0;        // kCommand, kExpectCommand; kExpectBeeps: the count; kCut: the bytes kept (negative:
                           // the bytes left out at the end)
  unsigned char key = 0;   // kKey: the character (Mac Roman)
  UInt16 modifiers = 0;    // kKey, kClick, kDrag, kClickItem
  SInt16 alertId = 0;      // kAnswerAlert, kExpectAlert, kExpectDialog
  SInt16 item = 0;         // kAnswerAlert, kClickItem, kExpectItem
  UInt32 ticks = 0;        // kWait
  Point from;              // kClick, kDrag, kMove (global)
  Point to;                // kDrag; kResize: (height, width)
  int steps = 1;           // kDrag; kClick: 2 for a double click
  int itemPart = 0;        // kClickItem: 0 the middle, -1 the top, 1 the bottom
  std::string
      text;  // kType, kClipboard, kCopy (the file), kSnapshot, kCut, kCompare, kAnswerFile (the path), kExpect* titles and
             // texts (UTF-8)
  std::string fileKind;    // kAnswerFile: "getfile" or "putfile"
  std::vector<std::string> names;   // kMenu: the title, then the items; kChooseItem: the item; kCompare: what ("screen", "window" with
                                    // the title, "dialog", "clipboard" with the type, "scrap") (UTF-8); kExpectSameFiles: the
                                    // two paths; kCopy: the type; kCut: the text it ends after
  vlui::GoldenTolerance tolerance;  // kCompare
  RGBColor color;          // kAnswerColor (16-bit components)
};

// How a test runs the whole program on a script, from comment lines before its first action
// (the program itself passes over them as comments):
//   # exit status: N      the status the run must end with (default 0)
//   # files: NAME...      files made (empty) in the working folder and given at start, in order
//   # make: NAME...       files made (empty) in the working folder only
//   # copies: NAME...     files copied from the script's folder into the working folder and
//                         given at start, in order
//   # folders: NAME...    folders made in the working folder and given at start
//   # config: NAME...     files made (empty) in the configuration folder (paths below it);
//                         NAME=FILE a copy of FILE of the script's folder there
//   # args: NAME...       further names given at start as they stand (made or not)
//   # plug-ins: NAME...   the program's data folder is the folder "data" of the working folder,
//                         holding the plug-in folder "VL Plug-ins" with these entries: NAME a
//                         copy of the build's plug-in file of that name, NAME=FILE a copy of the
//                         build's plug-in file FILE, NAME= a file without resources, NAME/ a
//                         folder (no names: an empty plug-in folder)
// Names are words as in action lines (a name in double quotes may hold blanks).
struct ScriptSetup {
  int exitStatus = 0;
  std::vector<std::string> make;       // the files to make in the working folder, in order
  std::vector<std::string> folders;    // the folders to make in the working folder
  std::vector<std::string> locked;     // the folders to make there that nobody may look into
  std::vector<std::string> copies;     // the files of the script's folder to copy there
  std::vector<std::string> config;     // the files to make (or NAME=FILE, copy) in the configuration folder
  std::vector<std::string> arguments;  // the names given at start, in order
  bool pluginFolder = false;           // a data folder of the run's own, with a plug-in folder
  std::vector<std::string> plugins;    // the entries of its plug-in folder
};

struct Script {
  std::string name;  // shown in messages
  ScriptSetup setup;
  std::vector<ScriptLine> lines;
};

// Parses a whole script; on the first bad line, false with "name:line: what is wrong".
bool ParseScript(const std::string& text, const std::string& name, Script* out, std::string* error);
// The whole file's bytes; false with "path: what is wrong" when it is a folder or cannot be read.
bool ReadWholeFile(const std::string& path, std::string* text, std::string* error);
// Reads and parses a file.
bool LoadScript(const std::string& path, Script* out, std::string* error);
// Only the set-up lines of a script file, so that a runner can prepare a run of a script whose
// actions are meant to be refused; false with the message when the file cannot be read or a set-up line is wrong.
bool LoadScriptSetup(const std::string& path, ScriptSetup* out, std::string* error);

// True for lines that give the program input (events).
bool IsInputLine(const ScriptLine& line);
// True for the expectations that look only at what a run has left (the alerts and dialogs shown,
// the commands given, the beeps, the clipboard, files), which still hold after the program quit.
bool LooksAtWhatTheRunLeft(const ScriptLine& line);
// True for the answer lines (alerts, file and colour dialogs, cancel).
bool IsAnswerLine(const ScriptLine& line);

}  // namespace vlheadless
