#pragma once
// vexa-sql's date-test modes: the window's date test without a window.
//
//   vexa-sql --date-test     [--connect "CONNECTION STRING" | --connect -] [--json]
//   vexa-sql --date-test --all-languages [--connect ... ] [--json]
//   vexa-sql --date-test --all-locales [--connect ... ] [--json]
//
// --date-test performs one run exactly as the window's button does (components/datetest) and
// prints caption TAB text per row in the window's order, then ConnectString TAB the connection
// string with its secrets masked, then two verdict lines. A failing row prints
// "caption TAB error N: description" and ends the run.
// --all-languages runs the rows once per session language the server knows, on one connection
// with SET LANGUAGE between runs; --all-locales runs once and renders the client-rendered rows
// (1, 2 and 4) under every row of the regional-format table.
// --connect - reads the connection string from standard input. The login context is set up as
// for a statement (sql_command.h) and removed from the store when the run ends. Exit status: 0 a complete run (or every language/locale
// run), 1 a failure, 2 bad usage.

#include <iosfwd>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vexa::date_test_tool {

inline constexpr std::string_view kUsage =
    "usage: vexa-sql --date-test [--all-languages | --all-locales] "
    "[--connect \"CONNECTION STRING\" | --connect -] [--json]";

enum class Mode { DateTest, AllLanguages, AllLocales };

struct Request {
  Mode mode = Mode::DateTest;
  bool json = false;
  std::optional<std::string> connect;
  bool connectFromInput = false;  // --connect -
};

// Whether the arguments ask for one of the date-test modes (any of them names one).
bool isDateTestRequest(std::span<const std::string_view> arguments);

// Exactly one mode option, --json and --connect at most once each, in any order; nothing for
// bad usage.
std::optional<Request> parseArguments(std::span<const std::string_view> arguments);

// The connection string given on standard input: its first line, without its line end.
std::string connectionFromInput(std::istream& in);

// Runs a date-test mode; components must be registered. Returns the exit status.
int run(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err);
int run(std::span<const std::string_view> arguments, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace vexa::date_test_tool
