// The VRML exporter's command: asks for a file name and writes the active scene document's model
// as a VRML 2.0 file: the header, a Viewpoint per saved view, a node tree per object of the
// model's display group, and a summary trailer with the counts of what was written. The file is
// written beside the chosen one and takes its place only when complete, so a failure leaves an
// existing file as it was.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "Q3Types.h"

class D3Model;
class VRMLExporter;
class VRMLProgressBar;
class VRMLWriterState;

// 1 for a geometry, the sum over a group's members in group order, 0 for anything else. The
// object stands for the model's display group: what lies in groups nested more than
// kQ3GroupMaximumNesting levels deep, counting it, is not counted (BuildVRMLNode gives it no node).
std::uint32_t CountGeometries(TQ3Object object);

// Writes the whole file for the model to the stream. The progress bar (may be null) counts the
// geometries from 0 to their number and is closed before the trailer; *counts (may be null)
// receives the main writer state, whose counters the trailer wrote. The table of shared names
// is emptied first. The stream's state tells whether everything reached it. Answers how many
// geometries the file lacks because their groups are nested more than kQ3GroupMaximumNesting
// levels deep (counting the model's display group).
std::uint32_t WriteVRMLFile(std::ostream& out, const D3Model& model, VRMLProgressBar* progress,
                            VRMLWriterState* counts = nullptr);

// Writes the file for the model at the path, in place of any file there, through a file beside
// it; when it cannot be written in full, throws kDEErrorErrorWritingModelFile with the OS error
// and leaves the path as it was. Answers what WriteVRMLFile answers.
std::uint32_t ReplaceWithVRMLFile(const std::string& path, const D3Model& model, VRMLProgressBar* progress);

// Command 1: the put-file dialog "VRML File Name" with "export.wrl" and the type 'VRML'; a
// cancel writes nothing. A file that cannot be written in full fails the command with
// kDEErrorErrorWritingModelFile, the old file of that name kept. A file written without the
// geometries of groups nested too deep says so once, in alert 8002 (the file's name, how many
// objects, and the bound). The document is not changed.
void ExportVRMLFile(VRMLExporter& exporter);

// Makes ExportVRMLFile the exporter's command 1.
void InstallVRMLExport();
