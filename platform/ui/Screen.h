// The one virtual screen: a 32-bit framebuffer (0x00RRGGBB pixels) that the ui layer draws
// everything into, with the menu bar along its top. Global coordinates are the framebuffer's:
// (0, 0) is its top-left pixel. The area below the menu bar is the frame's client area, where
// the document windows (the frame's children), the floating palettes and the dialogs live.
//
// A backend makes the screen at start-up (default 1024 by 768), presents its pixels, and tells
// the ui layer when the native window changes size.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "MacTypes.h"
#include "QuickDraw.h"

namespace vlui {

constexpr int kDefaultScreenWidth = 1024;
constexpr int kDefaultScreenHeight = 768;
constexpr int kMinScreenWidth = 320;
constexpr int kMinScreenHeight = 240;

// Makes (or remakes) the screen at the size: the framebuffer, the desktop, the menu bar and an
// empty window list. Sizes are clamped to at least the minimum and at most 8192. A screen made
// again forgets every window.
void InitScreen(int width = kDefaultScreenWidth, int height = kDefaultScreenHeight);
// Frees the screen and everything on it (windows, menus shown, dialogs).
void ShutdownScreen();
bool ScreenReady();

// The native window changed size: the framebuffer follows, windows keep their places (a window
// whose title bar would leave the client area is moved back into it) and everything is redrawn.
void ResizeScreen(int width, int height);

// The framebuffer in pixels the caller keeps (a backend's memory that the display reads itself,
// so that showing the screen copies nothing): the screen's size, 32 bits, rows rowBytes apart.
// The picture is copied over and every window draws there from now on. Null gives the screen
// pixels of its own again, with the picture. The caller keeps the pixels until the screen leaves
// them: by this call, ResizeScreen (after which the screen has pixels of its own) or
// ShutdownScreen. False, with nothing changed, without a screen, for rows too short or when
// pixels of its own cannot be had.
bool UseScreenPixels(Ptr pixels, long rowBytes);

// A wait for a reader of the screen's pixels outside the program: a backend that hands them to a
// display which takes them after its present returns sets it, so that the present need not wait.
// It runs once, before anything next writes into the screen's pixels (every drawing of the drawing
// layer there, and the writers that note their own changes), and is then forgotten; an empty one
// forgets the one set. The setter keeps what it refers to alive until then or sets another.
void WaitBeforeScreenWrites(std::function<void()> wait);

int ScreenWidth();
int ScreenHeight();
// (0, 0, height, width).
Rect ScreenBounds();
// The frame's client area: the screen below the menu bar.
Rect ClientRect();
// The framebuffer's pixels (null before InitScreen).
const PixMap* ScreenPixMap();
// A port on the whole screen (global coordinates, no clipping by windows): for drag outlines
// and the menu bar. The caller restores the current port afterwards.
GrafPtr ScreenPort();

// What changed on the screen since a backend last took it, so that a backend shows only that:
// every drawing into the screen through the drawing layer (windows' ports, the menu bar, dialogs)
// notes the rectangle it touched by itself. Pixels written into the framebuffer by other means
// are noted by their writer: with their rectangle (global coordinates), or without one for the
// whole screen.
void NoteScreenChanged();
void NoteScreenChanged(const Rect& changed);
// Whether anything changed since the changes were last taken.
bool ScreenChanged();
// The changed rectangles, taken (none remain): inside the screen, none inside another, at most
// kMaxScreenChanges (rectangles that meet are merged, and more are merged into the one that holds
// them all).
std::vector<Rect> TakeScreenChanges();
constexpr std::size_t kMaxScreenChanges = 16;

// One rectangle of the screen (global coordinates) followed for its owner, who copies a picture
// there and then copies on only what changed in the picture: whether anything else was drawn
// there since. Setting it again (any owner) starts anew; a new screen ends it.
void FollowScreenArea(const void* owner, const Rect& area);
// True when the owner's area is the one followed and nothing was drawn into it since it was set.
bool ScreenAreaUntouched(const void* owner, const Rect& area);

// Redraws everything: desktop, menu bar, window frames; every window's content gets an update.
void RedrawScreen();

// Writes the framebuffer as a PNG file (8-bit RGB); false with *error set when it cannot.
bool WriteScreenPng(const std::string& path, std::string* error);
// Writes any 32-bit pixel map as a PNG file.
bool WritePixMapPng(const PixMap& pixels, const std::string& path, std::string* error);

// True while the program runs with a screen a user sees (the SDL backend): alerts, dialogs and
// the file and colour dialogs then run on screen with their modal loop. Otherwise they are
// answered without a loop (headless scripts, tests).
void SetInteractive(bool on);
bool IsInteractive();

}  // namespace vlui

// The main screen's bounds (the toolbox global the program reads).
void PortGetScreenBounds(Rect* bounds);
