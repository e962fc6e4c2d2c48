/*
 * Checks DXF text by handing it to ezdxf in a separate Python process. The entity text is wrapped
 * into a small file, a generated script reads it and writes a plain-text report, and the C++ side
 * parses that report. Both the entity reader and the audit go through RunIndependentDxfScript and
 * differ only in the script they pass and in how they read its report.
 */
#include "IndependentDxfReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TempFolder.h"

namespace vltest {

namespace {
constexpr const char* kPython = "/usr/bin/python3";

// The entities wrapped in an ENTITIES section, in a file of the folder.
std::string EntitiesFile(TempFolder& folder, const std::string& entities) {
  const std::string dxf = folder.Path("read.dxf");
  // The temporary stream closes at the end of this statement, so the file is complete before
  // Python opens it.
  std::ofstream(dxf) << "0\nSECTION\n2\nENTITIES\n" << entities << "0\nENDSEC\n0\nEOF\n";
  return dxf;
}
}  // namespace

bool IndependentDxfReaderPresent() {
  return std::filesystem::exists(kPython) &&
         std::system((std::string(kPython) + " -c 'import ezdxf' 2>/dev/null").c_str()) == 0;
}

bool RunIndependentDxfScript(const std::string& path, const std::string& script, std::string* report, bool readFile) {
  TempFolder folder;
  const std::string code = folder.Path("run.py"), out = folder.Path("run.txt");
  // The caller's script is pasted in at top level, so its outermost lines must start without
  // indentation. It finds the drawing's path in sys.argv[1]; argv[2] is the report.
  std::ofstream(code) << "import sys, ezdxf\n"
                      << (readFile ? "doc = ezdxf.readfile(sys.argv[1])\n" : "")
                      << "out = open(sys.argv[2], 'w')\n"
                      << script << "\nout.close()\n";
  // An uncaught Python exception gives a non-zero exit status, so a drawing that ezdxf refuses
  // ends here with *report untouched.
  if (std::system((std::string(kPython) + " " + code + " " + path + " " + out).c_str()) != 0) return false;
  std::ostringstream text;
  text << std::ifstream(out).rdbuf();
  *report = text.str();
  return true;
}

std::vector<DxfEntityRead> ReadWithIndependentDxfReader(const std::string& entities) {
  TempFolder folder;
  std::string report;
  std::vector<DxfEntityRead> read;
  // Each entity becomes one line of four fields, such as LINE|0|0|0.000 0.000 0.000;1.000 0.000
  // 0.000 for a line one unit long. The two flags can be 1 only for a POLYLINE.
  if (!RunIndependentDxfScript(EntitiesFile(folder, entities),
                               "def points(e):\n"
                               "    if e.dxftype() == 'LINE': return [e.dxf.start, e.dxf.end]\n"
                               "    if e.dxftype() == '3DFACE': return [e.dxf.vtx0, e.dxf.vtx1, e.dxf.vtx2, e.dxf.vtx3]\n"
                               "    return [v.dxf.location for v in e.vertices]\n"
                               "for e in doc.modelspace():\n"
                               "    pts = ';'.join('%.3f %.3f %.3f' % tuple(p) for p in points(e))\n"
                               "    poly = e.dxftype() == 'POLYLINE'\n"
                               "    out.write('%s|%d|%d|%s\\n' % (e.dxftype(), poly and e.is_3d_polyline,\n"
                               "                                   poly and e.is_closed, pts))\n",
                               &report)) {
    // ADD_FAILURE marks the test failed but does not leave the function, so the empty list still
    // has to be returned.
    ADD_FAILURE() << "the independent DXF reader refused the text";
    return read;
  }
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    DxfEntityRead entity;
    std::string is3d, closed;
    std::getline(fields, entity.type, '|');
    std::getline(fields, is3d, '|');
    std::getline(fields, closed, '|');
    // The points come last and are read to the end of the line; they stay empty for an entity
    // without vertices.
    std::getline(fields, entity.points);
    entity.is3d = is3d == "1";
    entity.closed = closed == "1";
    read.push_back(entity);
  }
  return read;
}

int IndependentDxfAuditErrors(const std::string& entities) {
  TempFolder folder;
  std::string report;
  // The messages go to stderr so that the report holds nothing but the number parsed below.
  if (!RunIndependentDxfScript(EntitiesFile(folder, entities),
                               "auditor = doc.audit()\n"
                               "for e in auditor.errors: print(e.message, file=sys.stderr)\n"
                               "out.write('%d\\n' % len(auditor.errors))\n",
                               &report))
    return -1;
  int errors = -1;
  std::istringstream(report) >> errors;
  return errors;
}

}  // namespace vltest
