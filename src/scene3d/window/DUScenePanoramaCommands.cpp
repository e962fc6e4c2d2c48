// The scene pane's commands, its menu marking with the renderer and drawing-engine menus built
// from what is installed, the image export and printing.
#include <string>

#include "Alerts.h"
#include "CMenuManager.h"
#include "CWindow.h"
#include "DETException.h"
#include "ExchangeOptions.h"
#include "FilePaths.h"
#include "ImageLibrary.h"
#include "ImageSaveOptions.h"
#include "ImageSizeDialog.h"
#include "ImportNotice.h"
#include "Q3Scene.h"
#include "Refusal.h"
#include "Resources.h"
#include "VLDocument.h"
#include "WatchCursor.h"
#include "WinDialogs.h"
#include "D3RendererList.h"
#include "camera/D3Gesture.h"
#include "document/DUModelDocument.h"
#include "file/DMExportPICTReply.h"
#include "Printing.h"
#include "print/ScenePrintJob.h"
#include "window/DUSceneDirector.h"
#include "window/DUScenePanorama.h"
#include "window/DUScenePanoramaExport.h"
#include "window/DUWalkThroughHooks.h"

namespace {

constexpr SInt16 kSceneMenu = 160, kRendererMenu = 161, kEngineMenu = 162;
constexpr SInt16 kImageNotWrittenAlert = 6020;
constexpr SInt16 kViewsStrings = 1900, kNewViewString = 3;
constexpr SInt16 kPromptStrings = 2600, kExportImagePrompt = 3;
constexpr SInt16 kExportImageDialog = 6012;
constexpr long kRendererBase = 16102, kEngineBase = 16202, kDefaultEngine = 16201;

// Built once for the program, on the first menu update of a scene pane (the engine menu on the
// first while the interactive renderer is current).
bool gRendererMenuBuilt = false;
bool gEngineMenuBuilt = false;

// Puts one item per entry after the place of the placeholder command's item, which goes; nothing
// when that item is not in the menu.
template <class Name>
void FillMenu(SInt16 menuId, long placeholder, long firstCommand, std::int16_t count, Name name) {
  gMenuManager->SetDimOption(menuId, 0);
  gMenuManager->SetUnCheckOption(menuId, true);
  // No longer dimmed with its items: the menu itself stays on.
  gMenuManager->EnableMenu(menuId);
  SInt16 foundMenu = 0, item = 0;
  const bool found = gMenuManager->FindMenuItem(placeholder, &foundMenu, &item);
  gMenuManager->RemoveCommandItem(placeholder);
  if (!found || foundMenu != menuId) return;
  SInt16 after = SInt16(item - 1);
  for (std::int16_t index = 0; index < count; ++index, ++after) {
    gMenuManager->AddCommandItem(firstCommand + index, Str255(name(index)), menuId, after);
    gMenuManager->EnableCommand(firstCommand + index);
  }
}

// The submenus of the scene menu and the items that carry them.
constexpr struct {
  SInt16 menu;
  long command;
} kSceneSubmenus[] = {{163, 14200}, {164, 13500}, {165, 14600}, {166, 16300},
                      {kRendererMenu, 16100}, {kEngineMenu, 16200}, {167, 14500}};

// The scene menu with its submenus, in the menu bar while a scene pane exists.
void AddSceneMenus() {
  if (gMenuManager->IsInMenuBar(kSceneMenu)) return;
  MenuRecord* scene = gMenuManager->AddMenu(kSceneMenu);
  for (const auto& submenu : kSceneSubmenus) {
    // A submenu made before (the renderers and engines filled in) is kept outside the bar.
    gMenuManager->AddMenu(submenu.menu, -1);
    for (MenuItemRecord& item : scene->items)
      if (item.command == submenu.command) item.submenuId = submenu.menu;
  }
  // Added after this update's dimming: off until the marking enables what applies.
  for (MenuItemRecord& item : scene->items) item.enabled = false;
  for (const auto& submenu : kSceneSubmenus)
    if (MenuRecord* record = gMenuManager->GetMenuByID(submenu.menu))
      for (MenuItemRecord& item : record->items) item.enabled = false;
}

void CheckOne(long command, bool checked) { gMenuManager->CheckCommand(command, checked); }

void EnableRange(long first, long last) {
  for (long command = first; command <= last; ++command) gMenuManager->EnableCommand(command);
}

// Tells the user why an export wrote nothing: the reason as a sentence, after the file's name
// once there is a file.
void TellNotWritten(const std::string& reason, const std::string& path = {}) {
  const std::string sentence = AsSentence(reason);
  PortSetAlertTexts(Str255(path.empty() ? sentence : FileRefusalMessage(path, sentence)), nullptr, nullptr, nullptr);
  PortAlert(kImageNotWrittenAlert, nullptr);
}

// Why the image's file was not written: the export's own reasons, else the file system's.
std::string WriteFailureText(OSErr err, const std::string& path,
                             const vlfiles::Replacement::NotPutBackList& notPutBack) {
  switch (err) {
    case kImageLibraryMissingErr: return "the image library or its writer for this format is not there";
    case kExportFormatErr: return "the format is not one the export writes";
    default: return WriteFailureSentence(err, path, notPutBack);
  }
}

}  // namespace

void ResetScenePaneMenusForTesting() {
  gRendererMenuBuilt = false;
  gEngineMenuBuilt = false;
}

// ---- Commands ----

void DUScenePanorama::DoCommand(long command) {
  const auto camera = [this](std::int32_t kind) {
    scene.SelectCamera(kind);
    Resync();
    DUWalkThroughViewSwitched(&scene);
  };
  const auto gesture = [this](std::int32_t kind, float amount, std::int32_t mask, D3Gesture::TUnit unit) {
    D3Gesture made(kind, amount, mask, unit);
    RunGesture(made, false);
  };
  const auto style = [this](TQ3StyleObject made) {
    if (!made) return;  // the scene library reported why
    scene.ReplaceStyle(made);
    Q3Object_Dispose(made);
  };
  switch (command) {
    case 2206: ExportBMP(); return;
    case 6000: camera(2); return;
    case 6003: camera(0); return;
    case 6004: camera(1); return;
    case 6100: camera(5); return;
    case 6101: camera(6); return;
    case 6102: camera(3); return;
    case 6103: camera(4); return;
    case 6006: scene.ChangeRenderer(kQ3RendererTypeWireFrame); return;
    case 6007: scene.ChangeRenderer(gD3HiddenLineRendererType); return;
    case 6009: scene.ChangeRenderer(gD3ShadowCastingRendererType); return;
    case 6013: scene.ChangeRenderer(kQ3RendererTypeInteractive); return;
    case 6010: SaveCurrentView(); return;
    case 5016:
      // The one walk-through editor, opened when needed, follows this pane's scene.
      OpenWalkThrough();
      DUWalkThroughSetScene(this, &scene);
      return;
    case 6015: return;
    case 6500: scene.GoHome(); Resync(); DUWalkThroughViewSwitched(&scene); return;
    case 10150: scene.FrameModel(); Resync(); return;
    case 10160: scene.LookAtDefaultTarget(); Resync(); return;
    case 10170: gesture(12, 0.0f, 15, D3Gesture::kD3GestureResolved); return;
    case 10171: gesture(15, 0.0f, 15, D3Gesture::kD3GestureResolved); return;
    case 10180: gesture(13, 0.0f, 15, D3Gesture::kD3GestureResolved); return;
    case 10181: gesture(14, 0.0f, 15, D3Gesture::kD3GestureResolved); return;
    case 10190: gesture(8, 1.0f, 8, D3Gesture::kD3GestureLargeKeyStep); return;
    case 10191: gesture(8, -1.0f, 8, D3Gesture::kD3GestureLargeKeyStep); return;
    case 10192:
      scene.SetFitSettings(!scene.GetFitToModelBounds(), scene.GetFitKind());
      UpdateZoomField();
      return;
    case 10193: scene.RecordViewSize(); UpdateZoomField(); return;
    case 13501: scene.ToggleLights(); return;
    case 13502: scene.AdjustBrightness(0.1f); return;
    case 13503: scene.AdjustBrightness(-0.1f); return;
    case 13504: scene.AdjustSunShare(0.1f); return;
    case 13505: scene.AdjustSunShare(-0.1f); return;
    case 14601: style(Q3BackfacingStyle_New(kQ3BackfacingStyleBoth)); return;
    case 14602: style(Q3BackfacingStyle_New(kQ3BackfacingStyleRemove)); return;
    case 14603: style(Q3BackfacingStyle_New(kQ3BackfacingStyleFlip)); return;
    case 16101: scene.ConfigureRenderer(); return;
    case kDefaultEngine: scene.SetRAVEEngine(-1); return;
    case 16301: style(Q3InterpolationStyle_New(kQ3InterpolationStyleNone)); return;
    case 16302: style(Q3InterpolationStyle_New(kQ3InterpolationStyleVertex)); return;
    case 16303: style(Q3InterpolationStyle_New(kQ3InterpolationStylePixel)); return;
    default: break;
  }
  // The ranges after the single values, in this order.
  if (command >= 14201 && command <= 14205) {
    scene.SetFitSettings(scene.GetFitToModelBounds(), std::int32_t(command - 14201));
    UpdateZoomField();
  } else if (command >= kRendererBase && command < 16200) {
    scene.SetRendererByIndex(std::int16_t(command - kRendererBase));
  } else if (command >= kEngineBase && command < 16300) {
    scene.SetRAVEEngine(std::int16_t(command - kEngineBase));
  } else if (command >= 6501 && command <= 6550) {
    scene.ApplySavedView(std::int16_t(command - 6500));
    Resync();
    DUWalkThroughViewSwitched(&scene);
  } else {
    CPanorama::DoCommand(command);
  }
}

void DUScenePanorama::SaveCurrentView() {
  std::int16_t next = -1;
  scene.GetPref(kD3PrefTypeShort, kD3PrefNextViewNumber, &next);
  if (next == -1) return;
  StringPtr current = nullptr;
  scene.GetPref(kD3PrefTypeName, kD3PrefCurrentViewName, &current);
  Str255 name;
  UInt8 replace = 0;
  if (current && current[0] > 0) {
    name = Str255(PStrToStd(current));
    replace = 1;
  } else {
    Str255 base;
    PortGetListString(base, kViewsStrings, kNewViewString);
    name = Str255(PStrToStd(base) + std::to_string(next));
  }
  VLDocument* native = document ? document->GetSourceDocument() : nullptr;
  const Boolean confirmed = native ? native->RunNameDialog(&name, &replace) : VLDocument::AskViewName(&name, &replace);
  if (!confirmed) return;
  if (replace) {
    std::int16_t number = -1;
    scene.GetPref(kD3PrefTypeShort, kD3PrefCurrentViewNumber, &number);
    scene.SaveView(number, nullptr);
  } else {
    scene.SaveView(next, PStrToStd(name).c_str());
  }
  if (document) document->SetChanged(true);
  if (!replace) NotifyDependents(DUModelDocument::kViewsChanged, nullptr);
}

// ---- Menus ----

void DUScenePanorama::DropSceneMenus() {
  if (gMenuManager) gMenuManager->RemoveMenu(kSceneMenu);
}

void DUScenePanorama::UpdateMenus() {
  // The scene menu first, so that the document's marking up the chain reaches its items too.
  if (gMenuManager) AddSceneMenus();
  CPanorama::UpdateMenus();
  if (!gMenuManager) return;
  gMenuManager->EnableCommand(2001);
  gMenuManager->EnableCommand(2206);
  // The scene document's page set-up and printing, which print this pane.
  gMenuManager->EnableCommand(DUSceneDirector::cmdPageSetup);
  gMenuManager->EnableCommand(DUSceneDirector::cmdPrint);

  // Cameras: the current kind checked.
  static constexpr long kCameraCommands[] = {6003, 6004, 6000, 6102, 6103, 6100, 6101};  // by kind 0-6
  for (long command : kCameraCommands) {
    gMenuManager->EnableCommand(command);
    CheckOne(command, false);
  }
  gMenuManager->EnableCommand(6002);
  const std::int32_t kind = scene.GetCameraKind();
  if (kind >= 0 && kind < 7) CheckOne(kCameraCommands[kind], true);

  // Renderers: the menu of the installed ones, built once.
  gMenuManager->EnableCommand(16000);
  gMenuManager->EnableCommand(16100);
  if (!gRendererMenuBuilt) {
    gRendererMenuBuilt = true;
    FillMenu(kRendererMenu, kRendererBase, kRendererBase, D3GetRendererCount(),
             [](std::int16_t index) { return std::string(D3GetRendererNickName(index)); });
  }
  if (scene.CanConfigureRenderer())
    gMenuManager->EnableCommand(16101);
  else
    gMenuManager->DisableCommand(16101);
  CheckOne(kRendererBase + scene.GetRendererIndex(), true);
  for (long command : {6006L, 6013L, 6007L, 6009L}) CheckOne(command, false);
  gMenuManager->EnableCommand(6006);
  gMenuManager->EnableCommand(6013);
  if (gD3HiddenLineRendererType != 0) gMenuManager->EnableCommand(6007);
  if (gD3ShadowCastingRendererType != 0) gMenuManager->EnableCommand(6009);
  const TQ3ObjectType renderer = scene.GetRendererType();
  if (renderer == kQ3RendererTypeInteractive) {
    CheckOne(6013, true);
    gMenuManager->EnableCommand(16200);
    if (!gEngineMenuBuilt) {
      gEngineMenuBuilt = true;
      gMenuManager->EnableCommand(kDefaultEngine);
      FillMenu(kEngineMenu, kEngineBase, kEngineBase, D3GetRAVEEngineCount(),
               [](std::int16_t index) { return std::string(D3GetRAVEEngineName(index)); });
    }
    const std::int16_t engine = scene.GetRAVEEngineIndex();
    CheckOne(engine == -1 ? kDefaultEngine : kEngineBase + engine, true);
  } else if (renderer == kQ3RendererTypeWireFrame) {
    CheckOne(6006, true);
  } else if (renderer != 0 && renderer == gD3HiddenLineRendererType) {
    CheckOne(6007, true);
  } else if (renderer != 0 && renderer == gD3ShadowCastingRendererType) {
    CheckOne(6009, true);
  }

  // Styles.
  for (long command : {14601L, 14602L, 14603L}) CheckOne(command, false);
  EnableRange(14600, 14603);
  const std::int32_t backfacing = scene.GetBackfacingStyle();
  if (backfacing >= 0 && backfacing <= 2) CheckOne(14601 + backfacing, true);
  for (long command : {16301L, 16302L, 16303L}) CheckOne(command, false);
  Boolean lineRenderer = false;
  scene.GetPref(kD3PrefTypeBoolean, kD3PrefIsLineRenderer, &lineRenderer);
  if (!lineRenderer) {
    EnableRange(16300, 16303);
    const std::int32_t interpolation = scene.GetInterpolationStyle();
    if (interpolation >= 0 && interpolation <= 2) CheckOne(16301 + interpolation, true);
  }

  // Lights, which the wireframe renderer does not show.
  CheckOne(13501, false);
  if (renderer != kQ3RendererTypeWireFrame) {
    gMenuManager->EnableCommand(13500);
    gMenuManager->EnableCommand(13501);
    CheckOne(13501, scene.AreLightsOn());
    EnableRange(13502, 13505);
  }

  // Framing and fitting.
  for (long command : {10150L, 10160L, 10170L, 10171L, 10180L, 10181L, 10190L, 10191L, 10192L})
    gMenuManager->EnableCommand(command);
  CheckOne(10192, scene.GetFitToModelBounds());
  if (kind == 0 || !scene.GetFitToModelBounds()) gMenuManager->EnableCommand(10193);
  EnableRange(14200, 14205);
  CheckOne(14201 + scene.GetFitKind(), true);

  // Saved views and the walk-through editor.
  for (long command : {6500L, 6010L, 6014L, 5016L, 6015L}) gMenuManager->EnableCommand(command);
  if (D3Model* model = scene.Model()) {
    std::int16_t id = 0;
    Str255 caption;
    bool saved = false;
    for (std::int32_t index = 0; model->GetViewHintsInfoAt(index, &id, caption, &saved); ++index)
      gMenuManager->EnableCommand(6500 + id);
  }
  std::int16_t current = -1;
  scene.GetPref(kD3PrefTypeShort, kD3PrefCurrentViewNumber, &current);
  if (current >= 0) CheckOne(6500 + current, true);
}

// ---- Image export ----

Boolean DUScenePanorama::ExportBMP() {
  const SInt16 width = GetWidth(), height = GetHeight();
  DMExportPICTReply reply(width, height, 0, FourCC("ttxt"), 32);
  Str255 documentName;
  if (document) document->GetName(documentName);
  ImageSizeDialog sizes(height, width);
  if (!sizes.Run(GetActiveWindow())) return false;
  // The size is the user's: refused before anything is made of it.
  if (const char* refusal = ImageSizeRefusal(sizes.GetNewWidth(), sizes.GetNewHeight())) {
    TellNotWritten(refusal);
    return false;
  }
  Str255 prompt;
  PortGetListString(prompt, kPromptStrings, kExportImagePrompt);
  reply.AskFile(kExportImageDialog, prompt, Str255(ProposedImageName(PStrToStd(documentName))));
  if (!reply.IsGood()) return false;
  return ExportImage(reply, sizes);
}

Boolean DUScenePanorama::ExportImage(DMExportPICTReply& reply, ImageSizeDialog& sizes) {
  WatchCursor watch;
  ImageSaveOptions options;
  ExchangeOptions().ReadImageOptions(&options);
  const std::string path = vlfiles::PathFromSpec(reply.GetFile());
  vlimage::DeviceBitmap bitmap;
  if (path.empty()) {
    TellNotWritten("the file cannot be named");
    return false;
  }
  if (const char* refusal = ImageSizeRefusal(sizes.GetNewWidth(), sizes.GetNewHeight())) {
    TellNotWritten(refusal, path);
    return false;
  }
  if (!RenderSceneBitmap(scene, sizes.GetNewWidth(), sizes.GetNewHeight(), &bitmap)) {
    TellNotWritten("there is no memory for the image", path);
    return false;
  }
  vlfiles::Replacement::NotPutBackList notPutBack;
  const OSErr err = WriteSceneImage(reply.GetFileType(), path, ExportDepth(sizes.GetColorDepth(), options), bitmap,
                                    options, &notPutBack);
  if (err != noErr) {
    TellNotWritten(WriteFailureText(err, path, notPutBack), path);
    return false;
  }
  return true;
}

// ---- Printing ----

void DUScenePanorama::PrintScene() {
  CWindow* window = GetWindow();
  if (!window) return;
  PortPrSetOutputPath({});
  const OSErr err = ScenePrintJob::PrintScene(scene, window->GetMacWindow());
  if (err == noErr || err == iPrAbort) return;
  // The page goes into the file the print dialog chose: a failure names it, its folder and why,
  // as a failed save does.
  const std::string path = PortPrOutputPath();
  if (!path.empty()) RefuseWriting(path, err, kDEErrorErrorWritingFile, PortPrNotPutBack());
  TellNotWritten("the page could not be printed");
}

void DUScenePanorama::PageSetup() {
  CWindow* window = GetWindow();
  PrintJob job(window ? window->GetMacWindow() : nullptr);
  job.ShowPageSetup();
}
