// Saved views in their binary record, and the text record a view read from it writes.
#include <cmath>
#include <sstream>
#include <string>

#include "CViewInfo.h"
#include "DETException.h"
#include "FuzzEntries.h"
#include "FuzzSupport.h"

namespace vlfuzz {
namespace {

bool IsFinite(const Vector3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

Outcome ReadViewRecord(const std::uint8_t* data, std::size_t size) {
  // The bytes as consecutive records; a tail too short for one is refused as a record would be.
  bool refused = false;
  std::size_t at = 0;
  do {
    CViewInfo view;
    if (!view.ReadBinaryRecord(data + at, size - at, 1.0)) {
      refused = true;
      break;
    }
    // A view with a finite eye and look point writes a text record that reads back; one whose
    // points no file holds is refused by the writer.
    std::string text;
    try {
      text = Written([&](std::FILE* file) { view.Write(file, 1.0); });
    } catch (DETException&) {
      return Refused("a view's eye and look points lie farther apart than a number can hold");
    }
    std::istringstream in(text.substr(text.find("View:") + 5));
    CViewInfo again;
    again.Read(in, 1.0, '\n');
    if (IsFinite(view.GetEyePoint()) && IsFinite(view.lookPoint) && in.fail()) __builtin_trap();
    at += CViewInfo::kBinaryRecordSize;
  } while (at < size);
  return refused ? Refused() : Accepted();
}

}  // namespace vlfuzz
