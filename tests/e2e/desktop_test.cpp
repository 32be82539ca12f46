// The program in a real X window: started on the demo account under Xvfb with a pinned clock and
// locale, looked at through the X server as a person would see it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <algorithm>
#include <thread>

#include "tests/e2e/x_session.h"
#include "tests/support/temporary_folder.h"

namespace vexa::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kTitle = "Vexa日期时间格式测试";

// Positions at 96 DPI: twips divided by 15.
constexpr int kCaptionLeft = 72, kCaptionWidth = 137, kCaptionHeight = 33;
constexpr int kValueLeft = 232, kValueWidth = 337, kValueHeight = 41;
constexpr int kRowTops[] = {24, 80, 136, 200, 256};
constexpr Rect kButton{160, 312, 177, 49};
constexpr Rect kTextBox{16, 376, 569, 41};

Rect captionRect(int row, int scale = 1) {
  return {kCaptionLeft * scale, kRowTops[row] * scale, kCaptionWidth * scale, kCaptionHeight * scale};
}
Rect valueRect(int row, int scale = 1) {
  return {kValueLeft * scale, kRowTops[row] * scale, kValueWidth * scale, kValueHeight * scale};
}

bool isBlue(const Rgb& p) { return p.b > 160 && p.r < 100 && p.g < 100; }
bool isRed(const Rgb& p) { return p.r > 160 && p.g < 100 && p.b < 100; }

class Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("VEXA_PROGRAM") == nullptr) GTEST_SKIP() << "VEXA_PROGRAM is not set";
    if (!fs::exists(kFaketime)) GTEST_SKIP() << "libfaketime is not installed";
    folder_ = std::make_unique<testing::TemporaryFolder>("vexa-e2e");
    home_ = folder_->path();
    for (const char* sub : {"run", "config", "data"}) fs::create_directories(home_ / sub);
    fs::permissions(home_ / "run", fs::perms::owner_all, fs::perm_options::replace);
    xvfb_ = std::make_unique<Xvfb>();
    x_ = std::make_unique<XClient>(xvfb_->display());
  }
  void TearDown() override {
    program_.reset();
    x_.reset();
    xvfb_.reset();
    folder_.reset();
  }

  std::map<std::string, std::string> environment(int scale = 1) const {
    std::map<std::string, std::string> env = {
        {"PATH", "/usr/bin:/bin"},
        {"HOME", home_.string()},
        {"XDG_RUNTIME_DIR", (home_ / "run").string()},
        {"XDG_CONFIG_HOME", (home_ / "config").string()},
        {"XDG_DATA_HOME", (home_ / "data").string()},
        {"DISPLAY", xvfb_->display()},
        {"QT_QPA_PLATFORM", "xcb"},
        {"LANG", "C.UTF-8"},
        {"LC_TIME", "zh_CN.UTF-8"},
        {"TZ", "UTC"},
        // The clock starts at a fixed moment and then runs; the monotonic clock is left alone.
        {"LD_PRELOAD", kFaketime},
        {"FAKETIME", "@2026-12-12 14:05:09"},
        {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
    };
    if (scale != 1) env["QT_SCALE_FACTOR"] = std::to_string(scale);
    return env;
  }

  // An account catalogue with one account whose embedded database speaks the given language.
  void writeCatalog(const std::string& language) {
    fs::create_directories(home_ / "config" / "vexa");
    fs::path database = home_ / "data" / "english.db";
    // A copy of the demo database: vexa-sql creates it on first use of the demo account.
    std::string create = std::string(std::getenv("VEXA_SQL")) + " \"SELECT 1\" >/dev/null";
    std::string prefix = "env -i PATH=/usr/bin:/bin HOME=" + home_.string() + " XDG_RUNTIME_DIR=" +
                         (home_ / "run").string() + " XDG_DATA_HOME=" + (home_ / "data").string() +
                         " XDG_CONFIG_HOME=" + (home_ / "config").string() + " ";
    ASSERT_EQ(std::system((prefix + create).c_str()), 0);
    fs::copy_file(home_ / "data" / "vexa" / "demo.db", database);
    std::ofstream catalog(home_ / "config" / "vexa" / "accounts.ini");
    catalog << "[english]\n"
               "id = 7\n"
               "name = English server\n"
               "type = 1\n"
               "connection = Provider=VexaEmbedded;Data Source="
            << database.string() << ";Current Language=" << language << "\n";
    catalog.close();
    ::chmod((home_ / "config" / "vexa" / "accounts.ini").c_str(), 0600);
  }

  void start(int scale = 1) {
    program_ = std::make_unique<Process>(std::vector<std::string>{std::getenv("VEXA_PROGRAM")}, environment(scale));
  }

  Window mainWindow() {
    auto window = x_->waitForWindow(kTitle, 20s);
    if (!window) {
      ADD_FAILURE() << "the window did not appear";
      return 0;
    }
    return *window;
  }

  // Waits until the window has drawn its red values.
  Image settledCapture(Window window, int scale = 1) {
    Image image = x_->capture(window);
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (image.boundingBox(valueRect(4, scale), isRed)) break;
      std::this_thread::sleep_for(100ms);
      image = x_->capture(window);
    }
    return image;
  }

  static constexpr const char* kFaketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
  std::unique_ptr<testing::TemporaryFolder> folder_;
  fs::path home_;  // the folder's path
  std::unique_ptr<Xvfb> xvfb_;
  std::unique_ptr<XClient> x_;
  std::unique_ptr<Process> program_;
};

TEST_F(Desktop, WindowHasTitleFixedClientSizeAndHints) {
  start();
  Window window = mainWindow();
  ASSERT_NE(window, 0u);
  EXPECT_EQ(x_->title(window), kTitle);
  Rect client = x_->geometry(window);
  EXPECT_EQ(client.width, 600);
  EXPECT_EQ(client.height, 454);
  XSizeHints hints = x_->sizeHints(window);
  ASSERT_TRUE(hints.flags & PMinSize);
  ASSERT_TRUE(hints.flags & PMaxSize);
  EXPECT_EQ(hints.min_width, 600);
  EXPECT_EQ(hints.max_width, 600);
  EXPECT_EQ(hints.min_height, 454);
  EXPECT_EQ(hints.max_height, 454);
  auto types = x_->atomList(window, "_NET_WM_WINDOW_TYPE");
  EXPECT_NE(std::find(types.begin(), types.end(), "_NET_WM_WINDOW_TYPE_DIALOG"), types.end());
  auto state = x_->atomList(window, "_NET_WM_STATE");
  EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_SKIP_TASKBAR"), state.end());
}

TEST_F(Desktop, ShowsBlueCaptionsAndRedValuesInTheirRowsAndControlsInPlace) {
  start();
  Window window = mainWindow();
  ASSERT_NE(window, 0u);
  Image shot = settledCapture(window);
  shot.savePng((home_.parent_path() / "vexa-e2e-window.png").string());
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE("row " + std::to_string(row + 1));
    auto caption = shot.boundingBox(captionRect(row), isBlue);
    ASSERT_TRUE(caption);
    EXPECT_LT(caption->x - kCaptionLeft, 8) << "captions are left-aligned";
    EXPECT_FALSE(shot.boundingBox(captionRect(row), isRed));
    auto value = shot.boundingBox(valueRect(row), isRed);
    ASSERT_TRUE(value);
    EXPECT_LT(value->x - kValueLeft, 8) << "values are left-aligned";
    EXPECT_FALSE(shot.boundingBox(valueRect(row), isBlue));
    // Nothing coloured spills out between the caption and the value.
    EXPECT_FALSE(shot.boundingBox({kCaptionLeft + kCaptionWidth + 2, kRowTops[row], 20, kCaptionHeight},
                                  [](const Rgb& p) { return isBlue(p) || isRed(p); }));
  }
  // The button and the text box stand out from the window's background where they are placed.
  Rgb background = shot.at(2, 2);
  auto notBackground = [&](const Rgb& p) { return !(p == background); };
  for (Rect control : {kButton, kTextBox}) {
    Rect around{control.x - 6, control.y - 6, control.width + 12, control.height + 12};
    auto box = shot.boundingBox(around, notBackground);
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->x, control.x, 2);
    EXPECT_NEAR(box->y, control.y, 2);
    EXPECT_NEAR(box->width, control.width, 3);
    EXPECT_NEAR(box->height, control.height, 3);
  }
  // The demo account's server speaks 简体中文, so the server's text and the client's rendering of
  // the same date differ: rows 2 and 3 do not look alike.
  EXPECT_NE(shot.region(valueRect(1)), shot.region(valueRect(2)));
}

TEST_F(Desktop, ClickingTheButtonRunsTheTestAgain) {
  start();
  Window window = mainWindow();
  ASSERT_NE(window, 0u);
  Image before = settledCapture(window);
  x_->click(window, kButton.x + kButton.width / 2, kButton.y + kButton.height / 2);
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(program_->running());
  Image after = settledCapture(window);
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE("row " + std::to_string(row + 1));
    EXPECT_TRUE(after.boundingBox(valueRect(row), isRed));
    // The date rows show the same date again (the time of day in row 4 is stored, not now).
    EXPECT_EQ(before.region(valueRect(row)), after.region(valueRect(row)));
  }
  EXPECT_TRUE(x_->windowsTitled(kTitle).size() == 1) << "no message box after a good run";
}

TEST_F(Desktop, EnglishServerShowsTheFailureAndKeepsTheLaterRows) {
  if (std::getenv("VEXA_SQL") == nullptr) GTEST_SKIP() << "VEXA_SQL is not set";
  writeCatalog("us_english");
  start();
  // The load-time run fails on the first statement before the window is shown: the message box
  // comes first, with the application's title as its caption.
  auto box = x_->waitForWindow(kTitle, 20s);
  ASSERT_TRUE(box);
  Rect boxGeometry = x_->geometry(*box);
  EXPECT_LT(boxGeometry.width, 600);
  // The box is mapped before it is painted: capture until its text is there, for up to 5 s.
  auto showsText = [](const Image& shot) {
    Rgb background = shot.at(1, 1);
    return shot.boundingBox({0, 0, shot.width(), shot.height()}, [&](const Rgb& p) {
      return p.r + p.g + p.b < background.r + background.g + background.b - 200;
    });
  };
  Image boxShot = x_->capture(*box);
  for (int attempt = 0; attempt < 50 && !showsText(boxShot); ++attempt) {
    std::this_thread::sleep_for(100ms);
    boxShot = x_->capture(*box);
  }
  EXPECT_TRUE(showsText(boxShot)) << "the message box shows its text";
  x_->pressKey("Return");  // OK
  std::optional<Window> window;
  for (auto deadline = std::chrono::steady_clock::now() + 20s; !window && std::chrono::steady_clock::now() < deadline;
       std::this_thread::sleep_for(50ms)) {
    for (Window candidate : x_->windowsTitled(kTitle)) {
      if (candidate != *box) window = candidate;
    }
  }
  ASSERT_TRUE(window) << "the window did not appear after the message box";
  std::this_thread::sleep_for(300ms);
  Image shot = x_->capture(*window);
  ASSERT_EQ(shot.width(), 600);
  // Row 1 holds today's date; rows 2 to 5 keep their design-time text, so they look alike.
  for (int row = 2; row < 5; ++row) EXPECT_EQ(shot.region(valueRect(1)), shot.region(valueRect(row)));
  EXPECT_NE(shot.region(valueRect(0)), shot.region(valueRect(1)));
}

TEST_F(Desktop, ClosingTheWindowEndsTheProgramWithStatusZero) {
  start();
  Window window = mainWindow();
  ASSERT_NE(window, 0u);
  x_->requestClose(window);
  auto status = program_->waitForExit(10s);
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_EQ(*status, 0);
}

TEST_F(Desktop, AtScaleTwoTheLayoutKeepsItsProportions) {
  start(2);
  Window window = mainWindow();
  ASSERT_NE(window, 0u);
  Rect client = x_->geometry(window);
  EXPECT_EQ(client.width, 1200);
  EXPECT_EQ(client.height, 908);
  Image shot = settledCapture(window, 2);
  if (const char* docs = std::getenv("VEXA_HIDPI_SCREENSHOT")) shot.savePng(docs);
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE("row " + std::to_string(row + 1));
    auto caption = shot.boundingBox(captionRect(row, 2), isBlue);
    auto value = shot.boundingBox(valueRect(row, 2), isRed);
    ASSERT_TRUE(caption);
    ASSERT_TRUE(value);
    // No text is cut: the drawn text ends inside its label with room to spare at the right and
    // bottom edges, and nothing of it is drawn below the label.
    EXPECT_LT(caption->x + caption->width, (kCaptionLeft + kCaptionWidth) * 2 - 1);
    EXPECT_LT(value->x + value->width, (kValueLeft + kValueWidth) * 2 - 1);
    EXPECT_LT(value->y + value->height, (kRowTops[row] + kValueHeight) * 2);
  }
}

}  // namespace
}  // namespace vexa::e2e
