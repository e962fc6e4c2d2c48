// The exporter's own minimal DXF text: written with the formatted output functions, without the
// drawing toolkit.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "CFileExporter.h"
#include "DETException.h"
#include "DxfText.h"
#include "ObjectList.h"
#include "PString.h"
#include "PhaseRecord.h"
#include "ReplacingTextFile.h"
#include "VLIndexedCluster.h"
#include "VLUser3DObject.h"
#include "WritingFailure.h"

namespace {

constexpr OSType kDxfType = 0x00445846;  // a zero byte, then "DXF"
constexpr OSType kRadianceCreator = FourCC("R*ch");
constexpr SInt32 kFirstModelObject = 3;

// A failed formatted write, then any error the stream holds, fail the export.
void Checked(int written, std::FILE* stream) { dxftext::CheckWrite(written, stream, kDEErrorErrorWritingFile); }

}  // namespace

void CFileExporter::MakeDXFLayerName(StringPtr name) {
  char* text = PortPascalToC(name);
  // Characters are replaced one for one, so the layer name keeps the length of the phase name and
  // needs no further room.
  for (char* c = text; *c; ++c) *c = dxftext::LayerCharacter(static_cast<unsigned char>(*c));
}

void CFileExporter::WriteTextDXFHeader(std::FILE* stream) {
  // Phases whose names map to one layer name make one table entry.
  std::vector<std::string> layers;
  if (gCurrentPhases) {
    for (long i = 1; i <= gCurrentPhases->GetNumItems(); ++i) {
      PhaseRecord phase;
      gCurrentPhases->GetItem(&phase, i);
      // The name becomes zero-terminated here, which the cast below relies on; before this call
      // its first byte is a length.
      MakeDXFLayerName(phase.name);
      const std::string layer(reinterpret_cast<const char*>(phase.name));
      // Layer "0" is skipped because the table below writes it itself. Phases that map to "0", "A"
      // and "A" leave just "A" here, and the table then announces two layers.
      if (layer != "0" && std::find(layers.begin(), layers.end(), layer) == layers.end()) layers.push_back(layer);
    }
  }
  // The results of these plain writes are not looked at: an error they leave on the stream is
  // caught by the next Checked call, so one must follow them.
  std::fprintf(stream, "0\nSECTION\n2\nHEADER\n0\nENDSEC\n");
  std::fprintf(stream, "0\nSECTION\n2\nTABLES\n");
  std::fprintf(stream, "0\nTABLE\n2\nLTYPE\n70\n1\n");
  std::fprintf(stream, "0\nLTYPE\n2\nCONTINUOUS\n70\n0\n3\nSolid line\n72\n65\n73\n0\n40\n0.0000\n");
  std::fprintf(stream, "0\nENDTAB\n");
  std::fprintf(stream, "0\nTABLE\n2\nLAYER\n70\n%ld\n", long(layers.size()) + 1);
  Checked(std::fprintf(stream, "0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n"), stream);
  for (const std::string& layer : layers)
    std::fprintf(stream, "0\nLAYER\n2\n%s\n70\n0\n62\n7\n6\nCONTINUOUS\n", layer.c_str());
  std::fprintf(stream, "0\nENDTAB\n0\nENDSEC\n");
  Checked(std::fprintf(stream, "0\nSECTION\n2\nBLOCKS\n0\nENDSEC\n"), stream);
}

void CFileExporter::WriteTextDXF() {
  fileTypes[1] = 0;
  fileTypes[0] = kDxfType;
  FileReply reply;
  AskForFile(&reply, ConstStringPtr("\x0CUntitled.DXF"), kPutFile);
  if (!reply.good) return;
  const std::string path = ChosenPath(reply);
  AsWritingFailure(path, [&] {
    ReplacingTextFile file(path, kRadianceCreator);
    std::FILE* stream = file.Stream();
    WriteTextDXFHeader(stream);
    Checked(std::fprintf(stream, "0\nSECTION\n2\nENTITIES\n"), stream);
    // Without a list the count is 0 and the loop is passed over, which still gives a complete file
    // with an empty ENTITIES section. With a count of 5, positions 3, 4 and 5 are visited.
    const SInt32 count = gCurrentObjectList ? SInt32(gCurrentObjectList->GetNumItems()) : 0;
    for (SInt32 i = kFirstModelObject; i <= count; ++i)
      if (VLUser3DObject* object = ObjectAtListPosition(i)) object->WriteDXFEdges(stream);
    Checked(std::fprintf(stream, "0\nENDSEC\n0\nEOF\n"), stream);
    // This has to come last: a failed check above leaves the block before it, and the chosen name
    // keeps the file it had.
    file.Commit();
  });
}
