#include "src/startup/screenshot.h"

#include <cstdio>

#include <QApplication>
#include <QEvent>
#include <QPixmap>
#include <QTimer>

#include "src/ui/frm_main.h"

namespace vexa {
namespace {

// Waits for the window's first paint, then takes the picture from the event loop.
class FirstPaintWatcher final : public QObject {
 public:
  FirstPaintWatcher(QWidget* window, QString path) : QObject(window), window_(window), path_(std::move(path)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Paint && !taken_) {
      taken_ = true;
      QTimer::singleShot(0, this, &FirstPaintWatcher::takeScreenshot);
    }
    return false;
  }

 private:
  void takeScreenshot() {
    const bool saved = window_->grab().save(path_, "PNG");
    if (saved) {
      std::printf("%s\n", path_.toLocal8Bit().constData());
      std::fflush(stdout);
    } else {
      std::fprintf(stderr, "cannot write the screenshot to %s\n", path_.toLocal8Bit().constData());
    }
    QCoreApplication::exit(saved ? 0 : 1);
    window_->close();
  }

  QWidget* window_;
  QString path_;
  bool taken_ = false;
};

}  // namespace

void saveScreenshotOnceShown(const QString& path) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (dynamic_cast<frmMain*>(widget) && widget->isVisible()) {
      widget->installEventFilter(new FirstPaintWatcher(widget, path));
      widget->update();
      return;
    }
  }
}

}  // namespace vexa
