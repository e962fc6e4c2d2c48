// The walk-through editor's tests: scene models with the program's resources, a screen and the
// shell's application (so that windows and modal dialogs run), the virtual clock, and input
// given step by step each time the program asks for an event.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "../model/ModelTestSupport.h"
#include "AlertAnswers.h"
#include "Events.h"
#include "Format.h"
#include "RenderSupport.h"
#include "model/D3MovieSequence.h"

class CQD3DWalkThruDirector;
class CWindow;
class CQD3DCameraTable;
class D3Scene;
class VLApplication;

namespace walkthrutest {

// Input played to the program: each step runs when it next asks for an event and none waits.
class StepInput : public vlui::EventSource {
 public:
  void Refill() override;
  void PollFor(vlui::PollKind kind) override;
  void Then(std::function<void()> step) { steps.push_back(std::move(step)); }
  bool Done() const { return steps.empty(); }

 private:
  std::deque<std::function<void()>> steps;
  int idleRefills = 0;
};

// A key frame at (x, 1, 2) looking along -z with the duration and caption.
D3KeyFrame Frame(float x, std::int32_t duration = 60, const char* caption = nullptr);
// The eye x of every frame of the movie, in order.
std::vector<float> EyeXs(const D3MovieSequence& movie);
std::string CaptionOf(const D3KeyFrame& frame);

class WalkThruFixture : public modeltest::ModelFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The editor opened as command 5016 opens it.
  CQD3DWalkThruDirector* OpenEditor();
  CQD3DCameraTable* Table();
  // A rendering scene on the model drawing into a canvas of its own, its camera at eye x.
  D3Scene& NewScene(D3Model& model, float eyeX = 0.0f);
  // Frames with eye x 0 to count - 1 (duration 60) in the model's movie, the last current.
  void FillMovie(D3Model& model, int count);
  // The test's model holds `count` frames, shown by the open editor.
  void Show(int count);
  // Selects exactly these rows of the table.
  void SelectRows(std::initializer_list<long> rows);
  // The window drawn as the run loop draws it (its pending updates handled); compared with the
  // golden picture.
  testing::AssertionResult WindowShows(CWindow* window, const std::string& golden);
  // The button's title and whether it is active.
  std::string ButtonState(SInt16 item);

  // The test's model and a scene on it, made for every test.
  D3Model* model = nullptr;
  D3Scene* scene = nullptr;
  StepInput input;
  vltest::AlertAnswers alerts;
  VLApplication* app = nullptr;
  std::vector<std::unique_ptr<q3test::Canvas>> canvases;
  std::vector<std::unique_ptr<D3Scene>> renderScenes;
  // The length format a document opened by an earlier test left; the dialogs' goldens show
  // lengths in the program's first format.
  Format savedLengthFormat;
};

}  // namespace walkthrutest
