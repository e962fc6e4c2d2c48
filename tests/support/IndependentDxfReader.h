// An independent DXF reader (python3-ezdxf) run from the tests, to check what we write and read
// against a reader of its own. Every test that needs it skips itself when it is missing.
#pragma once

#include <string>
#include <vector>

namespace vltest {

// Whether the reader is installed (under the Debian interpreter, which sees the package's modules).
bool IndependentDxfReaderPresent();

// Runs a Python script with `ezdxf` imported, `doc` the drawing read from the file (or, with
// readFile false, nothing read: `path` is then the file the script is to make) and `out` an open
// report file; the report's text goes into *report. False when the script fails.
bool RunIndependentDxfScript(const std::string& path, const std::string& script, std::string* report,
                             bool readFile = true);

// What the reader makes of an entity: its type, whether it is a 3D polyline and closed, and its
// points as "x y z" in three decimals joined by ';' (a polyline's vertices, a line's two ends, a
// 3D face's four corners).
struct DxfEntityRead {
  std::string type;
  int is3d = 0;
  int closed = 0;
  std::string points;
};
// The entities of the text wrapped in an ENTITIES section, as that reader reads them; a test
// failure and none when it cannot read them.
std::vector<DxfEntityRead> ReadWithIndependentDxfReader(const std::string& entities);
// The number of errors that reader's audit finds in the text wrapped as above; -1 when it cannot
// read it.
int IndependentDxfAuditErrors(const std::string& entities);

}  // namespace vltest
