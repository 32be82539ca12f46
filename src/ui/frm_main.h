#pragma once
// frmMain: the program's one window. Five rows of a blue caption and a red value, the test
// button and the connection string. Loading the window and pressing the button run the date
// test, which fills the values from the application connection.

#include <array>

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vexa {

class frmMain : public QWidget {
 public:
  explicit frmMain(QWidget* parent = nullptr);

  // Runs Form_Load once, the first time the window is shown, before it becomes visible.
  void setVisible(bool visible) override;

  // The controls, by their names on the form. Caption indexes 2 and 3 are swapped relative to
  // the rows: txtInfo(3) captions row 3 and txtInfo(2) row 4.
  std::array<QLabel*, 5> txtInfo{};
  std::array<QLabel*, 5> txtDate{};
  QPushButton* Command1 = nullptr;
  QPlainTextEdit* txtConnStr = nullptr;

  void Form_Load();
  // One date test run; shows any failure in a message box and never lets it escape.
  void Command1_Click();

 private:
  bool loaded_ = false;
};

}  // namespace vexa
