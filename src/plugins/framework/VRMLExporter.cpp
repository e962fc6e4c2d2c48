#include "VRMLExporter.h"

DPPlugin* VRMLExporter::Clone() const { return new VRMLExporter; }
