// Sections: state and failures; the movie file; track and media; compressing frames; samples and
// the movie's header; closing.
#include "Movies.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <unistd.h>

#include "FileOps.h"
#include "FilePaths.h"
#include "FileTypes.h"
#include "Memory.h"
#include "Refusal.h"
#include "TemporaryFile.h"

// Owned by its movie; the pointer back does not own. Its address is the Track handle callers hold,
// so it must not move while the movie lives.
struct TrackRecord {
  MovieRecord* movie = nullptr;
  // Whole pixels; PortAddMediaSample refuses a sample whose description gives another size.
  SInt16 width = 0, height = 0;
};

// Owned by its movie as the track is, with its address as the Media handle.
struct MediaRecord {
  MovieRecord* movie = nullptr;
  // Time units in a second, from 1 to kMaxTimeScale.
  TimeScale scale = 0;
  bool editing = false;
  // The sum of the durations of the samples written, in units of scale, and so also the start time
  // of the next sample.
  TimeValue duration = 0;
};

// One movie being made, from PortCreateMovieFile to PortDisposeMovie. After creation it is held by
// a plain pointer in gMovies, and there is no destructor here to free the format: PortDisposeMovie
// must do it before deleting the record.
struct MovieRecord {
  std::string target;  // the file chosen
  vlfiles::TemporaryFile temp;  // the file being written beside it, held locked
  OSType creator = 0;
  // The key in gMovies; it stays valid for finding the movie after the file is closed, until the
  // movie is disposed.
  SInt16 refNum = 0;
  bool fileOpen = false;
  bool headerWritten = false;  // the muxer's header (the file's start)
  bool movieWritten = false;   // the movie resource: the muxer's trailer
  AVFormatContext* format = nullptr;
  // Belongs to format and goes with it.
  AVStream* stream = nullptr;
  std::unique_ptr<TrackRecord> track;
  std::unique_ptr<MediaRecord> media;
  TimeValue trackDuration = 0;
};

namespace {

// ---- State and failures ----

OSErr gMoviesError = noErr;
// Kept apart from gMoviesError so a caller can tell a failure of the file from other failures.
// Adding a sample, adding the movie resource and closing set it back to noErr at their start.
OSErr gFileError = noErr;
std::map<vlmedia::Step, OSErr> gFailures;
std::map<SInt16, MovieRecord*> gMovies;
// Starts at 1 and never becomes 0, which the creating calls put in *resRefNum when they fail.
SInt16 gNextRefNum = 1;

constexpr SInt32 kMoviesVersion = 0x05018000;
constexpr OSType kMovieFileType = FourCC("MooV");
// Limit for both sides, shared by the track and the frames compressed for it.
constexpr int kMaxFrameSide = 4096;
constexpr TimeScale kMaxTimeScale = 600;

// Keeps the result for PortGetMoviesError and passes it on, so a success also wipes out an earlier
// error.
OSErr Answer(OSErr err) {
  gMoviesError = err;
  return err;
}

// A failure armed for the step: taken once.
bool Injected(vlmedia::Step step, OSErr* err) {
  auto it = gFailures.find(step);
  if (it == gFailures.end()) return false;
  *err = it->second;
  // Erased as it is taken, so a second try at the same step goes ahead normally.
  gFailures.erase(it);
  return true;
}

// FFmpeg's answer as a toolbox code: the file system's errors as theirs, the rest as given.
OSErr FromAv(int averr, OSErr otherwise) {
  // Tested first because it is also an errno value and would otherwise fall into the range below.
  if (averr == AVERROR(ENOMEM)) return memFullErr;
  // FFmpeg passes system errors as negated errno values, which are small numbers. Its own codes
  // are negated four-character tags far below -4096, and those get the caller's fallback.
  if (averr < 0 && averr > -4096) return vlfiles::ErrFromErrno(-averr);
  return otherwise;
}

// The error of the file's own writing (kept in the output's I/O context) as the file system's:
// a full disk stays a full disk. noErr while it has not failed.
OSErr FileError(const MovieRecord* movie) {
  // The output is null before opening and after closing, and then there is no error to tell.
  const int failed = movie->format && movie->format->pb ? movie->format->pb->error : 0;
  return failed != 0 ? FromAv(failed, ioErr) : OSErr(noErr);
}

// Handles given by callers are only compared, never followed, until they are found among the
// movies made: a disposed movie's track or media is no longer one.
bool Live(const MovieRecord* movie) {
  // Compares addresses and reads nothing through the pointer, so a handle already disposed can be
  // asked about.
  if (!movie) return false;
  for (const auto& [ref, made] : gMovies)
    if (made == movie) return true;
  return false;
}

// The movie that owns the track, or null. Callers may read through the track once this has found
// it.
MovieRecord* MovieOfTrack(Track track) {
  if (!track) return nullptr;
  for (const auto& [ref, made] : gMovies)
    if (made->track.get() == track) return made;
  return nullptr;
}

// The same search for a media handle.
MovieRecord* MovieOfMedia(Media media) {
  if (!media) return nullptr;
  for (const auto& [ref, made] : gMovies)
    if (made->media.get() == media) return made;
  return nullptr;
}

// Closes and removes the temporary file: nothing of an unfinished movie stays on the disk.
void Abandon(MovieRecord* movie) {
  // avio_closep sets the pointer to null, so a later ReleaseFormat does not close the output
  // twice. The record itself stays in gMovies with its track and media.
  if (movie->format && movie->format->pb) avio_closep(&movie->format->pb);
  movie->temp.Abandon();
  movie->fileOpen = false;
}

void ReleaseFormat(MovieRecord* movie) {
  if (movie->format) {
    // avformat_free_context does not close an output opened with avio_open, so that comes first.
    if (movie->format->pb) avio_closep(&movie->format->pb);
    avformat_free_context(movie->format);
  }
  movie->format = nullptr;
  // The stream was freed with the format, so its pointer must not outlive it.
  movie->stream = nullptr;
}

// Opens the movie library's output on the temporary file made for the movie, and gives the movie
// its number: noErr, or the error with the temporary file gone.
OSErr OpenMovieOutput(std::unique_ptr<MovieRecord> made, SInt16* resRefNum, Movie* movie) {
  // The movie library opens files by name only: it is given the descriptor's, which leads to the
  // file made whatever becomes of its folder meanwhile.
  const std::string temporary = made->temp.DescriptorName();
  // No format exists after this failure, so abandoning the temporary file is enough; the next
  // failure also has a format to release.
  if (avformat_alloc_output_context2(&made->format, nullptr, "mov", temporary.c_str()) < 0 || !made->format) {
    Abandon(made.get());
    return Answer(couldNotCreateMovieErr);
  }
  const int opened = avio_open(&made->format->pb, temporary.c_str(), AVIO_FLAG_WRITE);
  if (opened < 0) {
    Abandon(made.get());
    ReleaseFormat(made.get());
    return Answer(FromAv(opened, couldNotCreateMovieErr));
  }
  made->fileOpen = true;
  // The movie is numbered and entered in gMovies once the output is open, so the failures above
  // leave nothing to take out again. From here the map's plain pointer stands for ownership, given
  // up by the unique_ptr below.
  made->refNum = gNextRefNum;
  // Reference numbers are signed 16-bit values: after 32767 comes 1, not a negative number.
  gNextRefNum = SInt16(gNextRefNum == 32767 ? 1 : gNextRefNum + 1);
  gMovies[made->refNum] = made.get();
  *resRefNum = made->refNum;
  *movie = made.release();
  return Answer(noErr);
}

}  // namespace

// ---- The movie services ----

OSErr PortStartMovies() {
  // Keeps FFmpeg from printing to the program's error output. The rest only asks whether the muxer
  // and the encoder were built in, so this can be called again at no harm to movies in progress.
  av_log_set_level(AV_LOG_QUIET);
  if (!av_guess_format("mov", nullptr, nullptr) || !avcodec_find_encoder(AV_CODEC_ID_RPZA)) return Answer(noCodecErr);
  return Answer(noErr);
}

OSErr PortGetMoviesError() { return gMoviesError; }

OSErr PortMovieFileError() { return gFileError; }

OSErr PortQueryAttribute(OSType selector, SInt32* response) {
  // For another selector *response is left as it was.
  if (selector != FourCC("qtim")) return gestaltUndefSelectorErr;
  // The check goes through PortStartMovies, so it also changes what PortGetMoviesError answers.
  const bool available = PortStartMovies() == noErr;
  if (response) *response = available ? kMoviesVersion : 0;
  return available ? OSErr(noErr) : OSErr(gestaltUndefSelectorErr);
}

// ---- The movie file ----

OSErr PortCreateMovieFile(const FSSpec* file, OSType creator, SInt16, UInt32 flags, SInt16* resRefNum,
                          Movie* movie) {
  // Cleared before any check, so a caller that ignores the error finds no stale movie or number.
  if (resRefNum) *resRefNum = 0;
  if (movie) *movie = nullptr;
  if (!file || !resRefNum || !movie) return Answer(paramErr);
  OSErr err = noErr;
  if (Injected(vlmedia::Step::kCreateFile, &err)) return Answer(err);
  const std::string target = vlfiles::PathFromSpec(*file);
  if (target.empty()) return Answer(bdNamErr);
  // Without the flag an existing file is a duplicate. With it, the old file is still not deleted
  // here: it stays until PortCloseMovieFile commits the new one.
  if (!(flags & createMovieFileDeleteCurFile) && ::access(target.c_str(), F_OK) == 0) return Answer(dupFNErr);
  // The temporary file is made beside the target, so the folder must be writable even when the
  // target exists.
  if (::access(vlfiles::ParentFolder(target).c_str(), W_OK) != 0) return Answer(vlfiles::ErrFromErrno(errno));

  auto made = std::make_unique<MovieRecord>();
  made->target = target;
  made->creator = creator;
  // Made and locked as a document's replacement is, after what killed writes of this file left.
  if (const OSErr err = made->temp.Make(target)) return Answer(err);
  return OpenMovieOutput(std::move(made), resRefNum, movie);
}

// Same steps as PortCreateMovieFile, with the folder's descriptor in place of a path.
OSErr PortCreateMovieFileIn(const vlfiles::SaveFolder& folder, const std::string& name, OSType creator, SInt16,
                            UInt32 flags, SInt16* resRefNum, Movie* movie) {
  if (resRefNum) *resRefNum = 0;
  if (movie) *movie = nullptr;
  if (!folder.IsResolved() || name.empty() || !resRefNum || !movie) return Answer(paramErr);
  OSErr err = noErr;
  if (Injected(vlmedia::Step::kCreateFile, &err)) return Answer(err);
  // Asked of the folder held, never of its path.
  if (!(flags & createMovieFileDeleteCurFile) && ::faccessat(folder.Descriptor(), name.c_str(), F_OK, 0) == 0)
    return Answer(dupFNErr);
  // The name "." looked up from the descriptor is the folder itself.
  if (::faccessat(folder.Descriptor(), ".", W_OK, 0) != 0) return Answer(vlfiles::ErrFromErrno(errno));

  auto made = std::make_unique<MovieRecord>();
  made->target = folder.PathOf(name);
  made->creator = creator;
  if (const OSErr err = made->temp.MakeIn(folder, name)) return Answer(err);
  return OpenMovieOutput(std::move(made), resRefNum, movie);
}

// ---- Track and media ----

Track PortNewMovieTrack(Movie movie, Fixed width, Fixed height, SInt16) {
  // A movie takes one track, and it must come before the media, since PortNewTrackMedia finds the
  // movie by it.
  if (!Live(movie)) {
    Answer(invalidMovie);
    return nullptr;
  }
  OSErr err = noErr;
  if (Injected(vlmedia::Step::kNewTrack, &err)) {
    Answer(err);
    return nullptr;
  }
  // Fixed keeps the whole part in its upper 16 bits, so 320.5 becomes 320, and 0.5 becomes 0 and
  // is refused below.
  const int w = width >> 16, h = height >> 16;
  if (movie->track || w < 1 || h < 1 || w > kMaxFrameSide || h > kMaxFrameSide) {
    Answer(invalidTrack);
    return nullptr;
  }
  movie->track = std::make_unique<TrackRecord>();
  movie->track->movie = movie;
  movie->track->width = SInt16(w);
  movie->track->height = SInt16(h);
  Answer(noErr);
  return movie->track.get();
}

// Describes the stream and writes the file's header at once, so size, codec and time scale cannot
// change afterwards. Samples can be added once this has succeeded and PortBeginMediaEdits has been
// called.
Media PortNewTrackMedia(Track track, OSType mediaType, TimeScale scale, Handle dataRef, OSType) {
  MovieRecord* movie = MovieOfTrack(track);
  if (!movie) {
    Answer(invalidTrack);
    return nullptr;
  }
  OSErr err = noErr;
  if (Injected(vlmedia::Step::kNewMedia, &err)) {
    Answer(err);
    return nullptr;
  }
  // One media for a movie, video alone, and no data reference: the samples go into the movie's own
  // file.
  if (movie->media || mediaType != kVideoMediaType || scale < 1 || scale > kMaxTimeScale || dataRef) {
    Answer(invalidMedia);
    return nullptr;
  }
  AVStream* stream = avformat_new_stream(movie->format, nullptr);
  if (!stream) {
    Answer(memFullErr);
    return nullptr;
  }
  // The stream's parameters are filled in by hand because no encoder is tied to it: samples arrive
  // already compressed by PortCompressImage.
  stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
  stream->codecpar->codec_id = AV_CODEC_ID_RPZA;
  stream->codecpar->width = track->width;
  stream->codecpar->height = track->height;
  stream->codecpar->format = AV_PIX_FMT_RGB555LE;
  // A request, which the muxer may change while it writes the header; PortAddMediaSample therefore
  // converts times to whatever stands here afterwards.
  stream->time_base = AVRational{1, scale};
  // The muxer raises small track time scales on its own; the media's is the one asked for.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "video_track_timescale", std::to_string(scale).c_str(), 0);
  const int written = avformat_write_header(movie->format, &options);
  // The header call leaves the options it did not use in the dictionary, so it is freed on success
  // and failure alike.
  av_dict_free(&options);
  if (written < 0) {
    gFileError = FileError(movie);
    Answer(FromAv(written, couldNotCreateMovieErr));
    return nullptr;
  }
  // Set after the header is written, so a failure leaves the movie without media and
  // PortAddMovieResource will refuse to finish it.
  movie->stream = stream;
  movie->headerWritten = true;
  movie->media = std::make_unique<MediaRecord>();
  movie->media->movie = movie;
  movie->media->scale = scale;
  Answer(noErr);
  return movie->media.get();
}

// Opens the media for PortAddMediaSample. Nothing is counted: beginning twice is the same as once.
OSErr PortBeginMediaEdits(Media media) {
  if (!MovieOfMedia(media)) return Answer(invalidMedia);
  OSErr err = noErr;
  if (Injected(vlmedia::Step::kBeginEdits, &err)) return Answer(err);
  media->editing = true;
  return Answer(noErr);
}

// Closes the media to further samples; nothing is written here, and editing may begin again.
OSErr PortEndMediaEdits(Media media) {
  if (!MovieOfMedia(media)) return Answer(invalidMedia);
  OSErr err = noErr;
  if (Injected(vlmedia::Step::kEndEdits, &err)) return Answer(err);
  media->editing = false;
  return Answer(noErr);
}

// Answers 0 both for a bad handle and for a media without samples; PortGetMoviesError tells them
// apart.
TimeValue PortGetMediaDuration(Media media) {
  if (!MovieOfMedia(media)) {
    Answer(invalidMedia);
    return 0;
  }
  Answer(noErr);
  return media->duration;
}

// ---- Compressing frames ----

namespace {

// The rectangle of the pixel map to compress, or false.
bool FrameOf(PixMapHandle src, const Rect* r, int* width, int* height) {
  // Both the handle and the pointer it holds are tested before the pixel map is read.
  if (!src || !*src || !r || !(*src)->baseAddr) return false;
  const PixMap& pm = **src;
  if (pm.pixelSize != 32 && pm.pixelSize != 16) return false;
  // Right and bottom are one past the last pixel, so a rectangle equal to the bounds passes. With
  // bounds ending at 320, a right of 321 is refused, since ConvertPixels would read beyond the
  // row.
  if (r->left < pm.bounds.left || r->top < pm.bounds.top || r->right > pm.bounds.right || r->bottom > pm.bounds.bottom)
    return false;
  *width = r->right - r->left;
  *height = r->bottom - r->top;
  return *width >= 1 && *height >= 1 && *width <= kMaxFrameSide && *height <= kMaxFrameSide;
}

// Bytes of the worst frame: a header and, for every 4 by 4 block, its opcode and sixteen
// colours.
long WorstFrameSize(int width, int height) {
  // Sides are rounded up to whole blocks: a width of 5 takes 2. A frame of 320 by 240 has 80 times
  // 60, or 4800 blocks, and at 33 bytes each with the header comes to 158404 bytes before the
  // padding.
  const long blocks = long((width + 3) / 4) * long((height + 3) / 4);
  return 4 + blocks * (1 + 16 * 2) + AV_INPUT_BUFFER_PADDING_SIZE;
}

// FFmpeg's free functions take the address of the pointer and set it to null; here that is the
// deleter's own copy. These three let each early return in the functions below release what was
// made.
struct CodecContextFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// The pixels of the rectangle as 5 bits a channel, the encoder's input.
void ConvertPixels(const PixMap& pm, const Rect& r, AVFrame* frame) {
  const int width = r.right - r.left, height = r.bottom - r.top;
  for (int y = 0; y < height; ++y) {
    // Rows count from the top of the pixel map's bounds, which need not be 0: with bounds from 10
    // and a rectangle from 12, the first row read is the third in memory.
    const auto* row = reinterpret_cast<const UInt8*>(pm.baseAddr) +
                      std::ptrdiff_t(r.top - pm.bounds.top + y) * pm.rowBytes;
    // Stepped by linesize, since FFmpeg may pad a row beyond its width.
    auto* out = reinterpret_cast<UInt16*>(frame->data[0] + std::ptrdiff_t(y) * frame->linesize[0]);
    if (pm.pixelSize == 16) {
      const auto* in = reinterpret_cast<const UInt16*>(row) + (r.left - pm.bounds.left);
      // Already 5 bits a channel; the mask clears the top bit, which holds no colour.
      for (int x = 0; x < width; ++x) out[x] = UInt16(in[x] & 0x7FFF);
    } else {
      const auto* in = reinterpret_cast<const UInt32*>(row) + (r.left - pm.bounds.left);
      for (int x = 0; x < width; ++x) {
        const UInt32 p = in[x];
        // Keeps the top 5 bits of each channel and drops the highest byte: 0x00FF8040 gives 0x7C00
        // for red, 0x0200 for green and 0x0008 for blue, together 0x7E08.
        out[x] = UInt16(((p >> 9) & 0x7C00) | ((p >> 6) & 0x03E0) | ((p >> 3) & 0x001F));
      }
    }
  }
}

}  // namespace

// Gives the room a caller must provide for PortCompressImage, which is told no length for its data
// pointer. The rectangle must be the same in both calls.
OSErr PortGetMaxCompressionSize(PixMapHandle src, const Rect* srcRect, SInt16, CodecQ, CodecType type,
                                CompressorComponent, long* size) {
  if (size) *size = 0;
  OSErr err = noErr;
  if (Injected(vlmedia::Step::kMaxCompressionSize, &err)) return Answer(err);
  int width = 0, height = 0;
  if (type != kRoadPizzaCodecType || !size || !FrameOf(src, srcRect, &width, &height)) return Answer(noCodecErr);
  *size = WorstFrameSize(width, height);
  return Answer(noErr);
}

// Compresses one frame into the caller's buffer and fills the description that PortAddMediaSample
// later checks against the track.
OSErr PortCompressImage(PixMapHandle src, const Rect* srcRect, CodecQ, CodecType type, Handle description, Ptr data) {
  OSErr err = noErr;
  if (Injected(vlmedia::Step::kCompress, &err)) return Answer(err);
  int width = 0, height = 0;
  if (type != kRoadPizzaCodecType || !FrameOf(src, srcRect, &width, &height)) return Answer(noCodecErr);
  if (!description || !data) return Answer(paramErr);
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_RPZA);
  if (!codec) return Answer(noCodecErr);
  // A compressor of its own for every frame: the frame is coded without reference to another.
  std::unique_ptr<AVCodecContext, CodecContextFree> context(avcodec_alloc_context3(codec));
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  if (!context || !frame || !packet) return Answer(memFullErr);
  context->width = width;
  context->height = height;
  context->pix_fmt = AV_PIX_FMT_RGB555LE;
  // A nominal value: the frame's real time is set when PortAddMediaSample stamps the sample.
  context->time_base = AVRational{1, 1};
  if (const int opened = avcodec_open2(context.get(), codec, nullptr); opened < 0) return Answer(FromAv(opened, codecErr));
  frame->format = AV_PIX_FMT_RGB555LE;
  frame->width = width;
  frame->height = height;
  // Format, width and height must be set before this, since the buffer is sized from them.
  if (av_frame_get_buffer(frame.get(), 0) < 0) return Answer(memFullErr);
  ConvertPixels(**src, *srcRect, frame.get());
  int sent = avcodec_send_frame(context.get(), frame.get());
  // One frame in and one packet out, with no draining step: an encoder that asked for more input
  // would be reported as a failure here.
  if (sent >= 0) sent = avcodec_receive_packet(context.get(), packet.get());
  if (sent < 0) return Answer(FromAv(sent, codecErr));
  // Checked before the copy, because the caller's buffer is only known to hold the size
  // PortGetMaxCompressionSize gave.
  if (packet->size <= 0 || long(packet->size) > WorstFrameSize(width, height)) return Answer(codecErr);
  // Resized before anything is copied out, so running out of memory leaves the data buffer
  // untouched. A resize may move the block, so *description is read after it.
  PortResizeHandle(description, Size(sizeof(ImageDescription)));
  if (PortMemError() != noErr) return Answer(memFullErr);
  std::memcpy(data, packet->data, std::size_t(packet->size));
  ImageDescription made;
  made.idSize = SInt32(sizeof(ImageDescription));
  made.cType = type;
  made.width = SInt16(width);
  made.height = SInt16(height);
  made.depth = (*src)->pixelSize;
  // The packet's real size, usually below the worst case; this is the size to hand on as the
  // sample's.
  made.dataSize = packet->size;
  std::memcpy(*description, &made, sizeof made);
  return Answer(noErr);
}

// ---- Samples and the movie's header ----

OSErr PortAddMediaSample(Media media, Handle data, long offset, UInt32 size, TimeValue duration, Handle description,
                         long numberOfSamples, SInt16, TimeValue* sampleTime) {
  // Cleared first so that a refused argument does not look like an older file error.
  gFileError = noErr;
  if (!MovieOfMedia(media)) return Answer(invalidMedia);
  // Read through the handle after MovieOfMedia has found it, not before.
  MovieRecord* movie = media->movie;
  OSErr err = noErr;
  if (Injected(vlmedia::Step::kAddSample, &err)) return Answer(err);
  if (!media->editing || movie->movieWritten) return Answer(notAllowedToEditErr);
  // The offset is tested before it is subtracted, so the room left cannot be negative: with a
  // handle of 1000 bytes and an offset of 200, a size of 800 passes and 801 does not.
  if (!data || offset < 0 || size == 0 || numberOfSamples != 1 || duration < 1 ||
      PortHandleSize(data) < offset || Size(size) > PortHandleSize(data) - offset)
    return Answer(paramErr);
  if (!description || PortHandleSize(description) < Size(sizeof(ImageDescription))) return Answer(badImageDescription);
  ImageDescription described;
  std::memcpy(&described, *description, sizeof described);
  // The track exists whenever the media does, since the media was made from it. The header already
  // states this size and codec, so a sample that differs would not match the file.
  if (described.cType != kRoadPizzaCodecType || described.width != movie->track->width ||
      described.height != movie->track->height)
    return Answer(badImageDescription);
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  if (!packet || av_new_packet(packet.get(), int(size)) < 0) return Answer(memFullErr);
  std::memcpy(packet->data, *data + offset, size);
  packet->stream_index = movie->stream->index;
  // Samples follow one another without gaps: durations of 10, 20 and 5 start at 0, 10 and 30.
  // Decoding order is the same as showing order.
  packet->pts = packet->dts = media->duration;
  packet->duration = duration;
  // Every frame was compressed on its own, so a player may start at any of them.
  packet->flags |= AV_PKT_FLAG_KEY;
  // From the media's scale to the time base the muxer settled on when it wrote the header.
  av_packet_rescale_ts(packet.get(), AVRational{1, media->scale}, movie->stream->time_base);
  const int written = av_write_frame(movie->format, packet.get());
  // Output is buffered, so a failed write may show up in the I/O context while the call itself
  // answers success; both are asked.
  if (written < 0 || FileError(movie) != noErr) {
    gFileError = FileError(movie);
    return Answer(gFileError != noErr ? gFileError : FromAv(written, ioErr));
  }
  if (sampleTime) *sampleTime = media->duration;
  // Moved on after the write succeeded, so a failed sample takes up no time in the media.
  media->duration += duration;
  return Answer(noErr);
}

OSErr PortInsertMediaIntoTrack(Track track, TimeValue trackStart, TimeValue mediaTime, TimeValue mediaDuration,
                               Fixed mediaRate) {
  // Writes nothing to the file: it checks the one edit allowed and notes its length. The duration
  // must equal that of the samples added so far, so this comes after the last of them.
  MovieRecord* movie = MovieOfTrack(track);
  if (!movie || !movie->media) return Answer(invalidTrack);
  OSErr err = noErr;
  if (Injected(vlmedia::Step::kInsertMedia, &err)) return Answer(err);
  // The file holds one edit: the whole media from the track's start at the normal rate.
  if (trackStart != 0 || mediaTime != 0 || mediaDuration != movie->media->duration || mediaRate != IntToFixed(1))
    return Answer(paramErr);
  movie->trackDuration = mediaDuration;
  return Answer(noErr);
}

// Finishes the movie in the file by writing the muxer's trailer. Without a successful call,
// PortCloseMovieFile throws the file away.
OSErr PortAddMovieResource(Movie movie, SInt16 resRefNum, SInt16* resId, ConstStringPtr) {
  gFileError = noErr;
  if (!Live(movie) || movie->refNum != resRefNum) return Answer(invalidMovie);
  OSErr err = noErr;
  if (Injected(vlmedia::Step::kAddMovieResource, &err)) return Answer(err);
  // Two steps can be made to fail here: the one above as a movie error alone, this one as an error
  // of the file too.
  if (Injected(vlmedia::Step::kWriteMovieResource, &err)) {
    gFileError = err;
    return Answer(err);
  }
  // The trailer may be written once, and not before the header.
  if (movie->movieWritten || !movie->headerWritten) return Answer(invalidMovie);
  const int written = av_write_trailer(movie->format);
  if (written < 0 || FileError(movie) != noErr) {
    gFileError = FileError(movie);
    return Answer(gFileError != noErr ? gFileError : FromAv(written, ioErr));
  }
  // Stays false after a failed trailer, which is what makes the closing discard the file.
  movie->movieWritten = true;
  // The file holds a single movie, so the number is fixed.
  if (resId) *resId = 1;
  return Answer(noErr);
}

// ---- Closing ----

OSErr PortCloseMovieFile(SInt16 resRefNum, vlfiles::Replacement::NotPutBackList* notPutBack) {
  gFileError = noErr;
  if (notPutBack) notPutBack->clear();
  auto it = gMovies.find(resRefNum);
  if (it == gMovies.end() || !it->second->fileOpen) return Answer(rfNumErr);
  MovieRecord* movie = it->second;
  OSErr err = noErr;
  // Taken before the next test, so an armed failure is used up even when an unfinished movie is
  // dropped and the answer is noErr.
  const bool injected = Injected(vlmedia::Step::kCloseFile, &err);
  if (!movie->movieWritten) {
    Abandon(movie);
    return Answer(noErr);
  }
  // Closing flushes what is still buffered, so a full disk may first be noticed here. This must
  // come before Commit, or an incomplete file could take the target's place.
  const int closed = avio_closep(&movie->format->pb);
  movie->fileOpen = false;
  if (!injected && closed < 0) err = FromAv(closed, ioErr);
  if (err == noErr) {
    // Done through the descriptor before Commit, so the file has its type when it appears under
    // its final name.
    vlfiles::SetTypeAndCreator(movie->temp.Descriptor(), kMovieFileType, movie->creator);
    err = movie->temp.Commit();
    // Copied out before the temporary file is abandoned below.
    if (err != noErr && notPutBack) *notPutBack = movie->temp.NotPutBack();
  }
  if (err != noErr) {
    movie->temp.Abandon();
    gFileError = err;
  }
  return Answer(err);
}

// Frees the movie whether or not its file was closed; an unknown or already disposed handle is
// ignored. The track and media go with the record, and their handles are then no longer found.
void PortDisposeMovie(Movie movie) {
  if (!Live(movie)) return;
  if (movie->fileOpen) Abandon(movie);
  movie->temp.Abandon();
  ReleaseFormat(movie);
  // The number is read from the record, so the entry is erased before the record is deleted.
  gMovies.erase(movie->refNum);
  delete movie;
}

namespace vlmedia {

// Arming a step again replaces the earlier error; failures do not queue up.
void FailNext(Step step, OSErr err) { gFailures[step] = err; }

void ClearFailures() { gFailures.clear(); }

// Movies closed but not yet disposed are still in gMovies and are not counted.
int OpenMovieFileCount() {
  int count = 0;
  for (const auto& [ref, movie] : gMovies)
    if (movie->fileOpen) ++count;
  return count;
}

}  // namespace vlmedia
