// Pictures and video of the keyboard screen through the media module (platform/media, loaded at
// the first use): files read in colour and fitted to the screen (turned when the keyboard's
// screen is rotated, resized with nearest-neighbour interpolation), frames written as a picture or
// an XVID video. Paths are UTF-8. Without the module every file fails as an unreadable one.
#pragma once

#include <string>
#include <vector>

#include "pages/screen_types.h"
#include "platform/win/wintypes.h"

namespace screen {

// A picture of the screen's size: height rows of width blue, green, red bytes.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<BYTE> bgr;
};

// Reads a picture file in colour and fits it: rotate (transpose, then flip about the horizontal
// axis), then resize to width x height when its size differs. False when the file cannot be read.
bool ReadPicture(const std::string& path, int width, int height, bool rotate, Picture& out);

enum class VideoRead { NotOpened, TooLong, Read };
// Reads every frame of an animated picture or video, each turned into 8-bit BGR and fitted as
// ReadPicture fits. Stops as soon as a frame past maxFrames comes (TooLong, out emptied).
VideoRead ReadVideo(const std::string& path, int width, int height, bool rotate, int maxFrames,
                    std::vector<Picture>& out);

// The cells as a picture (rows with the grid's stride of kScreenMaxColumns) and back: every pixel
// becomes a set cell of its colour.
Picture PictureOfCells(const ScreenCell* cells, int width, int height);
void CellsOfPicture(const Picture& picture, ScreenCell* cells);

// Writes a picture; the type follows the path's extension. False when nothing was written.
bool WritePicture(const std::string& path, const Picture& picture);
// Writes an XVID video of the pictures (all of one size) at fps frames a second. False when the
// writer did not open or the pictures are of different sizes.
bool WriteVideo(const std::string& path, double fps, const std::vector<Picture>& pictures);

}  // namespace screen
