/*
 * Supplies the steps that ShellMain puts in order around the application: resource strings and
 * menu keys, the help and INI paths, the settings kept in the INI file, the one-instance lock and
 * the companion process. SetUpShellPaths fills the two global path buffers, so it has to run
 * before gIniFilePath is handed to the INI readers and the writer. The lock and the companion each
 * carry one piece of state, a descriptor or a process id, with -1 for nothing held. A missing
 * string, key or lock folder does not stop the start: it yields an empty string, a default or a
 * start without the lock.
 */
#include "ShellStartup.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "Folders.h"
#include "Memory.h"
#include "ModulePath.h"
#include "Profile.h"
#include "Resources.h"

extern char** environ;

UInt32 gShellFlags = kShellFlagsInitial;
char gHelpFilePath[kShellPathSize] = {};
char gIniFilePath[kShellPathSize] = {};

// Three-letter types are padded in front with a zero byte to fill the four-byte code. An extension
// does not identify a row by itself, since "3dmf" stands for both the binary and the text form.
// The table is handed on without a count, so the row of type 0 has to stay last.
const FileTypeRecord gFileTypeTable[kFileTypeRows + 1] = {
    {FourCC("TEXT"), "vl", "Velmora (*.vl)"},
    {FourCC("3DMF"), "3dmf", "QuickDraw 3D (*.3dmf)"},
    {FourCC("3DTX"), "3dmf", "QuickDraw 3D ASCII (*.3dmf)"},
    {FourCC("\0DXF"), "dxf", "AutoCAD DXF (*.dxf)"},
    {FourCC("\0DWG"), "dwg", "AutoCAD DWG (*.dwg)"},
    {FourCC("PICT"), "pict", "Apple PICT (*.pict)"},
    {FourCC("\0BMP"), "bmp", "Windows Bitmap (*.bmp)"},
    {FourCC("JPEG"), "jpg", "JPEG (*.jpg)"},
    {FourCC("\0GIF"), "gif", "Graphic Interchange Format(*.gif)"},
    {FourCC("\0PCX"), "pcx", "Paint Brush (*.pcx)"},
    {FourCC("\0PNG"), "png", "Portable Network Graphics (*.png)"},
    {FourCC("TIFF"), "tif", "Tag Image File Format (*.tif)"},
    {FourCC("VRML"), "wrl", "VRML (*.wrl)"},
    {FourCC("\0TXT"), "txt", "Text File (*.txt)"},
    {FourCC("\0ADX"), "adx", "ADX file (*.adx)"},
    {FourCC("MooV"), "mov", "QuickTime Movie (*.mov)"},
    {0, "???", ""},
};

// A resource that cannot be loaded gives an empty string, which callers cannot tell from an empty
// resource. Longer text is cut to maxChars.
std::string LoadShellString(SInt16 id, std::size_t maxChars) {
  Handle h = PortLoadResource(FourCC("STR "), id);
  if (!h || !*h) return {};
  std::string text = vlres::ReadShortString(h);
  if (text.size() > maxChars) text.resize(maxChars);
  return text;
}

std::vector<MenuKeyRecord> LoadMenuKeyTable() {
  std::vector<MenuKeyRecord> table(2);
  MenuKeyRecord& record = table[0];
  record.words[0] = 512;
  record.words[1] = 1;
  record.words[2] = 1;
  std::string key = LoadShellString(kFirstMenuKeyString, 4);
  record.key = key.empty() ? 0 : key[0];
  // The limit leaves one byte of record.text free, because the copy below includes the terminating
  // zero.
  std::string text = LoadShellString(kFirstMenuKeyString + 1, sizeof record.text - 1);
  std::memcpy(record.text, text.c_str(), text.size() + 1);
  table[1].words[0] = 0x8000;
  return table;
}

namespace {

// Cuts the text to fit and still terminates it; false means that something was cut. With size 5,
// "abcd" fits whole, while "abcde" becomes "abcd" and answers false.
bool CopyBounded(char* out, std::size_t size, const std::string& text) {
  if (size == 0) return false;
  std::size_t n = text.size() < size ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = 0;
  return n == text.size();
}

}  // namespace

// An absolute name is taken as it stands; any other is put in the module's folder, so "x.hlp" with
// "/opt/app/prog" gives "/opt/app/x.hlp". A module path without a slash leaves the bare name.
bool BuildHelpFilePath(const char* name, const char* modulePath, char* out, std::size_t size) {
  std::string leaf = name ? name : "";
  if (!leaf.empty() && leaf[0] == '/') return CopyBounded(out, size, leaf);
  std::string folder = modulePath ? modulePath : "";
  std::size_t cut = folder.find_last_of('/');
  folder = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
  // A folder too long for a name of 8.3 characters gets "?" in place of the name.
  if (folder.size() + 13 >= kShellPathSize) return CopyBounded(out, size, folder + "?");
  return CopyBounded(out, size, folder + leaf);
}

// Overwrites the last three characters without looking for a dot, so "/a/b.HLP" becomes
// "/a/b.INI". A path shorter than three characters is replaced whole, so the buffer must hold at
// least four bytes.
void IniPathFromHelpPath(char* path) {
  std::size_t length = std::strlen(path);
  std::size_t from = length < 3 ? 0 : length - 3;
  std::memcpy(path + from, "INI", 3);
  path[from + 3] = 0;
}

void SetUpShellPaths() {
  std::string name = LoadShellString(kHelpFileString);
  char module[kShellPathSize];
  GetModuleFileNameA(nullptr, module, sizeof module);
  BuildHelpFilePath(name.c_str(), module, gHelpFilePath, sizeof gHelpFilePath);
  std::memcpy(gIniFilePath, gHelpFilePath, sizeof gIniFilePath);
  IniPathFromHelpPath(gIniFilePath);
}

namespace {

// A key of the shell's sections: a whole number a 32-bit field holds, else the key's default.
int ReadShellNumber(const char* iniPath, const char* section, const char* key, int fallback) {
  return int(vlwinshell::GetProfileNumber(section, key, vlwinshell::NumberKind::kWhole, INT32_MIN, INT32_MAX, fallback,
                                          iniPath));
}

}  // namespace

// A missing key counts as 1 and sets the flag. The other bits of flags pass through unchanged.
UInt32 ReadShellFlags(const char* iniPath, UInt32 flags) {
  if (ReadShellNumber(iniPath, "MDI", "3D", 1) != 0) return flags | kShellFlag3D;
  return flags & ~kShellFlag3D;
}

// The four edges are accepted together or not at all, while Maximized is kept either way. A
// missing edge falls back to the full-screen frame: with area.left 0 and a full-screen width of
// 1024, right becomes 1024. Those fallbacks go through the same test as values from the file.
FramePlacement ReadFramePlacement(const char* iniPath, const ScreenMetrics& screen) {
  const Rect& area = screen.area;
  auto read = [iniPath](const char* key, int fallback) { return ReadShellNumber(iniPath, "FRAME", key, fallback); };
  int left = read("left", area.left);
  int top = read("top", area.top);
  int right = read("right", area.left + screen.fullScreenWidth);
  int bottom = read("bottom", area.top + screen.fullScreenHeight + screen.captionHeight);
  FramePlacement placement;
  placement.maximized = read("Maximized", 0) != 0;
  // Within the screen area on every side, and not turned inside out.
  if (left >= area.left && top >= area.top && right <= area.right && bottom <= area.bottom && right > left &&
      bottom > top) {
    placement.stored = true;
    PortSetRect(&placement.bounds, left, top, right, bottom);
  }
  return placement;
}

bool WriteFramePlacement(const char* iniPath, const Rect& frame, Boolean zoomed) {
  bool ok = WritePrivateProfileStringA("FRAME", "Maximized", zoomed ? "1" : "0", iniPath) != FALSE;
  const std::pair<const char*, int> edges[] = {
      {"left", frame.left}, {"top", frame.top}, {"right", frame.right}, {"bottom", frame.bottom}};
  for (const auto& [key, value] : edges) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    // The write stands before "&& ok" so that one failed edge does not keep the later ones from
    // being written.
    ok = WritePrivateProfileStringA("FRAME", key, text, iniPath) != FALSE && ok;
  }
  return ok;
}

// The stored maximized state applies only to a normal start; any other show command wins over it.
int FrameShowCommand(int showCommand, Boolean maximized) {
  return showCommand == kShowNormal && maximized ? kShowMaximized : showCommand;
}

SInt16 InitializationErrorString(int code) {
  switch (code) {
    case 1: return 2049;
    case 2: return 2050;
    case 3: return 2051;
    case 100: return 2052;
    case 101: return 2053;
    case 102: return 2054;
    default: return 2056;
  }
}

// --- One instance --------------------------------------------------------------------------

InstanceLock::~InstanceLock() { Release(); }

std::string InstanceLock::LockPath() {
  std::string folder = vlfiles::ConfigDir(true);
  return folder.empty() ? std::string() : folder + "/velmora.lock";
}

// False means that another holder has the lock. When the lock cannot be tried at all (no folder,
// the file will not open, another fcntl error) the answer is true with fd still -1, so callers
// that need the lock itself must also ask Held. Calling again while holding it is harmless, and
// HandOver retries this way.
bool InstanceLock::Acquire() {
  if (fd >= 0) return true;
  std::string path = LockPath();
  if (path.empty()) return true;
  // O_CLOEXEC keeps the companion from inheriting the open file, which would keep the lock taken
  // after this program ends.
  int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (file < 0) return true;
  // A lock of the open file, not of the process, so that a second lock from this process is
  // refused too; it goes with the process, however that ends.
  struct flock lock{};
  // The zeroed start and length cover the whole file, and F_OFD_SETLK requires the zeroed l_pid.
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(file, F_OFD_SETLK, &lock) == 0) {
    fd = file;
    return true;
  }
  // Saved first, since close may change errno.
  int err = errno;
  ::close(file);
  return !(err == EAGAIN || err == EACCES);
}

void InstanceLock::Release() {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// --- The companion program -----------------------------------------------------------------

std::string CompanionProgram::PathIn(const std::string& folder) { return folder + "/" + kName; }

// Looks through the numeric entries of /proc for a process of this user whose command name is
// kName. Linux cuts that name to 15 characters, so a longer kName would never match. An unreadable
// /proc counts as not running.
bool CompanionProgram::IsRunning() {
  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  bool found = false;
  uid_t me = ::getuid();
  while (dirent* entry = ::readdir(proc)) {
    const char* name = entry->d_name;
    if (name[0] < '0' || name[0] > '9') continue;
    std::string base = std::string("/proc/") + name;
    struct stat info{};
    if (::stat(base.c_str(), &info) != 0 || info.st_uid != me) continue;
    std::ifstream comm(base + "/comm");
    std::string command;
    if (std::getline(comm, command) && command == kName) {
      // A companion that ended but was not reaped yet does not count.
      std::ifstream stat(base + "/stat");
      std::string line;
      std::getline(stat, line);
      // The command name in parentheses may itself hold spaces or parentheses, so the last ")" is
      // the one to find. In "42 (a b) Z" it is at index 7 and the state letter at 9.
      std::size_t paren = line.rfind(')');
      if (paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z') continue;
      found = true;
      break;
    }
  }
  ::closedir(proc);
  return found;
}

// True only when this call started the process. One already running is left alone and its id is
// not recorded, so Close does not end it.
bool CompanionProgram::Start(const std::string& folder) {
  if (pid > 0) return false;
  std::string path = PathIn(folder);
  if (::access(path.c_str(), X_OK) != 0 || IsRunning()) return false;
  char* argv[] = {const_cast<char*>(kName), nullptr};
  pid_t child = -1;
  if (::posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // It runs at idle priority.
  ::setpriority(PRIO_PROCESS, id_t(child), 19);
  pid = child;
  return true;
}

void CompanionProgram::Close() {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  // Reap it when it ends soon; one that takes longer is left to end on its own.
  for (int i = 0; i < 100; ++i) {
    // Zero means still running; the child's id or an error ends the wait. A hundred rounds of 10
    // ms make about one second at most.
    if (::waitpid(pid, nullptr, WNOHANG) != 0) break;
    ::usleep(10000);
  }
  pid = -1;
}
