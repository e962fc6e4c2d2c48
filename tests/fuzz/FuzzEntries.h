// One entry point for every reader of outside input: it hands the bytes to the reader as the
// program would (a file, a resource, a clipboard block, a settings line, typed text, a script)
// and says whether the reader refused them and why. The fuzz programs (FuzzMain.cpp) and the
// replay test of the inputs that once broke a reader (ReplayTest.cpp) share them.
//
// An entry lets any exception the reader should not throw escape, so that the fuzzer and the test
// see it; a refusal is an answer, not a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vlfuzz {

struct Outcome {
  bool refused = false;
  std::string reason;  // why, when refused: the reader's own sentence
};

using Entry = Outcome (*)(const std::uint8_t* data, std::size_t size);

// 3DMF scene files: every object read, duplicated and written back. The text entry takes files
// in the text form; the binary entry puts the binary magic before data that has none.
Outcome ReadSceneText(const std::uint8_t* data, std::size_t size);
Outcome ReadSceneBinary(const std::uint8_t* data, std::size_t size);
// A 3DMF file, text or binary by its header, with the program's element classes, attributes and
// legacy names registered and a model to take the preferences record: every object read, its
// sets' arrays read out, duplicated, written back and read again.
Outcome ReadSceneElements(const std::uint8_t* data, std::size_t size);
// A 3DMF file read by the scene model file into a new model (every program class registered), the
// model written back, then the walk-through import's reading loop run on the same bytes.
Outcome ReadSceneModel(const std::uint8_t* data, std::size_t size);
// A 3DMF file, with the program's element classes and attributes registered, written as VRML into
// memory: each view hints object as a Viewpoint, every other top-level object as its node tree.
Outcome WriteVrml(const std::uint8_t* data, std::size_t size);
// A 3DMF file read as ReadSceneElements does, every geometry found (in groups too) converted to
// a mesh, a polyhedron and a triangle mesh and back, and every group asked for each kind.
Outcome ConvertSceneGeometry(const std::uint8_t* data, std::size_t size);
// A picture (the bytes after a PICT file's header): checked, then drawn scaled into an offscreen
// world.
Outcome ReadPicture(const std::uint8_t* data, std::size_t size);
// A resource fork, or an AppleDouble file holding one (also rewritten with a new fork): every
// resource handed to the parser of its type.
Outcome ReadResources(const std::uint8_t* data, std::size_t size);
// Resource source text through the resource compiler.
Outcome ReadResourceSource(const std::uint8_t* data, std::size_t size);
// A whole native document, read into a freshly initialised document as opening its file does,
// then written, read and written again: both writings must be the same text.
Outcome ReadDocument(const std::uint8_t* data, std::size_t size);
// The body of a model object in a native document (after its kind's keyword).
Outcome ReadObjectRecord(const std::uint8_t* data, std::size_t size);
// A native document's material block, the text starting after its first "Material:" word (read
// into a material list, written and read again), and the same text as the material preference
// file.
Outcome ReadMaterials(const std::uint8_t* data, std::size_t size);
// Bytes as consecutive 262-byte saved-view records (CViewInfo::ReadBinaryRecord), each view's text
// record written and read again; a tail shorter than a record is refused.
Outcome ReadViewRecord(const std::uint8_t* data, std::size_t size);
// Settings lines of a native document ("Keyword: value" lines).
Outcome ReadSettingsLines(const std::uint8_t* data, std::size_t size);
// Lines of text as measurements (lengths, then angles) and unit format names.
Outcome ReadMeasurements(const std::uint8_t* data, std::size_t size);
// An INI profile file: every section and key read, and one key written back.
Outcome ReadProfile(const std::uint8_t* data, std::size_t size);
// A later start's whole request to the running program, as it comes through the socket.
Outcome ReadInstanceRequest(const std::uint8_t* data, std::size_t size);
// A headless script.
Outcome ReadScript(const std::uint8_t* data, std::size_t size);
// A clipboard block under each clipboard format (the first byte chooses a bitmap's size), as
// another program's PNG and BMP files on the system clipboard, and as a scrap picture.
Outcome ReadClipboard(const std::uint8_t* data, std::size_t size);
// Text through the importers' token readers.
Outcome ReadTokens(const std::uint8_t* data, std::size_t size);
// File names and paths both ways between the disk and the toolbox.
Outcome ReadFileNames(const std::uint8_t* data, std::size_t size);
// A Windows-style dialog template ('WDLG'), and the dialog items made from it.
Outcome ReadWinDialog(const std::uint8_t* data, std::size_t size);
// The drawing toolkit's init data file, started from as a file and through the stream callbacks.
Outcome ReadToolkitInitData(const std::uint8_t* data, std::size_t size);
// Lines through the drawing toolkit's paged input file (the first byte chooses the capacity).
Outcome ReadToolkitLines(const std::uint8_t* data, std::size_t size);
// A shape font file (".shx") through the drawing toolkit's look-ups: every shape number, and the
// names found.
Outcome ReadToolkitShapes(const std::uint8_t* data, std::size_t size);
// An R13/R14 object region (its first four bytes the map's offset): object heads one after
// another, the object map, the objects through it and a control object.
Outcome ReadDwgObjects(const std::uint8_t* data, std::size_t size);
// A whole drawing file opened through the drawing toolkit's loader as an R12-family DWG file
// (stamped "AC1009" when its bytes carry no stamp of the family) and closed again.
Outcome ReadDwgR12(const std::uint8_t* data, std::size_t size);
// A DWG file through the structure checks and the R12-family header block's reading half (the
// first byte chooses the mode, the header length and the first flag).
Outcome CheckDwg(const std::uint8_t* data, std::size_t size);
// DXF groups (the first byte chooses ASCII or binary with two- or one-byte codes): every group,
// the header variables, table records and objects.
Outcome ReadDxfGroups(const std::uint8_t* data, std::size_t size);
// A drawing file's head: its kind and version.
Outcome ReadDrawingHead(const std::uint8_t* data, std::size_t size);
// A record's raw extended data (the first byte chooses R12-family DWG, DXF or R13/R14 DWG):
// every group decoded, written to a stream and read back.
Outcome ReadDrawingXData(const std::uint8_t* data, std::size_t size);
// A whole drawing file, ASCII or binary DXF (or DWG by its head), opened into a drawing and
// closed again.
Outcome ReadDxf(const std::uint8_t* data, std::size_t size);
// A drawing file loaded through the toolkit's loader as an R13/R14 DWG file: "AC1014" is put in
// front of bytes without an R13/R14 version stamp.
Outcome ReadDwgR13(const std::uint8_t* data, std::size_t size);

// A whole drawing file opened by the drawing import and its model-space entities imported into a
// fresh model (one shown phase, an empty object list), within small bounds of the objects made.
Outcome ImportDxf(const std::uint8_t* data, std::size_t size);
// Text records of blocks and openings, read into a fresh model (its two planes and a shown
// phase) as the text-record import reads a file.
Outcome ImportTextRecords(const std::uint8_t* data, std::size_t size);
// A texture picture's PICT file as the texture loader reads it (D3TTextureFile::ReadAll, which
// draws it into the texture's pixmap).
Outcome ReadTexturePict(const std::uint8_t* data, std::size_t size);
// A picture file through the image-file layer: recognised by its first bytes, then with the
// coder of each of the six formats; what is read is handed out at 16 and 32 bits per pixel.
Outcome ReadImageFile(const std::uint8_t* data, std::size_t size);
// A picture file through the image-file bridge as the texture loader and the background image
// read it: into a bitmap with its palette and into a device-independent bitmap.
Outcome ReadImageBridge(const std::uint8_t* data, std::size_t size);

// A Claris CAD drawing: the first two bytes the length of its scale resource 'Rset' 256 (0xFFFF:
// no resource part), the resource's bytes, then the data part; read into a fresh model.
Outcome ReadClaris(const std::uint8_t* data, std::size_t size);
// A picture (the bytes after a PICT file's header), checked, then played through the picture
// import's drawing procedures into a fresh model.
Outcome ImportPicture(const std::uint8_t* data, std::size_t size);

// The shadow calculating library: the bytes decoded into settings, a model, levels, times, a
// period, a pitch and a site polygon, on which every entry of the library runs.
Outcome ReadShadowLib(const std::uint8_t* data, std::size_t size);
// The shadow plug-in's preference file, read by the settings and regulation-area readers, written
// and read again.
Outcome ReadShadowPrefs(const std::uint8_t* data, std::size_t size);
// A 3DMF scene in a scene model on which the shadow plug-in sets up its analysis (the model
// geometry extraction included) and shows every result, within small bounds of the model.
Outcome ReadShadowScene(const std::uint8_t* data, std::size_t size);

// Whether the entries that can check it trap when their work takes more processor time than a
// bound proportional to the input's size (the "document" entry). The fuzz programs turn it on;
// the replay test leaves it off, as tests never time anything.
void BoundWork(bool on);
bool WorkIsBounded();

// Runs an entry with no reason noted from before.
Outcome Run(Entry entry, const std::uint8_t* data, std::size_t size);

struct Target {
  const char* name;  // the folder of its inputs, and the fuzz program fuzz_<name>
  Entry entry;
};
// Every entry, by name.
const Target* Targets(std::size_t* count);

}  // namespace vlfuzz
