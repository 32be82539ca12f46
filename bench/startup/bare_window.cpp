// The baseline of the start-up benchmark: a bare Qt program that shows the same widgets as the
// tool's window, with fixed texts, and nothing else (no login, no store, no database). Like the
// tool under VEXA_SCREENSHOT, it grabs its window once shown and exits.
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  window.setWindowTitle(QString::fromUtf8("Vexa日期时间格式测试"));
  window.setFixedSize(600, 454);
  const char* captions[] = {"客户端日期：", "中间层日期：", "字符串日期：", "数据库日期：", "字符串日期："};
  const int tops[] = {24, 80, 136, 200, 256};
  QFont captionFont("Noto Sans CJK SC");
  captionFont.setPointSizeF(13.5);
  captionFont.setBold(true);
  QFont valueFont = captionFont;
  valueFont.setPointSizeF(18);
  for (int row = 0; row < 5; ++row) {
    auto* caption = new QLabel(QString::fromUtf8(captions[row]), &window);
    caption->setGeometry(72, tops[row], 137, 33);
    caption->setFont(captionFont);
    caption->setStyleSheet("color: rgb(0,0,255)");
    auto* value = new QLabel("2026/12/12", &window);
    value->setGeometry(232, tops[row], 337, 41);
    value->setFont(valueFont);
    value->setStyleSheet("color: rgb(255,0,0)");
  }
  auto* button = new QPushButton(QString::fromUtf8("获取日期"), &window);
  button->setGeometry(160, 312, 177, 49);
  button->setFont(captionFont);
  auto* text = new QPlainTextEdit("Provider=VexaEmbedded;Data Source=/tmp/demo.db;Current Language=简体中文", &window);
  text->setGeometry(16, 376, 569, 41);
  window.show();
  QTimer::singleShot(0, &window, [&] {
    if (const char* path = std::getenv("VEXA_SCREENSHOT")) window.grab().save(QString::fromLocal8Bit(path));
    application.quit();
  });
  return QApplication::exec();
}
