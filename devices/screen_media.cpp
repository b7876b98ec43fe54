/*
 * Moves pictures between files, BGR byte buffers and the screen's cell grid. File access goes
 * through the media module, fetched on each call, while the cell conversions need no module. Read
 * pictures are packed as three bytes per pixel without row padding, and the writers and
 * CellsOfPicture check that size before using a picture.
 */
#include "devices/screen_media.h"

#include <utility>

#include "platform/media/media.h"

namespace screen {

namespace {

// The exact size match lets later code index the buffer without further checks; an empty picture
// fails.
bool Valid(const Picture& p) {
  return p.width > 0 && p.height > 0 && p.bgr.size() == static_cast<std::size_t>(p.width) * p.height * 3;
}

struct Frames {
  int width, height;
  std::vector<Picture>* out;
};

// Called by the module during read_video, with the Frames passed as context. The pixels are
// copied, so the picture does not depend on the module's buffer afterwards.
void TakeFrame(void* context, const unsigned char* bgr) {
  auto* frames = static_cast<Frames*>(context);
  Picture p;
  p.width = frames->width;
  p.height = frames->height;
  p.bgr.assign(bgr, bgr + static_cast<std::size_t>(p.width) * p.height * 3);
  frames->out->push_back(std::move(p));
}

}  // namespace

// Without the media module every file reads and writes as one that cannot be read or written.

bool ReadPicture(const std::string& path, int width, int height, bool rotate, Picture& out) {
  if (width < 1 || height < 1) return false;
  const PellixMediaApi* media = platform::media::Module();
  if (media == nullptr) return false;
  Picture p;
  p.width = width;
  p.height = height;
  p.bgr.resize(static_cast<std::size_t>(width) * height * 3);
  // Decodes into a local picture, so a failed read leaves the caller's picture untouched.
  if (media->read_picture(path.c_str(), width, height, rotate ? 1 : 0, p.bgr.data()) != 1) return false;
  out = std::move(p);
  return true;
}

VideoRead ReadVideo(const std::string& path, int width, int height, bool rotate, int maxFrames,
                    std::vector<Picture>& out) {
  out.clear();
  const PellixMediaApi* media = platform::media::Module();
  if (media == nullptr) return VideoRead::NotOpened;
  Frames frames{width, height, &out};
  switch (media->read_video(path.c_str(), width, height, rotate ? 1 : 0, maxFrames, TakeFrame, &frames)) {
    case kPellixMediaVideoNotOpened: return VideoRead::NotOpened;
    // Frames may already have been appended through TakeFrame, so they are dropped and the caller
    // gets none of a video that is too long.
    case kPellixMediaVideoTooLong: out.clear(); return VideoRead::TooLong;
    default: return VideoRead::Read;
  }
}

Picture PictureOfCells(const ScreenCell* cells, int width, int height) {
  Picture p;
  if (width < 1 || height < 1) return p;
  p.width = width;
  p.height = height;
  p.bgr.resize(static_cast<std::size_t>(width) * height * 3);
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      const ScreenCell& cell = cells[static_cast<std::size_t>(r) * kScreenMaxColumns + c];
      // The picture is packed by its own width, but the grid always steps by kScreenMaxColumns. In
      // a picture 4 wide, pixel (1, 2) starts at byte (1 * 4 + 2) * 3 = 18.
      BYTE* px = &p.bgr[(static_cast<std::size_t>(r) * width + c) * 3];
      px[0] = cell.blue;
      px[1] = cell.green;
      px[2] = cell.red;
    }
  }
  return p;
}

void CellsOfPicture(const Picture& picture, ScreenCell* cells) {
  if (!Valid(picture)) return;
  // A picture larger than the grid is clipped at the right and bottom; cells beyond a smaller one
  // keep their values.
  for (int r = 0; r < picture.height && r < kScreenMaxRows; ++r) {
    for (int c = 0; c < picture.width && c < kScreenMaxColumns; ++c) {
      const BYTE* px = &picture.bgr[(static_cast<std::size_t>(r) * picture.width + c) * 3];
      ScreenCell& cell = cells[static_cast<std::size_t>(r) * kScreenMaxColumns + c];
      cell.blue = px[0];
      cell.green = px[1];
      cell.red = px[2];
      cell.set = 1;
    }
  }
}

bool WritePicture(const std::string& path, const Picture& picture) {
  if (!Valid(picture)) return false;
  const PellixMediaApi* media = platform::media::Module();
  return media != nullptr && media->write_picture(path.c_str(), picture.width, picture.height, picture.bgr.data()) == 1;
}

bool WriteVideo(const std::string& path, double fps, const std::vector<Picture>& pictures) {
  if (pictures.empty() || !Valid(pictures.front())) return false;
  const int width = pictures.front().width, height = pictures.front().height;
  std::vector<const unsigned char*> frames;
  for (const Picture& p : pictures) {
    // The module gets one width and height for the whole video, so a single picture that differs
    // rejects it before anything is written.
    if (!Valid(p) || p.width != width || p.height != height) return false;
    // Only pointers are collected, so the pictures must stay unchanged until write_video returns.
    frames.push_back(p.bgr.data());
  }
  const PellixMediaApi* media = platform::media::Module();
  return media != nullptr && media->write_video(path.c_str(), fps, width, height, frames.size(), frames.data()) == 1;
}

}  // namespace screen
