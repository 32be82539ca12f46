#pragma once
// A private X server (Xvfb) and the few X client operations the desktop tests need: finding
// windows by title, reading their geometry and hints, reading pixels, clicking, pressing keys
// and asking a window to close as a window manager's close button does.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vexa::e2e {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct Rgb {
  int r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

class Image {
 public:
  Image(int width, int height) : width_(width), height_(height), pixels_(std::size_t(width) * height) {}
  int width() const { return width_; }
  int height() const { return height_; }
  Rgb& at(int x, int y) { return pixels_[std::size_t(y) * width_ + x]; }
  const Rgb& at(int x, int y) const { return pixels_[std::size_t(y) * width_ + x]; }
  // The pixels of a region, for comparing two regions of a screenshot.
  std::vector<Rgb> region(const Rect& r) const;
  // The smallest rectangle inside `within` holding every pixel that `match` accepts.
  template <class Match>
  std::optional<Rect> boundingBox(const Rect& within, Match match) const {
    int left = within.x + within.width, top = within.y + within.height, right = -1, bottom = -1;
    for (int y = within.y; y < within.y + within.height && y < height_; ++y) {
      for (int x = within.x; x < within.x + within.width && x < width_; ++x) {
        if (x < 0 || y < 0 || !match(at(x, y))) continue;
        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
      }
    }
    if (right < 0) return std::nullopt;
    return Rect{left, top, right - left + 1, bottom - top + 1};
  }
  void savePng(const std::string& path) const;  // through ImageMagick, for people to look at

 private:
  int width_, height_;
  std::vector<Rgb> pixels_;
};

class Xvfb {
 public:
  explicit Xvfb(const std::string& screen = "1280x1024x24");
  ~Xvfb();
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

class Process {
 public:
  Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment);
  ~Process();
  pid_t pid() const { return pid_; }
  // The exit status, or nothing if the process is still running after the timeout.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout);
  bool running();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

class XClient {
 public:
  explicit XClient(const std::string& display);
  ~XClient();
  Display* display() const { return display_; }

  // Top-level windows (mapped, viewable) whose title is exactly `title`.
  std::vector<Window> windowsTitled(const std::string& title);
  std::optional<Window> waitForWindow(const std::string& title, std::chrono::milliseconds timeout,
                                      std::size_t count = 1);
  std::string title(Window window);
  Rect geometry(Window window);  // client area in root coordinates
  XSizeHints sizeHints(Window window);
  std::vector<std::string> atomList(Window window, const char* property);
  std::vector<long> cardinals(Window window, const char* property);
  std::optional<int> windowPid(Window window);

  Image capture(Window window);
  void click(Window window, int x, int y);
  void pressKey(const char* keysym);
  void requestClose(Window window);  // WM_PROTOCOLS / WM_DELETE_WINDOW

 private:
  Display* display_ = nullptr;
};

}  // namespace vexa::e2e
