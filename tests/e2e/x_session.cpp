/*
 * Drives a private X server for end-to-end tests. Xvfb starts the server and learns its display
 * name, Process launches the program in its own process group with only the given environment,
 * XClient connects to that display to find, measure, capture and send input to windows, and Image
 * holds the captured pixels as RGB. An Xvfb has to exist first, because XClient and the program
 * both need its display name. Windows are found by their _NET_WM_NAME title, and constructing an
 * XClient installs a process-wide handler that ignores X errors.
 */
#include "tests/e2e/x_session.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace vexa::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Constructors and capture report failures by throwing, so a broken setup ends the test instead of
// letting it continue.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

}  // namespace

// Copies pixels row by row, left to right. Comparing two results is true only when both the size
// and every pixel match; a 337 by 41 rectangle gives 13817 pixels.
std::vector<Rgb> Image::region(const Rect& r) const {
  std::vector<Rgb> out;
  for (int y = r.y; y < r.y + r.height; ++y) {
    for (int x = r.x; x < r.x + r.width; ++x) out.push_back(at(x, y));
  }
  return out;
}

// Writes a binary PPM beside the path, then converts it with the convert tool. The PPM is removed
// only when the conversion succeeds, and nothing is written if the file cannot be opened.
void Image::savePng(const std::string& path) const {
  std::string ppm = path + ".ppm";
  FILE* file = std::fopen(ppm.c_str(), "wb");
  if (!file) return;
  std::fprintf(file, "P6\n%d %d\n255\n", width_, height_);
  for (const Rgb& p : pixels_) {
    // The capture code fills channels with values from 0 to 255, so narrowing them to bytes keeps
    // them whole.
    unsigned char rgb[3] = {static_cast<unsigned char>(p.r), static_cast<unsigned char>(p.g),
                            static_cast<unsigned char>(p.b)};
    std::fwrite(rgb, 1, 3, file);
  }
  std::fclose(file);
  std::string command = "/usr/bin/convert '" + ppm + "' '" + path + "' 2>/dev/null";
  if (std::system(command.c_str()) == 0) ::unlink(ppm.c_str());
}

// With -displayfd the server picks a free display number itself and writes it, ending in a
// newline, to the given descriptor.
Xvfb::Xvfb(const std::string& screen) {
  int fds[2];
  if (::pipe(fds) != 0) fail("pipe");
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    // Xvfb's stderr is sent to /dev/null.
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             "-dpi", "96", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  // Polls every 200 ms for up to 15 s. Reading stops at the newline, or at end of file when the
  // child has gone. For example, "99\n" becomes ":99".
  pollfd waiting{fds[0], POLLIN, 0};
  std::string number;
  auto deadline = Clock::now() + std::chrono::seconds(15);
  while (Clock::now() < deadline) {
    if (::poll(&waiting, 1, 200) > 0) {
      char buffer[32];
      ssize_t n = ::read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, static_cast<std::size_t>(n));
      if (number.find('\n') != std::string::npos) break;
    }
  }
  ::close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  // The number is empty when the exec failed (the child exits with 127 and closes the pipe) or
  // when the deadline passed.
  if (number.empty()) fail("Xvfb did not start");
  display_ = ":" + number;
}

// Sends SIGTERM and then reaps the child, so no zombie server is left behind.
Xvfb::~Xvfb() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

// The child gets its own process group, so the destructor can signal everything it spawned.
// clearenv leaves only the given variables. execv does not search PATH, so argv[0] must be a path.
// Status 127 means the exec failed.
Process::Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment) {
  pid_ = ::fork();
  if (pid_ == 0) {
    ::setpgid(0, 0);
    ::clearenv();
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
}

// Kills only when no exit status has been collected yet. The group is signalled first, then the
// process itself, and then it is reaped.
Process::~Process() {
  if (pid_ > 0 && !status_) {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

// Polls with WNOHANG every 20 ms and caches the status, so later calls return it at once. A death
// by signal maps to 128 plus the signal, so SIGKILL gives 137. The do-while makes a zero timeout
// check exactly once.
std::optional<int> Process::waitForExit(std::chrono::milliseconds timeout) {
  if (status_) return status_;
  auto deadline = Clock::now() + timeout;
  do {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (Clock::now() < deadline);
  return std::nullopt;
}

bool Process::running() { return !waitForExit(std::chrono::milliseconds(0)); }

// Windows come and go while the tests look at them (a message box closes, the program ends):
// a request about a window that is gone is not an error of the test.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// The handler is installed before the connection opens, so errors are ignored from the first
// request on.
XClient::XClient(const std::string& display) {
  XSetErrorHandler(ignoreErrors);
  display_ = XOpenDisplay(display.c_str());
  if (!display_) fail("cannot open display " + display);
}

XClient::~XClient() {
  if (display_) XCloseDisplay(display_);
}

// Asks for up to 1024 32-bit units, which is 4096 bytes, of type UTF8_STRING. A window without
// _NET_WM_NAME gives an empty string, and WM_NAME is not consulted.
std::string XClient::title(Window window) {
  Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  Atom netName = XInternAtom(display_, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string result;
  if (XGetWindowProperty(display_, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success && data) {
    result.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return result;
}

// Only the direct children of the root that are viewable count. XQueryTree lists them from the
// bottom of the stacking order to the top.
std::vector<Window> XClient::windowsTitled(const std::string& wanted) {
  std::vector<Window> found;
  Window root = DefaultRootWindow(display_), parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return found;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    if (title(children[i]) == wanted) found.push_back(children[i]);
  }
  if (children) XFree(children);
  return found;
}

std::optional<Window> XClient::waitForWindow(const std::string& wanted, std::chrono::milliseconds timeout,
                                             std::size_t count) {
  auto deadline = Clock::now() + timeout;
  do {
    auto windows = windowsTitled(wanted);
    // Returns the last match, which is the topmost, once at least count matching windows exist.
    if (windows.size() >= count) return windows.back();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (Clock::now() < deadline);
  return std::nullopt;
}

// The position comes from translating the window's origin to root coordinates; the size comes from
// its attributes.
Rect XClient::geometry(Window window) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display_, window, &attributes);
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return Rect{x, y, attributes.width, attributes.height};
}

// hints is zero-initialised, so a window without normal hints reports flags of 0. Callers must
// check flags before reading the values.
XSizeHints XClient::sizeHints(Window window) {
  XSizeHints hints{};
  long supplied = 0;
  XGetWMNormalHints(display_, window, &hints, &supplied);
  return hints;
}

// Reads up to 64 items of any type, but keeps them only when the format is 32. Xlib hands
// format-32 data back as an array of long.
std::vector<long> XClient::cardinals(Window window, const char* property) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::vector<long> values;
  Atom name = XInternAtom(display_, property, False);
  if (XGetWindowProperty(display_, window, name, 0, 64, False, AnyPropertyType, &type, &format, &count, &after,
                         &data) == Success && data) {
    if (format == 32) {
      auto* longs = reinterpret_cast<long*>(data);
      values.assign(longs, longs + count);
    }
    XFree(data);
  }
  return values;
}

std::vector<std::string> XClient::atomList(Window window, const char* property) {
  std::vector<std::string> names;
  for (long atom : cardinals(window, property)) {
    if (char* name = XGetAtomName(display_, static_cast<Atom>(atom))) {
      names.emplace_back(name);
      XFree(name);
    }
  }
  return names;
}

std::optional<int> XClient::windowPid(Window window) {
  auto values = cardinals(window, "_NET_WM_PID");
  if (values.empty()) return std::nullopt;
  return static_cast<int>(values.front());
}

// XSync makes sure the server has handled earlier requests. XGetImage is retried up to 40 times,
// 50 ms apart (about 2 s), rereading the size each time.
Image XClient::capture(Window window) {
  XSync(display_, False);
  XWindowAttributes attributes;
  XGetWindowAttributes(display_, window, &attributes);
  // A window that has just been mapped may still be settling its size; try again briefly.
  XImage* shot = nullptr;
  for (int attempt = 0; attempt < 40 && !shot; ++attempt) {
    if (attempt > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      XGetWindowAttributes(display_, window, &attributes);
    }
    shot = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                     static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  }
  if (!shot) fail("XGetImage failed");
  Image image(attributes.width, attributes.height);
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) {
      unsigned long pixel = XGetPixel(shot, x, y);
      // Treats each pixel as red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so
      // 0xFF0000 gives r=255, g=0, b=0.
      image.at(x, y) = Rgb{int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff)};
    }
  }
  XDestroyImage(shot);
  return image;
}

// The given x and y are relative to the window and are turned into root coordinates for XTest. The
// 50 ms pause lets the pointer move land before button 1 is pressed and released.
void XClient::click(Window window, int x, int y) {
  Rect where = geometry(window);
  XTestFakeMotionEvent(display_, -1, where.x + x, where.y + y, 0);
  XSync(display_, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  XTestFakeButtonEvent(display_, 1, True, 0);
  XTestFakeButtonEvent(display_, 1, False, 0);
  XSync(display_, False);
}

// Looks up the keycode for the keysym name, then sends a press and a release.
void XClient::pressKey(const char* keysym) {
  KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym));
  XTestFakeKeyEvent(display_, code, True, 0);
  XTestFakeKeyEvent(display_, code, False, 0);
  XSync(display_, False);
}

// Sends WM_DELETE_WINDOW straight to the window, as a window manager's close button would. How the
// program responds is up to the program.
void XClient::requestClose(Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
}

}  // namespace vexa::e2e
