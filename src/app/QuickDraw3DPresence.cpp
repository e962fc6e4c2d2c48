#include "QuickDraw3DPresence.h"

#include "Q3Core.h"

// The scene library is linked into the program, so it is always there.
bool QuickDraw3DLoaded() { return true; }

namespace {
bool gTestReleaseSet = false;
UInt32 gTestRelease = 0;
}  // namespace

void SetQuickDraw3DReleaseForTest(const UInt32* release) {
  gTestReleaseSet = release != nullptr;
  gTestRelease = release ? *release : 0;
}

bool QuickDraw3DRelease(UInt32* release) {
  if (gTestReleaseSet) {
    if (release) *release = gTestRelease;
    return true;
  }
  TQ3Uns32 value = 0;
  if (Q3GetReleaseVersion(&value) != kQ3Success) return false;
  if (release) *release = value;
  return true;
}
