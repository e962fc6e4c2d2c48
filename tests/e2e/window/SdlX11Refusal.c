/* Put before Xlib with LD_PRELOAD, refuses the X connections SDL asks for while every other
 * client of the display, the program itself included, connects as usual: SDL's X11 video driver
 * then fails to start on a display that answers, as a loaded X server can make it do for a moment.
 *   VL_REFUSE_SDL_X11=once    SDL is refused until the program has connected by itself
 *   VL_REFUSE_SDL_X11=always  SDL is refused for good
 * Anything else refuses nothing. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

typedef struct _XDisplay Display;
typedef Display* (*OpenDisplay)(const char*);

static int gProgramConnected = 0;

/* Whether the code at the address lies in SDL's library. */
static int InSdl(void* address) {
  Dl_info info;
  return dladdr(address, &info) && info.dli_fname && strstr(info.dli_fname, "libSDL2");
}

Display* XOpenDisplay(const char* name) {
  static OpenDisplay real = 0;
  if (!real) real = (OpenDisplay)dlsym(RTLD_NEXT, "XOpenDisplay");
  const char* mode = getenv("VL_REFUSE_SDL_X11");
  const int refusing = mode && (strcmp(mode, "always") == 0 || (strcmp(mode, "once") == 0 && !gProgramConnected));
  const int fromSdl = InSdl(__builtin_return_address(0));
  if (fromSdl && refusing) return 0;
  Display* display = real ? real(name) : 0;
  if (!fromSdl && display) gProgramConnected = 1;
  return display;
}
