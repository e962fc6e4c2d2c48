/*
 * Runs the shadow analysis of a scene document, from the model's geometry to the results shown in
 * it. Commands other than the about box go through InitDocument, which extracts and checks the
 * inputs, makes the result objects and calculates what the inputs allow; it does this once, until
 * ClearResults drops the results. Changed settings, a changed regulation table or a rebuilt model
 * lead to Reload, which saves the inputs, clears everything and initialises again. The instances
 * share one control panel, and an instance answers scene clicks and model rebuilds only once it
 * has taken that panel up. Calculation failures are gathered while a FailureReport lives and told
 * together at its end.
 */
#include "UmbrascopePlugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "Alerts.h"
#include "BrokerRecords.h"
#include "BusyCursor.h"
#include "D3TMaterial.h"
#include "DPDocument.h"
#include "DPPluginManager.h"
#include "DETException.h"
#include "FilePaths.h"
#include "Folders.h"
#include "PString.h"
#include "Q3.h"
#include "Resources.h"
#include "UMBCheckPoints.h"
#include "UMBData.h"
#include "UMBProgressDialog.h"
#include "UMBSunScale.h"
#include "UmbContours.h"
#include "UmbDialogFields.h"
#include "UmbErrorLog.h"
#include "UmbLibrary.h"
#include "UmbOutlines.h"
#include "UmbTracer.h"
#include "UmbrascopeControlPanel.h"
#include "CApplication.h"
#include "base/CException.h"
#include "UmbExtractGeometry.h"
#include "camera/D3VectorOps.h"
#include "render/D3Scene.h"
#include "translate/D4TGeometricObject.h"

namespace {

long gInstances = 0;
// Program-wide, but filled again from the string list by the Setup of each instance.
UmbPreferences gDefaultPreferences;
UmbrascopeControlPanel* gPanel = nullptr;
bool gDialogOpen = false;

// Item numbers within the identity string list, which counts from 1.
enum IdentityItem : SInt16 { kAboutItem = 1, kVersionItem = 2, kCompanyItem = 3 };
// These values are the indices DoCommand receives. kLastCommand repeats the highest one for the
// range check, so a new command has to raise it together with GetCommandCount.
enum Command : long { kAbout = 0, kControlPanel = 1, kShadowFile = 2, kADXFile = 3, kRatioReport = 4, kSettings = 5, kLastCommand = 5 };
constexpr float kPickTolerance = 1.7453292e-4f;  // 0.01 degree in radians

void CopyListString(SInt16 item, StringPtr text) { PortGetListString(text, UmbrascopePlugin::kIdentity, item); }

}  // namespace

// ---- Life ----

UmbrascopePlugin::UmbrascopePlugin() {
  ++gInstances;
  // The library's error log is kept in the settings folder, the user's own, rather than in
  // whatever folder the program was started from.
  shadowlib::UmbSetErrorLogFolder(vlfiles::ConfigDir(true).c_str());
}

UmbrascopePlugin::~UmbrascopePlugin() {
  // Counted down first, so that a count of 0 below means this was the last instance.
  --gInstances;
  // The panel never keeps a pointer to an instance that is gone; the last instance takes it along.
  if (gPanel) {
    gPanel->Detach(this);
    if (gInstances == 0) {
      gPanel->HideUnlessDialog();
      gPanel->Dispose();
    }
  }
  // The sun scale and the results were made with a reference to this instance, so they go while
  // its inputs and other members still exist.
  sunScale_.reset();
  for (auto& result : results_) result.reset();
  FreeInputs();
  // Another document's instance may have become the data object since; its registration must stay.
  if (shadowlib::gUmbCurrentDataObject == this) shadowlib::gUmbCurrentDataObject = nullptr;
}

DPPlugin* UmbrascopePlugin::Clone() const { return new UmbrascopePlugin; }

long UmbrascopePlugin::InstanceCount() { return gInstances; }

const UmbPreferences& UmbrascopePlugin::DefaultPreferences() { return gDefaultPreferences; }

UMBCheckPoints* UmbrascopePlugin::GetCheckPoints() const {
  // The cast is unchecked and relies on MakeResults putting a UMBCheckPoints in this slot. An
  // empty slot gives null, which callers test for.
  return static_cast<UMBCheckPoints*>(results_[kCheckPoints].get());
}

// ---- Identity ----

void UmbrascopePlugin::GetCompanyString(StringPtr text) const { CopyListString(kCompanyItem, text); }
void UmbrascopePlugin::GetVersionString(StringPtr text) const { CopyListString(kVersionItem, text); }
void UmbrascopePlugin::GetAboutString(StringPtr text) const { CopyListString(kAboutItem, text); }

Boolean UmbrascopePlugin::GetCommandName(long index, StringPtr name) {
  return DPListCommandName(kCommandNames, GetCommandCount(), index, name);
}

// ---- Commands and events ----

void UmbrascopePlugin::DoCommand(long index) {
  // The about box needs no analysis, so it is answered before the document is initialised.
  if (index == kAbout) {
    PortSetAlertTexts(Str255("Umbrascope Shadow Analyzer"), nullptr, nullptr, nullptr);
    PortAlert(kAboutAlert);
    return;
  }
  // Refused before the initialisation, so that a wrong index does not set off a whole calculation.
  if (index < kAbout || index > kLastCommand) {
    PortBeep(UmbrascopePlugin::kRefusedBeep);
    return;
  }
  // Read before InitDocument, which sets the flag; afterwards a first activation could not be told
  // from a later one.
  const bool firstActivation = !initialised_;
  if (firstActivation) InitDocument();
  switch (index) {
    case kControlPanel:
      ShowControlPanel();
      break;
    case kShadowFile:
      // The first activation's check has just named the role the model lacks (alert 7014).
      ExportShadowFile(firstActivation && MissingInputMessage() != 0);
      break;
    case kADXFile:
      ExportADX();
      break;
    case kRatioReport:
      ExportRatioReport();
      break;
    case kSettings:
      RunSettingsDialog();
      break;
    default:
      PortBeep(UmbrascopePlugin::kRefusedBeep);
      break;
  }
}

void UmbrascopePlugin::DocumentActivated() {
  MakeCurrentDataObject();
  if (HoldsPanel()) gPanel->Attach(geometryPresent_, sitePresent_, areasPresent_, this);
}

void UmbrascopePlugin::DocumentDeactivated() {
  if (HoldsPanel()) gPanel->HideUnlessDialog();
}

void UmbrascopePlugin::ModelRebuilt() {
  if (HoldsPanel()) ReloadKeepingInputs();
}

void UmbrascopePlugin::HandleEvent(const BrokerRecord& record) {
  // The channel is tested first because the cast below is unchecked: only records of channel 1 are
  // taken for scene clicks.
  if (record.channel != 1 || !HoldsPanel() || !gPanel->PickIcon() || !gPanel->PickIcon()->IsSticky()) return;
  const auto& click = static_cast<const SceneClickEvent&>(record);
  auto* scene = static_cast<D3Scene*>(click.scene);
  if (!scene) return;
  // The click packs both coordinates into one word, vertical in the upper half: 0x00640032 is v =
  // 100, h = 50. The SInt16 casts bring back negative positions, 0xFFFF being -1.
  Point where;
  where.v = SInt16(std::uint32_t(click.word2) >> 16);
  where.h = SInt16(std::uint32_t(click.word2) & 0xFFFF);
  TQ3Point3D point{};
  if (PickStudyPoint(*scene, where, &point)) gPanel->ShowPickedPoint(point.x, point.y, point.z);
}

// ---- Control panel ----

UmbrascopeControlPanel* UmbrascopePlugin::SharedPanel() { return gPanel; }
void UmbrascopePlugin::ForgetControlPanel() { gPanel = nullptr; }
bool UmbrascopePlugin::DialogOpen() { return gDialogOpen; }
void UmbrascopePlugin::SetDialogOpen(bool open) { gDialogOpen = open; }
bool UmbrascopePlugin::HoldsPanel() const { return holdsPanel_ && gPanel; }

void UmbrascopePlugin::ShowControlPanel() {
  if (!gPanel) {
    auto* panel = new (std::nothrow) UmbrascopeControlPanel;
    FailNIL(panel);
    // Set before Init, so SharedPanel already finds the panel while it is being built; the handler
    // below takes this back if Init throws.
    gPanel = panel;
    try {
      panel->Init(gApplication, Rect{0, 0, 10, 10});
    } catch (...) {
      // Nothing half-built stays: the window takes its panes along.
      panel->Dispose();
      gPanel = nullptr;
      throw;
    }
  }
  // Reached only with a complete panel, whether just made or opened earlier by another instance.
  // Attaching then turns it to this document.
  holdsPanel_ = true;
  gPanel->Attach(geometryPresent_, sitePresent_, areasPresent_, this);
}


// ---- Set-up and first activation ----

void UmbrascopePlugin::Setup() {
  // ClearResults resets initialised_ but not setUp_. Reload depends on this: InitDocument calls
  // Setup again after the new settings have been applied, and a second run would overwrite them
  // with the defaults.
  if (setUp_) return;
  initialised_ = geometryPresent_ = areasPresent_ = sitePresent_ = false;
  holdsPanel_ = false;
  gDefaultPreferences.LoadDefaults(*this);
  ApplySettingsRecord(gDefaultPreferences);
  options_ = DisplayOptions{};
  SetDefaultRegulation();
  setUp_ = true;
}

// Each object must stand in the slot named for it, since the display code picks results by index
// and GetCheckPoints casts by it. Assigning to a slot deletes the object it held before.
void UmbrascopePlugin::MakeResults() {
  results_[kPerimeterLines] = std::make_unique<UMBPerimeterLines>(*this);
  results_[kCheckPoints] = std::make_unique<UMBCheckPoints>(*this);
  results_[kShadowOutlines] = std::make_unique<UMBShadowOutlines>(*this);
  results_[kShadowOutlinesCompound] = std::make_unique<UMBShadowOutlinesCmpnd>(*this);
  results_[kRegulationContours] = std::make_unique<UMBShadowContours>(*this);
  results_[kHourlyContours] = std::make_unique<UMBShadowContoursHourly>(*this);
  results_[kRegulationContoursCompound] = std::make_unique<UMBShadowContoursCmpnd>(*this);
  results_[kHourlyContoursCompound] = std::make_unique<UMBShadowContoursHourlyCmpnd>(*this);
}

void UmbrascopePlugin::InitDocument(const UmbRegulationAreas* table) {
  Setup();
  if (initialised_) return;
  // The check points and the perimeter lines stop alike on one cause: it is told once.
  FailureReport report;
  // The earlier cursor state is kept and put back at the end, so a caller that was already busy
  // stays so.
  const Boolean wasBusy = SetCursorBusy(true);
  // Only the count is reset; the heights and time lists already in the slots are not touched by
  // this line.
  inputs_.areas.count = 0;
  if (DPDocument* document = GetDocument()) {
    // The building: whatever the model holds that is no named group.
    D3Object building(Q3DisplayGroup_New());
    TQ3Uns32 count = 0;
    if (building.Get()) {
      document->FindGroup("default", building.Get());
      Q3Group_CountObjects(building.Get(), &count);
    }
    // The temporary group only answers whether there is a building at all; the extraction itself
    // works on the whole model. If the group could not be made, the count stays 0 and nothing is
    // extracted.
    if (count)
      UmbExtractGeometry(document->GetModel(), inputs_.modelArrays, inputs_.settings.model, inputs_.site,
                         inputs_.areas);
    // The temporary group gives up its references to the building's objects; the model keeps its
    // own.
    if (building.Get()) Q3Group_EmptyObjects(building.Get());
  }
  // Merging goes by area name, so it has to follow the extraction that finds the areas. It comes
  // before the check and the calculations so that they see the merged values.
  if (table) inputs_.areas.MergeSettings(*table);
  // This sets the three presence flags that decide below which calculations may run.
  CheckInputs(true);
  sunScale_ = std::make_unique<UMBSunScale>(*this);
  MakeResults();
  // Check points need the building, the areas and the site together, while the perimeter lines
  // need the site alone.
  if (geometryPresent_ && areasPresent_ && sitePresent_) results_[kCheckPoints]->Calculate();
  if (sitePresent_) results_[kPerimeterLines]->Calculate();
  if (geometryPresent_) {
    sunScale_->Reset();
    sunScale_->SetDefaults();
    sunScale_->Build();
  }
  UpdateResultDisplay();
  // Set only once everything has succeeded: if an exception leaves this method earlier, the next
  // command goes through the extraction and calculation again.
  initialised_ = true;
  SetCursorBusy(wasBusy);
}

void UmbrascopePlugin::UpdateResultDisplay() {
  // Failures from the calls below share one alert. When InitDocument is the caller, its own report
  // is the outer one and the alert waits for that.
  FailureReport report;
  // With the default options the mask is kComplies, kInner and kOuter together; violationsOnly
  // takes out kComplies. It is set before the check points are shown at the end of this method.
  if (UMBCheckPoints* points = GetCheckPoints())
    points->SetDisplayMask(std::uint8_t((options_.violationsOnly ? 0 : UMBCheckPointRecord::kComplies) |
                                        (options_.innerPerimeter ? UMBCheckPointRecord::kInner : 0) |
                                        (options_.outerPerimeter ? UMBCheckPointRecord::kOuter : 0)));
  // A slot without an object is passed over, so this method can also run before the results are
  // made.
  const auto showOrHide = [&](Result which, bool show) {
    if (UMBData* result = results_[which].get()) {
      if (show)
        result->Show();
      else
        result->Hide();
    }
  };
  if (sunScale_) {
    if (options_.sunScale)
      sunScale_->Show();
    else
      sunScale_->Hide();
  }
  showOrHide(kPerimeterLines, options_.perimeterLines);
  if (options_.methodSimple) {
    showOrHide(kShadowOutlines, options_.outlines);
    showOrHide(kHourlyContours, options_.hourlyContours);
    showOrHide(kRegulationContours, options_.regulationContours);
  } else {
    showOrHide(kShadowOutlinesCompound, options_.outlines);
    showOrHide(kHourlyContoursCompound, options_.hourlyContours);
    showOrHide(kRegulationContoursCompound, options_.regulationContours);
  }
  showOrHide(kCheckPoints, options_.checkPoints);
}

void UmbrascopePlugin::ClearResults() {
  ResetInputs();
  sunScale_.reset();
  for (auto& result : results_) result.reset();
  initialised_ = false;
}

// ---- Reloads ----

void UmbrascopePlugin::Reload(const UmbPreferences* settings, const UmbRegulationAreas* table) {
  if (DPDocument* document = GetDocument()) document->RemoveGroups();
  UMBProgressDialog* notice = OpenProgressNotice();
  MakeCurrentDataObject();
  // Both the settings and the table are copied out first, because ClearResults resets the inputs
  // they come from.
  UmbPreferences keptSettings;
  GetSettingsRecord(keptSettings);
  const UmbRegulationAreas keptTable = inputs_.areas;
  const UmbPreferences newSettings = settings ? *settings : keptSettings;
  // A copy is taken even of a table handed in: RegulationBlock gives out a reference to this
  // instance's own table, which the steps below change.
  const UmbRegulationAreas newTable = table ? *table : keptTable;
  ClearResults();
  // This has to stand between the two calls: ClearResults zeroes the settings, and InitDocument
  // extracts and calculates with them.
  ApplySettingsRecord(newSettings);
  InitDocument(&newTable);
  CloseProgressNotice(notice);
  // The rebuilt model may have gained or lost its building, site or areas, so the panel is given
  // the new flags.
  if (HoldsPanel()) gPanel->Attach(geometryPresent_, sitePresent_, areasPresent_, this);
  initialised_ = true;
}

void UmbrascopePlugin::ReloadWithSettings(const UmbPreferences& record) { Reload(&record, nullptr); }
void UmbrascopePlugin::ReloadWithRegulation(const UmbRegulationAreas& table) { Reload(nullptr, &table); }
void UmbrascopePlugin::ReloadWithInputs(const UmbPreferences& record, const UmbRegulationAreas& table) {
  Reload(&record, &table);
}
void UmbrascopePlugin::ReloadKeepingInputs() { Reload(nullptr, nullptr); }

// ---- Named result groups ----

void UmbrascopePlugin::NewResultGroup(const char* name) {
  DPDocument* document = GetDocument();
  if (!document) return;
  if (document->HasNamedGroup(name)) document->RemoveNamedGroup(name);
  D3Object* made = document->NewNamedGroup(name);
  UmbModelObject group(made->Get());
  D3TMaterial* material = nullptr;
  if (document->FindMaterial(name, &material) && material) group.ApplyMaterial(material);
  const float specular = 1.0f;
  group.AddAttribute(kQ3AttributeTypeSpecularControl, &specular);
}

bool UmbrascopePlugin::RemoveResultGroup(const char* name) {
  DPDocument* document = GetDocument();
  return document && document->HasNamedGroup(name) && document->RemoveNamedGroup(name);
}

// ---- Alerts ----

namespace {

// The failures of the current action, waiting for its outermost report's end.
int gReportDepth = 0;
std::vector<std::string> gWaitingCauses;

void ShowFailureAlert(const std::vector<std::string>& causes) {
  std::string text;
  // Each cause is a clause, so two of them read "memory ran out; a file could not be read".
  for (const std::string& cause : causes) text += (text.empty() ? "" : "; ") + cause;
  // A Str255 has one length byte and so holds at most 255 characters.
  if (text.size() > 255) text.resize(255);
  PortSetAlertTexts(Str255(text), nullptr, nullptr, nullptr);
  PortAlert(UmbrascopePlugin::kLibraryFailureAlert);
}

}  // namespace

void UmbrascopePlugin::ReportLibraryFailure(const std::string& cause) {
  if (gReportDepth == 0) {
    ShowFailureAlert({cause});
    return;
  }
  if (std::find(gWaitingCauses.begin(), gWaitingCauses.end(), cause) == gWaitingCauses.end())
    gWaitingCauses.push_back(cause);
}

// The number of exceptions in flight is noted so that a report opened during unwinding, say from a
// destructor, can still show its alert.
UmbrascopePlugin::FailureReport::FailureReport() : uncaught_(std::uncaught_exceptions()) { ++gReportDepth; }

UmbrascopePlugin::FailureReport::~FailureReport() {
  if (--gReportDepth > 0) return;
  std::vector<std::string> causes;
  // The list is emptied even when no alert follows; otherwise causes held back by an exception
  // would turn up in the alert of a later action.
  causes.swap(gWaitingCauses);
  // A report opened with 0 exceptions in flight and ended by a throw sees 1, which is above its
  // count, and stays silent.
  if (!causes.empty() && std::uncaught_exceptions() <= uncaught_) ShowFailureAlert(causes);
}

std::string UmbrascopePlugin::LibraryFailureCause() {
  using namespace shadowlib;
  std::uint32_t code = 0, detail = 0;
  if (!UmbLastError(&code, &detail)) return "the calculating library stopped without giving a reason";
  switch (code) {
    case 0:
      return "memory ran out";
    case 1: {
      // Why, where the system said it.
      Str255 text;
      const int system = UmbLastSystemError();
      // The plain wording serves both when no system error was recorded and when no text is found
      // for it.
      return system != 0 && OSErrorText(vlfiles::ErrFromErrno(system), text) ? "a file could not be written: " + text.Std()
                                                                            : "a file could not be written";
    }
    case 2:
      return "a file could not be read";
    case 3:
      if (detail == kUmbDetailModel) return "the model's faces name vertices it does not hold";
      if (detail == 1 || detail == 2) return "the buildings have more faces or vertices than a calculation can hold";
      return "the shadow outlines have more points or parts than a calculation can hold";
    case 4:
      if (detail == kUmbDetailPerimeterStart) return PerimeterFailureCause();
      return "a site edge is too short for the perimeter line";
    case 6:
      if (detail == kUmbDetailPitch) return "the calculation pitch is not above 0";
      if (detail == kUmbDetailGrid)
        return "the contour grid over the regulation areas would have more points than a calculation can take at "
               "this calculation pitch";
      if (detail == kUmbDetailTracerSplits) return "the shadow outlines cross each other too often to be traced";
      return "the calculation is too large for the numbers it can hold";
    case 7:
      if (detail == kUmbDetailTrace) return "a shadow outline could not be traced around";
      return "the calculation was interrupted";
    case 8:
      return "the file could not be opened";
    // Codes without a case above, such as 5, end here and are told by number.
    default:
      return "the calculating library stopped (error " + std::to_string(code) + ")";
  }
}

std::string UmbrascopePlugin::PerimeterFailureCause() {
  const shadowlib::UmbPolyline2D site = inputs_.SitePolygon();
  const double limit = shadowlib::UmbPerimeterDistanceLimit(&site);
  // Written as a negation so that a limit that is not a number is caught here as well as one of 0
  // or less.
  if (!(limit > 0))
    return "no edge of the site can start a perimeter line (it needs three distinct corners, one below 180 degrees)";
  // An infinite or otherwise non-finite limit cannot be put into the sentences below, so no
  // distance is named.
  if (!std::isfinite(limit)) return "a regulation distance is too long for the site";
  // The line starts on an edge longer than half its distance: the first distance of the table
  // that no edge of the site can take is the one that stopped it.
  const UmbRegulationAreas& areas = inputs_.areas;
  // The count is held to the number of slots, so that the loop stays inside the table whatever the
  // count says.
  for (int i = 0; i < std::clamp(areas.count, 0, UmbRegulationAreas::kSlotCount); ++i) {
    const shadowlib::UmbTimeList& list = areas.timeLists[i];
    for (std::uint32_t j = 0; list.distances && j < list.count; ++j) {
      // A distance equal to the limit is already too long. With a limit of 12 and distances of 5,
      // 10 and 15, the first two are passed over and 15 is named.
      if (list.distances[j] < limit) continue;
      return "the regulation distance " + UmbWholeLengthText(*this, list.distances[j]) +
             " is too long for the site: a perimeter line needs an edge of the site longer than half its "
             "distance (ending at a corner below 180 degrees), so distances below " +
             UmbWholeLengthText(*this, limit) + " can be drawn";
    }
  }
  // Reached when no distance in the table is at or above the limit; the message then gives the
  // limit alone.
  return "a regulation distance is too long for the site: distances below " + UmbWholeLengthText(*this, limit) +
         " can be drawn";
}

void UmbrascopePlugin::ShowTextAlert(const char* text) {
  std::string shown = text ? text : "";
  // The last character goes before the length is cut: 300 characters become 299 and then 255. Null
  // and empty text skip this step, as pop_back needs at least one character.
  if (!shown.empty()) shown.pop_back();
  if (shown.size() > 255) shown.resize(255);
  PortSetAlertTexts(Str255(shown), nullptr, nullptr, nullptr);
  PortAlert(kTextAlert);
}

// ---- Study point ----

bool UmbrascopePlugin::PickStudyPoint(D3Scene& scene, const Point& click, TQ3Point3D* point) {
  TQ3Point3D origin{0, 0, 0};
  scene.GetPref(kD3PrefTypePoint, kD3PrefOrigin, &origin);
  // Only the height changes; the plane stays under the sun scale, so a picked point lies level
  // with it.
  if (sunScale_) origin.y = float(sunScale_->Height());
  const float height = origin.y;
  TQ3Point3D hit{};
  if (!scene.GroundPointUnder(TQ3Point2D{float(click.h), float(click.v)}, kPickTolerance, &hit, &origin))
    return false;
  // The height is set outright, so that rounding in the intersection cannot move the point off the
  // plane. When there is no hit, the caller's point is left unchanged.
  hit.y = height;
  *point = hit;
  return true;
}

// ---- Sun scale ----

void UmbrascopePlugin::CommitDocumentChange() {
  if (sunScale_) sunScale_->CommitChange();
}

void UmbrascopePlugin::OnSunScaleFace(const shadowlib::UmbPoint3* p0, const shadowlib::UmbPoint3* p1,
                                      const shadowlib::UmbPoint3* p2, const shadowlib::UmbPoint3* p3) {
  // This array lives only for the length of the call, so AddFace must not hold on to it.
  const shadowlib::UmbPoint3* const corners[4] = {p0, p1, p2, p3};
  if (sunScale_) sunScale_->AddFace(corners);
}

void UmbrascopePlugin::OnSunScaleLine(std::uint32_t penState, const shadowlib::UmbPoint3* point) {
  // The library may call back when no sun scale exists or without a point; such a call is dropped.
  if (sunScale_ && point) sunScale_->AddLine(penState, *point);
}

void InstallShadowPlugin() {
  DPPluginManager::SetProgramMaker("Umbrascope", []() -> DPPlugin* { return new UmbrascopePlugin; });
}
