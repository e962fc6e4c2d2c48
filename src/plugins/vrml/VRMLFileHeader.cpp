/*
 * Emits two fixed lines and leaves the writer state untouched.
 */
#include "VRMLFileHeader.h"

std::ostream& VRMLFileHeader::Write(std::ostream& out, VRMLWriterState&) {
  return out << "#VRML V2.0 utf8\n"
             << "#This file was created by 'Wrlsmith', a Velmora plug-in\n";
}
