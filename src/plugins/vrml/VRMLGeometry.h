// The base of the geometry nodes of a Shape; it writes nothing itself.
#pragma once

#include "SFNode.h"

class VRMLGeometry : public SFNode {};
