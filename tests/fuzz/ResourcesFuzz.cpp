// Resource forks and the AppleDouble files that carry them beside data files.
#include <vector>

#include "ByteReader.h"
#include "CSection.h"
#include "Editions.h"
#include "ForkFile.h"
#include "FuzzEntries.h"
#include "FuzzSupport.h"
#include "Memory.h"
#include "ResourceForkFormat.h"
#include "Resources.h"

namespace vlfuzz {
namespace {

// Hands a resource to the parser of its type; false when the parser refuses it.
bool Parse(const vlres::ResourceData& r) {
  Handle h = PortHandleFromBytes(r.bytes.data(), Size(r.bytes.size()));
  // A null handle counts as parsed, so a failed allocation here is not reported as a refused
  // resource.
  if (!h) return true;
  bool ok = true;
  switch (r.type) {
    case FourCC("STR#"): {
      std::vector<std::string> strings;
      ok = vlres::ReadStringList(h, &strings);
      break;
    }
    case FourCC("STR "):
      // The result is dropped and ok stays true, so a resource of this type can't turn the outcome
      // into a refusal.
      vlres::ReadShortString(h);
      break;
    case FourCC("ALRT"): {
      vlres::AlertTemplate t;
      ok = vlres::ParseAlert(h, &t);
      break;
    }
    case FourCC("DITL"): {
      std::vector<vlres::DialogItem> items;
      ok = vlres::ParseItemList(h, &items);
      break;
    }
    case FourCC("DLOG"): {
      vlres::DialogTemplate t;
      ok = vlres::ParseDialog(h, &t);
      break;
    }
    case FourCC("WIND"): {
      vlres::WindowTemplate t;
      ok = vlres::ParseWindow(h, &t);
      break;
    }
    case FourCC("MENU"): {
      vlres::MenuTemplate t;
      ok = vlres::ParseMenu(h, &t);
      break;
    }
    case FourCC("vers"): {
      vlres::VersionRecord t;
      ok = vlres::ParseVersion(h, &t);
      break;
    }
    case FourCC("CURS"): {
      vlres::CursorTemplate t;
      ok = vlres::ParseCursor(h, &t);
      break;
    }
    case FourCC("CNTL"): {
      vlres::ControlTemplate t;
      ok = vlres::ParseControl(h, &t);
      break;
    }
    case FourCC("sect"): {
      vlfiles::SectionFields fields;
      ok = vlfiles::ReadSectionRecord(h, &fields);
      break;
    }
    case FourCC("VLPb"): {
      // A published view's state, taken by a section and given out again.
      CSection::StateRecord state;
      // Unlike the other parsers, this one takes the bytes and their count instead of the handle;
      // state goes on to the section only when the read succeeds.
      ok = CSection::ReadStateRecord(*h, r.bytes.size(), &state);
      if (ok) {
        CSection section;
        section.SetState(&state);
        section.GetState(&state);
      }
      break;
    }
    default:
      break;
  }
  // Each case leaves by break, not return, so that the handle is freed here whether or not the
  // parser refused.
  PortFreeHandle(h);
  return ok;
}

}  // namespace

Outcome ReadResources(const std::uint8_t* data, std::size_t size) {
  std::vector<unsigned char> file(data, data + size);
  std::vector<unsigned char> fork;
  if (vlcore::ByteReader(data, size).U32() == vlres::format::kAppleDoubleMagic) {
    // The result is kept while the rewrite below runs, so the rewrite is tried even on a file
    // whose fork could not be extracted.
    const OSErr err = vlres::fork::ForkFromAppleDouble(file, &fork);
    // Writing resources rewrites the sidecar, keeping its other entries.
    vlres::fork::AppleDoubleWithFork(file, std::vector<unsigned char>(16, 0));
    // This test must come before the next one, which would turn eofErr into a refusal.
    if (err == eofErr) return Accepted();
    if (err != noErr) return Refused();
  } else {
    // The bytes can be moved because nothing reads file after this; the other branch still needs
    // them for the rewrite.
    fork = std::move(file);
  }
  std::vector<vlres::ResourceData> resources;
  if (vlres::ReadResourceFork(fork.data(), fork.size(), &resources) != noErr) return Refused();
  Outcome outcome = Accepted();
  // Parse stands first in the condition, so every resource is parsed even after one was refused.
  // With three resources of which the second and third fail, all three are parsed and the second
  // sets the outcome.
  for (const vlres::ResourceData& r : resources)
    if (!Parse(r) && !outcome.refused) outcome = Refused();
  // What was read can be written again.
  std::vector<unsigned char> again;
  // Runs even when a parser refused a resource, since the fork itself was read.
  vlres::WriteResourceFork(resources, &again);
  return outcome;
}

}  // namespace vlfuzz
