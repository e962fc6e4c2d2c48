// A drag for the benchmarks of panes: the button held while the pane polls it, the mouse a step
// further at each poll of the button, then let go. What else a poll does (a backend taking its
// input) is the caller's, before the step.
#pragma once

#include <functional>
#include <utility>

#include "Events.h"

namespace vlbench {

class DragSteps : public vlui::EventSource {
 public:
  DragSteps(Point from, int steps, SInt16 stepWidth, std::function<void(vlui::PollKind)> onPoll = nullptr)
      : at(from), left(steps), width(stepWidth), onPoll(std::move(onPoll)) {
    vlui::SetMouse(at);
    vlui::SetButton(true);
  }
  void Refill() override {}
  void PollFor(vlui::PollKind kind) override {
    if (onPoll) onPoll(kind);
    if (kind != vlui::PollKind::kButton) return;
    if (left-- > 0) {
      at.h = SInt16(at.h + width);
      vlui::SetMouse(at);
    } else {
      vlui::SetButton(false);
    }
  }

 private:
  Point at;
  int left;
  SInt16 width;
  std::function<void(vlui::PollKind)> onPoll;
};

}  // namespace vlbench
