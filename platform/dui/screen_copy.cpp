/*
 * Reads screen pixels from one of two sources: a picture held in memory, which wins whenever it is
 * set, or the root window of an X display. Each query on the X side opens its own connection and
 * closes it on return, through libX11 functions looked up once at run time. A requested rectangle
 * is cut to the screen before any pixel is read. The picture is shared between threads under
 * g_lock, which is released before the X display is contacted.
 */
#include "platform/dui/screen_copy.h"

#include <dlfcn.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace DuiLib {

namespace {

// No pixels means no picture is set; otherwise the vector holds exactly width * height entries,
// which the row and column indexing relies on.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<DWORD> pixels;
};

std::mutex g_lock;
Picture g_picture;

// The few libX11 calls the copy makes, loaded once.
struct X11Calls {
  Display* (*openDisplay)(const char*) = nullptr;
  int (*closeDisplay)(Display*) = nullptr;
  XImage* (*getImage)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
  int (*getWindowAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
  bool loaded = false;
};

// The static initialiser runs once, even with several threads calling. A failed load is remembered
// too and not tried again. The library is never closed, so the pointers stay valid.
const X11Calls& X11() {
  static const X11Calls calls = [] {
    X11Calls c;
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return c;
    c.openDisplay = reinterpret_cast<decltype(c.openDisplay)>(dlsym(lib, "XOpenDisplay"));
    c.closeDisplay = reinterpret_cast<decltype(c.closeDisplay)>(dlsym(lib, "XCloseDisplay"));
    c.getImage = reinterpret_cast<decltype(c.getImage)>(dlsym(lib, "XGetImage"));
    c.getWindowAttributes = reinterpret_cast<decltype(c.getWindowAttributes)>(dlsym(lib, "XGetWindowAttributes"));
    // One missing function makes the whole set unusable, so callers need no check per pointer.
    c.loaded = c.openDisplay && c.closeDisplay && c.getImage && c.getWindowAttributes;
    return c;
  }();
  return calls;
}

// One display connection per copy: the copy runs at most a few times a second and from one
// thread at a time.
struct DisplayConnection {
  Display* display = nullptr;
  DisplayConnection() {
    const char* name = std::getenv("DISPLAY");
    // A non-null display therefore implies loaded calls, which the destructor and RootSize rely
    // on.
    if (name != nullptr && *name != '\0' && X11().loaded) display = X11().openDisplay(name);
  }
  ~DisplayConnection() {
    if (display != nullptr) X11().closeDisplay(display);
  }
};

bool RootSize(Display* display, int& width, int& height) {
  XWindowAttributes attributes{};
  if (X11().getWindowAttributes(display, DefaultRootWindow(display), &attributes) == 0) return false;
  width = attributes.width;
  height = attributes.height;
  return width > 0 && height > 0;
}

// The rectangle cut to a screen of width x height; false when nothing is left.
bool Cut(int screenWidth, int screenHeight, int& x, int& y, int& width, int& height) {
  // On a 1920 x 1080 screen, x -10, y 1000, width 100, height 200 has the edges 0, 1000, 90, 1080
  // and becomes 0, 1000, 90, 80. The arguments change only on success.
  const int left = std::max(x, 0), top = std::max(y, 0);
  const int right = std::min(x + width, screenWidth), bottom = std::min(y + height, screenHeight);
  if (width <= 0 || height <= 0 || right <= left || bottom <= top) return false;
  x = left;
  y = top;
  width = right - left;
  height = bottom - top;
  return true;
}

}  // namespace

void SetHeadlessScreenPicture(int width, int height, std::vector<DWORD> pixels) {
  std::lock_guard<std::mutex> lock(g_lock);
  // The product is taken in size_t so that large sizes do not overflow int. A size that does not
  // match the pixel count removes the picture.
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    g_picture = Picture{};
    return;
  }
  g_picture = Picture{width, height, std::move(pixels)};
}

bool GetScreenCopySize(int& width, int& height) {
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_picture.pixels.empty()) {
      width = g_picture.width;
      height = g_picture.height;
      return true;
    }
  }
  DisplayConnection connection;
  return connection.display != nullptr && RootSize(connection.display, width, height);
}

bool CopyScreenRect(int x, int y, int width, int height, std::vector<DWORD>& pixels) {
  // Cleared first, so every failing return leaves the caller with an empty vector.
  pixels.clear();
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_picture.pixels.empty()) {
      // The sizes are this function's own copies: a rectangle partly off the screen yields fewer
      // pixels than asked for, and the caller is not told the cut size.
      if (!Cut(g_picture.width, g_picture.height, x, y, width, height)) return false;
      pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
      for (int row = y; row < y + height; ++row)
        for (int col = x; col < x + width; ++col)
          pixels.push_back(g_picture.pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(g_picture.width) +
                                            static_cast<std::size_t>(col)]);
      return true;
    }
  }
  DisplayConnection connection;
  int screenWidth = 0, screenHeight = 0;
  if (connection.display == nullptr || !RootSize(connection.display, screenWidth, screenHeight)) return false;
  // Needed before XGetImage: a rectangle reaching outside the root window is an X error, and
  // Xlib's default handler for it ends the program.
  if (!Cut(screenWidth, screenHeight, x, y, width, height)) return false;
  XImage* image = X11().getImage(connection.display, DefaultRootWindow(connection.display), x, y,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      // XGetPixel and XDestroyImage are macros calling through the image's own function pointers,
      // so they need no lookup in X11Calls.
      const unsigned long p = XGetPixel(image, col, row);
      // A true-colour root: the masks give each channel's place.
      auto channel = [p](unsigned long mask) -> DWORD {
        if (mask == 0) return 0;
        int shift = 0;
        while (((mask >> shift) & 1UL) == 0) ++shift;
        const unsigned long v = (p & mask) >> shift, max = mask >> shift;
        // Stretches the channel to 0..255 whatever its width. With mask 0xF800 the shift is 11 and
        // max is 31, so 31 gives 255 and 16 gives 131.
        return static_cast<DWORD>(v * 255 / max);
      };
      pixels.push_back(channel(image->red_mask) << 16 | channel(image->green_mask) << 8 | channel(image->blue_mask));
    }
  XDestroyImage(image);
  return true;
}

}  // namespace DuiLib
