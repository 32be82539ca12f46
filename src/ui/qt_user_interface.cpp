#include "src/ui/qt_user_interface.h"

#include <QMessageBox>

namespace vexa {
namespace {

QString toQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::unique_ptr<QMessageBox> QtUserInterface::messageBox(std::string_view text, std::string_view caption) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, toQString(caption), toQString(text),
                                           QMessageBox::Ok);
  box->setTextFormat(Qt::PlainText);
  return box;
}

void QtUserInterface::showMessage(std::string_view text, std::string_view caption) {
  messageBox(text, caption)->exec();
}

void QtUserInterface::reportUnhandled(const Failure& failure, std::string_view caption) {
  showMessage(unhandledReportText(failure), caption);
}

}  // namespace vexa
