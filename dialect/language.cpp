#include "dialect/language.h"

#include "dialect/dialect_errors.h"

namespace vexa::dialect {
namespace {

constexpr std::array<std::string_view, 12> kEnglishShort = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 12> kEnglishFull = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 12> kNumeric = {"01", "02", "03", "04", "05", "06",
                                                       "07", "08", "09", "10", "11", "12"};

// The languages of the server's language table that the dialect knows.
constexpr Language kLanguages[] = {
    {"us_english", "English", DateOrder::MonthDayYear, kEnglishShort, kEnglishFull},
    {"British", "British English", DateOrder::DayMonthYear, kEnglishShort, kEnglishFull},
    {"Deutsch",
     "German",
     DateOrder::DayMonthYear,
     {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"},
     {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
      "November", "Dezember"}},
    {"Français",
     "French",
     DateOrder::DayMonthYear,
     {"janv", "févr", "mars", "avr", "mai", "juin", "juil", "août", "sept", "oct", "nov", "déc"},
     {"janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre",
      "octobre", "novembre", "décembre"}},
    {"Italiano",
     "Italian",
     DateOrder::DayMonthYear,
     {"gen", "feb", "mar", "apr", "mag", "giu", "lug", "ago", "set", "ott", "nov", "dic"},
     {"gennaio", "febbraio", "marzo", "aprile", "maggio", "giugno", "luglio", "agosto", "settembre",
      "ottobre", "novembre", "dicembre"}},
    {"Español",
     "Spanish",
     DateOrder::DayMonthYear,
     {"Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"},
     {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto", "Septiembre",
      "Octubre", "Noviembre", "Diciembre"}},
    {"简体中文", "Simplified Chinese", DateOrder::YearMonthDay, kNumeric, kNumeric},
    {"繁體中文",
     "Traditional Chinese",
     DateOrder::YearMonthDay,
     kNumeric,
     {"一月", "二月", "三月", "四月", "五月", "六月", "七月", "八月", "九月", "十月", "十一月",
      "十二月"}},
    {"日本語", "Japanese", DateOrder::YearMonthDay, kNumeric, kNumeric},
    {"한국어", "Korean", DateOrder::YearMonthDay, kNumeric, kNumeric},
};

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

const Language& findLanguage(std::string_view nameOrAlias) {
  for (const Language& language : kLanguages) {
    if (equalsIgnoringAsciiCase(language.name, nameOrAlias) ||
        equalsIgnoringAsciiCase(language.alias, nameOrAlias)) {
      return language;
    }
  }
  throw unknownLanguage(nameOrAlias);
}

const Language& defaultLanguage() { return kLanguages[0]; }

}  // namespace vexa::dialect
