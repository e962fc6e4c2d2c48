// The shadow-analysis plug-in: a view plug-in with six commands (about, the control panel, three
// reports, the settings), named by string list 7000 of its plug-in file, of which the manager makes
// one instance per scene document. Each instance keeps the calculation inputs of its document's
// analysis (the site settings and the regulation period from a settings record; the model's
// geometry, site polygon and regulation areas; the hourly time lists), eight result objects that
// keep what the calculating library draws as named groups of the document's model, and is the
// library's data object: while a calculation runs, the library hands its results to the instance
// that started it.
//
// Implemented in UmbrascopePlugin.cpp (identity, commands, set-up, the document's analysis and
// its reloads), UmbrascopePluginInputs.cpp (the calculation inputs) and UmbrascopePluginDrawing.cpp
// (the library's call-backs: lines, circles, time labels, check points).
#pragma once

#include <array>
#include <memory>
#include <string>

#include "DPPlugin.h"
#include "Q3Types.h"
#include "UmbCalcInputs.h"
#include "UmbPreferences.h"
#include "UmbRecords.h"

class D3Scene;
class UMBCheckPoints;
class UMBData;
class UMBSunScale;
class UmbrascopeControlPanel;

class UmbrascopePlugin : public shadowlib::UmbrascopeData, public virtual DPViewPlugin {
 public:
  static constexpr long kKind = 4;
  static constexpr SInt16 kCommandNames = 7000;
  static constexpr SInt16 kIdentity = 7001;
  static constexpr SInt16 kMissingInputsAlert = 7014;
  static constexpr SInt16 kMissingInputsMessages = 7008;
  static constexpr SInt16 kLibraryFailureAlert = 7005;
  static constexpr SInt16 kTextAlert = 7012;
  static constexpr SInt16 kEmptyShadowFileAlert = 7015;
  static constexpr SInt16 kAboutAlert = 10000;
  // The plug-in's default strings (label scales, distances, ring spacing, settings).
  static constexpr SInt16 kDefaultStrings = 7007;
  // How long a refused entry or command beeps.
  static constexpr short kRefusedBeep = 50;

  // The result objects, in the order the instance keeps them.
  enum Result {
    kShadowOutlines,
    kShadowOutlinesCompound,
    kRegulationContours,
    kHourlyContours,
    kRegulationContoursCompound,
    kHourlyContoursCompound,
    kPerimeterLines,
    kCheckPoints,
    kResultCount
  };

  // Counted among the living instances; everything zero until the set-up.
  UmbrascopePlugin();
  // Deletes the result objects and frees the inputs; no longer the library's data object.
  ~UmbrascopePlugin() override;
  // A fresh instance (nothing is copied).
  DPPlugin* Clone() const override;

  // ---- Identity ----
  void GetCompanyString(StringPtr text) const override;
  void GetVersionString(StringPtr text) const override;
  void GetAboutString(StringPtr text) const override;
  long GetCommandCount() const override { return 6; }
  Boolean GetCommandName(long index, StringPtr name) override;
  Boolean IsCommandChecked(long) override { return false; }
  long GetKind() const override { return kKind; }

  // ---- Commands and events ----
  // 0: alert 10000 "Umbrascope Shadow Analyzer". 1 to 5 initialise the document first; 1 then
  // shows the control panel; 2, 3 and 4 write the reports; 5 runs the settings dialog (beeps
  // without a scene document). Other indices beep.
  void DoCommand(long index) override;
  // Makes the instance the library's data object; the panel it holds shows it.
  void DocumentActivated() override;
  // The panel it holds is hidden unless a plug-in dialog runs.
  void DocumentDeactivated() override;
  // Reloads only for the instance that holds the control panel.
  void ModelRebuilt() override;
  // Scene clicks pick a study point only while the control panel's study-point icon is sticky;
  // without the panel they change nothing.
  void HandleEvent(const BrokerRecord& record) override;

  // ---- The shared control panel ----
  // Makes the program's one panel when there is none (the out-of-memory failure when it cannot
  // be made, nothing of it left), adopts it and attaches this instance.
  void ShowControlPanel();
  // True when this instance has opened or adopted the panel and the panel exists.
  bool HoldsPanel() const;
  // The program's one panel, or null; the panel's destructor forgets it.
  static UmbrascopeControlPanel* SharedPanel();
  static void ForgetControlPanel();
  // Raised while a modal dialog of the plug-in runs: the panel then stays shown.
  static bool DialogOpen();
  static void SetDialogOpen(bool open);

  // ---- The document's analysis ----
  // Once per instance: the program-wide default record from string list 7007 applied, the
  // display options at their defaults, the default regulation.
  void Setup();
  // The set-up, then (once until the results are cleared) the inputs from the document's model,
  // the areas' heights and times from `table` by name when one is given, the input check with
  // alerts, the result objects, the check points and perimeter lines calculated when their
  // inputs are present, and the display updated.
  void InitDocument(const UmbRegulationAreas* table = nullptr);
  // Shows or hides each result by the display options (the other method's results stay as
  // they are) and sets the check points' display mask.
  void UpdateResultDisplay();
  // Resets the inputs and deletes the result objects; the document is no longer initialised.
  void ClearResults();
  // Rebuild the analysis from new inputs: the model's groups removed, the progress notice shown,
  // the results cleared, the settings applied and the document initialised again.
  void ReloadWithSettings(const UmbPreferences& record);
  void ReloadWithRegulation(const UmbRegulationAreas& table);
  void ReloadWithInputs(const UmbPreferences& record, const UmbRegulationAreas& table);
  void ReloadKeepingInputs();

  // The click (horizontal, vertical) in the scene's window on the plane through the model's
  // origin with its up vector as normal, at the sun scale's height (the origin's when there is no
  // sun scale); false when the ray runs parallel to it.
  bool PickStudyPoint(D3Scene& scene, const Point& click, TQ3Point3D* point);
  // The settings dialog (7000) on the current settings, applied when it ends with OK and they
  // changed (UmbrascopePluginDialogs.cpp). A beep without a scene document or an application.
  void RunSettingsDialog();
  // The regulation dialog (7009) on the regulation table, applied when it ends with OK; nothing
  // when the model has no regulation areas.
  void RunRegulationDialog();
  // Alert 7012 with the text (its last character dropped, at most 255 characters).
  static void ShowTextAlert(const char* text);
  // Makes the instance the library's current data object.
  void MakeCurrentDataObject() { shadowlib::gUmbCurrentDataObject = this; }
  // Alert 7005 saying why a calculation stopped: `cause` is a clause ("memory ran out"). While a
  // FailureReport lives the alert waits for the outermost one's end, and a cause already waiting
  // is not added again: an action that runs several calculations shows one alert, each cause once.
  static void ReportLibraryFailure(const std::string& cause);
  // The same with the cause of the library's last failure (LibraryFailureCause).
  void ReportLibraryFailure() { ReportLibraryFailure(LibraryFailureCause()); }
  // Why the library's last entry returned 0, in words, from the error it logged (the caller
  // clears the library's error flag before the entry, shadowlib::UmbClearErrorFlag): for a
  // perimeter line the site's edges are too short for, the first regulation distance of the
  // table that the site cannot take and the distances it can.
  std::string LibraryFailureCause();
  // The cause of a perimeter line that no edge of the site can start.
  std::string PerimeterFailureCause();
  class FailureReport {
   public:
    FailureReport();
    // The outermost shows the waiting causes in one alert 7005 (not while an exception unwinds
    // through it: the exception is reported instead).
    ~FailureReport();
    FailureReport(const FailureReport&) = delete;
    FailureReport& operator=(const FailureReport&) = delete;

   private:
    int uncaught_;
  };

  // ---- Named result groups ----
  // A new named group object of the model (one of that name before removed), with the material
  // of that name when the document has one and the specular control 1.0.
  void NewResultGroup(const char* name);
  // True when a group object of that name was removed.
  bool RemoveResultGroup(const char* name);
  // Where the call-backs draw: the display group of the result object that is calculating.
  void SetCurrentDisplayGroup(TQ3GroupObject group) { currentGroup_ = group; }

  // ---- The library's call-backs ----
  void OnResultPolyline(std::uint32_t penState, const shadowlib::UmbPoint3* point) override;
  void OnResultMark(const shadowlib::UmbPoint3* centre, double radius, double startAngle, double endAngle,
                    std::int32_t direction) override;
  void OnResultCircle(const shadowlib::UmbPoint3* centre, double radius) override;
  // Passed on to the sun scale.
  void OnSunScaleFace(const shadowlib::UmbPoint3* p0, const shadowlib::UmbPoint3* p1, const shadowlib::UmbPoint3* p2,
                      const shadowlib::UmbPoint3* p3) override;
  void OnSunScaleLine(std::uint32_t penState, const shadowlib::UmbPoint3* point) override;
  void OnCheckPoint(std::uint32_t kind, const shadowlib::UmbPoint3* point, std::uint32_t seconds, std::uint32_t flags,
                    std::uint32_t tagA, std::uint32_t tagB) override;
  // The length in the document's typed-length unit; unchanged when it cannot be converted.
  double ConvertLength(double length) override;
  UmbrascopePlugin* Self() { return this; }
  // The time labels gathered during the run (one per curve, at its point nearest the viewer's
  // side, smallest z'), as 3D text in the group; the store is emptied. The label scale is item 1
  // of string list 7007 ("x y z"), 1.5 in each axis when it cannot be read.
  void AddTimeLabels(TQ3GroupObject group);
  // A label's text: hours, a full stop, two-digit minutes ("4.00", "2.05").
  static std::string TimeLabelText(const shadowlib::UmbDms& time);
  // The shade intervals of a point of the plane at the height over the regulation period.
  std::uint32_t RunPointShadowTimes(const shadowlib::UmbPoint2& point, double height, shadowlib::UmbDms* total,
                                    shadowlib::UmbInterval** intervals);

  // ---- Sun scale ----
  // The sun scale, or null before the first activation.
  UMBSunScale* GetSunScale() const { return sunScale_.get(); }
  // Tells the document of a pending change of the shown sun scale (after the panel moved or set
  // it up).
  void CommitDocumentChange();

  // ---- Reports ----
  // Each asks for a file (cancel: nothing written) and writes it to a temporary file beside it,
  // put in its place only when whole; the file gets the type 'TEXT' and creator 'R*ch'. A file
  // that cannot be written raises the program exception kDEErrorErrorWritingFile; a library
  // writer's failure shows alert 7005. An existing file stays as it was on any failure.
  // The check points with their shade times ("Shadow File Name", "shadows.txt"). A file without
  // check points is written all the same (empty), and alert 7015, a note, then names the file and
  // why: the input the model lacks (list 7008), or that no check point lies in a regulation area.
  // With `lackSaid` (the command's first activation has just shown alert 7014) it leaves out the
  // input the model lacks.
  void ExportShadowFile(bool lackSaid = false);
  // The site, regulation and building for other tools ("ADX File Name", "output.adx").
  void ExportADX();
  // The sun's direction and shadow ratios every 5 minutes ("Bairitsu File Name", "bairitsu.txt").
  void ExportRatioReport();
  // The site settings' head (north, latitude, longitude, declination, time offset and mode) with
  // the period and its step, as the sun scale and the ratio report give them to the library.
  shadowlib::UmbSiteTimes SiteTimes(const shadowlib::UmbTimes& period, const shadowlib::UmbDms& step) const;
  // The shadow text file: a line per check point (number, coordinates in the typed-length unit,
  // total shade time, the intervals).
  std::string ShadowFileText();

  // ---- Calculation inputs ----
  // Takes calcPitch, accuracy, height, the three angles and the period from the record; each
  // hourly list gets end hour - start hour + 1 entries (0 to 24) over the hour list, which holds
  // the hours from the start on; then the period is fitted to the day (NormaliseTimeWindow).
  void ApplySettingsRecord(const UmbPreferences& record);
  // The inverse: a new record from the inputs.
  void GetSettingsRecord(UmbPreferences& record) const;
  // True when the angles, calcPitch, accuracy, height and the period equal the record's (floats
  // compared exactly).
  bool SameSettings(const UmbPreferences& record) const;
  UmbRegulationAreas& RegulationBlock() { return inputs_.areas; }
  // The areas take heights and time lists from `table` by name.
  void CopyRegulationBlock(const UmbRegulationAreas& table) { inputs_.areas.MergeSettings(table); }
  // Zeroes the settings block, the hour list and the period, forgets the site polygon and sets
  // the area count to 0; the rest of the table and the hourly lists stay.
  void ResetInputs();
  // Frees the site polygon and the geometry arrays, then resets.
  void FreeInputs();
  // The default regulation: heights and the two distances from string list 7007 (items 4, 6, 7,
  // lengths in the document's units; an unreadable item gives 0), and in every slot the times
  // 4:00:00 and 2:30:00 (slot 1: 5:00:00 and 3:00:00) at the inner and outer distance.
  void SetDefaultRegulation();
  // Fits the period to the day of the site settings: a start at or before the sunrise hour moves
  // to the first whole hour after sunrise, an end after the sunset hour to the sunset hour, both
  // on the hour; the hourly lists and the hour list follow (at most 24 hours).
  void NormaliseTimeWindow();
  // Sets the three input flags and makes the areas and the site counter-clockwise. When something
  // is missing and `showAlert`, alert 7014 shows the message of list 7008 for the first missing
  // of geometry, site and areas. True when nothing is missing.
  bool CheckInputs(bool showAlert);
  // By the input flags: the message of list 7008 for the first missing of geometry, site and
  // areas, or 0 when nothing is missing.
  SInt16 MissingInputMessage() const;

  // Half the shoelace sum over the edges, the closing edge included: positive counter-clockwise.
  static double SignedArea(const shadowlib::UmbPoint2* points, std::uint32_t count);
  static void ReversePolygon(shadowlib::UmbPoint2* points, std::uint32_t count);

  // ---- State ----
  struct DisplayOptions {
    bool methodSimple = false;
    bool outlines = false;
    bool hourlyContours = false;
    bool regulationContours = false;
    bool perimeterLines = false;
    bool checkPoints = false;
    bool sunScale = false;
    bool violationsOnly = false;
    bool innerPerimeter = true;
    bool outerPerimeter = true;
  };
  DisplayOptions& Options() { return options_; }
  UmbCalcInputs& Inputs() { return inputs_; }
  const UmbCalcInputs& Inputs() const { return inputs_; }
  bool GeometryPresent() const { return geometryPresent_; }
  bool RegulationAreasPresent() const { return areasPresent_; }
  bool SitePolygonPresent() const { return sitePresent_; }
  bool IsInitialised() const { return initialised_; }
  // The result object, or null before the first activation.
  UMBData* GetResult(Result which) const { return results_[which].get(); }
  UMBCheckPoints* GetCheckPoints() const;
  // Living instances (program-wide) and the program-wide default settings record.
  static long InstanceCount();
  static const UmbPreferences& DefaultPreferences();

 private:
  // The hourly lists: `count` entries over the hour list and the default distances.
  void SetHourlyLists(std::int32_t count);
  // The reload pattern: kept or new settings and table.
  void Reload(const UmbPreferences* settings, const UmbRegulationAreas* table);
  void MakeResults();

  UmbCalcInputs inputs_;
  DisplayOptions options_;
  bool geometryPresent_ = false;
  bool areasPresent_ = false;
  bool sitePresent_ = false;
  bool initialised_ = false;
  bool setUp_ = false;
  bool holdsPanel_ = false;
  TQ3GroupObject currentGroup_ = nullptr;
  std::array<std::unique_ptr<UMBData>, kResultCount> results_;
  std::unique_ptr<UMBSunScale> sunScale_;
};

// Makes the plug-in manager make this class for the plug-in file "Umbrascope".
void InstallShadowPlugin();

// A point of the calculating library's site frame in the scene model's axes: the library's height
// (z) is the model's y, and its x and y run against the model's z and x.
inline TQ3Point3D UmbToModel(const shadowlib::UmbPoint3& p) {
  return TQ3Point3D{static_cast<float>(-p.y), static_cast<float>(p.z), static_cast<float>(-p.x)};
}
