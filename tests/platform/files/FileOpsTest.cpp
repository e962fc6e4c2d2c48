/*
 * Checks the files layer's Mac-style calls and its path-based openings against real files in a
 * temporary folder. A path becomes an FSSpec, opening that spec gives a reference number, and
 * reading, writing, positioning and closing go through the number; the path-based calls give a
 * descriptor, a stream or a byte vector instead and refuse what is no regular file. The type
 * table, the program's file number and the hook run after a name is looked at are state that
 * outlasts a call, so a test installs what it needs first and puts the number and the hook back.
 * Openings that might wait forever run in a child that answers 0 for success.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "FileOps.h"
#include "FileTypes.h"
#include "Folders.h"
#include "PString.h"
#include "Refusal.h"
#include "NonRegularFiles.h"
#include "FilesTestSupport.h"

using namespace vlfiles;

namespace {

// Reads exactly four bytes of code by index, never as a C string, so a code may hold zero bytes:
// "\0DXF" gives 0x00445846 ('D' 0x44, 'X' 0x58, 'F' 0x46). The UInt8 casts keep a byte above 0x7F
// from spreading its sign into the higher bytes. Extension and description are cut to their
// fields, terminator included.
FileTypeRecord Row(const char* code, const char* ext, const char* text) {
  FileTypeRecord r{};
  r.type = (OSType(UInt8(code[0])) << 24) | (OSType(UInt8(code[1])) << 16) | (OSType(UInt8(code[2])) << 8) |
           OSType(UInt8(code[3]));
  std::snprintf(r.extension, sizeof r.extension, "%s", ext);
  std::snprintf(r.description, sizeof r.description, "%s", text);
  return r;
}

// The last row, with type zero, ends the table. Two rows share the extension "3dmf", which makes
// their order matter: a lookup by extension must find 3DMF, and 3DTX can come back only from a
// type kept with the file.
void InstallTable() {
  const FileTypeRecord table[] = {
      Row("TEXT", "vl", "Velmora (*.vl)"),
      Row("3DMF", "3dmf", "QuickDraw 3D (*.3dmf)"),
      Row("3DTX", "3dmf", "QuickDraw 3D ASCII (*.3dmf)"),
      Row("\0DXF", "dxf", "AutoCAD DXF (*.dxf)"),
      Row("\0\0\0\0", "???", ""),
  };
  PortSetFileTypes(table, nullptr);
}

// Finds out by trying: a type is stored on a scratch file and read back. The name "probe" has no
// extension, so TEXT cannot come from the type table and must have been kept with the file. The
// scratch file is removed so that it does not show up in later listings of the folder.
bool HasExtendedAttributes(const std::string& folder) {
  std::string probe = folder + "/probe";
  std::fclose(std::fopen(probe.c_str(), "w"));
  bool ok = SetTypeAndCreator(probe, FourCC("TEXT"), 0);
  OSType t = 0;
  GetTypeAndCreator(probe, &t, nullptr);
  std::remove(probe.c_str());
  return ok && t == FourCC("TEXT");
}

}  // namespace

class FileOpsTest : public TempFolderTest {
 protected:
  // The file need not exist yet; tests make a spec first and create the file through it. EXPECT is
  // used because ASSERT returns without a value, which a function returning an FSSpec cannot do,
  // so a failed conversion is reported and the test runs on.
  FSSpec SpecOf(const std::string& leaf) {
    FSSpec spec;
    EXPECT_TRUE(SpecFromPath(Path(leaf), &spec));
    return spec;
  }
};

TEST_F(FileOpsTest, TypesFollowExtensionsUnlessKeptWithTheFile) {
  InstallTable();
  // The table row says "dxf", so this also holds the lookup to ignoring case.
  EXPECT_EQ(TypeForExtension("DXF"), 0x00445846u);
  EXPECT_EQ(TypeForExtension("3dmf"), FourCC("3DMF"));  // the first row wins
  // An unlisted extension gives 0 here, whereas a file's info below reports kUnknownType.
  EXPECT_EQ(TypeForExtension("doc"), 0u);
  EXPECT_EQ(ExtensionForType(FourCC("TEXT")), "vl");

  // Written as plain files, these have no type kept with them: the first gets its type from its
  // extension, the second has no extension to go by. The table knows nothing of creators, so the
  // creator stays unknown.
  Write(Path("plain.dxf"), "0\nEOF\n");
  Write(Path("notes"), "x");
  FInfo info;
  FSSpec spec = SpecOf("plain.dxf");
  ASSERT_EQ(PortFSpGetFInfo(&spec, &info), noErr);
  EXPECT_EQ(info.fdType, 0x00445846u);
  EXPECT_EQ(info.fdCreator, kUnknownType);
  spec = SpecOf("notes");
  ASSERT_EQ(PortFSpGetFInfo(&spec, &info), noErr);
  EXPECT_EQ(info.fdType, kUnknownType);

  // Two types share an extension: the one given at creation is kept with the file.
  spec = SpecOf("scene.3dmf");
  ASSERT_EQ(PortFSpCreate(&spec, FourCC("R*ch"), FourCC("3DTX")), noErr);
  ASSERT_EQ(PortFSpGetFInfo(&spec, &info), noErr);
  // Creating the file and asking for its info must succeed on every disk; just the values below
  // need somewhere to be kept. So the skip, which ends the test, comes after those two calls.
  if (!HasExtendedAttributes(root_)) GTEST_SKIP() << "no extended attributes here";
  // The extension alone would give 3DMF, the first row, so 3DTX shows that the kept type goes
  // before the table.
  EXPECT_EQ(info.fdType, FourCC("3DTX"));
  EXPECT_EQ(info.fdCreator, FourCC("R*ch"));
  info.fdType = FourCC("TEXT");
  ASSERT_EQ(PortFSpSetFInfo(&spec, &info), noErr);
  ASSERT_EQ(PortFSpGetFInfo(&spec, &info), noErr);
  EXPECT_EQ(info.fdType, FourCC("TEXT"));
}

TEST_F(FileOpsTest, TablesWithoutAnEndRecordAreCut) {
  // No row has type zero, so nothing marks the end; reading must stop at 256 records, short of the
  // 300 there are.
  std::vector<FileTypeRecord> rows(300, Row("ABCD", "abcd", "no end"));
  PortSetFileTypes(rows.data(), nullptr);
  EXPECT_EQ(FileTypes().size(), 256u);
  // A field without its terminator is read within its bounds.
  FileTypeRecord full = Row("WXYZ", "", "");
  // Overwrites the terminator Row put there too. All ten bytes of the field must come back, and
  // nothing of the description behind it.
  std::memset(full.extension, 'e', sizeof full.extension);
  FileTypeRecord table[] = {full, Row("\0\0\0\0", "", "")};
  PortSetFileTypes(table, nullptr);
  ASSERT_EQ(FileTypes().size(), 1u);
  EXPECT_EQ(FileTypes()[0].extension, std::string(10, 'e'));

  const OSType filter[] = {FourCC("TEXT")};
  PortOpenFileSpec(1, filter);
  EXPECT_EQ(TakeDialogTypeFilter(), std::vector<OSType>{FourCC("TEXT")});
  // Taking the filter also clears it, so a dialog's filter does not carry over to the next one.
  EXPECT_TRUE(TakeDialogTypeFilter().empty());
}

TEST_F(FileOpsTest, CreateRenameAndDeleteKeepTheSidecarAlong) {
  FSSpec spec = SpecOf("model.vl");
  ASSERT_EQ(PortFSpCreate(&spec, FourCC("R*ch"), FourCC("TEXT")), noErr);
  EXPECT_EQ(PortFSpCreate(&spec, FourCC("R*ch"), FourCC("TEXT")), dupFNErr);
  Write(Path("._model.vl"), "resources");
  Write(Path("other.vl"), "other");

  // A rename never replaces: the name is taken, so both files keep their names and contents.
  EXPECT_EQ(PortFSpRename(&spec, Str63("other.vl")), dupFNErr);
  EXPECT_EQ(Read(Path("other.vl")), "other");
  // The colon separates folders in a Mac path and cannot be part of a name.
  EXPECT_EQ(PortFSpRename(&spec, Str63("bad:name")), bdNamErr);
  ASSERT_EQ(PortFSpRename(&spec, Str63("renamed.vl")), noErr);
  // The sidecar "._model.vl" has followed to "._renamed.vl". "config" and "data" are the fixture's
  // own folders.
  EXPECT_EQ(Names(root_), (std::vector<std::string>{"._renamed.vl", "config", "data", "other.vl", "renamed.vl"}));

  FSSpec renamed = SpecOf("renamed.vl");
  SInt16 ref = 0;
  ASSERT_EQ(PortFSpOpenDF(&renamed, fsRdPerm, &ref), noErr);
  EXPECT_EQ(PortFSpDelete(&renamed), fBsyErr);  // still open
  ASSERT_EQ(PortFSClose(ref), noErr);
  ASSERT_EQ(PortHDelete(renamed.vRefNum, renamed.parID, renamed.name), noErr);
  EXPECT_EQ(Names(root_), (std::vector<std::string>{"config", "data", "other.vl"}));
  EXPECT_EQ(PortFSpDelete(&renamed), fnfErr);

  // Missing folders and non-empty folders.
  FSSpec nowhere;
  // A spec can be made for a file in a folder that does not exist; the missing folder shows only
  // at the creation, as dirNFErr rather than fnfErr.
  ASSERT_TRUE(SpecFromPath(Path("missing/x.vl"), &nowhere));
  EXPECT_EQ(PortFSpCreate(&nowhere, 0, FourCC("TEXT")), dirNFErr);
  FSSpec config = SpecOf("config");
  Write(Path("config/keep"), "k");
  // A folder with something in it gives the same code as an open file, and its contents must be
  // untouched.
  EXPECT_EQ(PortFSpDelete(&config), fBsyErr);
  EXPECT_EQ(Read(Path("config/keep")), "k");
}

TEST_F(FileOpsTest, DataThroughReferenceNumbers) {
  FSSpec spec = SpecOf("data.bin");
  ASSERT_EQ(PortFSpCreate(&spec, 0, FourCC("BINA")), noErr);
  SInt16 ref = 0;
  ASSERT_EQ(PortFSpOpenDF(&spec, fsRdWrPerm, &ref), noErr);
  // The count goes both ways: bytes asked for on the way in, bytes moved on the way out. It is
  // therefore set again before every call that uses it.
  long count = 10;
  ASSERT_EQ(PortFSWrite(ref, &count, "0123456789"), noErr);
  long eof = 0;
  ASSERT_EQ(PortGetEOF(ref, &eof), noErr);
  EXPECT_EQ(eof, 10);

  // A second writer is refused with the number already open; a reader is fine.
  SInt16 second = 0;
  EXPECT_EQ(PortFSpOpenDF(&spec, fsWrPerm, &second), opWrErr);
  EXPECT_EQ(second, ref);
  SInt16 reader = 0;
  ASSERT_EQ(PortFSpOpenDF(&spec, fsRdPerm, &reader), noErr);
  count = 4;
  EXPECT_EQ(PortFSWrite(reader, &count, "nope"), wrPermErr);
  EXPECT_EQ(count, 0);

  // Positions: before the start and past the end.
  EXPECT_EQ(PortSetFPos(reader, fsFromStart, -1), posErr);
  // The refused move still takes the mark to the end of the file: 10 is expected below, neither 11
  // nor the old 0.
  EXPECT_EQ(PortSetFPos(reader, fsFromStart, 11), eofErr);
  long pos = 0;
  PortGetFPos(reader, &pos);
  EXPECT_EQ(pos, 10);
  // Three before the end of ten bytes is position 7. Asking for eight bytes from there gives
  // "789", a count of 3 and eofErr: a short read reports the end and still hands over what it got.
  ASSERT_EQ(PortSetFPos(reader, fsFromLEOF, -3), noErr);
  char buf[8] = {};
  count = 8;
  EXPECT_EQ(PortFSRead(reader, &count, buf), eofErr);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(std::string(buf, 3), "789");

  // The mark of ref stood at 10 after the write; cutting the file to 4 bytes must pull it back to
  // 4.
  ASSERT_EQ(PortSetEOF(ref, 4), noErr);
  ASSERT_EQ(PortGetFPos(ref, &pos), noErr);
  EXPECT_EQ(pos, 4);  // the mark follows a shorter end
  EXPECT_EQ(PortFSClose(ref), noErr);
  EXPECT_EQ(PortFSClose(ref), rfNumErr);
  count = 1;
  EXPECT_EQ(PortFSRead(ref, &count, buf), rfNumErr);
  EXPECT_EQ(PortFSClose(reader), noErr);
  EXPECT_EQ(Read(Path("data.bin")), "0123");

  FSSpec folder = SpecOf("data");
  EXPECT_EQ(PortFSpOpenDF(&folder, fsRdPerm, &ref), notAFileErr);
}

TEST_F(FileOpsTest, CatalogListsAFolderInNameOrder) {
  InstallTable();
  std::filesystem::create_directories(Path("list/VL Plug-ins"));
  // Three of these must not be listed: the hidden file, the "._" sidecar, and the last name, which
  // has no Mac Roman form. With the folder made above, five entries remain.
  for (const char* leaf : {"VRML Export", "Umbrascope", "b", "A.dxf", ".hidden", "._Umbrascope",
                           "\xE6\x97\xA5"})
    Write(Path(std::string("list/") + leaf), "1234");
  SInt32 dir = FolderIdForPath(Path("list"));

  std::vector<std::string> names;
  Str63 name;
  CatalogInfo info;
  // Indexes start at 1, and the first call that fails ends the listing. The block is built afresh
  // every time round because the call writes its answers into it; the name arrives in the buffer
  // that info.name refers to.
  for (SInt16 index = 1;; ++index) {
    info = CatalogInfo();
    info.name = name;
    info.vRefNum = kVolumeRef;
    info.dirID = dir;
    info.index = index;
    if (PortFileParamCall(&info, false) != noErr) break;
    names.push_back(name.Std());
    EXPECT_EQ(info.parID, dir);
    if (name.Std() == "VL Plug-ins") {
      EXPECT_EQ(info.attributes & kFolderAttribute, kFolderAttribute);
      // For a folder, entryDirID is its own number while parID is that of the folder it lies in.
      EXPECT_EQ(FolderPathForId(info.entryDirID), Path("list/VL Plug-ins"));
    } else {
      EXPECT_EQ(info.attributes, 0);
      EXPECT_EQ(info.dataLength, 4);
    }
    if (name.Std() == "A.dxf") {
      EXPECT_EQ(info.fileType, 0x00445846u);
    }
  }
  // The order ignores case: by byte values "b" would come last. "VL Plug-ins" precedes "VRML
  // Export" because L sorts before R.
  EXPECT_EQ(names, (std::vector<std::string>{"A.dxf", "b", "Umbrascope", "VL Plug-ins", "VRML Export"}));

  // By name, and a name that is not there.
  info = CatalogInfo();
  Str63 asked("umbrascope");
  info.name = asked;
  info.dirID = dir;
  // Although the listing ignores case when sorting, a lookup by name does not: "umbrascope" is not
  // "Umbrascope".
  EXPECT_EQ(PortFileParamCall(&info, false), fnfErr);
  // Changes the buffer info.name already refers to, so the same block asks for the new name.
  asked = Str63("Umbrascope");
  EXPECT_EQ(PortFileParamCall(&info, false), noErr);
}

TEST_F(FileOpsTest, ProgramFileAndSystemFolders) {
  SInt16 vRefNum = 0;
  SInt32 parID = 0;
  Str63 name;
  ASSERT_EQ(PortFileOp806(ApplicationFileRef(), 0, &vRefNum, &parID, name), noErr);
  EXPECT_EQ(FolderPathForId(parID), Path("data"));
  EXPECT_EQ(PortFileOp806(4242, 0, &vRefNum, &parID), rfNumErr);
  SetApplicationFileRef(4242);
  EXPECT_EQ(PortFileOp806(4242, 0, &vRefNum, &parID), noErr);
  // Put back, since the number would otherwise stay set after this check.
  SetApplicationFileRef(0);

  FSSpec spec = SpecOf("open.txt");
  ASSERT_EQ(PortFSpCreate(&spec, 0, FourCC("TEXT")), noErr);
  SInt16 ref = 0;
  ASSERT_EQ(PortFSpOpenDF(&spec, fsRdPerm, &ref), noErr);
  ASSERT_EQ(PortFileOp806(ref, 0, &vRefNum, &parID, name), noErr);
  EXPECT_EQ(parID, FolderIdForPath(root_));
  EXPECT_EQ(name.Std(), "open.txt");

  SInt32 dir = 0;
  // Must come before ConfigDir(true) below, which makes the folder: asked not to create, the call
  // has to report it missing and leave it so.
  EXPECT_EQ(PortFindSystemFolder(kOnSystemDisk, kPreferencesFolderType, kDontCreateFolder, &vRefNum, &dir), fnfErr);
  EXPECT_EQ(ConfigDir(true), Path("config/velmora"));
  ASSERT_EQ(PortFindSystemFolder(kOnSystemDisk, kPreferencesFolderType, kDontCreateFolder, &vRefNum, &dir), noErr);
  EXPECT_EQ(FolderPathForId(dir), Path("config/velmora"));
  EXPECT_EQ(PortFindSystemFolder(kOnSystemDisk, kExtensionFolderType, kDontCreateFolder, &vRefNum, &dir), fnfErr);
  ASSERT_EQ(PortFindSystemFolder(kOnSystemDisk, kExtensionFolderType, kCreateFolder, &vRefNum, &dir), noErr);
  EXPECT_EQ(FolderPathForId(dir), Path("config/velmora/Extensions"));
}

// Names that lead to no regular file are refused at once, whatever the access, saying what they
// are; nothing waits on a pipe nobody writes to. Each opening runs in a child that must end within
// seconds.
TEST_F(FileOpsTest, OpeningByNameRefusesAnythingButAFileWithoutWaiting) {
  std::filesystem::create_directories(Path("folder.vl"));
  ASSERT_TRUE(vltest::MakeNamedPipe(Path("pipe.vl")));
  std::filesystem::create_symlink(Path("pipe.vl"), Path("pipe link.vl"));
  std::string why;
  ASSERT_TRUE(vltest::MakeSocketFile(Path("socket.vl"), &why)) << why;
  struct Case {
    std::string path;
    FileKind kind;
  };
  std::vector<Case> cases = {{Path("folder.vl"), FileKind::kFolder},
                             {Path("pipe.vl"), FileKind::kNamedPipe},
                             {Path("pipe link.vl"), FileKind::kNamedPipe},
                             {"/dev/null", FileKind::kDevice},
                             {Path("socket.vl"), FileKind::kSocket}};
  for (const Case& c : cases) {
    EXPECT_EQ(KindOfFile(c.path), c.kind) << c.path;
    for (const int flags : {O_RDONLY, O_RDWR, O_WRONLY, O_WRONLY | O_CREAT | O_TRUNC}) {
      const int refused = vltest::WithinSeconds(10, [&] {
        // Clears what an earlier refusal said, so that the words found afterwards belong to this
        // opening.
        vlcore::ClearRefusal();
        // Starts at 0 so that the -1 checked below must have been set by the refused call.
        int fd = 0;
        const OSErr err = OpenRegularFile(c.path, flags, &fd);
        const bool said = std::strstr(vlcore::LastRefusal(), FileKindWords(c.kind)) != nullptr;
        return err == notAFileErr && fd == -1 && said ? 0 : 1;
      });
      EXPECT_EQ(refused, 0) << c.path << " opened with flags " << flags;
    }
    FSSpec spec;
    ASSERT_TRUE(SpecFromPath(c.path, &spec));
    for (const SInt8 permission : {fsRdPerm, fsCurPerm, fsRdWrPerm}) {
      // The checks are folded into the child's answer, because a failed EXPECT inside a child
      // process would not reach this test's result.
      const int refused = vltest::WithinSeconds(10, [&] {
        SInt16 ref = 0;
        return PortFSpOpenDF(&spec, permission, &ref) == notAFileErr && ref == 0 ? 0 : 1;
      });
      EXPECT_EQ(refused, 0) << c.path << " opened with permission " << int(permission);
    }
  }
  // A stream is refused the same way.
  EXPECT_EQ(vltest::WithinSeconds(10, [&] {
    OSErr err = noErr;
    return OpenRegularStream(Path("pipe.vl"), &err) == nullptr && err == notAFileErr ? 0 : 1;
  }), 0);
}

// A regular file, also through a link, opens as asked, its reads waiting for the disk as usual;
// a missing one gives the error of its name.
TEST_F(FileOpsTest, OpeningByNameTakesARegularFile) {
  Write(Path("plain.vl"), "text");
  std::filesystem::create_symlink(Path("plain.vl"), Path("link.vl"));
  for (const char* leaf : {"plain.vl", "link.vl"}) {
    EXPECT_EQ(KindOfFile(Path(leaf)), FileKind::kRegular);
    int fd = -1;
    ASSERT_EQ(OpenRegularFile(Path(leaf), O_RDONLY, &fd), noErr);
    // A descriptor left non-blocking would change how later reads behave, and one without
    // FD_CLOEXEC would pass to any program started by exec.
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    char bytes[8] = {};
    EXPECT_EQ(read(fd, bytes, sizeof bytes), 4);
    close(fd);
  }
  int fd = -1;
  ASSERT_EQ(OpenRegularFile(Path("made.vl"), O_WRONLY | O_CREAT | O_APPEND, &fd), noErr);
  EXPECT_EQ(write(fd, "new", 3), 3);
  close(fd);
  EXPECT_EQ(Read(Path("made.vl")), "new");
  EXPECT_EQ(OpenRegularFile(Path("missing.vl"), O_RDONLY, &fd), fnfErr);
  EXPECT_EQ(fd, -1);
  // A missing folder on the way is told apart from a missing file, as dirNFErr and not fnfErr.
  EXPECT_EQ(OpenRegularFile(Path("missing/file.vl"), O_RDONLY, &fd), dirNFErr);
  EXPECT_EQ(KindOfFile(Path("missing.vl")), FileKind::kNone);
  std::FILE* stream = OpenRegularStream(Path("plain.vl"));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(std::fgetc(stream), 't');
  std::fclose(stream);
}

// The name is looked at before it is opened, and what the open found is looked at again: a name
// that another program turns into a named pipe in between is refused, never given as a file. The
// names of a file and a pipe are exchanged right after the look (atomically, as another program
// could), and the file is opened again after each swap: the pipe is refused and the file opened.
TEST_F(FileOpsTest, ANameSwappedForAPipeAfterItWasLookedAtIsRefused) {
  const std::string name = Path("swapped.vl"), other = Path("other");
  Write(name, "text");
  ASSERT_TRUE(vltest::MakeNamedPipe(other));
  const auto swap = [&] { return renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE); };
  // Two exchanges test whether the file system can do it and leave both names as they were, with
  // the file at name.
  if (swap() != 0 || swap() != 0) GTEST_SKIP() << "this file system does not exchange names: " << std::strerror(errno);
  // Removes the hook even when an ASSERT leaves the test early; it captures this test's locals by
  // reference and must not outlive them.
  const struct Unhooked {
    ~Unhooked() { AfterNameLookedAt(nullptr); }
  } unhooked;
  AfterNameLookedAt([&](const std::string&) { swap(); });
  // Looked at as the file, opened as the pipe; then looked at as the pipe, refused before the open.
  for (const FileKind looked : {FileKind::kRegular, FileKind::kNamedPipe}) {
    SCOPED_TRACE(int(looked));
    ASSERT_EQ(KindOfFile(name), looked);
    int fd = -1;
    EXPECT_EQ(OpenRegularFile(name, O_RDONLY, &fd), notAFileErr);
    EXPECT_EQ(fd, -1);
  }
  // The file at its name again, left so: opened.
  AfterNameLookedAt(nullptr);
  // The second pass refused the pipe at the look, without another exchange, so one more is needed
  // to bring the file back to its name.
  ASSERT_EQ(swap(), 0);
  int fd = -1;
  ASSERT_EQ(OpenRegularFile(name, O_RDONLY, &fd), noErr);
  struct stat st;
  // Asks about the descriptor, not the name, so it tells what was really opened.
  EXPECT_EQ(fstat(fd, &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  close(fd);
}

// A whole file within its bound is read; one past it is refused with nothing kept, as is a pipe.
TEST_F(FileOpsTest, ReadingAWholeFileKeepsItsBound) {
  Write(Path("ten.txt"), "0123456789");
  std::vector<unsigned char> bytes;
  ASSERT_EQ(ReadRegularFile(Path("ten.txt"), 10, &bytes), noErr);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789");
  // The bound is inclusive: ten bytes fit a bound of 10 and not one of 9. The vector still holds
  // the earlier read, so finding it empty shows that a refusal clears it.
  EXPECT_EQ(ReadRegularFile(Path("ten.txt"), 9, &bytes), memFullErr);
  EXPECT_TRUE(bytes.empty());
  Write(Path("empty.txt"), "");
  // An empty file fits even a bound of 0 and is a success, told from a refusal by the error code
  // alone, as the vector is empty in both cases.
  EXPECT_EQ(ReadRegularFile(Path("empty.txt"), 0, &bytes), noErr);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(ReadRegularFile(Path("missing.txt"), 10, &bytes), fnfErr);
  ASSERT_TRUE(vltest::MakeNamedPipe(Path("pipe.txt")));
  EXPECT_EQ(vltest::WithinSeconds(10, [&] {
    std::vector<unsigned char> read;
    return ReadRegularFile(Path("pipe.txt"), 10, &read) == notAFileErr ? 0 : 1;
  }), 0);
}
