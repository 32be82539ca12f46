#pragma once
// Session languages of the dialect: month names and date order, as the server's language table
// gives them. Message texts stay English whatever the language.

#include <array>
#include <string_view>

namespace vexa::dialect {

// The order of day, month and year in numeric date text (SET DATEFORMAT).
enum class DateOrder { MonthDayYear, DayMonthYear, YearMonthDay };

struct Language {
  std::string_view name;   // official name, as @@LANGUAGE returns it
  std::string_view alias;  // English alias
  DateOrder dateOrder;
  std::array<std::string_view, 12> shortMonths;  // used by style 0 and accepted in text
  std::array<std::string_view, 12> months;       // full names, accepted in text
  // True when the short month names are the numbers 01 to 12 (Chinese, Japanese, Korean).
  bool numericShortMonths() const { return shortMonths[0] == "01"; }
};

// The language with this official name or alias (letter case ignored); fails with 2740's text.
const Language& findLanguage(std::string_view nameOrAlias);

// The server's default login language, us_english.
const Language& defaultLanguage();

}  // namespace vexa::dialect
