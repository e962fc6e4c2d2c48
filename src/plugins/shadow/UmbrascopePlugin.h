// The shadow-analysis plug-in: a view plug-in with six commands (about, the control panel, three
// reports, the settings), named by string list 7000 of its plug-in file, of which the manager makes
// one instance per scene document. Each instance keeps the calculation inputs of its document's
// analysis: the site settings and the regulation period from a settings record, the model's
// geometry, site polygon and regulation areas, and the hourly time lists.
//
// Implemented in UmbrascopePlugin.cpp (identity, installation) and UmbrascopePluginInputs.cpp
// (the calculation inputs).
#pragma once

#include "DPBuiltinPlugin.h"
#include "UmbCalcInputs.h"
#include "UmbPreferences.h"

class UmbrascopePlugin : public DPBuiltinPlugin<DPViewPlugin, 4, 7000, 6> {
 public:
  static constexpr SInt16 kMissingInputsAlert = 7014;
  static constexpr SInt16 kMissingInputsMessages = 7008;

  UmbrascopePlugin() = default;
  ~UmbrascopePlugin() override;
  DPPlugin* Clone() const override;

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

  // Half the shoelace sum over the edges, the closing edge included: positive counter-clockwise.
  static double SignedArea(const shadowlib::UmbPoint2* points, std::uint32_t count);
  static void ReversePolygon(shadowlib::UmbPoint2* points, std::uint32_t count);

  UmbCalcInputs& Inputs() { return inputs_; }
  const UmbCalcInputs& Inputs() const { return inputs_; }
  bool GeometryPresent() const { return geometryPresent_; }
  bool RegulationAreasPresent() const { return areasPresent_; }
  bool SitePolygonPresent() const { return sitePresent_; }

 private:
  // The hourly lists: `count` entries over the hour list and the default distances.
  void SetHourlyLists(std::int32_t count);

  UmbCalcInputs inputs_;
  bool geometryPresent_ = false;
  bool areasPresent_ = false;
  bool sitePresent_ = false;
};

// Makes the plug-in manager make this class for the plug-in file "Umbrascope".
void InstallShadowPlugin();
