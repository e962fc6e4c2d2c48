// The sun study of CRayTracer: the ray cast of the view, the frames with their clocks, and the
// pictures and movie written from them.
#include <new>
#include <string>
#include <vector>

#include "Alerts.h"
#include "DEErrors.h"
#include "DETException.h"
#include "Events.h"
#include "FilePaths.h"
#include "FileTypes.h"
#include "IconPlotting.h"
#include "ImageFileWriter.h"
#include "ImportNotice.h"
#include "Memory.h"
#include "Resources.h"
#include "SaveTarget.h"
#include "StandardFile.h"
#include "ToolboxUtilities.h"
#include "Unwinding.h"
#include "VLArray.h"
#include "VLDocument.h"
#include "VLGWorld.h"
#include "VLUser3DObject.h"
#include "VLViewTransform.h"
#include "WatchCursor.h"
#include "pane/ShownRays.h"
#include "sun/CRayTracer.h"
#include "walkthru/CQuicktimeFile.h"
#include "walkthru/PictureRecording.h"

namespace {

// The distance a ray starts with before anything is hit. Shadow rays take it as it is, while view
// rays use the limit that ShownRays derives from it.
constexpr double kNoHit = 105600.0;
constexpr RGBColor kWhite{65535, 65535, 65535};
constexpr RGBColor kClockGrey{55000, 55000, 55000};
constexpr SInt16 kDitherCopy = 64;

// The clock in a frame's lower right corner, from its icon lists.
constexpr SInt16 kClockSize = 16;
// With a clock of 16 pixels, an inset of 18 leaves a margin of 2 at the right and the bottom.
constexpr SInt16 kClockInset = 18;
constexpr SInt16 kClockFace = 500;
// The first of twelve hour lists; ClockHands gives an index from 0 to 11 to add, and the minute
// lists work the same way.
constexpr SInt16 kHourHands = 300;
constexpr SInt16 kMinuteHands = 400;

constexpr SInt16 kPromptStrings = 2600;
constexpr SInt16 kPicturesPrompt = 12;
constexpr SInt16 kFileNames = 1300;
constexpr SInt16 kMovieName = 7;
constexpr SInt16 kPicturesName = 8;
constexpr Point kSaveDialogWhere{100, 100};

constexpr OSType kPictType = FourCC("PICT");
constexpr OSType kBmpType = 0x00424D50;
constexpr OSType kJpegType = FourCC("JPEG");
constexpr OSType kMovieType = FourCC("MooV");

// The frame table and the sun directions of one study, and every frame world in the table:
// released on every exit of the study.
class StudyBlocks {
 public:
  // Expects a positive count, which MakeSunStudy makes sure of before it creates the object.
  StudyBlocks(CRayTracer* tracer, SInt16 count) : tracer_(tracer), count_(count) {
    frames_ = reinterpret_cast<VLGWorld**>(PortAllocBlock(Size(sizeof(VLGWorld*)) * count));
    if (!frames_) ThrowError(kDEErrorNotEnoughMemory, Str255("CRayTracer::MakeSunStudy: frames"));
    tracer->frameSunDirections = reinterpret_cast<Vector3d*>(PortAllocBlock(Size(sizeof(Vector3d)) * count));
    if (!tracer->frameSunDirections) {
      // The destructor does not run for a constructor that throws.
      PortFreeBlock(reinterpret_cast<Ptr>(frames_));
      ThrowError(kDEErrorNotEnoughMemory, Str255("CRayTracer::MakeSunStudy: suns"));
    }
  }
  // An entry is either null or a world that the table owns. Whoever disposes of a frame earlier
  // must set its entry to null, or it would be disposed of again here.
  ~StudyBlocks() {
    if (frames_) {
      for (SInt16 k = 0; k < count_; ++k)
        if (frames_[k]) frames_[k]->Dispose();
      PortFreeBlock(reinterpret_cast<Ptr>(frames_));
    }
    if (tracer_->frameSunDirections) PortFreeBlock(reinterpret_cast<Ptr>(tracer_->frameSunDirections));
    // The tracer outlives the study and must not keep a pointer to the freed block.
    tracer_->frameSunDirections = nullptr;
  }
  StudyBlocks(const StudyBlocks&) = delete;
  StudyBlocks& operator=(const StudyBlocks&) = delete;

  // Returns a reference so that the study can both store a frame and clear its entry.
  VLGWorld*& operator[](SInt16 k) { return frames_[k]; }

 private:
  CRayTracer* tracer_;
  SInt16 count_;
  VLGWorld** frames_ = nullptr;
};

// A world made white at the rectangle, at the depth and with the transfer mode.
VLGWorld* MakeFrame(const Rect& rect, SInt16 depth, SInt16 mode) {
  // Owned holds the world until release, so a throw on the way does not leak it.
  Owned<VLGWorld> world(new (std::nothrow) VLGWorld);
  if (!world) ThrowError(kDEErrorNotEnoughMemory, Str255("CRayTracer::MakeSunStudy: frame"));
  if (world->IVLGWorld(&rect) != noErr || world->SetDepth(depth) != noErr)
    ThrowError(kDEErrorNotEnoughMemory, Str255("CRayTracer::MakeSunStudy: frame"));
  world->SetTransferMode(mode);
  // Beginning and ending with nothing drawn in between is what whitens the world. Later drawing
  // uses BeginDrawingNoErase to keep what is already there.
  world->BeginDrawing();
  world->EndDrawing();
  return world.release();
}

// The clock face and the hands of the hour and the minute onto the clock's square of the frame:
// the face's white becomes grey, its black lets the picture through, the hands are black.
void DrawClock(VLGWorld* frame, const Rect& clockRect, SInt16 hourIndex, SInt16 minuteIndex) {
  Owned<VLGWorld> clock(new (std::nothrow) VLGWorld);
  const Rect square{0, 0, kClockSize, kClockSize};
  if (!clock || clock->IVLGWorld(&square) != noErr || clock->SetDepth(32) != noErr)
    ThrowError(kDEErrorNotEnoughMemory, Str255("CRayTracer::MakeSunStudy: clock"));
  PixMapHandle framePixels = PortOffscreenPixMap(frame->GetWorld());
  PixMapHandle clockPixels = PortOffscreenPixMap(clock->GetWorld());
  // Without pixels to copy the frame simply goes without its clock; the study is not stopped.
  if (!framePixels || !clockPixels) return;
  // The order matters: the face is laid down first and the hands are then added over it. Each
  // layer has its own transfer mode.
  const struct {
    SInt16 list;
    SInt16 mode;
  } layers[] = {
      {kClockFace, notSrcBic}, {SInt16(kHourHands + hourIndex), srcOr}, {SInt16(kMinuteHands + minuteIndex), srcOr}};
  clock->BeginDrawingNoErase();
  // All layers pass through the same small world. Each is plotted with srcCopy, which replaces the
  // one before, and is then copied onto the frame.
  for (const auto& layer : layers) {
    // The icon must be plotted on white, so the grey set for the previous layer's copy is undone
    // here.
    PortRGBBackColor(&kWhite);
    PlotSICN(layer.list, 1, Point{0, 0}, srcCopy);
    // The copy's background is the clock's grey.
    PortRGBBackColor(&kClockGrey);
    PortCopyBits(*clockPixels, *framePixels, &square, &clockRect, layer.mode, nullptr);
  }
  PortRGBBackColor(&kWhite);
  clock->EndDrawing();
}

// Each channel scaled and truncated.
RGBColor Scaled(const RGBColor& c, double factor) {
  // The factor must lie between 0 and 1 for a channel to stay within 16 bits. 55001 at 0.4 is
  // 22000.4 and becomes 22000.
  return RGBColor{UInt16(c.red * factor), UInt16(c.green * factor), UInt16(c.blue * factor)};
}

// Used in two ways by SunShaded: as the whole brightness of a surface turned away from the sun,
// and as a further cut for one that faces it but is blocked.
constexpr double kShadowFactor = 0.4;

// The pictures asked for: a file a frame, the name followed by "." and the frame's number, all
// in the one folder resolved when the study's writing starts.
struct PictureFiles {
  std::string base;
  OSType type = 0;
  vlfiles::SaveFolder folder;

  // Frames count from 0 and files from 1, so frame 0 of "Sun Study 3-21" becomes "Sun Study
  // 3-21.1".
  std::string PathOf(SInt16 k) const { return base + "." + std::to_string(k + 1); }
  std::string NameOf(SInt16 k) const { return vlfiles::LeafName(PathOf(k)); }
};

// Repacks a frame of 32 bits a pixel into three bytes a pixel, red first, with the rows from the
// top and no padding between them.
vlimage::ImageBitmap BitmapOf(VLGWorld* frame) {
  vlimage::ImageBitmap bitmap;
  const Rect& bounds = frame->GetBounds();
  bitmap.width = UInt32(bounds.right - bounds.left);
  bitmap.height = UInt32(bounds.bottom - bounds.top);
  bitmap.bitsPerPixel = 24;
  bitmap.rgb.resize(std::size_t(bitmap.width) * bitmap.height * 3);
  PixMapHandle pixels = PortOffscreenPixMap(frame->GetWorld());
  // The loop below reads each pixel as one 32-bit word, so another depth is refused instead of
  // being misread.
  if (!pixels || !*pixels || (*pixels)->pixelSize != 32) ThrowError(kDEErrorErrorWritingFile, Str255("study picture"));
  const PixMap& map = **pixels;
  for (UInt32 v = 0; v < bitmap.height; ++v) {
    // Rows are found through rowBytes, since a row in memory may be longer than the visible width.
    const auto* row = reinterpret_cast<const UInt32*>(map.baseAddr + std::size_t(v) * map.rowBytes);
    for (UInt32 h = 0; h < bitmap.width; ++h) {
      UInt8* out = &bitmap.rgb[(std::size_t(v) * bitmap.width + h) * 3];
      // The narrowing drops the higher bits: 0x00FF8040 gives 255, 128 and 64.
      out[0] = UInt8(row[h] >> 16);
      out[1] = UInt8(row[h] >> 8);
      out[2] = UInt8(row[h]);
    }
  }
  return bitmap;
}

void WriteFramePicture(const PictureFiles& files, SInt16 k, VLGWorld* frame) {
  const std::string name = files.NameOf(k);
  if (files.type == kPictType) {
    const Rect bounds = frame->GetBounds();
    // While the recording is open, copying the frame to the current port puts it into the picture,
    // so the copy must come before Close.
    PictureRecording recording(&bounds);
    if (!recording.Made()) ThrowError(kDEErrorNotEnoughMemory, Str255("study picture"));
    frame->CopyToCurrentPort(0, nullptr);
    WritePictFile(files.folder, name, recording.Close());
    return;
  }
  // PICT has already returned above, so whatever is not BMP is written as JPEG.
  const auto format = files.type == kBmpType ? vlimage::ImageFormat::kBMP : vlimage::ImageFormat::kJPEG;
  vlfiles::Replacement::NotPutBackList notPutBack;
  if (const OSErr err = vlimage::WriteImageFile(files.folder, name, format, BitmapOf(frame), {}, &notPutBack))
    RefuseWriting(files.PathOf(k), err, kDEErrorErrorWritingFile, notPutBack);
}

// The save dialog for the study's files with its default name ("Sun Study 3-21"); false when the
// user cancels.
bool AskStudyFile(SInt16 count, const OSType* types, SInt16 prompt, SInt16 name, SInt16 month, SInt16 day,
                  std::string* path, OSType* type) {
  Str255 promptText, defaultName;
  // A prompt number of 0, as the movie passes, fetches no prompt string.
  if (prompt) PortGetListString(promptText, kPromptStrings, prompt);
  PortGetListString(defaultName, kFileNames, name);
  PStrConcat(defaultName, Str255(std::to_string(month) + "-" + std::to_string(day)));
  PortOpenFileSpec(count, types);
  SFReply reply;
  PortPutFile(kSaveDialogWhere, promptText, defaultName, nullptr, &reply);
  // On a cancel, path and type keep what the caller put in them.
  if (!reply.good) return false;
  *path = PathToWrite(reply.vRefNum, 0, reply.fName);
  *type = reply.fType;
  return true;
}

}  // namespace

// ---- Frames, clocks and shading ----

SInt16 CRayTracer::StudyEndHour(SInt16 startHour, SInt16 endHour) {
  // Takes an end hour before the start as an afternoon hour: 9 to 5 ends at 17, while 9 to 17 is
  // left alone. Hours from 12 up are not shifted, so the result stays below 24.
  return endHour < startHour && endHour < 12 ? SInt16(endHour + 12) : endHour;
}

void CRayTracer::StudyStep(SInt16 count, SInt16 startHour, SInt16 startMinute, SInt16 endHour, SInt16 endMinute,
                           SInt16* stepHours, SInt16* stepMinutes) {
  *stepHours = *stepMinutes = 0;
  // One frame has no gap to fill, and the division below would be by zero.
  if (count <= 1) return;
  // The span is divided by the gaps, not the frames, and cut to whole minutes. 9:00 to 17:00 in 8
  // frames is 480 / 7 = 68, or 1 hour 8 minutes, so the last frame falls at 16:56 and not on the
  // end itself.
  const SInt16 step = SInt16(((endHour - startHour) * 60 + endMinute - startMinute) / (count - 1));
  *stepHours = SInt16(step / 60);
  *stepMinutes = SInt16(step % 60);
}

// Minutes from the start to frame k: with a step of 1 hour 8 minutes, frame 3 is 204 minutes in.
SInt16 CRayTracer::FrameOffset(SInt16 k, const StudyParameters& study) {
  return SInt16(long(k) * (60L * study.stepHours + study.stepMinutes));
}

// Turns a frame's time into icon indexes. From 9:30, an offset of 204 minutes gives 12 * 60 + 54 =
// 774, so the hour index is 0 and the minute index 10, one position for every five minutes.
void CRayTracer::ClockHands(SInt16 k, const StudyParameters& study, SInt16* hourIndex, SInt16* minuteIndex) {
  const SInt16 m = FrameOffset(k, study);
  const long minutes = (long(study.startHour) + m / 60) * 60 + study.startMinute + m % 60;
  // The remainder keeps the sign of a negative number, so a day is added before the second one:
  // -30 becomes 1410.
  const long dayMinute = ((minutes % 1440) + 1440) % 1440;
  *hourIndex = SInt16((dayMinute / 60) % 12);
  *minuteIndex = SInt16((dayMinute % 60) / 5);
}

RGBColor CRayTracer::SunShaded(const RGBColor& base, double lit, Boolean inShadow) {
  // lit is the dot product of sun and normal; at zero or below the surface faces away and gets the
  // fixed dark shade, whatever inShadow says.
  if (lit <= 0.0) return Scaled(base, kShadowFactor);
  // Written as it has always been computed, so that the channels truncate alike.
  const RGBColor colour = Scaled(base, 0.4 - lit * -0.6);
  return inShadow ? Scaled(colour, kShadowFactor) : colour;
}

// ---- The movie ----

Boolean CRayTracer::BeginMovie(const char* path, VLGWorld* firstFrame, const vlfiles::SaveFolder* folder) {
  // Returns true on failure and false when the movie is ready. An earlier movie is dropped first,
  // and the member is set only at the end, so after a failure it is null.
  if (movie) movie->Dispose();
  movie = nullptr;
  Owned<CQuicktimeFile> made(new (std::nothrow) CQuicktimeFile);
  if (!made) return true;
  made->SetDefaults();
  FSSpec spec;
  if (PortPathToFileSpec(path, &spec) != noErr) return true;
  if (!made->CreateAt(&spec, firstFrame->GetWorld(), folder)) return true;
  movie = made.release();
  return false;
}

void CRayTracer::AddMovieFrame(VLGWorld* frame) {
  // MakeSunStudy calls this whenever saveMovie is set, even if the movie dialog was cancelled; the
  // null test makes that harmless.
  if (movie) movie->AddFrame(frame->GetWorld());
}

void CRayTracer::EndMovie() {
  if (!movie) return;
  // The movie goes whatever finishing it raises.
  Owned<CQuicktimeFile> finishing(movie);
  // Cleared before Finish, so that if finishing throws, MakeSunStudy's own clean-up does not
  // dispose of the same movie again.
  movie = nullptr;
  finishing->Finish();
}

// ---- The study ----

void CRayTracer::MakeSunStudy(VLViewTransform* view, const StudyParameters& study) {
  frameCount = study.frameCount;
  if (frameCount <= 0) return;
  const SInt16 width = view->paneWidth, height = view->paneHeight;
  const Rect image{0, 0, height, width};
  StudyBlocks frames(this, frameCount);
  // A movie left by a failure is abandoned with the study.
  struct MovieOwner {
    // Declared after the frame table, so it is destroyed first and the movie goes before the frame
    // worlds it was made from. After a normal EndMovie the pointer is null and nothing is left to
    // do.
    CRayTracer* tracer;
    ~MovieOwner() {
      if (tracer->movie) tracer->movie->Dispose();
      tracer->movie = nullptr;
    }
  } movieOwner{this};

  // Handles a failure while the frames are built: the user is told and the exception goes on, and
  // StudyBlocks frees what was already made.
  CatchFailures(
      [&] {
        for (SInt16 k = 0; k < frameCount; ++k) {
          const SInt16 m = FrameOffset(k, study);
          // The loop works on the tracer's own date, time and sun direction, so they stay at the
          // last frame's values when the study ends, even if a dialog is cancelled later.
          month = study.month;
          day = study.day;
          hour = SInt16(study.startHour + m / 60);
          minute = SInt16(study.startMinute + m % 60);
          sunDirection = SunDirectionAt(month, day, hour, minute, study.latitude);
          frameSunDirections[k] = sunDirection;
          frames[k] = MakeFrame(image, pixelDepth, kDitherCopy);
        }
      },
      [](std::exception_ptr failure) {
        CQuicktimeFile::TellNotWritten("There is no memory for the study's frames.");
        std::rethrow_exception(failure);
      });

  PictureFiles pictures;
  if (savePictures) {
    // A picture must be recordable before the user is asked where to put them.
    CatchFailures(
        [&] {
          PictureRecording trial(&image);
          if (!trial.Made()) ThrowError(kDEErrorNotEnoughMemory, Str255("CRayTracer::MakeSunStudy: picture"));
          // The frame is still blank here; the trial only shows that a picture of this size can be
          // recorded.
          frames[0]->CopyToCurrentPort(0, nullptr);
          trial.Close();
        },
        [](std::exception_ptr failure) {
          CQuicktimeFile::TellNotWritten("There is no memory to record the study's pictures.");
          std::rethrow_exception(failure);
        });
    static constexpr OSType kPictureTypes[] = {kPictType, kBmpType, kJpegType};
    // Cancelling this dialog ends the whole study before anything is cast, unlike the movie's
    // dialog below.
    if (!AskStudyFile(3, kPictureTypes, kPicturesPrompt, kPicturesName, study.month, study.day, &pictures.base,
                      &pictures.type))
      return;
  }
  std::string moviePath;
  OSType movieType = 0;
  // A cancelled movie dialog writes no movie; the study goes on.
  const bool movieChosen =
      saveMovie && AskStudyFile(1, &kMovieType, 0, kMovieName, study.month, study.day, &moviePath, &movieType);
  // The pictures' folder is resolved once, before any file is made, and every picture is made in
  // it (the movie too when it goes beside them): a folder moved or swapped for a link while they
  // are written does not split them.
  if (savePictures)
    if (const OSErr err = pictures.folder.Resolve(vlfiles::ParentFolder(pictures.base)))
      RefuseWriting(pictures.PathOf(0), err);
  if (movieChosen) {
    movieRect = image;
    const bool besidePictures = savePictures && vlfiles::ParentFolder(moviePath) == pictures.folder.Path();
    // A true result means that the movie could not be started, and the study stops there.
    if (BeginMovie(moviePath.c_str(), frames[0], besidePictures ? &pictures.folder : nullptr)) return;
  }

  WatchCursor watch;
  VLArray* objects = document ? document->GetObjectList() : nullptr;
  // With no object list the count is 0, so the loops never call the lookup below on a null list.
  const long count = objects ? objects->GetNumItems() : 0;
  // Positions run up to and including the count, and an entry may be null, so each use tests the
  // pointer.
  const auto object = [objects](long i) { return static_cast<VLUser3DObject*>(objects->PointerAt(i)); };
  const vlviews::ShownRays rays(view, objects);
  const double noHit = rays.Beyond(kNoHit);
  const UInt8 groundPlane = document ? document->GetGroundPlaneVisible() : 0;
  // One screen column for all frames, frame after frame. With a height of 200, row 5 of frame 2 is
  // at 2 * 200 + 5 = 405.
  std::vector<RGBColor> column(std::size_t(height) * frameCount);

  for (SInt16 h = 0; h < width; ++h) {
    // Stops only the casting. The frames still get their clocks and are written, with the columns
    // not yet reached left white.
    if (CommandPeriodPending()) break;
    for (SInt16 v = 0; v < height; ++v) {
      // Marks the pixel being worked on in the current port, until its final colour replaces it.
      PortSetCPixel(h, v, &kWhite);
      Vector3d eye, d;
      rays.Of(Point{v, h}, &eye, &d);
      double best = noHit;
      bool hit = false;
      RGBColor base = kWhite;
      Vector3d normal{};
      for (long i = VLDocument::kFirstModelObject; i <= count; ++i) {
        // The outputs start afresh for each object, so nothing an earlier one wrote carries over.
        // Only a hit nearer than the best so far is kept, which leaves the front surface whatever
        // the order of the list.
        double distance = noHit;
        RGBColor colour{};
        Vector3d n{};
        VLUser3DObject* o = object(i);
        if (o && o->HitByRay(Point{v, h}, &eye, &d, &distance, &colour, &n, 0) && distance < best) {
          best = distance;
          base = colour;
          normal = n;
          hit = true;
        }
      }
      RGBColor plain = kWhite;
      if (!hit) {
        // The distance at which the ray meets the ground at z = 0: from a height of 6 with d.z at
        // -0.5 it is 12. A level ray never meets it and gets -1, which sends it to the sky branch.
        const double g = d.z == 0.0 ? -1.0 : -eye.z / d.z;
        if (g > 0.0) {
          // A visible ground plane is treated as a surface with an upward normal, so it is shaded
          // and takes shadows. The flat ground colour below is the same in every frame.
          if (groundPlane) {
            hit = true;
            best = g;
            base = groundColor;
            normal = {0.0, 0.0, 1.0};
          } else if (showGround) {
            plain = flatGroundColor;
          }
        } else if (showSky) {
          plain = skyColor;
        }
      }
      // The point that was hit, from which the shadow rays start. It has a meaning only when hit
      // is set, and is used only then.
      const Vector3d p{eye.x + best * d.x, eye.y + best * d.y, eye.z + best * d.z};
      for (SInt16 k = 0; k < frameCount; ++k) {
        RGBColor colour = plain;
        if (hit) {
          const Vector3d& sun = frameSunDirections[k];
          const double lit = sun.x * normal.x + sun.y * normal.y + sun.z * normal.z;
          bool inShadow = false;
          // No shadow ray is cast for a surface turned away from the sun, and the first object in
          // the way ends the search, since nearer or farther makes no difference here.
          for (long i = VLDocument::kFirstModelObject; lit > 0.0 && !inShadow && i <= count; ++i) {
            double distance = kNoHit;
            RGBColor unused{};
            Vector3d n{};
            VLUser3DObject* o = object(i);
            inShadow = o && o->HitByRay(Point{v, h}, &p, &sun, &distance, &unused, &n, 1);
          }
          colour = SunShaded(base, lit, inShadow);
        }
        column[std::size_t(k) * height + v] = colour;
      }
      // The screen shows the last frame while the casting goes on.
      PortSetCPixel(h, v, &column[std::size_t(frameCount - 1) * height + v]);
    }
    // Each frame takes its column at once: one switch of port a frame and column.
    for (SInt16 k = 0; k < frameCount; ++k) {
      frames[k]->BeginDrawingNoErase();
      for (SInt16 v = 0; v < height; ++v) PortSetCPixel(h, v, &column[std::size_t(k) * height + v]);
      frames[k]->EndDrawing();
    }
  }

  // The order is top, left, bottom, right. A frame 300 high and 400 wide gets its clock at 282,
  // 382, 298, 398.
  const Rect clockRect{SInt16(height - kClockInset), SInt16(width - kClockInset),
                       SInt16(height - kClockInset + kClockSize), SInt16(width - kClockInset + kClockSize)};
  for (SInt16 k = 0; k < frameCount; ++k) {
    SInt16 hourIndex = 0, minuteIndex = 0;
    ClockHands(k, study, &hourIndex, &minuteIndex);
    // Drawn before the frame is handed on, so that the movie, the picture file and the screen all
    // show the clock.
    DrawClock(frames[k], clockRect, hourIndex, minuteIndex);
    if (saveMovie) AddMovieFrame(frames[k]);
    if (savePictures) WriteFramePicture(pictures, k, frames[k]);
    frames[k]->CopyToCurrentPort(0, nullptr);
    // Each frame is released as soon as it has been used, which frees memory during the writing.
    // The entry is cleared so that StudyBlocks does not dispose of it again.
    frames[k]->Dispose();
    frames[k] = nullptr;
  }
  // Reached only when all frames have been added; a failure before this leaves the movie to
  // MovieOwner, which disposes of it unfinished.
  if (saveMovie) EndMovie();
  // Clicks and keys that piled up during the long rendering are thrown away, so they do not act on
  // the program afterwards.
  PortFlushEvents(everyEvent, 0);
  PortForeColor(blackColor);
  for (long i = VLDocument::kFirstModelObject; i <= count; ++i)
    if (VLUser3DObject* o = object(i)) o->MarkChanged();
}
