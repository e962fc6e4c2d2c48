/*
 * Pairs each entry function with the name of its input folder and runs one entry on one input. Run
 * empties the noted refusal before the call, so a reason an entry picks up afterwards belongs to
 * the present input. The work bound is a process-wide switch, set apart from any run, which
 * entries ask about through WorkIsBounded.
 */
#include "FuzzEntries.h"

#include <iterator>

#include "Refusal.h"

namespace vlfuzz {

namespace {
// Starts off, so a program that never calls BoundWork runs unbounded; LLVMFuzzerInitialize turns
// it on before the first input.
bool gWorkBounded = false;
}  // namespace

void BoundWork(bool on) { gWorkBounded = on; }
bool WorkIsBounded() { return gWorkBounded; }

// Nothing is caught here: an exception the entry lets out reaches the caller.
Outcome Run(Entry entry, const std::uint8_t* data, std::size_t size) {
  vlcore::ClearRefusal();
  return entry(data, size);
}

// The count is written unconditionally, so the pointer must not be null. The table is static,
// which keeps the returned pointer valid after the call.
const Target* Targets(std::size_t* count) {
  static const Target targets[] = {
      {"scene_text", ReadSceneText},
      {"scene_binary", ReadSceneBinary},
      {"scene_elements", ReadSceneElements},
      {"scene_model", ReadSceneModel},
      {"vrml_export", WriteVrml},
      {"geometry_conversion", ConvertSceneGeometry},
      {"picture", ReadPicture},
      {"resources", ReadResources},
      {"resource_source", ReadResourceSource},
      {"document", ReadDocument},
      {"object_record", ReadObjectRecord},
      {"materials", ReadMaterials},
      {"settings_lines", ReadSettingsLines},
      {"measurements", ReadMeasurements},
      {"profile", ReadProfile},
      {"instance_request", ReadInstanceRequest},
      {"script", ReadScript},
      {"clipboard", ReadClipboard},
      {"tokens", ReadTokens},
      {"file_names", ReadFileNames},
      {"win_dialog", ReadWinDialog},
      {"toolkit_init_data", ReadToolkitInitData},
      {"toolkit_lines", ReadToolkitLines},
      {"toolkit_shapes", ReadToolkitShapes},
      {"dwg_objects", ReadDwgObjects},
      {"dwg_check", CheckDwg},
      {"dxf_groups", ReadDxfGroups},
      {"drawing_head", ReadDrawingHead},
      {"drawing_xdata", ReadDrawingXData},
      {"dxf", ReadDxf},
      // The same loader, seeded with DWG files.
      {"dwg", ReadDxf},
      {"dwg_r12", ReadDwgR12},
      {"dwg_r13", ReadDwgR13},
      {"dxf_import", ImportDxf},
      {"text_records", ImportTextRecords},
      {"view_record", ReadViewRecord},
      {"texture_pict", ReadTexturePict},
      {"image_file", ReadImageFile},
      {"image_bridge", ReadImageBridge},
      {"claris", ReadClaris},
      {"picture_import", ImportPicture},
      {"shadowlib", ReadShadowLib},
      {"shadow_prefs", ReadShadowPrefs},
      {"shadow_scene", ReadShadowScene},
  };
  *count = std::size(targets);
  return targets;
}

}  // namespace vlfuzz
