// The document's exports of its model: one exporter per command, made, run once and disposed of.
// The DWG/DXF exports ask for the file, write the objects of the current object list (from
// position 3: 1 and 2 are the section and working planes) through a DXFExporter and save it.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "CFileHandler.h"
#include "Q3Types.h"
#include "QuickDraw.h"

class D3TMaterialList;
class DXFExporter;
class VLViewTransform;

class CFileExporter : public CFileHandler {
  VL_REGISTERED_CLASS(CFileExporter, CFileHandler)

 public:
  // The model in 3D. The put dialog offers DXF and DWG and proposes the document's name with
  // ".dxf"; a name ending in ".dwg" (any case) is written as a DWG file of the version the "ACAD"
  // options name, any other as DXF text. When the version cannot hold some of the entities, an
  // alert says which and how many were left out.
  virtual void ExportModelDXF();
  // The geometries of a scene's group, asked for and written as ExportModelDXF does. The group is
  // made once a file was chosen (kept in lastReply): `make` answers a reference the export
  // releases when written, or null (memory ran out), which fails the export as a write error.
  void ExportGroupDXF(const std::function<TQ3GroupObject()>& make);
  // The model as the current view shows it, as ExportModelDXF: each object laid flat on the
  // view's plane at its true size (a perspective is taken as the plan); every object is marked
  // changed after it is written and the view refreshed at the end, also when writing fails.
  virtual void ExportViewDXF();
  // Asks for a picture file: true with the reply kept in lastReply, false (lastReply as it was)
  // when cancelled. Nothing is written.
  virtual Boolean ExportPICT();

  // ---- DXF text (CFileExporterTextDXF.cpp) ----

  // Asks for the file and writes a minimal DXF file of its own: a layer per phase and every
  // object's edges as LINEs. An existing file is replaced only once the text is complete.
  virtual void WriteTextDXF();
  // The header, tables and blocks sections: layer "0", then each distinct layer name of the
  // phases, the layer count with them.
  virtual void WriteTextDXFHeader(std::FILE* stream);
  // The length-prefixed phase name in place becomes the zero-terminated layer name, by the
  // mapping the objects' entities use.
  virtual void MakeDXFLayerName(StringPtr name);

  // ---- Radiance (CFileExporterRadiance.cpp) ----

  // Asks for the scene file and writes the scene (".rad"), its materials (".mat") and the
  // project (".rif") beside it; the three take their names (replacing files of those names) only
  // once all three are complete.
  virtual void ExportRadiance(D3TMaterialList* materials);
  // Asks for a project file and writes the project into it.
  virtual void ExportRadianceProject();
  // The project of the base path (the scene's path without ".rad") into base + ".rif".
  virtual void WriteRadianceProject(const std::string& base, UInt8 create);

  // The sun and ground of the Radiance sky, given by the command's caller (the views lie above).
  struct RadianceSky {
    SInt16 month = 0;
    SInt16 day = 0;
    SInt16 hour = 0;
    double latitude = 0.0;
    RGBColor ground{};
  };
  RadianceSky sky;

  FileReply lastReply;
  // The document's name, given by the command's caller: the DWG/DXF exports propose it.
  Str255 documentName;
  // The current view for ExportViewDXF and the Radiance project's "$view", given by the
  // command's caller (the views lie above).
  VLViewTransform* viewTransform = nullptr;
  std::function<void()> refreshView;

 private:
  // The model's objects, their view, or (made by makeGroup, when it is not empty) a scene-library
  // group's geometries.
  void ExportDrawing(bool ofView, std::function<TQ3GroupObject()> makeGroup = {});
  // The document's name (without its ".vl") with ".dxf"; "Untitled.dxf" without a name.
  void DefaultDrawingName(StringPtr name) const;
  // The alert that names what the version of the file just written cannot hold.
  void TellWhatWasLeftOut(const DXFExporter& exporter, const FileReply& reply);
  // The project text for the project name into the file of that path, which it replaces once
  // complete.
  void WriteRadianceProjectFile(const std::string& path, const std::string& projectName);
  // The project text for the project name: the heading lines, then the template completed.
  void WriteRadianceProjectText(std::FILE* out, const std::string& projectName);
  // The full path of the reply's file.
  std::string ChosenPath(const FileReply& reply);
};
