// The CLIPBOARD selection of an X display, as ICCCM has it. Sections: the connection; owning and
// answering; reading.
#include "X11Clipboard.h"

#if VL_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>

#include "Ticks.h"
#endif

namespace vlsdl {

#if VL_HAVE_X11

namespace {

// Errors of these connections (a requestor gone before its answer came) are passed over; the
// others go to the handler that was there before.
XErrorHandler gPreviousHandler = nullptr;
// XSetErrorHandler sets one handler for the whole process, so an error is told apart by its
// display. The handler goes in when the first display is added here and comes out when the last is
// removed.
std::vector<Display*> gDisplays;

// Xlib's default handler ends the process on a protocol error. Returning 0 lets the program go on
// when another client's window has vanished in the middle of an answer.
int OnError(Display* display, XErrorEvent* error) {
  if (std::find(gDisplays.begin(), gDisplays.end(), display) != gDisplays.end()) return 0;
  return gPreviousHandler ? gPreviousHandler(display, error) : 0;
}

using Clock = std::chrono::steady_clock;

// A property's value as it was read: its type, format and items (format 32 items are longs).
struct PropertyValue {
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  // Format 32 items take sizeof(long) each here. With 8-byte longs, three atoms are 24 bytes in
  // this vector but 12 on the wire, so size limits are checked against the wire size, not against
  // bytes.size().
  std::vector<unsigned char> bytes;
};

}  // namespace

struct X11Clipboard::Impl {
  Display* display = nullptr;
  // Never mapped. It owns the selection, and its properties receive the data read from other
  // owners and the changes that ServerTime makes.
  Window window = 0;
  // Decides which event counts a change: the XFixes notice when there is one, otherwise
  // SelectionClear. Counting both would count one change twice.
  bool fixes = false;
  int fixesEventBase = 0;
  Atom clipboard = None, targets = None, timestamp = None, incr = None, utf8 = None, text = None, plainUtf8 = None,
       transfer = None, clock = None;

  // Taken from the server's answer in SetContents and cleared by SelectionClear. While it is true,
  // reads are served from the fields below without asking the server.
  bool owns = false;
  Time ownedSince = CurrentTime;
  // Kept apart from utf8Text because an empty text on offer is not the same as no text at all.
  bool hasText = false;
  std::string utf8Text;
  std::vector<vlui::ClipboardItem> items;
  UInt32 changes = 0;

  // Answers too large for one property, given in INCR steps as the requestor takes them.
  struct Outgoing {
    Window requestor;
    Atom property;
    Atom type;
    // A copy of its own, so a SetContents that comes during the transfer does not change what this
    // requestor receives.
    std::vector<unsigned char> bytes;
    std::size_t sent = 0;
  };
  std::vector<Outgoing> outgoing;

  Atom Intern(const char* name) const { return XInternAtom(display, name, False); }
  std::string NameOf(Atom atom) const;
  bool IsTextTarget(Atom atom) const { return atom == utf8 || atom == text || atom == plainUtf8; }

  void Handle(const XEvent& event);
  void Answer(const XSelectionRequestEvent& request);
  bool Provide(Window requestor, Atom property, Atom target);
  void Put(Window requestor, Atom property, Atom type, std::vector<unsigned char> bytes);
  void Continue(const XPropertyEvent& event);
  // Waits for an event the test takes (other events are handled meanwhile); false when none came
  // within the time limit.
  bool WaitFor(const std::function<bool(const XEvent&)>& wanted, XEvent* got);
  // Appending zero bytes leaves the property as it was but still brings a PropertyNotify, which
  // carries the time. CurrentTime is returned when no event comes within the limit. Other events
  // are handled during the wait.
  Time ServerTime();
  // Reads the property and deletes it; false when it cannot be read or holds more than room
  // bytes.
  bool ReadProperty(Atom property, std::size_t room, PropertyValue* value);
  // The owner's data of the target, at most limit bytes in all.
  bool Convert(Atom target, std::size_t limit, PropertyValue* value);
};

// ---- The connection ----

X11Clipboard::X11Clipboard() = default;

X11Clipboard::~X11Clipboard() { Close(); }

// Closes any earlier connection first, and leaves the clipboard closed when the display cannot be
// opened. A null name means the display in $DISPLAY.
bool X11Clipboard::Open(const char* displayName) {
  Close();
  Display* display = XOpenDisplay(displayName);
  if (!display) return false;
  impl = std::make_unique<Impl>();
  Impl& c = *impl;
  c.display = display;
  // Only for the first display: a second call would get OnError back as the previous handler, and
  // OnError would then call itself without end.
  if (gDisplays.empty()) gPreviousHandler = XSetErrorHandler(OnError);
  gDisplays.push_back(display);
  c.window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  // ServerTime and the steps of an INCR read both wait for PropertyNotify on this window, which
  // comes only when selected.
  XSelectInput(display, c.window, PropertyChangeMask);
  c.clipboard = c.Intern("CLIPBOARD");
  c.targets = c.Intern("TARGETS");
  c.timestamp = c.Intern("TIMESTAMP");
  c.incr = c.Intern("INCR");
  c.utf8 = c.Intern("UTF8_STRING");
  c.text = c.Intern("TEXT");
  c.plainUtf8 = c.Intern("text/plain;charset=utf-8");
  c.transfer = c.Intern("VELMORA_CLIPBOARD");
  c.clock = c.Intern("VELMORA_TIME");
  int fixesError = 0;
  // The server assigns the extension's event numbers when it runs, so Handle compares against this
  // base and not a constant.
  c.fixes = XFixesQueryExtension(display, &c.fixesEventBase, &fixesError) != 0;
  if (c.fixes) XFixesSelectSelectionInput(display, c.window, c.clipboard, XFixesSetSelectionOwnerNotifyMask);
  XFlush(display);
  return true;
}

void X11Clipboard::Close() {
  if (!impl) return;
  XDestroyWindow(impl->display, impl->window);
  XCloseDisplay(impl->display);
  // Taken off the list only after XCloseDisplay, which syncs with the server one last time: errors
  // that arrive then still find their display in OnError.
  gDisplays.erase(std::remove(gDisplays.begin(), gDisplays.end(), impl->display), gDisplays.end());
  if (gDisplays.empty()) XSetErrorHandler(gPreviousHandler);
  impl.reset();
}

bool X11Clipboard::IsOpen() const { return impl != nullptr; }

UInt32 X11Clipboard::ChangeCount() const { return impl ? impl->changes : 0; }

bool X11Clipboard::Owns() const { return impl && impl->owns; }

// Other programs' requests are answered from here, so while the clipboard is owned a paste
// elsewhere waits until this runs. XPending sends what is buffered and does not block.
bool X11Clipboard::Pump() {
  if (!impl) return false;
  bool handled = false;
  while (XPending(impl->display)) {
    XEvent event;
    XNextEvent(impl->display, &event);
    impl->Handle(event);
    handled = true;
  }
  return handled;
}

void* X11Clipboard::Connection() const { return impl ? impl->display : nullptr; }

// The three vectors run in parallel, one entry for each connection kept. Null ones are skipped, so
// a connection's bit in Wait's result is its place among those kept. Quiet types are reset here,
// so Quiet has to be called after Watch.
void XInputWatch::Watch(const std::vector<void*>& connections) {
  connections_.clear();
  sent_.clear();
  quiet_.clear();
  for (void* connection : connections) {
    if (!connection) continue;
    connections_.push_back(connection);
    // NextRequest is at least 1, so 0 makes the first Wait flush the connection.
    sent_.push_back(0);
    quiet_.push_back(-1);
  }
}

void XInputWatch::Quiet(void* connection, int eventType) {
  for (std::size_t i = 0; i < connections_.size(); ++i)
    if (connections_[i] == connection) quiet_[i] = eventType;
}

// Removes quiet events from the head of the queue, up to the first event of another type. With
// read set, what has arrived on the socket is first taken into the queue, without blocking.
void XInputWatch::DropQuiet(std::size_t i, bool read) {
  if (quiet_[i] < 0) return;
  auto* display = static_cast<Display*>(connections_[i]);
  if (read) XEventsQueued(display, QueuedAfterReading);
  // Only the queue's head is looked at: Xlib's searches of the queue read the connection too.
  // A quiet event behind other input goes with that input.
  XEvent event;
  while (XEventsQueued(display, QueuedAlready) > 0) {
    XPeekEvent(display, &event);
    if (event.type != quiet_[i]) break;
    XNextEvent(display, &event);
  }
}

// Gives bit i for connection i, kOtherInput for a descriptor, and 0 when the time ran out or there
// is nothing to watch. A negative ms waits without limit, 0 looks once. The deadline is fixed at
// the start, so quiet events do not lengthen the wait: with ms 50 and one at 20, the next poll
// gets about 30.
unsigned XInputWatch::Wait(int ms, const std::vector<int>& descriptors) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(ms, 0));
  for (;;) {
    std::vector<pollfd> sockets;
    unsigned queued = 0;
    for (std::size_t i = 0; i < connections_.size(); ++i) {
      auto* display = static_cast<Display*>(connections_[i]);
      // Sending reads the connection as well: only when there is something to send.
      if (NextRequest(display) != sent_[i]) {
        XFlush(display);
        sent_[i] = NextRequest(display);
      }
      DropQuiet(i, false);
      if (XEventsQueued(display, QueuedAlready) > 0) queued |= 1u << i;
      sockets.push_back(pollfd{ConnectionNumber(display), POLLIN, 0});
    }
    // Events already in Xlib's queue have left the socket, and poll would sleep although they are
    // there.
    if (queued) return queued;
    for (int descriptor : descriptors)
      if (descriptor >= 0) sockets.push_back(pollfd{descriptor, POLLIN, 0});
    // With no sockets and a negative ms, poll would never return.
    if (sockets.empty()) return 0;
    const int wait = ms < 0 ? -1 : vlclock::MsLeft(deadline);
    const int got = poll(sockets.data(), sockets.size(), wait);
    // A failed poll, such as one a signal interrupted, sets every bit, so the caller takes it as
    // input from all sources.
    if (got < 0) return ~0u;
    // The connections come first in sockets and the descriptors after them, so the index tells
    // which kind became ready.
    unsigned ready = 0;
    for (std::size_t i = 0; i < sockets.size(); ++i)
      if (sockets[i].revents != 0) ready |= i < connections_.size() ? 1u << i : kOtherInput;
    // A connection that brought only quiet events has no input: the wait goes on.
    for (std::size_t i = 0; i < connections_.size(); ++i) {
      // A hangup or error keeps its bit even on a connection with a quiet type. If it were
      // cleared, poll would report it again at once and the loop would spin.
      if (!(ready & (1u << i)) || quiet_[i] < 0 || (sockets[i].revents & ~POLLIN)) continue;
      DropQuiet(i, true);
      if (XEventsQueued(static_cast<Display*>(connections_[i]), QueuedAlready) == 0) ready &= ~(1u << i);
    }
    // The test of wait ends a call whose time is up although poll returned something: with ms 0
    // and only quiet events, the loop would otherwise go round again.
    if (ready || got == 0 || wait == 0) return ready;
  }
}

void* XConnectionOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo reads the version from the struct to know its layout, so it must be filled
  // in before the call.
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}

// Empty for None and for an atom the server does not know. The error such an atom raises is passed
// over by OnError.
std::string X11Clipboard::Impl::NameOf(Atom atom) const {
  char* name = atom != None ? XGetAtomName(display, atom) : nullptr;
  std::string out = name ? name : "";
  if (name) XFree(name);
  return out;
}

// Called from Pump and also from WaitFor, so other programs are still served while this one waits
// for an answer of its own.
void X11Clipboard::Impl::Handle(const XEvent& event) {
  if (event.type == SelectionRequest) {
    Answer(event.xselectionrequest);
  } else if (event.type == SelectionClear && event.xselectionclear.selection == clipboard) {
    owns = false;
    // Without XFixes only the loss of ownership is noticed; a change from one other program to
    // another is not counted.
    if (!fixes) ++changes;
  } else if (event.type == PropertyNotify) {
    Continue(event.xproperty);
  } else if (fixes && event.type == fixesEventBase + XFixesSelectionNotify) {
    const auto& notice = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
    // The notice also comes for this window's own SetContents, which must not count as another
    // program's change.
    if (notice.selection == clipboard && notice.owner != window) ++changes;
  }
}

// ---- Owning and answering ----

Time X11Clipboard::Impl::ServerTime() {
  // A property changed on the window comes back with the server's time.
  XChangeProperty(display, window, clock, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XFlush(display);
  XEvent got;
  const bool came = WaitFor(
      [this](const XEvent& e) {
        return e.type == PropertyNotify && e.xproperty.window == window && e.xproperty.atom == clock;
      },
      &got);
  return came ? got.xproperty.time : CurrentTime;
}

// A null utf8 offers no text. The contents are stored before ownership is asked for, so the first
// request finds them complete. False means the server left the selection with someone else.
bool X11Clipboard::SetContents(const std::string* utf8, const std::vector<vlui::ClipboardItem>& items) {
  if (!impl) return false;
  Impl& c = *impl;
  c.hasText = utf8 != nullptr;
  c.utf8Text = utf8 ? *utf8 : std::string();
  c.items = items;
  c.ownedSince = c.ServerTime();
  XSetSelectionOwner(c.display, c.clipboard, c.window, c.ownedSince);
  // XSetSelectionOwner has no reply, and the server ignores it when the time is older than the
  // last change of owner, so the result has to be asked for.
  c.owns = XGetSelectionOwner(c.display, c.clipboard) == c.window;
  XFlush(c.display);
  return c.owns;
}

void X11Clipboard::Impl::Answer(const XSelectionRequestEvent& request) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = display;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  // None tells the requestor it was refused. The reply goes out in either case, since the
  // requestor is waiting for one.
  reply.property = None;
  // Old clients name no property: the target's name serves.
  const Atom property = request.property != None ? request.property : request.target;
  // Provide writes the property before the reply is sent. The server keeps that order, so the data
  // is in place when the requestor hears of it.
  if (owns && request.selection == clipboard && Provide(request.requestor, property, request.target))
    reply.property = property;
  XEvent event{};
  event.xselection = reply;
  XSendEvent(display, request.requestor, False, NoEventMask, &event);
  XFlush(display);
}

bool X11Clipboard::Impl::Provide(Window requestor, Atom property, Atom target) {
  if (target == targets) {
    // Xlib takes format 32 data as an array of longs, even where a long has 8 bytes.
    std::vector<long> atoms{long(targets), long(timestamp)};
    if (hasText)
      for (Atom a : {utf8, plainUtf8, text}) atoms.push_back(long(a));
    for (const vlui::ClipboardItem& item : items) atoms.push_back(long(Intern(item.type.c_str())));
    XChangeProperty(display, requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), int(atoms.size()));
    return true;
  }
  if (target == timestamp) {
    const long time = long(ownedSince);
    XChangeProperty(display, requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&time), 1);
    return true;
  }
  if (hasText && IsTextTarget(target)) {
    // TEXT leaves the encoding to the owner, so the answer's type names the one used, UTF8_STRING.
    Put(requestor, property, target == text ? utf8 : target, {utf8Text.begin(), utf8Text.end()});
    return true;
  }
  const vlui::ClipboardItem* item = vlui::ItemOfType(items, NameOf(target));
  if (item) Put(requestor, property, target, item->bytes);
  return item != nullptr;
}

// Up to 4 * kIncrStep bytes go in a single property. Anything larger is only announced here, and
// Continue sends it as the requestor's deletions come in.
void X11Clipboard::Impl::Put(Window requestor, Atom property, Atom type, std::vector<unsigned char> bytes) {
  if (bytes.size() <= 4 * kIncrStep) {
    XChangeProperty(display, requestor, property, type, 8, PropModeReplace, bytes.data(), int(bytes.size()));
    return;
  }
  // The requestor deletes the INCR property to ask for the first step, and each step's to ask
  // for the next; an empty step ends it.
  XSelectInput(display, requestor, PropertyChangeMask);
  // The INCR property holds the size, which the reader can use to refuse early, as Convert does.
  const long size = long(bytes.size());
  XChangeProperty(display, requestor, property, incr, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&size), 1);
  outgoing.push_back(Outgoing{requestor, property, type, std::move(bytes)});
}

// Each deletion brings one step. A value of 4 * kIncrStep + 1 bytes goes out as four full steps,
// one of a single byte, and an empty one that ends the transfer and removes the entry.
void X11Clipboard::Impl::Continue(const XPropertyEvent& event) {
  // Writing a step raises PropertyNewValue on the same window; only the requestor's deletion asks
  // for more.
  if (event.state != PropertyDelete) return;
  for (auto it = outgoing.begin(); it != outgoing.end(); ++it) {
    if (it->requestor != event.window || it->property != event.atom) continue;
    const std::size_t step = std::min(kIncrStep, it->bytes.size() - it->sent);
    XChangeProperty(display, it->requestor, it->property, it->type, 8, PropModeReplace, it->bytes.data() + it->sent,
                    int(step));
    it->sent += step;
    if (step == 0) {
      // Copied because the erase destroys the entry it points to.
      const Window requestor = it->requestor;
      outgoing.erase(it);
      // One requestor may have several transfers under way, and deselecting its events now would
      // stall the others.
      const bool more = std::any_of(outgoing.begin(), outgoing.end(),
                                    [requestor](const Outgoing& o) { return o.requestor == requestor; });
      if (!more) XSelectInput(display, requestor, NoEventMask);
    }
    XFlush(display);
    return;
  }
}

// ---- Reading ----

bool X11Clipboard::Impl::WaitFor(const std::function<bool(const XEvent&)>& wanted, XEvent* got) {
  // The limit holds for one wait, so each step of an INCR read gets the full kWaitMs again.
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(kWaitMs);
  for (;;) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (wanted(event)) {
        *got = event;
        return true;
      }
      Handle(event);
    }
    const int left = vlclock::MsLeft(until);
    if (left <= 0) return false;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    // The result is not needed: the loop drains the queue again, and the clock alone decides when
    // to give up.
    poll(&connection, 1, left);
  }
}

bool X11Clipboard::Impl::ReadProperty(Atom property, std::size_t room, PropertyValue* value) {
  unsigned char* data = nullptr;
  unsigned long after = 0;
  // In 32-bit units, one more than the room: a larger value shows.
  const long units = long(std::min<std::size_t>(room / 4 + 1, LONG_MAX / 4));
  if (XGetWindowProperty(display, window, property, 0, units, True, AnyPropertyType, &value->type, &value->format,
                         &value->items, &after, &data) != Success)
    return false;
  const std::size_t sent = value->items * std::size_t(value->format / 8);
  // With room 10, units is 3, so up to 12 bytes are read. A value of 11 bytes leaves after at 0
  // but is over the room; one of 20 leaves 8 in after.
  if (after != 0 || sent > room) {
    if (data) XFree(data);
    // XGetWindowProperty deletes the property only when it was read to its end, so one that was
    // cut short is deleted here.
    XDeleteProperty(display, window, property);
    return false;
  }
  // Format 32 items are longs in memory, whatever their size on the wire.
  const std::size_t unit = value->format == 32 ? sizeof(long) : std::size_t(value->format / 8);
  value->bytes.assign(data, data + (data ? value->items * unit : 0));
  if (data) XFree(data);
  return true;
}

bool X11Clipboard::Impl::Convert(Atom target, std::size_t limit, PropertyValue* value) {
  // Clears what a late answer to an earlier read may have left, so it is not taken for this one.
  XDeleteProperty(display, window, transfer);
  XConvertSelection(display, clipboard, target, transfer, window, CurrentTime);
  XFlush(display);
  XEvent got;
  const bool answered = WaitFor(
      [this](const XEvent& e) {
        return e.type == SelectionNotify && e.xselection.requestor == window && e.xselection.selection == clipboard;
      },
      &got);
  if (!answered || got.xselection.property == None || !ReadProperty(transfer, limit, value)) return false;
  if (value->type != incr) return true;
  // The owner says how much at least it will send.
  if (value->format == 32 && value->items == 1 &&
      std::size_t(*reinterpret_cast<const unsigned long*>(value->bytes.data())) > limit)
    return false;
  // Reading the INCR property deleted it, which asks for the first step.
  PropertyValue whole;
  std::size_t received = 0;  // as sent, format 32 items in 4 bytes
  for (;;) {
    XEvent step;
    if (!WaitFor(
            [this](const XEvent& e) {
              // Reading a step deletes the property and raises a notice too; the state tells the
              // owner's next write from that.
              return e.type == PropertyNotify && e.xproperty.window == window && e.xproperty.atom == transfer &&
                     e.xproperty.state == PropertyNewValue;
            },
            &step))
      return false;
    PropertyValue part;
    // The limit covers the whole transfer: with 100 allowed and 60 received, the next step may
    // hold 40.
    if (!ReadProperty(transfer, limit - received, &part)) return false;
    // An empty step ends the transfer. If it is the first, whole keeps format 0, which the
    // callers' format checks refuse.
    if (part.items == 0) break;
    whole.type = part.type;
    whole.format = part.format;
    whole.items += part.items;
    received += part.items * std::size_t(part.format / 8);
    whole.bytes.insert(whole.bytes.end(), part.bytes.begin(), part.bytes.end());
  }
  *value = std::move(whole);
  return true;
}

// Tries the two UTF-8 targets, then STRING. The caller's string is left alone on failure. An owner
// that does not answer costs up to kWaitMs for each target.
bool X11Clipboard::GetText(std::string* utf8) {
  if (!impl) return false;
  Impl& c = *impl;
  if (c.owns) {
    if (!c.hasText) return false;
    *utf8 = c.utf8Text;
    return true;
  }
  // An owner that gives data of another type (some give whatever they hold) gives no text.
  PropertyValue value;
  for (Atom target : {c.utf8, c.plainUtf8}) {
    if (!c.Convert(target, maxTransfer, &value) || value.format != 8 || value.type != target) continue;
    utf8->assign(value.bytes.begin(), value.bytes.end());
    return true;
  }
  if (!c.Convert(XA_STRING, maxTransfer, &value) || value.format != 8 || value.type != XA_STRING) return false;
  // Latin-1.
  utf8->clear();
  for (unsigned char b : value.bytes) {
    if (b < 0x80) {
      utf8->push_back(char(b));
    } else {
      // Latin-1 codes equal the Unicode ones, so two bytes are enough: 0xE9 becomes 0xC3 0xA9.
      utf8->push_back(char(0xC0 | (b >> 6)));
      utf8->push_back(char(0x80 | (b & 0x3F)));
    }
  }
  return true;
}

std::vector<std::string> X11Clipboard::DataTypes() {
  std::vector<std::string> types;
  if (!impl) return types;
  Impl& c = *impl;
  if (c.owns) return vlui::TypesOf(c.items);
  PropertyValue value;
  if (!c.Convert(c.targets, maxTransfer, &value) || value.format != 32) return types;
  // The items were stored as longs by ReadProperty, so they are read back as longs and then
  // narrowed to atoms.
  const auto* atoms = reinterpret_cast<const long*>(value.bytes.data());
  for (unsigned long i = 0; i < value.items; ++i) {
    const std::string name = c.NameOf(Atom(atoms[i]));
    // Text and the bookkeeping targets are no data of their own.
    if (name.empty() || name.compare(0, 5, "text/") == 0 || name == "UTF8_STRING" || name == "STRING" ||
        name == "TEXT" || name == "COMPOUND_TEXT" || name == "TARGETS" || name == "TIMESTAMP" || name == "MULTIPLE" ||
        name == "SAVE_TARGETS")
      continue;
    types.push_back(name);
  }
  return types;
}

bool X11Clipboard::GetData(const std::string& target, std::vector<unsigned char>* bytes) {
  if (!impl) return false;
  Impl& c = *impl;
  if (c.owns) {
    const vlui::ClipboardItem* item = vlui::ItemOfType(c.items, target);
    if (item) *bytes = item->bytes;
    return item != nullptr;
  }
  PropertyValue value;
  const Atom wanted = c.Intern(target.c_str());
  // As in GetText, data of a type other than the one asked for is refused.
  if (!c.Convert(wanted, maxTransfer, &value) || value.format != 8 || value.type != wanted) return false;
  *bytes = std::move(value.bytes);
  return true;
}

bool XDisplayAnswers(const std::string& displayName) {
  Display* display = XOpenDisplay(displayName.c_str());
  if (display) XCloseDisplay(display);
  return display != nullptr;
}

#else  // without X11: nothing opens

bool XDisplayAnswers(const std::string&) { return true; }

// Empty but complete, as the constructor and destructor below need to be able to destroy impl.
struct X11Clipboard::Impl {};
X11Clipboard::X11Clipboard() = default;
X11Clipboard::~X11Clipboard() = default;
bool X11Clipboard::Open(const char*) { return false; }
void X11Clipboard::Close() {}
// With this false, SdlBackend's text calls go to SDL's own clipboard.
bool X11Clipboard::IsOpen() const { return false; }
bool X11Clipboard::Pump() { return false; }
void* X11Clipboard::Connection() const { return nullptr; }
void XInputWatch::Watch(const std::vector<void*>&) {}
void XInputWatch::Quiet(void*, int) {}
// Returns at once with every bit set, the same result as a failed poll in the X11 code.
unsigned XInputWatch::Wait(int, const std::vector<int>&) { return ~0u; }
void* XConnectionOf(SDL_Window*) { return nullptr; }
bool X11Clipboard::SetContents(const std::string*, const std::vector<vlui::ClipboardItem>&) { return false; }
bool X11Clipboard::Owns() const { return false; }
bool X11Clipboard::GetText(std::string*) { return false; }
std::vector<std::string> X11Clipboard::DataTypes() { return {}; }
bool X11Clipboard::GetData(const std::string&, std::vector<unsigned char>*) { return false; }
UInt32 X11Clipboard::ChangeCount() const { return 0; }

#endif

}  // namespace vlsdl
