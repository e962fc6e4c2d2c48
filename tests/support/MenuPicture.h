// What the screen shows with a menu of the bar open: the mouse presses on its title, moves onto
// each item of a path (opening its submenu), keeps still a few polls, and the picture is taken
// before it lets go outside every menu, choosing nothing.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CMenuManager.h"
#include "Events.h"
#include "Golden.h"
#include "Menus.h"
#include "Ticks.h"

namespace vltest {

// The hand on the mouse while the menu is tracked.
class MenuHand : public vlui::EventSource {
 public:
  explicit MenuHand(std::vector<std::string> path) : path_(std::move(path)) {}
  void Refill() override {}
  void PollFor(vlui::PollKind kind) override {
    vlclock::Advance(1);
    if (kind != vlui::PollKind::kButton || done_) return;
    Rect r;
    if (next_ < path_.size()) {
      if (vlui::OpenMenuItemRect(path_[next_], nullptr, nullptr, &r)) {
        vlui::SetMouse(Point{SInt16((r.top + r.bottom) / 2), SInt16(r.left + 10)});
        ++next_;
      }
      return;
    }
    if (++still_ < 3) return;
    picture = vlui::ScreenPicture();
    vlui::SetMouse(Point{700, 1000});
    vlui::SetButton(false);
    vlui::PostEvent(mouseUp, 0, 0);
    done_ = true;
  }
  vlui::Picture picture;

 private:
  std::vector<std::string> path_;
  std::size_t next_ = 0;
  int still_ = 0;
  bool done_ = false;
};

// What the screen shows with the menu of that title open and the path's submenus open in it.
inline vlui::Picture OpenMenuPicture(const std::string& title, std::vector<std::string> path) {
  gMenuManager->SyncMenus();
  PortDrawMenuBar();
  Rect r{};
  EXPECT_TRUE(vlui::MenuTitleRect(vlui::FindMenuByTitle(title), &r)) << title;
  MenuHand hand(std::move(path));
  vlui::SetEventSource(&hand);
  const Point at{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)};
  vlui::SetMouse(at);
  vlui::SetButton(true);
  EXPECT_EQ(PortMenuSelect(at), 0);
  vlui::SetEventSource(nullptr);
  return hand.picture;
}

}  // namespace vltest
