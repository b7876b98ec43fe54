#include "devices/screen_media.h"

#include <cstring>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

namespace screen {

namespace {

// Any picture as 8-bit blue, green, red.
cv::Mat ToBgr8(const cv::Mat& in) {
  cv::Mat m = in;
  if (m.depth() != CV_8U) {
    cv::Mat scaled;
    const double scale = m.depth() == CV_16U ? 1.0 / 257.0 : m.depth() == CV_16S ? 1.0 / 128.0 : 1.0;
    m.convertTo(scaled, CV_8U, scale);
    m = scaled;
  }
  cv::Mat out;
  switch (m.channels()) {
    case 1: cv::cvtColor(m, out, cv::COLOR_GRAY2BGR); break;
    case 4: cv::cvtColor(m, out, cv::COLOR_BGRA2BGR); break;
    case 3: out = m; break;
    default: return {};
  }
  return out;
}

bool Fit(const cv::Mat& source, int width, int height, bool rotate, Picture& out) {
  if (source.empty() || width < 1 || height < 1) return false;
  cv::Mat m = ToBgr8(source);
  if (m.empty()) return false;
  if (rotate) {
    cv::Mat turned;
    cv::transpose(m, turned);
    cv::flip(turned, m, 0);
  }
  if (m.cols != width || m.rows != height) {
    cv::Mat sized;
    cv::resize(m, sized, cv::Size(width, height), 0, 0, cv::INTER_NEAREST);
    m = sized;
  }
  if (!m.isContinuous()) m = m.clone();
  out.width = width;
  out.height = height;
  out.bgr.assign(m.data, m.data + static_cast<std::size_t>(width) * height * 3);
  return true;
}

cv::Mat MatOf(const Picture& p) {
  return cv::Mat(p.height, p.width, CV_8UC3, const_cast<BYTE*>(p.bgr.data()));
}

bool Valid(const Picture& p) {
  return p.width > 0 && p.height > 0 && p.bgr.size() == static_cast<std::size_t>(p.width) * p.height * 3;
}

}  // namespace

bool ReadPicture(const std::string& path, int width, int height, bool rotate, Picture& out) {
  try {
    return Fit(cv::imread(path, cv::IMREAD_COLOR), width, height, rotate, out);
  } catch (const cv::Exception&) {
    return false;
  }
}

VideoRead ReadVideo(const std::string& path, int width, int height, bool rotate, int maxFrames,
                    std::vector<Picture>& out) {
  out.clear();
  try {
    cv::VideoCapture capture(path, cv::CAP_FFMPEG);
    if (!capture.isOpened()) return VideoRead::NotOpened;
    cv::Mat frame;
    while (capture.read(frame)) {
      if (static_cast<int>(out.size()) >= maxFrames) {
        out.clear();
        return VideoRead::TooLong;
      }
      Picture p;
      if (Fit(frame, width, height, rotate, p)) out.push_back(std::move(p));
    }
  } catch (const cv::Exception&) {
    // What was read before a broken frame stays.
  }
  return VideoRead::Read;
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
  try {
    return cv::imwrite(path, MatOf(picture));
  } catch (const cv::Exception&) {
    return false;
  }
}

bool WriteVideo(const std::string& path, double fps, const std::vector<Picture>& pictures) {
  if (pictures.empty() || !Valid(pictures.front())) return false;
  const int width = pictures.front().width, height = pictures.front().height;
  for (const Picture& p : pictures)
    if (!Valid(p) || p.width != width || p.height != height) return false;
  try {
    cv::VideoWriter writer(path, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('X', 'V', 'I', 'D'), fps, cv::Size(width, height), true);
    if (!writer.isOpened()) return false;
    for (const Picture& p : pictures) writer.write(MatOf(p));
    writer.release();
    return true;
  } catch (const cv::Exception&) {
    return false;
  }
}

}  // namespace screen
