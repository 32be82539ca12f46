#pragma once
// One of our programs run as a real process for a test, by a user whose home is a fresh folder:
// data, config and a private runtime folder (0700), with the XDG variables pointing at them.
//
//   vexa::testing::PrivateHome home;
//   QProcessEnvironment environment = home.environment();
//   environment.insert("VEXA_SHORT_DATE", "yyyy-MM-dd");
//   ProgramOutcome outcome = home.run(VEXA_SQL_PROGRAM, {"SELECT 1"}, environment);

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <string>

namespace vexa::testing {

struct ProgramOutcome {
  int exitCode = -1;  // -1: it did not end normally within a minute
  std::string out, err;
};

class PrivateHome {
 public:
  PrivateHome();

  bool valid() const { return folder_.isValid(); }
  // A path inside the home ("runtime/vexa/props.db").
  QString filePath(const QString& relative) const { return folder_.filePath(relative); }
  QString path() const { return folder_.path(); }

  // This process's environment with XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR in the home
  // and without the variables that choose an account, a user or a password.
  QProcessEnvironment environment() const;

  // Runs program with input on its standard input, then closed.
  ProgramOutcome run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                     const QByteArray& input = {}) const;

 private:
  QTemporaryDir folder_;
};

}  // namespace vexa::testing
