// The scene's styles as the pane's style commands change them, and its fit settings.
#include "Q3Scene.h"
#include "geometry/D3GroupEditing.h"
#include "render/D3Scene.h"

// Sets a style in the scene's style group, counting the change before notifying, and reads the
// backfacing and interpolation styles back as numbers; a null style or missing group changes
// nothing.
void D3Scene::ReplaceStyle(TQ3StyleObject style) {
  if (!style || !styles_.Get()) return;
  SetStyle(styles_.Get(), style);
  ++changeCount_;
  Notify();
}

std::int32_t D3Scene::GetBackfacingStyle() const {
  const D3SharedRef style = GetStyleOfType(styles_.Get(), kQ3StyleTypeBackfacing);
  TQ3BackfacingStyle value{};
  // A missing style and a failed read both answer -1.
  if (!style.Get() || Q3BackfacingStyle_Get(style.Get(), &value) != kQ3Success) return -1;
  return std::int32_t(value);
}

std::int32_t D3Scene::GetInterpolationStyle() const {
  const D3SharedRef style = GetStyleOfType(styles_.Get(), kQ3StyleTypeInterpolation);
  TQ3InterpolationStyle value{};
  if (!style.Get() || Q3InterpolationStyle_Get(style.Get(), &value) != kQ3Success) return -1;
  return std::int32_t(value);
}
