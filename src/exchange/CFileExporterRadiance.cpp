// The exporter's Radiance files: the scene with its sky and ground, the materials, and the project
// completed from the program's template.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>

#include "CFileExporter.h"
#include "DETException.h"
#include "DxfText.h"
#include "FilePaths.h"
#include "ImportNotice.h"
#include "Memory.h"
#include "ObjectList.h"
#include "PString.h"
#include "RadianceNames.h"
#include "ReplacingTextFile.h"
#include "Resources.h"
#include "SaveTarget.h"
#include "TextTokenReaders.h"
#include "VLArray.h"
#include "VLUser3DObject.h"
#include "VLViewTransform.h"
#include "WritingFailure.h"

namespace {

constexpr OSType kRadianceCreator = FourCC("R*ch");
constexpr SInt16 kFileNameStrings = 1300;
constexpr SInt16 kSceneFileName = 4;
constexpr SInt16 kProjectTemplate = 270;
constexpr int kTokenRoom = 1000;

// Any error the stream holds, then a failed formatted write, fail the export.
void Checked(int written, std::FILE* stream) { dxftext::CheckWrite(written, stream, kDEErrorErrorWritingFile); }

// The path up to the extension's first occurrence in the file's name; the whole path without it.
std::string BaseOf(const std::string& path, const char* extension) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t at = path.find(extension, nameStart);
  return at == std::string::npos ? path : path.substr(0, at);
}

// The file's name without its folder and its extension.
std::string ProjectNameOf(const std::string& base) {
  const std::size_t slash = base.rfind('/');
  std::string name = slash == std::string::npos ? base : base.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// A 16-bit colour channel as a Radiance reflectance: from about 0.0135 for none to 0.9 for full.
long double Reflectance(UInt16 channel) { return (channel + 1000) * 1.3526674602315767e-05L; }

// The sky from the sun's time and the site's latitude, a glow for sky and ground, and the
// ground: a square 60 units wide at height 0.
void WriteSky(std::FILE* scene, const CFileExporter::RadianceSky& sky) {
  // Whole degrees, towards zero; a latitude off the globe is held to a pole.
  const double latitude = std::isfinite(sky.latitude) ? std::clamp(std::trunc(sky.latitude), -90.0, 90.0) : 0.0;
  Checked(std::fprintf(scene, "!gensky %d %d %d +s -a %d\n\n", sky.month, sky.day, sky.hour, int(latitude)), scene);
  std::fprintf(scene, "skyfunc glow skyglow\n0\n0\n4 .8 .8 1 0\n\n");
  std::fprintf(scene, "skyfunc glow groundglow\n0\n0\n4 1.6 .8 .25 0\n\n");
  std::fprintf(scene, "skyglow source sky\n0\n0\n4 0 0 1 180\n\n");
  std::fprintf(scene, "groundglow source ground\n0\n0\n4 0 0 -1 180\n\n");
  std::fprintf(scene, "void plastic groundColor\n0\n0\n5 %Lg %Lg %Lg 0.01 0.25\n\n", Reflectance(sky.ground.red),
               Reflectance(sky.ground.green), Reflectance(sky.ground.blue));
  std::fprintf(scene, "groundColor polygon ground\n0\n0\n12\n");
  std::fprintf(scene, "\t\t\t30 30 0\n\t\t\t-30 30 0\n\t\t\t-30 -30 0\n");
  Checked(std::fprintf(scene, "\t\t\t30 -30 0\n\n"), scene);
}

}  // namespace

void CFileExporter::ExportRadiance(D3TMaterialList* materials) {
  Str255 defaultName;
  PortGetListString(defaultName, kFileNameStrings, kSceneFileName);
  FileReply reply;
  AskForFile(&reply, defaultName, kPutFile);
  if (!reply.good) return;
  const std::string scenePath = ChosenPath(reply);
  AsWritingFailure(scenePath, [&] {
    const std::string base = BaseOf(scenePath, ".rad");
    // The three files are one set in one folder, resolved once: a folder on its path moved or
    // swapped for a link while they are written does not split them.
    vlfiles::SaveFolder folder;
    if (const OSErr err = folder.Resolve(vlfiles::ParentFolder(scenePath))) RefuseWriting(scenePath, err);
    const std::string baseName = vlfiles::LeafName(base);
    // The three files are written anew beside their names and take them only once all three are
    // complete: a failure or a kill part-way leaves none of them half written.
    ReplacingTextFile scene(folder, vlfiles::LeafName(scenePath), kRadianceCreator);
    ReplacingTextFile materialFile(folder, baseName + ".mat", kRadianceCreator);
    ReplacingTextFile project(folder, baseName + ".rif", kRadianceCreator);
    WriteSky(scene.Stream(), sky);
    VLArray names(kRadianceNameSize);
    SInt32 nameCount = 0;
    // The planes too: they write themselves only when shown.
    const SInt32 count = gCurrentObjectList ? SInt32(gCurrentObjectList->GetNumItems()) : 0;
    for (SInt32 i = 1; i <= count; ++i)
      if (VLUser3DObject* object = ObjectAtListPosition(i))
        object->WriteRadiance(scene.Stream(), materialFile.Stream(), &names, &nameCount, std::to_string(i - 1).c_str(),
                              materials);
    WriteRadianceProjectText(project.Stream(), ProjectNameOf(base));
    ReplacingTextFile::CommitTogether({&scene, &materialFile, &project});
  });
}

void CFileExporter::ExportRadianceProject() {
  FileReply reply;
  AskForFile(&reply, ConstStringPtr("\x0Cuntitled.rif"), kPutFile);
  if (!reply.good) return;
  // The project text goes into the chosen file, whatever its name ends with.
  const std::string path = ChosenPath(reply);
  AsWritingFailure(path, [&] { WriteRadianceProjectFile(path, ProjectNameOf(BaseOf(path, ".rif"))); });
}

// Written anew whether asked to create it or not: an old project is never appended to.
void CFileExporter::WriteRadianceProject(const std::string& base, UInt8 create) {
  AsWritingFailure(base + ".rif", [&] { WriteRadianceProjectFile(base + ".rif", ProjectNameOf(base)); });
}

void CFileExporter::WriteRadianceProjectFile(const std::string& path, const std::string& projectName) {
  ReplacingTextFile file(path, kRadianceCreator);
  WriteRadianceProjectText(file.Stream(), projectName);
  file.Commit();
}

void CFileExporter::WriteRadianceProjectText(std::FILE* out, const std::string& projectName) {
  std::fprintf(out, "# Velmora - Radiance RIF File\n");
  std::fprintf(out, "# Version %2.1f%s%s%s", std::atof(VL_PROGRAM_VERSION), "(", "Velmora " VL_PROGRAM_VERSION, ")\n");
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The year in full (the calendar's count is from 1900), and 9:05 rather than 9:5.
  std::fprintf(out, "# Created at ");
  Checked(std::fprintf(out, "%d/%d/%d, %d:%02d\n#\n#\n#\n", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour, local.tm_min),
          out);

  Handle templateText = PortLoadResource(FourCC("TEXT"), kProjectTemplate);
  if (!templateText) return;
  std::string text(*templateText, std::size_t(PortHandleSize(templateText)));
  text.resize(std::strlen(text.c_str()));
  for (char& c : text)
    if (c == '\r') c = '\n';
  std::istringstream in(text);
  char keyword[kTokenRoom] = "", symbol[kTokenRoom] = "", value[kTokenRoom] = "", next[kTokenRoom] = "",
       last[kTokenRoom] = "";
  while (in.good() && std::strcmp(keyword, "EOF") != 0) {
    if (IsCommentLine(in)) {
      ReadLine(in, keyword, kTokenRoom);
      Checked(std::fprintf(out, "%s", keyword), out);
      continue;
    }
    keyword[0] = symbol[0] = value[0] = next[0] = last[0] = 0;
    ReadAlnumToken(in, keyword, kTokenRoom);
    if (keyword[0] == 0 || std::strcmp(keyword, "EOF") == 0) break;
    std::fprintf(out, "%s", keyword);
    ReadSymbolToken(in, symbol, kTokenRoom);
    std::fprintf(out, "%s ", symbol);
    ReadNameToken(in, value, kTokenRoom);
    if (std::strcmp(value, "$view") == 0) {
      if (viewTransform) viewTransform->WriteRadianceView(out);
    } else if (std::strcmp(value, "$project") == 0) {
      std::fprintf(out, "%s", projectName.c_str());
    } else {
      std::fprintf(out, "%s", value);
    }
    ReadNameToken(in, next, kTokenRoom);
    std::fprintf(out, "%s", next);
    ReadAlnumTokenOnLine(in, last, kTokenRoom);
    if (last[0]) std::fprintf(out, " %s", last);
    Checked(std::fprintf(out, "\n"), out);
  }
}
