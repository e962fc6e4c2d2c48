// A press held while the mouse goes along the points (global), then let go: what a tool's drag
// polls. It allocates nothing while it plays, so that in the memory tables only the program's
// own steps fail.
#pragma once

#include <cstddef>
#include <vector>

#include "Events.h"

class HeldDrag : public vlui::EventSource {
 public:
  explicit HeldDrag(const std::vector<Point>& path) : path_(path) {
    vlui::SetMouse(path_.front());
    vlui::SetButton(true);
    previous_ = vlui::SetEventSource(this);
  }
  ~HeldDrag() override {
    vlui::SetEventSource(previous_);
    vlui::SetButton(false);
  }
  HeldDrag(const HeldDrag&) = delete;
  HeldDrag& operator=(const HeldDrag&) = delete;
  void Refill() override {}
  void PollFor(vlui::PollKind kind) override {
    if (kind != vlui::PollKind::kButton) return;
    if (next_ < path_.size())
      vlui::SetMouse(path_[next_++]);
    else
      vlui::SetButton(false);
  }

 private:
  const std::vector<Point>& path_;
  std::size_t next_ = 1;
  vlui::EventSource* previous_ = nullptr;
};
