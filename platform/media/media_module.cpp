// The picture and video module: OpenCV's codecs behind the table of media_module.h, built as
// libpellix_media.so. Only pellix_media_api is exported.
#include "platform/media/media_module.h"

#include <climits>
#include <cstring>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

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

// The fitted picture as a continuous width x height BGR matrix; empty when it cannot be fitted.
cv::Mat Fit(const cv::Mat& source, int width, int height, bool rotate) {
  if (source.empty() || width < 1 || height < 1) return {};
  cv::Mat m = ToBgr8(source);
  if (m.empty()) return {};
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
  return m;
}

std::size_t Bytes(int width, int height) { return static_cast<std::size_t>(width) * height * 3; }

cv::Mat MatOf(int width, int height, const unsigned char* bgr) {
  return cv::Mat(height, width, CV_8UC3, const_cast<unsigned char*>(bgr));
}

int DecodePicture(const unsigned char* bytes, size_t size, PellixMediaTakePicture take, void* context) {
  if (bytes == nullptr || size == 0 || size > INT_MAX || take == nullptr) return 0;
  cv::Mat img;
  try {
    img = cv::imdecode(cv::Mat(1, static_cast<int>(size), CV_8UC1, const_cast<unsigned char*>(bytes)),
                       cv::IMREAD_COLOR);
    if (img.empty() || img.type() != CV_8UC3) return 0;
    if (!img.isContinuous()) img = img.clone();
  } catch (...) {
    return 0;
  }
  return take(context, img.cols, img.rows, img.data);
}

int ReadPicture(const char* path, int width, int height, int rotate, unsigned char* bgr) {
  if (path == nullptr || bgr == nullptr) return 0;
  try {
    const cv::Mat m = Fit(cv::imread(path, cv::IMREAD_COLOR), width, height, rotate != 0);
    if (m.empty()) return 0;
    std::memcpy(bgr, m.data, Bytes(width, height));
    return 1;
  } catch (...) {
    return 0;
  }
}

int ReadVideo(const char* path, int width, int height, int rotate, int max_frames, PellixMediaTakeFrame take,
              void* context) {
  if (path == nullptr || take == nullptr) return kPellixMediaVideoNotOpened;
  try {
    cv::VideoCapture capture(path, cv::CAP_FFMPEG);
    if (!capture.isOpened()) return kPellixMediaVideoNotOpened;
    cv::Mat frame;
    int taken = 0;
    while (capture.read(frame)) {
      if (taken >= max_frames) return kPellixMediaVideoTooLong;
      const cv::Mat m = Fit(frame, width, height, rotate != 0);
      if (m.empty()) continue;
      take(context, m.data);
      ++taken;
    }
  } catch (...) {
    // What was handed over before a broken frame stays.
  }
  return kPellixMediaVideoRead;
}

int WritePicture(const char* path, int width, int height, const unsigned char* bgr) {
  if (path == nullptr || bgr == nullptr || width < 1 || height < 1) return 0;
  try {
    return cv::imwrite(path, MatOf(width, height, bgr)) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int WriteVideo(const char* path, double fps, int width, int height, size_t count, const unsigned char* const* frames) {
  if (path == nullptr || frames == nullptr || count == 0 || width < 1 || height < 1) return 0;
  try {
    // XVID codes pictures of even sides (its colour planes have half the rows and columns): the
    // encoder drops the last row or column of an odd side. Such a frame goes out one row or column
    // larger, its last one repeated, so that every pixel is kept; a reader fitting the video back
    // to the odd size with nearest-neighbour interpolation drops just that repeat.
    const int padRows = height % 2, padColumns = width % 2;
    cv::VideoWriter writer(path, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('X', 'V', 'I', 'D'), fps,
                           cv::Size(width + padColumns, height + padRows), true);
    if (!writer.isOpened()) return 0;
    cv::Mat padded;
    for (size_t i = 0; i < count; ++i) {
      if (frames[i] == nullptr) return 0;
      const cv::Mat frame = MatOf(width, height, frames[i]);
      if (padRows == 0 && padColumns == 0) {
        writer.write(frame);
        continue;
      }
      cv::copyMakeBorder(frame, padded, 0, padRows, 0, padColumns, cv::BORDER_REPLICATE);
      writer.write(padded);
    }
    writer.release();
    return 1;
  } catch (...) {
    return 0;
  }
}

constexpr PellixMediaApi kApi = {sizeof(PellixMediaApi), kPellixMediaVersion, DecodePicture, ReadPicture,
                                 ReadVideo,           WritePicture,        WriteVideo};

}  // namespace

extern "C" __attribute__((visibility("default"))) const PellixMediaApi* pellix_media_api(void) { return &kApi; }
