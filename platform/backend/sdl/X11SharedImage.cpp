// Pixels shared with the X server through MIT-SHM, on SDL's connection. Xutil.h's macros are
// spelt out (its Region meets the drawing layer's).
#include "X11SharedImage.h"

#include <SDL.h>

#if VL_HAVE_X11 && defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "Ticks.h"
#endif

namespace vlsdl {

#if VL_HAVE_X11 && defined(SDL_VIDEO_DRIVER_X11)

namespace {

// How long WaitShown waits for the server's completion before it asks for a reply.
constexpr int kShownWaitMs = 200;

// Errors of one display's requests while a trap lives are noted instead of reported (a server that
// refuses the memory answers BadAccess; a window off the screen cannot be read back); the other
// displays' go to the handler that was there before.
Display* gTrappedDisplay = nullptr;
int gTrappedError = 0;
XErrorHandler gHandlerBefore = nullptr;

int NoteError(Display* display, XErrorEvent* error) {
  if (display != gTrappedDisplay) return gHandlerBefore ? gHandlerBefore(display, error) : 0;
  if (gTrappedError == 0) gTrappedError = error->error_code;
  return 0;
}

class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) {
    XSync(display, False);  // earlier requests' errors are not this trap's
    gTrappedDisplay = display;
    gTrappedError = 0;
    gHandlerBefore = XSetErrorHandler(NoteError);
  }
  ~ErrorTrap() {
    XSetErrorHandler(gHandlerBefore);
    gTrappedDisplay = nullptr;
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  // Waits for the server to answer what was asked so far; the first error it gave, 0 for none.
  int Sync() const {
    XSync(gTrappedDisplay, False);
    return gTrappedError;
  }
};

// The window's pixels are the screen's as they lie in memory: 24 bits of red, green and blue in 32,
// in the byte order of this machine.
bool SameLayout(Display* display, const XWindowAttributes& attributes) {
  const Visual* visual = attributes.visual;
  return attributes.depth == 24 && visual && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
         visual->blue_mask == 0xFF && (ImageByteOrder(display) == LSBFirst) == (SDL_BYTEORDER == SDL_LIL_ENDIAN);
}

}  // namespace

struct X11SharedImage::Impl {
  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  bool attached = false;
  // The serial of the last request of Show, whose completion the server sends; none when taken.
  unsigned long showing = 0;

  ~Impl() {
    if (attached) {
      XShmDetach(display, &segment);
      XSync(display, False);
    }
    if (image) {
      image->data = nullptr;  // the segment's, not Xlib's to free
      image->f.destroy_image(image);
    }
    if (segment.shmaddr && segment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment.shmaddr);
    if (gc) XFreeGC(display, gc);
  }
};

X11SharedImage::~X11SharedImage() { Close(); }

bool X11SharedImage::Open(SDL_Window* window, int width, int height) {
  Close();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || width <= 0 || height <= 0 || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return false;
  Display* display = info.info.x11.display;
  XWindowAttributes attributes;
  if (!display || !XShmQueryExtension(display) || !XGetWindowAttributes(display, info.info.x11.window, &attributes) ||
      !SameLayout(display, attributes))
    return false;
  impl = new Impl;
  Impl& s = *impl;
  s.display = display;
  s.window = info.info.x11.window;
  s.image = XShmCreateImage(display, attributes.visual, unsigned(attributes.depth), ZPixmap, nullptr, &s.segment,
                            unsigned(width), unsigned(height));
  if (!s.image || s.image->bits_per_pixel != 32 || s.image->bytes_per_line < width * 4) {
    Close();
    return false;
  }
  const std::size_t bytes = std::size_t(s.image->bytes_per_line) * std::size_t(height);
  s.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (s.segment.shmid < 0) {
    Close();
    return false;
  }
  s.segment.shmaddr = static_cast<char*>(shmat(s.segment.shmid, nullptr, 0));
  s.segment.readOnly = True;
  if (s.segment.shmaddr == reinterpret_cast<char*>(-1)) {
    shmctl(s.segment.shmid, IPC_RMID, nullptr);
    Close();
    return false;
  }
  s.image->data = s.segment.shmaddr;
  {
    ErrorTrap trap(display);
    XShmAttach(display, &s.segment);
    s.attached = trap.Sync() == 0;
  }
  // Gone once both sides have let go: nothing is left behind if the program ends unexpectedly.
  shmctl(s.segment.shmid, IPC_RMID, nullptr);
  if (!s.attached) {
    Close();
    return false;
  }
  std::fill_n(reinterpret_cast<UInt32*>(s.segment.shmaddr), bytes / 4, 0x00FFFFFFu);
  XGCValues values{};
  values.graphics_exposures = False;
  s.gc = XCreateGC(display, s.window, GCGraphicsExposures, &values);
  if (!s.gc) {
    Close();
    return false;
  }
  return true;
}

void X11SharedImage::Close() {
  delete impl;
  impl = nullptr;
}

bool X11SharedImage::IsOpen() const { return impl != nullptr; }

Ptr X11SharedImage::Pixels() const { return impl ? impl->segment.shmaddr : nullptr; }

long X11SharedImage::RowBytes() const { return impl ? impl->image->bytes_per_line : 0; }

int X11SharedImage::Width() const { return impl ? impl->image->width : 0; }

int X11SharedImage::Height() const { return impl ? impl->image->height : 0; }

void X11SharedImage::Show(const std::vector<Rect>& rects) {
  if (!impl) return;
  Impl& s = *impl;
  std::vector<Rect> shown;
  for (const Rect& r : rects) {
    const int left = std::max<int>(r.left, 0), top = std::max<int>(r.top, 0);
    const int right = std::min<int>(r.right, s.image->width), bottom = std::min<int>(r.bottom, s.image->height);
    if (left < right && top < bottom) shown.push_back(Rect{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)});
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Rect& r = shown[i];
    // The server reads the pixels while it takes the requests, in order: the last one's completion
    // event says it is done with all of them.
    const Bool last = i + 1 == shown.size();
    if (last) s.showing = NextRequest(s.display);
    XShmPutImage(s.display, s.window, s.gc, s.image, r.left, r.top, r.left, r.top, unsigned(r.right - r.left),
                 unsigned(r.bottom - r.top), last);
  }
  XFlush(s.display);
}

void X11SharedImage::WaitShown() {
  if (!impl || !impl->showing) return;
  Impl& s = *impl;
  // The completion event, or anything later, tells the serial the server has done; reading what
  // came costs no round trip, and the event has usually come by the time the program draws.
  auto done = [&] { return LastKnownRequestProcessed(s.display) >= s.showing; };
  if (!done()) XEventsQueued(s.display, QueuedAfterReading);
  // Not come yet: the server is still at it, and its event comes by itself. Waiting for it costs
  // the program a read; a round trip of its own would cost a request more, the server's wake-up for
  // it, and the wait all the same. A server that says nothing for long is asked outright.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kShownWaitMs);
  while (!done()) {
    const int left = vlclock::MsLeft(deadline);
    pollfd connection{ConnectionNumber(s.display), POLLIN, 0};
    if (left <= 0 || poll(&connection, 1, left) <= 0) break;
    XEventsQueued(s.display, QueuedAfterReading);
  }
  if (!done()) XSync(s.display, False);
  s.showing = 0;
}

bool X11SharedImage::Showing() const { return impl && impl->showing != 0; }

int X11SharedImage::CompletionType(void* connection) {
  auto* display = static_cast<Display*>(connection);
  return display && XShmQueryExtension(display) ? XShmGetEventBase(display) + ShmCompletion : -1;
}

bool X11SharedImage::ReadShown(vlui::Picture* picture, std::string* error) const {
  if (!impl) {
    if (error) *error = "the window cannot be read back: it has no shared pixels";
    return false;
  }
  const Impl& s = *impl;
  XImage* shown = nullptr;
  {
    ErrorTrap trap(s.display);
    shown =
        XGetImage(s.display, s.window, 0, 0, unsigned(s.image->width), unsigned(s.image->height), AllPlanes, ZPixmap);
    if (trap.Sync() != 0 && shown) {
      shown->f.destroy_image(shown);
      shown = nullptr;
    }
  }
  if (!shown) {
    if (error) *error = "the window cannot be read back: the X server does not give its pixels";
    return false;
  }
  picture->width = shown->width;
  picture->height = shown->height;
  picture->pixels.assign(std::size_t(shown->width) * std::size_t(shown->height), 0);
  const bool asShared = shown->bits_per_pixel == 32 && shown->byte_order == s.image->byte_order;
  for (int y = 0; y < shown->height; ++y) {
    UInt32* row = picture->pixels.data() + std::size_t(y) * std::size_t(shown->width);
    if (asShared)
      std::memcpy(row, shown->data + std::ptrdiff_t(y) * shown->bytes_per_line, std::size_t(shown->width) * 4);
    else
      for (int x = 0; x < shown->width; ++x) row[x] = UInt32(shown->f.get_pixel(shown, x, y));
    for (int x = 0; x < shown->width; ++x) row[x] &= 0x00FFFFFFu;
  }
  shown->f.destroy_image(shown);
  return true;
}

#else  // without X11: SDL's surface shows the screen

struct X11SharedImage::Impl {};
X11SharedImage::~X11SharedImage() = default;
bool X11SharedImage::Open(SDL_Window*, int, int) { return false; }
void X11SharedImage::Close() {}
bool X11SharedImage::IsOpen() const { return false; }
Ptr X11SharedImage::Pixels() const { return nullptr; }
long X11SharedImage::RowBytes() const { return 0; }
int X11SharedImage::Width() const { return 0; }
int X11SharedImage::Height() const { return 0; }
void X11SharedImage::Show(const std::vector<Rect>&) {}
void X11SharedImage::WaitShown() {}
bool X11SharedImage::Showing() const { return false; }
int X11SharedImage::CompletionType(void*) { return -1; }
bool X11SharedImage::ReadShown(vlui::Picture*, std::string* error) const {
  if (error) *error = "the window cannot be read back: it has no shared pixels";
  return false;
}

#endif

}  // namespace vlsdl
