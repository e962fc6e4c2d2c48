// The screen's pixels in memory an X server reads itself (its MIT-SHM extension), shown in SDL's
// window without being sent: the screen lives in them, so that showing what changed copies nothing
// on the program's side. Only where the server runs on this machine, grants the memory and shows
// the window with 32-bit pixels of the screen's own layout (0x00RRGGBB, this machine's byte
// order); elsewhere the backend shows the screen through SDL's window surface.
//
// It works on SDL's own connection to the display, in the thread that pumps SDL's events.
#pragma once

#include <string>
#include <vector>

#include "MacTypes.h"
#include "Pictures.h"

struct SDL_Window;

namespace vlsdl {

class X11SharedImage {
 public:
  X11SharedImage() = default;
  ~X11SharedImage();
  X11SharedImage(const X11SharedImage&) = delete;
  X11SharedImage& operator=(const X11SharedImage&) = delete;

  // Pixels of width by height for the window, white; false (and closed) where SDL does not show
  // the window on X, the server cannot share memory with this process (a remote display, no
  // MIT-SHM, a server that refuses the memory) or its pixels are laid out otherwise, or when the
  // program is built without X11.
  bool Open(SDL_Window* window, int width, int height);
  // Gives the memory back; whatever lives in the pixels must have left them first.
  void Close();
  bool IsOpen() const;
  Ptr Pixels() const;
  long RowBytes() const;
  int Width() const;
  int Height() const;

  // Shows the rectangles of the pixels (inside them) in the window at the same places. The server
  // takes them after this returns: WaitShown before the pixels change again.
  void Show(const std::vector<Rect>& rects);
  // Waits until the server has taken what Show gave it, when it has not yet (at once when it said
  // so already, which it does when done); the pixels may change once it returns.
  void WaitShown();
  // Whether the server may still be reading what Show gave it.
  bool Showing() const;
  // The type of the events that tell the program the server has taken what Show gave it, on that
  // connection (an Xlib Display); -1 when it has none.
  static int CompletionType(void* connection);
  // What the window shows, as the server has it; false with *error when it cannot be read (the
  // window not viewable, or partly off the screen).
  bool ReadShown(vlui::Picture* picture, std::string* error) const;

 private:
  struct Impl;
  Impl* impl = nullptr;
};

}  // namespace vlsdl
