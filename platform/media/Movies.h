// Movie files: QuickTime movies of one video track whose samples are 'rpza' frames, written
// through FFmpeg (libavformat's QuickTime muxer, libavcodec's rpza encoder). The calls follow the
// steps of the toolbox's movie services: a movie file is created with its movie, a video track
// and its media are added, frames of an offscreen world's pixel map are compressed one at a time
// and added to the media as samples, the media is put into the track and the movie written into
// the file, which is then closed.
//
// Replacing: the movie is written into a temporary file beside the one chosen, which takes that
// name only when the movie resource has been written and the file is closed (vlfiles::ReplaceWith).
// A movie disposed of before that (a failure, an abandoned run) leaves no file of its own behind,
// and a file of that name that existed before stays as it was.
//
// Errors: every call records its answer as the movies error (PortGetMoviesError); the calls that
// write or close the file itself also record whether the file failed (PortMovieFileError): a
// write, flush or rename the file system refused. The toolbox reports those as resource errors.
// Calls on a null or disposed movie, track or media answer invalidMovie, invalidTrack or
// invalidMedia.
#pragma once

#include <string>

#include "MacTypes.h"
#include "QuickDraw.h"
#include "SaveTarget.h"

struct MovieRecord;
struct TrackRecord;
struct MediaRecord;
using Movie = MovieRecord*;
using Track = TrackRecord*;
using Media = MediaRecord*;

using TimeValue = SInt32;
using TimeScale = SInt32;
using CodecType = OSType;
using CodecQ = UInt32;
using CompressorComponent = void*;  // null: any compressor of the type

// What a compressed frame is: filled by PortCompressImage into the description block, which it
// grows to this size, and handed back with the sample.
struct ImageDescription {
  SInt32 idSize = 0;   // sizeof(ImageDescription)
  CodecType cType = 0;
  SInt16 width = 0;
  SInt16 height = 0;
  SInt16 depth = 0;    // of the pixels compressed
  SInt32 dataSize = 0; // bytes of the compressed frame
};

constexpr OSType kVideoMediaType = FourCC("vide");
constexpr CodecType kRoadPizzaCodecType = FourCC("rpza");
constexpr CodecQ codecNormalQuality = 0x300;
// PortCreateMovieFile: replace a file of that name.
constexpr UInt32 createMovieFileDeleteCurFile = 0x80000000u;
// PortAddMediaSample: the sample needs no other to be decoded.
constexpr SInt16 kSampleIsKeyFrame = 0;

enum : OSErr {
  couldNotCreateMovieErr = -2005,  // the muxer or the temporary file could not be made
  invalidMedia = -2008,
  invalidTrack = -2009,
  invalidMovie = -2010,
  badImageDescription = -2001,
  notAllowedToEditErr = -2014,     // a sample added outside media edits, or after the movie was written
  codecErr = -8960,                // the compressor failed
  noCodecErr = -8961,              // no compressor of the type, or a pixel map it cannot take
};

// Whether the movie services can be had (the muxer and the rpza encoder are there); also quiets
// the libraries' own logging. noErr or noCodecErr.
OSErr PortStartMovies();
// The answer of the last movie call.
OSErr PortGetMoviesError();
// The error of the file itself in the last call that wrote or closed it (noErr when it did not
// fail there): what the toolbox reports as a resource error.
OSErr PortMovieFileError();
// The program's question of the system: 'qtim' answers the movie services' version (non-zero)
// when they can be had; any other selector answers gestaltUndefSelectorErr.
enum : OSErr { gestaltUndefSelectorErr = -5551 };
OSErr PortQueryAttribute(OSType selector, SInt32* response);

// Creates the movie file: a temporary file beside the named one, to take its name when closed.
// With createMovieFileDeleteCurFile an existing file of that name is replaced then, else its
// existence is dupFNErr. *resRefNum names the open file, *movie the empty movie. The file gets
// the creator and the type 'MooV' when it is renamed.
OSErr PortCreateMovieFile(const FSSpec* file, OSType creator, SInt16 scriptTag, UInt32 flags, SInt16* resRefNum,
                          Movie* movie);
// The same for the file of that name in a folder resolved already, for a movie written with other
// files as one set (vlfiles::SaveFolder): made and put in place through that folder, its path not
// resolved again. paramErr also when the folder is not resolved.
OSErr PortCreateMovieFileIn(const vlfiles::SaveFolder& folder, const std::string& name, OSType creator,
                            SInt16 scriptTag, UInt32 flags, SInt16* resRefNum, Movie* movie);
// The movie's one video track of that size (16.16 fixed point, whole pixels, 1 to 4096 each);
// null with the movies error set. A second track is refused (invalidTrack).
Track PortNewMovieTrack(Movie movie, Fixed width, Fixed height, SInt16 volume);
// The track's media: mediaType 'vide', a time scale of 1 to 600 units a second, no data
// reference (the movie file holds the samples). Null with the movies error set.
Media PortNewTrackMedia(Track track, OSType mediaType, TimeScale scale, Handle dataRef, OSType dataRefType);
OSErr PortBeginMediaEdits(Media media);
OSErr PortEndMediaEdits(Media media);
// The media's duration: the sum of its samples' durations, in its time scale.
TimeValue PortGetMediaDuration(Media media);

// The largest size one compressed frame of the rectangle can take.
OSErr PortGetMaxCompressionSize(PixMapHandle src, const Rect* srcRect, SInt16 depth, CodecQ quality,
                                CodecType type, CompressorComponent codec, long* size);
// Compresses the rectangle of the pixel map (16 or 32 bits a pixel) into data, which must hold
// the maximum compression size, and fills the description (grown to hold an ImageDescription).
// Every frame is compressed on its own, so each sample decodes without the ones before it.
OSErr PortCompressImage(PixMapHandle src, const Rect* srcRect, CodecQ quality, CodecType type, Handle description,
                        Ptr data);
// Adds one compressed frame (size bytes of data from offset, described by the description) as
// one sample of that duration at the media's end; *sampleTime (may be null) gets its media time.
// Only between PortBeginMediaEdits and PortEndMediaEdits; numberOfSamples must be 1.
OSErr PortAddMediaSample(Media media, Handle data, long offset, UInt32 size, TimeValue duration, Handle description,
                         long numberOfSamples, SInt16 sampleFlags, TimeValue* sampleTime);
// Puts media time mediaTime to mediaTime + mediaDuration into the track at trackStart, at a rate
// of 1.0: the whole media from track time 0 is what the movie file can hold.
OSErr PortInsertMediaIntoTrack(Track track, TimeValue trackStart, TimeValue mediaTime, TimeValue mediaDuration,
                               Fixed mediaRate);
// Writes the movie (its header: tracks, sample tables, edits) into its file. *resId (may be
// null) gets 1. A file that refuses the writing is a file error.
OSErr PortAddMovieResource(Movie movie, SInt16 resRefNum, SInt16* resId, ConstStringPtr resName);
// Closes the movie file. After PortAddMovieResource the file is flushed and takes the chosen
// name (a file error when that fails: the temporary file is removed); before it, the file is
// removed: no movie without its header is left on the disk. When the file cannot take the name
// and what it moved cannot all be put back, *notPutBack (when given) says what stands where
// (vlfiles::TemporaryFile::NotPutBack), for this movie's refusal to tell.
OSErr PortCloseMovieFile(SInt16 resRefNum, vlfiles::Replacement::NotPutBackList* notPutBack = nullptr);
// Releases the movie with its track and media; a file still open is closed as an unfinished one.
void PortDisposeMovie(Movie movie);

namespace vlmedia {

// The steps a test can make fail.
enum class Step {
  kCreateFile,
  kNewTrack,
  kNewMedia,
  kBeginEdits,
  kMaxCompressionSize,
  kCompress,
  kAddSample,
  kEndEdits,
  kInsertMedia,
  kAddMovieResource,    // the movie services fail
  kWriteMovieResource,  // the file refuses the movie's header
  kCloseFile,           // the file cannot be flushed or renamed
};
// Test hook: the next call of that step fails with err (a file error for the last two).
void FailNext(Step step, OSErr err);
void ClearFailures();
// Movie files open now (for tests: none is left open after a run).
int OpenMovieFileCount();

}  // namespace vlmedia
