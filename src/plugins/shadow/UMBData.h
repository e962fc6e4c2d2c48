// The shadow analysis's result objects: each runs one calculation of the calculating library
// through its owner and keeps what the library draws in a display group of its own. Showing a
// result puts that group into the document's model inside a named group object whose name (the
// element name) lets the user give each kind of result a material of that name.
//
// A calculation whose inputs are missing (the class's input test) does nothing and leaves the
// object uncalculated. A library failure shows alert 7005 with its cause (once for one action,
// UmbrascopePlugin::FailureReport); what was drawn stays and the object counts as calculated.
#pragma once

#include <cstdint>
#include <functional>

#include "D3Object.h"
#include "UmbRecords.h"

class UmbrascopePlugin;

// The library's mode word during a run: what the call-backs draw.
enum UmbLibraryMode : std::uint32_t {
  kUmbNoMode = 0,
  kUmbContourMode = 1,
  kUmbOutlineMode = 2,
  kUmbHourlyMode = 3,
  kUmbCheckPointMode = 4,
  kUmbPerimeterMode = 5,
};

class UMBData {
 public:
  // Makes the display group; raises the program exception when it cannot be made.
  explicit UMBData(UmbrascopePlugin& owner);
  virtual ~UMBData() = default;
  UMBData(const UMBData&) = delete;
  UMBData& operator=(const UMBData&) = delete;

  // Calculates first when not calculated (or stale); then the named group of the element name is
  // made anew with the display group in it.
  virtual void Show();
  // Removes the named group of the element name when the model holds one.
  virtual void Hide();
  virtual void Toggle();
  // Hides a shown result, then empties the display group.
  virtual void Clear();
  // The base part of every calculation: Clear, a new (empty) named group, the display group made
  // the owner's current one, calculated raised.
  virtual void Calculate();
  virtual void SetTag(std::int32_t tag) { tag_ = tag; }
  virtual bool IsShown() const { return shown_; }
  virtual bool IsStale() const { return stale_; }
  // The element name, a C string of at most 255 characters.
  virtual const char* GetName() const = 0;

  bool IsCalculated() const { return calculated_; }
  TQ3GroupObject DisplayGroup() const { return group_.Get(); }

 protected:
  // Makes the owner the library's data object, runs the entry, reports a 0; answers it.
  bool Run(const std::function<std::uint32_t()>& entry);
  // The base calculation, then the run in the library mode, then the time labels.
  void RunLabelled(std::uint32_t mode, const std::function<std::uint32_t()>& entry);

  UmbrascopePlugin& owner_;
  D3Object group_;
  bool shown_ = false;
  bool stale_ = false;
  bool spare_ = true;
  bool calculated_ = false;
  std::int32_t tag_ = 0;
};

// The hourly inputs: a copy of the owner's inputs whose time window is fitted to the day and whose
// hour list holds 1 to 24 hours, the hourly lists over the copy's list; shares the owner's arrays.
struct UmbHourlyInputs {
  explicit UmbHourlyInputs(UmbrascopePlugin& owner);
  UmbHourlyInputs(const UmbHourlyInputs&) = delete;
  UmbHourlyInputs& operator=(const UmbHourlyInputs&) = delete;

  shadowlib::UmbSettings settings;
  shadowlib::UmbTimes window;
  shadowlib::UmbDms hours[24];
  shadowlib::UmbTimeList hourly[15];
  double height = 0.0;
  double calcPitch = 0.0;
};

// A copy of a time list with its own arrays: its times, and as many distances, of which the first
// two are copied (a list carries two) and the others are zero.
struct UmbTimeListCopy {
  explicit UmbTimeListCopy(const shadowlib::UmbTimeList& list);
  UmbTimeListCopy(const UmbTimeListCopy&) = delete;
  UmbTimeListCopy& operator=(const UmbTimeListCopy&) = delete;
  ~UmbTimeListCopy();
  shadowlib::UmbTimeList list;
};

#define VL_UMB_RESULT(Class, Name)                        \
  class Class : public UMBData {                          \
   public:                                                \
    using UMBData::UMBData;                               \
    void Calculate() override;                            \
    const char* GetName() const override { return Name; } \
  };

VL_UMB_RESULT(UMBShadowOutlines, "UMB_ShadowOutlinesSimple")
VL_UMB_RESULT(UMBShadowOutlinesCmpnd, "UMB_ShadowOutlinesCompound")
VL_UMB_RESULT(UMBShadowContours, "UMB_ShadowContoursSimple")
VL_UMB_RESULT(UMBShadowContoursCmpnd, "UMB_ShadowContoursCompound")
VL_UMB_RESULT(UMBShadowContoursHourly, "UMB_ShadowContoursHourlySimple")
VL_UMB_RESULT(UMBShadowContoursHourlyCmpnd, "UMB_ShadowContoursHourlyCompound")
VL_UMB_RESULT(UMBPerimeterLines, "UMB_PerimeterLines")

#undef VL_UMB_RESULT
