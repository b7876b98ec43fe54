// The table of the picture and video module, libpellix_media.so beside the executable. The module
// holds the codecs (OpenCV's picture and video libraries, some 240 shared libraries with their
// own dependencies) so that the program starts without them; platform/media/media.h loads it at
// the first picture or video that needs it.
//
// Plain C types only. Pictures cross as rows of blue, green, red bytes without padding
// (width * 3 bytes a row). Paths are passed to the codecs as they are (UTF-8 or the code page the
// caller chose). No function throws; a callback must not throw either.
#pragma once

#include <stddef.h>

extern "C" {

// Given to the callbacks: the decoded picture, valid only during the call.
typedef int (*PellixMediaTakePicture)(void* context, int width, int height, const unsigned char* bgr);
// One fitted video frame of the size asked for, valid only during the call.
typedef void (*PellixMediaTakeFrame)(void* context, const unsigned char* bgr);

enum PellixMediaVideoRead { kPellixMediaVideoNotOpened = 0, kPellixMediaVideoTooLong = 1, kPellixMediaVideoRead = 2 };

struct PellixMediaApi {
  unsigned size;     // sizeof(PellixMediaApi) of the module
  unsigned version;  // kPellixMediaVersion of the module
  // Decodes a picture file's bytes in colour and hands the picture to take once. Answers what take
  // answered, or 0 when the bytes are no picture the codecs read.
  int (*decode_picture)(const unsigned char* bytes, size_t size, PellixMediaTakePicture take, void* context);
  // Reads a picture file in colour and fits it into bgr (width * height * 3 bytes): rotate
  // (transpose, then flip about the horizontal axis), then resize to width x height by nearest
  // pixels when its size differs. 1 when bgr was filled, 0 when the file cannot be read.
  int (*read_picture)(const char* path, int width, int height, int rotate, unsigned char* bgr);
  // Reads every frame of an animated picture or video, fits each as read_picture does and hands
  // it to take. Stops at the first frame past max_frames (kPellixMediaVideoTooLong). A broken
  // frame ends the reading; the frames before it were handed over (kPellixMediaVideoRead).
  int (*read_video)(const char* path, int width, int height, int rotate, int max_frames, PellixMediaTakeFrame take,
                    void* context);
  // Writes a picture; the type follows the path's extension. 1 when written.
  int (*write_picture)(const char* path, int width, int height, const unsigned char* bgr);
  // Writes an XVID video of count frames of one size at fps frames a second. 1 when written. A
  // side of odd length is coded one pixel longer, its last row or column repeated (XVID codes
  // even sides): every pixel of the frames is in the file.
  int (*write_video)(const char* path, double fps, int width, int height, size_t count,
                     const unsigned char* const* frames);
};

// The module's one export, by this name.
typedef const PellixMediaApi* (*PellixMediaEntry)(void);
const PellixMediaApi* pellix_media_api(void);

}  // extern "C"

inline constexpr unsigned kPellixMediaVersion = 1;
inline constexpr char kPellixMediaEntryName[] = "pellix_media_api";
inline constexpr wchar_t kPellixMediaFileName[] = L"libpellix_media.so";
