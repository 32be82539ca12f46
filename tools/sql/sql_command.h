#pragma once
// vexa-sql: runs one statement through `VexaConnection.AppConnection` and prints the first
// field of the first row as one line: type TAB value TAB the text the window would show.
//
//   vexa-sql [--connect "CONNECTION STRING" | --connect -] "STATEMENT"
//   vexa-sql --help | --version                       (on standard output, exit status 0)
//
// With --connect it first publishes, for its own process, a context whose PropsString holds
// that connection string ("-": the first line of standard input; VEXA_PASSWORD supplies the
// password of one without); otherwise it uses the context already published for its process, or
// logs in through `OrloLogin.clsLogin` (the demo account when there is no account catalogue)
// and publishes the login's context. Exit status: 0 done, 1 failure ("error NUMBER:
// DESCRIPTION" on standard error), 2 bad usage. A context it published itself is removed from
// the store when it ends (interruption.h: also when a signal ends it). --date-test, --all-languages and --all-locales run the window's date
// test instead (date_test_command.h).

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/variant.h"

namespace vexa {

namespace sql_tool {

inline constexpr std::string_view kUsage =
    "usage: vexa-sql [--connect \"CONNECTION STRING\" | --connect -] \"STATEMENT\"";

struct Request {
  std::optional<std::string> connect;
  std::string statement;
};

// args ::= ["--connect" text | "--connect=" text] ["--"] statement ; nothing for bad usage.
std::optional<Request> parseArguments(std::span<const std::string_view> arguments);

// Text with tab, newline, carriage return and backslash written as \t, \n, \r and \\, and every
// other control character or stray byte as \xHH (terminalText).
std::string escaped(std::string_view text);

// What a password written in an argument draws on standard error, one line.
inline constexpr std::string_view kPasswordArgumentWarning =
    "vexa-sql: warning: a password on the command line can be read by other users (ps, /proc) and stays in "
    "the shell's history; use --connect - to read the connection string from standard input, or "
    "VEXA_PASSWORD\n";

// Removes the context published for this process from the store, for good: it may hold a
// password and no other process can use it. When the store is out of reach nothing happens; its
// next opening drops the entries of ended processes.
void removeOwnContext() noexcept;

// The connection string --connect stands for: for "-", the first line of `in`; then as
// completedConnectString makes it.
std::string connectStringToUse(const std::string& given, std::istream& in, std::ostream& err,
                               const char* environmentPassword);

// A connection string as the tool uses it: when it carries a password and came from an argument,
// a warning goes to err; when it carries none, a non-empty environmentPassword (VEXA_PASSWORD) is
// added as its Password.
std::string completedConnectString(std::string text, bool fromArgument, std::ostream& err,
                                   const char* environmentPassword);

// The output line for a value, without its line end.
std::string outputLine(const Variant& value);

// The description with every secret of the --connect text replaced by "***", in case a
// component repeats it. Only whole occurrences count (not inside a longer word), so a short
// password such as "x" does not garble "expired".
std::string withoutSecrets(std::string description, const std::optional<std::string>& connect);

// Gives the process a login context: publishes one holding the --connect string, or keeps the
// one already published, or logs in and publishes the login's. Fails as the tool reports it.
void establishContext(const std::optional<std::string>& connect);

// Runs the tool (the date-test modes: date_test_command.h): components must be registered. Returns the exit status.
int run(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err);

}  // namespace sql_tool
}  // namespace vexa
