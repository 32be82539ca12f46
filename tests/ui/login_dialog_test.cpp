#include "src/ui/login_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include "src/ui/qt_user_interface.h"

namespace vexa {
namespace {

const std::vector<AccountOption> twoAccounts = {{"ACC01", {"Administrator", "alice"}}, {"ACC02", {"Administrator"}}};

TEST(LoginDialog, OffersTheUsersOfTheChosenAccount) {
  LoginDialog dialog(twoAccounts);
  EXPECT_EQ(dialog.accountBox()->count(), 2);
  EXPECT_EQ(dialog.accountBox()->itemText(1), "ACC02");
  EXPECT_EQ(dialog.userBox()->count(), 2);
  dialog.userBox()->setCurrentIndex(1);
  EXPECT_EQ(dialog.choice().account, 0u);
  EXPECT_EQ(dialog.choice().user, "alice");
  dialog.accountBox()->setCurrentIndex(1);
  EXPECT_EQ(dialog.userBox()->count(), 1);
  EXPECT_EQ(dialog.choice().account, 1u);
  EXPECT_EQ(dialog.choice().user, "Administrator");
}

// The tests run on Qt's offscreen platform: there is no display to ask on, so the Qt interface
// answers nothing at once instead of waiting for a dialog nobody sees.
TEST(QtUserInterface, DoesNotAskWithoutADisplay) {
  EXPECT_FALSE(loginDialogAvailable());
  QtUserInterface ui;
  EXPECT_FALSE(ui.chooseAccount(twoAccounts).has_value());
}

}  // namespace
}  // namespace vexa
