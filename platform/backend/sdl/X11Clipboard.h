// The system clipboard of an X display for data of every type: the CLIPBOARD selection, offered
// and read through a window of its own on a connection of its own (SDL's own clipboard takes
// text alone). While it owns the clipboard it answers other programs' requests for its text
// (UTF8_STRING, "text/plain;charset=utf-8", TEXT) and items (each under its MIME type as the
// target), large ones in INCR steps, and for TARGETS and TIMESTAMP; reading waits for the owner
// up to a time limit, INCR transfers included, and takes no more than a bounded total. It counts the times another
// program takes the clipboard (the XFIXES extension tells; without it, losing the clipboard does).
//
// Requests are answered only when Pump runs: the backend pumps it with its events, and its wait
// for input wakes for this connection too (XInputWatch).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "MacTypes.h"
#include "PackedBitmap.h"
#include "Scrap.h"

struct SDL_Window;

namespace vlsdl {

class X11Clipboard {
 public:
  X11Clipboard();
  ~X11Clipboard();
  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;

  // Connects to the display of that name (null: $DISPLAY); false when it cannot, or when the
  // program is built without X11.
  bool Open(const char* displayName);
  // Gives up the clipboard (what it held is gone) and the connection.
  void Close();
  bool IsOpen() const;

  // Answers the requests and notes the changes that came, without waiting; true when any came.
  bool Pump();
  // Its connection (an Xlib Display), for XInputWatch; null when closed.
  void* Connection() const;

  // Owns the clipboard with the text (null: none) and the items; false when the display would
  // not give it.
  bool SetContents(const std::string* utf8, const std::vector<vlui::ClipboardItem>& items);
  // Whether it owns the clipboard now.
  bool Owns() const;
  // The clipboard's text: its own while it owns it, else the owner's UTF-8 text (or Latin-1
  // STRING made UTF-8); false when there is none.
  bool GetText(std::string* utf8);
  // The targets the clipboard offers besides text and the bookkeeping ones (TARGETS,
  // TIMESTAMP, MULTIPLE, ...): its own items' types while it owns it, else the owner's.
  std::vector<std::string> DataTypes();
  // The data of a target: its own item's, else the owner's; false when there is none, when the
  // owner answers with data of another type, or when it does not answer within the time limit.
  bool GetData(const std::string& target, std::vector<unsigned char>* bytes);
  // Grows each time another program takes the clipboard.
  UInt32 ChangeCount() const;

  // How long reading waits for the owner, each step of an INCR transfer anew (milliseconds).
  static constexpr int kWaitMs = 2000;
  // Data beyond four times this goes in INCR steps of this size.
  static constexpr std::size_t kIncrStep = 64 * 1024;
  // The most reading takes from an owner, INCR steps together: as much as the largest bitmap the
  // program holds. A transfer beyond it fails.
  static constexpr std::size_t kMaxTransfer = std::size_t(packedbitmap::kMaxPictureSize);
  // Sets that most (kMaxTransfer until set).
  void SetMaxTransfer(std::size_t bytes) { maxTransfer = bytes; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
  std::size_t maxTransfer = kMaxTransfer;
};

// Waiting for input on X connections (Xlib Displays): events Xlib has read already, or bytes on
// a connection's socket. Looking costs no read of a connection: its requests are sent first only
// when some were made since it last looked.
class XInputWatch {
 public:
  // The connections watched from now on (null ones are passed over).
  void Watch(const std::vector<void*>& connections);
  // Waits up to ms milliseconds (0: only looks; negative: as long as it takes) until input waits
  // on one of them or something to read on one of the descriptors. What has input: bit i for the
  // i-th connection watched, kOtherInput for a descriptor; every bit when a signal ended the wait
  // or without X11, which cannot tell; 0 when the time ran out, or at once when nothing is watched.
  static constexpr unsigned kOtherInput = 1u << 31;
  unsigned Wait(int ms, const std::vector<int>& descriptors = {});
  // Events of that type on that watched connection are no input: they are read as they come
  // (Xlib notes what they tell, such as the requests the server has done) and dropped, and a wait
  // goes on past them. A negative type is none.
  void Quiet(void* connection, int eventType);

 private:
  // Drops the i-th connection's quiet events that Xlib has read; with read, reads what came first.
  void DropQuiet(std::size_t i, bool read);

  std::vector<void*> connections_;
  std::vector<unsigned long> sent_;  // each one's request count when its requests were last sent
  std::vector<int> quiet_;           // each one's quiet event type, or -1
};
// The X connection (an Xlib Display) through which SDL shows the window; null when SDL shows it
// otherwise, or without X11.
void* XConnectionOf(SDL_Window* window);

// Whether the X display of that name accepts a client (Xlib's connection, its authorization
// included); true when the program is built without X11, which cannot tell.
bool XDisplayAnswers(const std::string& displayName);

}  // namespace vlsdl
