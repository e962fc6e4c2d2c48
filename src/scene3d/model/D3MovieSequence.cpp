/*
 * Keeps camera key frames in playing order and carries them to and from scene library groups. A
 * key frame stores its caption, duration and interpolation as elements on its own duplicate of a
 * camera, so writing that camera writes the whole frame. The sequence holds the frames in a linked
 * list with an iterator and an index for the current one; each edit must move those two together
 * and then call Changed. Reading runs from KeyFramesOf through ReadGroup into InsertAfterCurrent,
 * and Submit goes the other way by building a temporary group.
 */
#include "model/D3MovieSequence.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>

#include "D3Object.h"
#include "DETException.h"
#include "elements/D3CustomElements.h"
#include "model/D3ModelWalk.h"

std::int32_t gDefaultFrameDuration = 60;

// ---- Key frame ----

namespace {

// Used when reading a camera that has no duration; unlike gDefaultFrameDuration it doesn't follow
// the settings in use.
constexpr std::int32_t kAbsentDuration = 60;

// The reference returned belongs to the caller, who must dispose it or put it in a handle.
TQ3Object DuplicateOrThrow(TQ3Object camera) {
  TQ3Object copy = Q3Object_Duplicate(camera);
  ThrowIfNilWithMessage(copy, Str255("D3KeyFrame: duplicating the camera"));
  return copy;
}

std::int32_t Int32Element(TQ3Object camera, TQ3ElementType type, std::int32_t absent) {
  std::int32_t value = 0;
  // A type of 0 stands for an element class that isn't known, so the library isn't asked and the
  // fallback is returned.
  if (type == 0 || Q3Shape_GetElement(camera, type, &value) != kQ3Success) return absent;
  return value;
}

}  // namespace

bool D3KeyFrame::CanHold(TQ3Object camera) {
  return camera && Q3Object_IsType(camera, kQ3CameraTypeViewPlane);
}

D3KeyFrame::D3KeyFrame(TQ3Object camera) : camera_(nullptr) {
  if (!CanHold(camera)) ThrowError(kDEErrorAssertionViolated, Str255("D3KeyFrame: not a view-plane camera"));
  // Held by a handle until complete, so a failure below releases the copy.
  D3Object copy(DuplicateOrThrow(camera));
  const std::int32_t interpolation = kInterpolationNone;
  bool ok = true;
  // Elements already on the camera win over the defaults. The default duration is read once, here,
  // so changing the global later leaves existing frames as they are.
  if (!Q3Shape_ContainsElement(copy.Get(), D3FrameDurationElement::Type()))
    ok = Q3Shape_AddElement(copy.Get(), D3FrameDurationElement::Type(), &gDefaultFrameDuration) == kQ3Success;
  if (ok && !Q3Shape_ContainsElement(copy.Get(), D3FrameInterpolationElement::Type()))
    ok = Q3Shape_AddElement(copy.Get(), D3FrameInterpolationElement::Type(), &interpolation) == kQ3Success;
  ThrowIfFalse(ok, Str255("D3KeyFrame: frame elements"));
  camera_ = copy.Detach();
}

D3KeyFrame::D3KeyFrame(const D3KeyFrame& other) : camera_(DuplicateOrThrow(other.camera_)) {}

D3KeyFrame& D3KeyFrame::operator=(const D3KeyFrame& other) {
  if (this != &other) {
    // The duplicate is made before the old camera is released: if duplicating raises, this frame
    // still holds its own camera.
    TQ3Object copy = DuplicateOrThrow(other.camera_);
    Q3Object_Dispose(camera_);
    camera_ = copy;
  }
  return *this;
}

D3KeyFrame::~D3KeyFrame() {
  if (camera_) Q3Object_Dispose(camera_);
}

TQ3Object D3KeyFrame::PlainCamera() const {
  TQ3Object plain = Q3Object_Duplicate(camera_);
  if (!plain) return nullptr;
  // The elements are taken off the duplicate, so the key frame's own camera keeps them.
  Q3Shape_ClearElement(plain, D3FrameCaptionElement::Type());
  Q3Shape_ClearElement(plain, D3FrameDurationElement::Type());
  Q3Shape_ClearElement(plain, D3FrameInterpolationElement::Type());
  return plain;
}

std::string D3KeyFrame::Caption() const {
  std::string text;
  TQ3Object caption = nullptr;
  // A fetched element is a reference of our own and is disposed below, while the characters are a
  // separate copy that the library must free. Both releases are needed on the path that finds a
  // caption.
  if (Q3Shape_GetElement(camera_, D3FrameCaptionElement::Type(), &caption) != kQ3Success || !caption) return text;
  char* chars = nullptr;
  if (Q3CString_GetString(caption, &chars) == kQ3Success && chars) {
    text = chars;
    Q3CString_EmptyData(&chars);
  }
  Q3Object_Dispose(caption);
  return text;
}

void D3KeyFrame::GetCaption(char* buffer, std::size_t size) const {
  if (!buffer || size == 0) return;
  // A caption read from a file may be longer than the caller's field: it is cut to fit.
  const std::string text = Caption();
  // One byte is kept for the ending zero: with a size of 8, "Entrance hall" becomes "Entranc".
  const std::size_t length = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

void D3KeyFrame::SetCaption(const char* text) {
  if (!text || !*text) {
    Q3Shape_ClearElement(camera_, D3FrameCaptionElement::Type());
    return;
  }
  TQ3Object caption = Q3CString_New(text);
  ThrowIfNilWithMessage(caption, Str255("D3KeyFrame::SetCaption"));
  // The element's data is the object pointer itself, hence the address. The status is kept until
  // our reference is gone, so a failure raised below doesn't leak the string.
  const TQ3Status status = Q3Shape_AddElement(camera_, D3FrameCaptionElement::Type(), &caption);
  Q3Object_Dispose(caption);  // the element keeps its own reference
  ThrowIfFalse(status == kQ3Success, Str255("D3KeyFrame::SetCaption"));
}

std::int32_t D3KeyFrame::Duration() const {
  return Int32Element(camera_, D3FrameDurationElement::Type(), kAbsentDuration);
}

void D3KeyFrame::SetDuration(std::int32_t duration) {
  ThrowIfFalse(Q3Shape_AddElement(camera_, D3FrameDurationElement::Type(), &duration) == kQ3Success,
               Str255("D3KeyFrame::SetDuration"));
}

std::int32_t D3KeyFrame::Interpolation() const {
  return Int32Element(camera_, D3FrameInterpolationElement::Type(), kInterpolationNone);
}

void D3KeyFrame::SetInterpolation(std::int32_t interpolation) {
  ThrowIfFalse(Q3Shape_AddElement(camera_, D3FrameInterpolationElement::Type(), &interpolation) == kQ3Success,
               Str255("D3KeyFrame::SetInterpolation"));
}

TQ3ViewPlaneCameraData D3KeyFrame::ViewPlaneData() const {
  // Cleared first, so if the library can't supply the data the caller gets zeros and not stray
  // values.
  TQ3ViewPlaneCameraData data{};
  Q3ViewPlaneCamera_GetData(camera_, &data);
  return data;
}

void D3KeyFrame::SetViewPlaneData(const TQ3ViewPlaneCameraData& data) { Q3ViewPlaneCamera_SetData(camera_, &data); }

bool D3KeyFrame::SameAs(const D3KeyFrame& other) const {
  // The view-plane data is floats only: compared value for value.
  using Floats = std::array<float, sizeof(TQ3ViewPlaneCameraData) / sizeof(float)>;
  static_assert(sizeof(Floats) == sizeof(TQ3ViewPlaneCameraData));
  // Comparing as floats and not as bytes makes 0 and -0 equal. A value that is not a number
  // differs even from itself, so such a frame counts as changed in SetFrameAt.
  return Duration() == other.Duration() && Interpolation() == other.Interpolation() &&
         std::bit_cast<Floats>(ViewPlaneData()) == std::bit_cast<Floats>(other.ViewPlaneData()) &&
         Caption() == other.Caption();
}

// ---- Movie sequence ----

void D3MovieSequence::SetFramesPerSecond(std::int16_t rate) {
  // Setting the same rate again doesn't call the listener. The value isn't range-checked here;
  // only SettingOf limits it, when a group is read.
  if (rate == framesPerSecond_) return;
  framesPerSecond_ = rate;
  Changed();
}

void D3MovieSequence::SetTimeBase(std::int16_t timeBase) {
  if (timeBase == timeBase_) return;
  timeBase_ = timeBase;
  Changed();
}

void D3MovieSequence::InsertAfterCurrent(const D3KeyFrame& frame) {
  // Noted before the insert, which gives current_ a new value. With the current frame at index 2,
  // the copy goes in at 3 and becomes current.
  const bool hadCurrent = current_ != frames_.end();
  const auto where = hadCurrent ? std::next(current_) : frames_.begin();
  current_ = frames_.insert(where, frame);
  // With no current frame the copy went to the front, so its index is 0 whatever the index said.
  currentIndex_ = hadCurrent ? currentIndex_ + 1 : 0;
  Changed();
}

void D3MovieSequence::InsertListAfterCurrent(const D3KeyFrameList& frames) {
  if (frames.empty()) return;
  // Copies are made before anything changes, so a failed copy leaves the sequence as it was.
  D3KeyFrameList copies(frames);
  if (current_ != frames_.end()) {
    // Splicing moves the list nodes without copying a frame. The current iterator stays valid, and
    // the index stays right because the new frames come after it.
    frames_.splice(std::next(current_), copies);
  } else {
    // A sequence with frames always has a current frame: the first inserted becomes it.
    frames_.splice(frames_.begin(), copies);
    current_ = frames_.begin();
    currentIndex_ = 0;
  }
  Changed();
}

void D3MovieSequence::SetCurrent(std::int32_t index) {
  if (index == currentIndex_ || frames_.empty()) return;
  const std::int32_t count = std::int32_t(frames_.size());
  // Any index outside the range goes to one end and isn't reduced by the count: with five frames,
  // -1 and -7 both give 4, and 5 and 9 both give 0. The listener isn't called, since no frame
  // changes.
  if (index < 0) {
    current_ = std::prev(frames_.end());
    currentIndex_ = count - 1;
  } else if (index >= count) {
    current_ = frames_.begin();
    currentIndex_ = 0;
  } else {
    current_ = std::next(frames_.begin(), index);
    currentIndex_ = index;
  }
}

void D3MovieSequence::Remove(std::int32_t index) {
  if (index < 0 || index >= std::int32_t(frames_.size())) return;
  const auto position = std::next(frames_.begin(), index);
  // Three cases keep the iterator and index in step. With the current frame at 3, removing 1
  // leaves the same frame current at 2, removing 3 makes frame 2 current, and removing 4 changes
  // neither.
  if (position == current_) {
    if (index == 0) {
      // With no previous frame, the one that follows moves up to index 0. If none is left, erase
      // returns the list's end, which pairs with -1.
      current_ = frames_.erase(position);
      if (frames_.empty()) currentIndex_ = -1;
      Changed();
      return;
    }
    // Stepped back before the erase below, which would otherwise leave current_ pointing at a
    // removed node.
    current_ = std::prev(position);
    --currentIndex_;
  } else if (index < currentIndex_) {
    --currentIndex_;
  }
  frames_.erase(position);
  Changed();
}

void D3MovieSequence::Clear() {
  // Noted before clearing, so that emptying an already empty sequence doesn't call the listener.
  const bool had = !frames_.empty();
  frames_.clear();
  current_ = frames_.end();
  currentIndex_ = -1;
  if (had) Changed();
}

void D3MovieSequence::Reset() {
  // The listener may be called up to three times, once for each of the frames, time base and rate
  // that really changes.
  Clear();
  SetTimeBase(kDefaultTimeBase);
  SetFramesPerSecond(kDefaultFramesPerSecond);
  compressor_ = kDefaultCompressor;
}

D3KeyFrameList::iterator D3MovieSequence::FramePositionAt(std::int32_t index) {
  if (index < 0 || index >= std::int32_t(frames_.size())) return frames_.begin();
  return std::next(frames_.begin(), index);
}

const D3KeyFrame& D3MovieSequence::FrameAt(std::int32_t index) const {
  if (index < 0 || index >= std::int32_t(frames_.size())) throw walkthrough::kNoSuchFrame;
  return *std::next(frames_.begin(), index);
}

void D3MovieSequence::SetFrameAt(std::int32_t index, const D3KeyFrame& frame) {
  if (index < 0 || index >= std::int32_t(frames_.size())) throw walkthrough::kNoSuchFrame;
  D3KeyFrame& kept = *std::next(frames_.begin(), index);
  if (kept.SameAs(frame)) return;
  // Assigned in place, so the list node survives and current_ stays valid even when this is the
  // current frame.
  kept = frame;
  Changed();
}

// The index is checked first, so a throw leaves *into untouched. It must point to an existing key
// frame.
void D3MovieSequence::CopyFrameAt(std::int32_t index, D3KeyFrame* into) const { *into = FrameAt(index); }

TQ3Status D3MovieSequence::Submit(TQ3ViewObject view) const {
  TQ3GroupObject group = D3MovieSequenceClass::New();
  if (!group) return kQ3Failure;
  // Widened to 32 bits because that is the size SettingOf reads these elements back with.
  std::int32_t timeBase = timeBase_;
  std::int32_t rate = framesPerSecond_;
  TQ3Status status = Q3Shape_AddElement(group, D3MovieTimeBaseElement::Type(), &timeBase);
  if (status == kQ3Success) status = Q3Shape_AddElement(group, D3MovieFPSElement::Type(), &rate);
  // The first failure skips the remaining steps but still reaches the dispose. The group takes its
  // own references to the cameras, so disposing it leaves the frames' cameras alive.
  for (auto it = frames_.begin(); status == kQ3Success && it != frames_.end(); ++it)
    if (!Q3Group_AddObject(group, it->Camera())) status = kQ3Failure;
  if (status == kQ3Success) status = Q3Object_Submit(group, view);
  Q3Object_Dispose(group);
  return status;
}

D3KeyFrameList D3MovieSequence::KeyFramesOf(TQ3GroupObject group) {
  D3KeyFrameList frames;
  // A file may hold anything in the group; only view-plane cameras are key frames.
  D3ForEachMember(group, [&](TQ3Object member, TQ3GroupPosition) {
    // Building the key frame duplicates the member, so the frames don't depend on the group
    // afterwards.
    if (D3KeyFrame::CanHold(member)) frames.emplace_back(member);
  });
  return frames;
}

namespace {

// A movie setting read from a file: in 1 to 60, or the default.
std::int16_t SettingOf(TQ3Object group, TQ3ElementType type, std::int16_t fallback) {
  std::int32_t value = 0;
  if (type == 0 || Q3Shape_GetElement(group, type, &value) != kQ3Success) return fallback;
  // Checked at 32 bits before narrowing: 65551 would turn into 15 if cut to 16 bits first, but
  // here it gives the fallback.
  return value >= 1 && value <= 60 ? std::int16_t(value) : fallback;
}

}  // namespace

void D3MovieSequence::ReadGroup(TQ3GroupObject group) {
  // The frames are copied out before anything is set, so a camera that can't be duplicated leaves
  // the movie unchanged. Frames already present are kept; a caller wanting only the group's frames
  // must clear first.
  const D3KeyFrameList frames = KeyFramesOf(group);
  SetTimeBase(SettingOf(group, D3MovieTimeBaseElement::Type(), kDefaultTimeBase));
  SetFramesPerSecond(SettingOf(group, D3MovieFPSElement::Type(), kDefaultFramesPerSecond));
  for (const D3KeyFrame& frame : frames) InsertAfterCurrent(frame);
}
