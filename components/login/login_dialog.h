#pragma once
// The small dialog in which the user chooses an account and a user name.

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "components/login/account_catalogue.h"

class QComboBox;

namespace vexa {

struct LoginChoice {
  std::size_t account = 0;
  std::string user;
};

class LoginDialog : public QDialog {
 public:
  explicit LoginDialog(const std::vector<Account>& accounts, QWidget* parent = nullptr);
  // The account and user currently chosen.
  LoginChoice choice() const;
  QComboBox* accountBox() const { return accountBox_; }
  QComboBox* userBox() const { return userBox_; }

 private:
  void accountChanged(int index);

  const std::vector<Account>& accounts_;
  QComboBox* accountBox_;
  QComboBox* userBox_;
};

// True when a QApplication exists and its platform has a display to show a dialog on.
bool loginDialogAvailable();

// Shows the dialog modally; nothing when the user cancels.
std::optional<LoginChoice> chooseLogin(const std::vector<Account>& accounts);

}  // namespace vexa
