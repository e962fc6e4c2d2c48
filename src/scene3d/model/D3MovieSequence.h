// The walk-through movie of a scene model: camera key frames with captions, durations and
// interpolation codes, the movie-wide base time unit, frame rate and compressor, and the scene
// library group class "Orrindel:Group:MovieSequence" in which the movie is kept in 3DMF files.
// D3MovieSequence.cpp holds the key frame and the sequence, D3MovieSequenceClass.cpp the class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <string>

#include "Q3.h"

namespace walkthrough {
// Thrown as the bare value when a frame index names no frame.
enum error : int { kNoSuchFrame = 0 };
}  // namespace walkthrough

// The duration a key frame gets when its camera carries none, in base time units. 60 at start;
// the key-frame table and the movie options set it to the base time unit they work with.
extern std::int32_t gDefaultFrameDuration;

// One key frame: an owned reference to a view-plane camera carrying the FrameCaption,
// FrameDuration and FrameInterpolation elements. Copies duplicate the camera with its elements.
class D3KeyFrame {
 public:
  // Interpolation codes; 1, 3 and 4 are further codes the key-frame table shows.
  enum : std::int32_t { kInterpolationNone = 0, kInterpolationCubic = 2 };

  // True for a view-plane camera, the only kind a key frame holds.
  static bool CanHold(TQ3Object camera);

  // Duplicates the camera and gives the copy a FrameDuration of gDefaultFrameDuration and a
  // FrameInterpolation of 0 where it has none. Raises kDEErrorAssertionViolated when the camera
  // is not a view-plane camera (see CanHold), and the scene library's error when duplicating fails.
  explicit D3KeyFrame(TQ3Object camera);
  D3KeyFrame(const D3KeyFrame& other);
  D3KeyFrame& operator=(const D3KeyFrame& other);
  ~D3KeyFrame();

  // The held camera with its elements (still owned by the key frame).
  TQ3Object Camera() const { return camera_; }
  // A new duplicate of the camera without the three frame elements, for putting on a view; the
  // caller disposes it. Null when duplicating fails.
  TQ3Object PlainCamera() const;

  // Copies the caption into the buffer of `size` bytes (cut to size - 1 characters), always
  // ending it with a zero byte; the empty text when there is none. Nothing is written when size is 0.
  void GetCaption(char* buffer, std::size_t size) const;
  // The whole caption; empty when there is none.
  std::string Caption() const;
  // Null or "" removes the caption; any other text becomes a new C string object.
  void SetCaption(const char* text);
  // 60 when absent.
  std::int32_t Duration() const;
  void SetDuration(std::int32_t duration);
  // 0 when absent.
  std::int32_t Interpolation() const;
  void SetInterpolation(std::int32_t interpolation);
  TQ3ViewPlaneCameraData ViewPlaneData() const;
  void SetViewPlaneData(const TQ3ViewPlaneCameraData& data);
  // The same caption, duration, interpolation and view-plane data.
  bool SameAs(const D3KeyFrame& other) const;

 private:
  TQ3Object camera_;
};

using D3KeyFrameList = std::list<D3KeyFrame>;

// The walk-through movie: the frames in order, the current frame and its index (-1 and the
// list's end exactly when the sequence is empty), the interpolation rate, the base time unit
// and the compressor. The current index and the compressor are kept only in memory.
//
// Whoever keeps the movie (the model) may listen for its changes: the listener is called after
// every change a file keeps (frames inserted, removed or replaced by a different one, a new time
// base or rate), never after a change of the current frame or the compressor.
class D3MovieSequence {
 public:
  static constexpr std::int16_t kDefaultFramesPerSecond = 15;
  static constexpr std::int16_t kDefaultTimeBase = 60;
  static constexpr std::uint32_t kDefaultCompressor = Q3FourCC("rpza");  // Video; 'cvid' and 'rle ' too

  D3MovieSequence() = default;
  D3MovieSequence(const D3MovieSequence&) = delete;
  D3MovieSequence& operator=(const D3MovieSequence&) = delete;

  const D3KeyFrameList& Frames() const { return frames_; }
  std::uint32_t Count() const { return std::uint32_t(frames_.size()); }
  bool IsEmpty() const { return frames_.empty(); }
  D3KeyFrameList::iterator Current() { return current_; }
  std::int32_t CurrentIndex() const { return currentIndex_; }

  // Null: none.
  void SetChangeListener(std::function<void()> listener) { listener_ = std::move(listener); }

  std::int16_t FramesPerSecond() const { return framesPerSecond_; }
  void SetFramesPerSecond(std::int16_t rate);
  std::int16_t TimeBase() const { return timeBase_; }
  void SetTimeBase(std::int16_t timeBase);
  std::uint32_t Compressor() const { return compressor_; }
  void SetCompressor(std::uint32_t compressor) { compressor_ = compressor; }

  // Inserts a copy after the current frame (at the front when there is none); the copy becomes
  // the current frame.
  void InsertAfterCurrent(const D3KeyFrame& frame);
  // Inserts copies of the frames, in order, after the current frame, which stays current. Into
  // an empty sequence they go to the front and the first becomes current.
  void InsertListAfterCurrent(const D3KeyFrameList& frames);
  // The same index: nothing. A negative index makes the last frame current, one past the last
  // the first. An empty sequence stays without a current frame.
  void SetCurrent(std::int32_t index);
  // Removes the frame at the index (none past the end). Removing the current frame makes the
  // previous one current, or the next when it was the first.
  void Remove(std::int32_t index);
  // Removes every frame; the movie settings stay.
  void Clear();
  // Removes every frame and puts the settings back to a new movie's.
  void Reset();

  // The frame at the index, or the first frame when the index names none (the end when empty).
  D3KeyFrameList::iterator FramePositionAt(std::int32_t index);
  // Throw walkthrough::kNoSuchFrame when the index names no frame.
  const D3KeyFrame& FrameAt(std::int32_t index) const;
  void CopyFrameAt(std::int32_t index, D3KeyFrame* into) const;
  // A copy of the frame takes the place of the frame at the index (the same current frame);
  // throws walkthrough::kNoSuchFrame when the index names no frame. A frame like the one it
  // replaces (caption, duration, interpolation, view-plane data) changes nothing.
  void SetFrameAt(std::int32_t index, const D3KeyFrame& frame);

  // Writes the movie as one group of the movie sequence class: the MovieTimeBase and MovieFPS
  // elements, then every frame's camera in order. Failure when the class is not registered or
  // the scene library fails.
  TQ3Status Submit(TQ3ViewObject view) const;
  // The key frames of a movie group read from a file: one per view-plane camera member, in
  // order; other members are skipped.
  static D3KeyFrameList KeyFramesOf(TQ3GroupObject group);
  // A movie group read as the model's own movie: its MovieTimeBase and MovieFPS in 1 to 60
  // become the time base and the rate (60 and 15 otherwise), and each of its key frames is
  // inserted after the current frame in turn, so they follow it in order and the last is current.
  void ReadGroup(TQ3GroupObject group);

 private:
  void Changed() const {
    if (listener_) listener_();
  }

  std::function<void()> listener_;
  D3KeyFrameList frames_;
  D3KeyFrameList::iterator current_ = frames_.end();
  std::int32_t currentIndex_ = -1;
  std::int16_t framesPerSecond_ = kDefaultFramesPerSecond;
  std::int16_t timeBase_ = kDefaultTimeBase;
  std::uint32_t compressor_ = kDefaultCompressor;
};

// The group class "Orrindel:Group:MovieSequence", a plain group subclass that draws nothing
// (Q3Object_IsDrawable answers false for it, which the model file's reader relies on).
namespace D3MovieSequenceClass {
constexpr const char* kName = "Orrindel:Group:MovieSequence";
// Registers the class once per run; a name the library already knows is adopted, not
// registered again. Called by the application after the custom elements.
void Register();
// Unregisters the class this program registered; forgets it when that succeeds.
void Unregister();
// The class's type (0 when unknown) and the class this program registered (null otherwise).
TQ3ObjectType Type();
TQ3XObjectClass Class();
// A new, empty movie group; null when the class is unknown.
TQ3GroupObject New();
}  // namespace D3MovieSequenceClass
