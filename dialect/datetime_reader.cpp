// The legacy DATETIME text reader. Longer than our usual file: it is one grammar, one function per
// rule over shared tokens, and reads best top to bottom in one place.
#include "dialect/datetime_reader.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "dialect/datetime_styles.h"
#include "dialect/dialect_errors.h"
#include "dialect/hijri_calendar.h"

namespace vexa::dialect {
namespace {

// Thrown by the rules for text that reads but names no DATETIME; the entry points turn it into
// Msg 242 with the source type. Text that cannot be read fails with Msg 241 at once.
struct Impossible {};

[[noreturn]] void unreadable() { throw dateTimeUnreadable(); }
[[noreturn]] void impossible() { throw Impossible{}; }

// ---- Characters and letter case

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// ASCII letters and every byte of a multi-byte UTF-8 character: month names use many scripts.
bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
}

// ---- Tokens

struct Token {
  enum Kind : std::uint8_t { Number, Month, Meridiem, Separator, IsoT, Zulu } kind = Number;
  bool spaced = false;    // blanks before it
  char separator = 0;     // Separator: / - . , :
  int value = 0;          // Number (up to 9 digits); Month: 1-12; Meridiem: 0 AM, 12 PM
  std::size_t digits = 0;  // Number
  std::string_view text;  // Number: its digits
};

Token tokenOf(Token::Kind kind, int value = 0) {
  Token token;
  token.kind = kind;
  token.value = value;
  return token;
}

bool isSeparator(const Token& token, char c) {
  return token.kind == Token::Separator && token.separator == c;
}
bool isDateSeparator(const Token& token) {
  return token.kind == Token::Separator &&
         (token.separator == '/' || token.separator == '-' || token.separator == '.');
}

// The month a whole word at the start of `text` names in the language (short or full name,
// letter case ignored, the longest that fits), or 0; `length` gets the word's bytes. Numeric
// names (01 to 12) are read as numbers.
int monthNameAt(std::string_view text, const Language& language, std::size_t& length) {
  length = 0;
  if (text.empty() || isDigit(text[0])) return 0;
  std::optional<MonthName> found = language.monthAt(text);
  if (!found) return 0;
  length = found->length;
  return found->month;
}

// word: a month name of the language | AM | PM | T | Z (whole words; AM and PM in any case)
Token word(std::string_view rest, const Language& language, std::size_t& length) {
  if (int month = monthNameAt(rest, language, length)) return tokenOf(Token::Month, month);
  auto wholeWord = [&](std::size_t size) { return rest.size() == size || !isLetter(rest[size]); };
  if (rest.size() >= 2 && wholeWord(2)) {
    char first = static_cast<char>(rest[0] | 0x20), second = static_cast<char>(rest[1] | 0x20);
    if ((first == 'a' || first == 'p') && second == 'm') {
      length = 2;
      return tokenOf(Token::Meridiem, first == 'p' ? 12 : 0);
    }
  }
  if ((rest[0] == 'T' || rest[0] == 'Z') && wholeWord(1)) {
    length = 1;
    return tokenOf(rest[0] == 'T' ? Token::IsoT : Token::Zulu);
  }
  unreadable();
}

// text: { ' ' | digits | word | one of / - . , : }; anything else (other blanks too) is 241.
std::vector<Token> tokenize(std::string_view text, const Language& language) {
  std::vector<Token> tokens;
  bool spaced = false;
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    Token token = tokenOf(Token::Separator);
    std::size_t length = 1;
    if (c == ' ') {
      spaced = true;
      ++i;
      continue;
    }
    if (isDigit(c)) {
      while (i + length < text.size() && isDigit(text[i + length])) ++length;
      token = tokenOf(Token::Number);
      token.text = text.substr(i, length);
      token.digits = length;
      for (std::size_t k = 0; k < length && k < 9; ++k) {
        token.value = token.value * 10 + (text[i + k] - '0');
      }
    } else if (c == '/' || c == '-' || c == '.' || c == ',' || c == ':') {
      token.separator = c;
    } else if (isLetter(c)) {
      token = word(text.substr(i), language, length);
    } else {
      unreadable();
    }
    token.spaced = spaced;
    spaced = false;
    tokens.push_back(token);
    i += length;
  }
  return tokens;
}

// ---- Rules

struct CivilDate {
  int year = 1900, month = 1, day = 1;
};

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// year: d | dd | ddd | dddd. One or two digits, or three below 100, are windowed (00-49 are
// 2000-2049, 50-99 are 1950-1999); a larger year is taken as written; five digits are 241.
int yearOf(const Token& number) {
  if (number.digits > 4) unreadable();
  if (number.digits == 4 || number.value >= 100) return number.value;
  return number.value < 50 ? 2000 + number.value : 1900 + number.value;
}

// meridiem: AM takes hours 0-12 (12 is midnight); PM moves 1-12 to the afternoon and keeps
// 13-23; 0 PM and 13 AM name no hour.
int hourWithMeridiem(int hour, int meridiem) {
  if (meridiem == 0) {
    if (hour > 12) impossible();
    return hour % 12;
  }
  if (hour == 0) impossible();
  return hour < 12 ? hour + 12 : hour;
}

// A time starts at a number followed by ':' or by AM/PM.
bool startsTime(const std::vector<Token>& tokens, std::size_t at) {
  return at + 1 < tokens.size() && tokens[at].kind == Token::Number &&
         (isSeparator(tokens[at + 1], ':') || tokens[at + 1].kind == Token::Meridiem);
}

// time: hour [':' minute [':' second [':' milliseconds | '.' fraction] | '.' fraction]] [AM|PM]
// Fields of one to three digits, milliseconds and fractions of one to three. Returns the index
// after the time.
std::size_t readTime(const std::vector<Token>& tokens, std::size_t at, TimeOfDay& time) {
  auto field = [&](std::size_t i, std::size_t maxDigits) {
    if (i >= tokens.size() || tokens[i].kind != Token::Number || tokens[i].digits > maxDigits)
      unreadable();
    return tokens[i].value;
  };
  auto fraction = [&](std::size_t i) {  // .5 is 500 ms
    int value = field(i, 3);
    for (std::size_t digits = tokens[i].digits; digits < 3; ++digits) value *= 10;
    return value;
  };
  std::size_t i = at;
  time.hour = field(i++, 3);
  if (i < tokens.size() && isSeparator(tokens[i], ':')) {
    time.minute = field(i + 1, 3);
    i += 2;
    if (i < tokens.size() && isSeparator(tokens[i], ':')) {
      time.second = field(i + 1, 3);
      i += 2;
      if (i < tokens.size() && isSeparator(tokens[i], ':')) {
        time.millisecond = field(i + 1, 3);
        i += 2;
      } else if (i < tokens.size() && isSeparator(tokens[i], '.')) {
        time.millisecond = fraction(i + 1);
        i += 2;
      }
    } else if (i < tokens.size() && isSeparator(tokens[i], '.')) {
      time.millisecond = fraction(i + 1);
      i += 2;
    }
  }
  if (i < tokens.size() && tokens[i].kind == Token::Meridiem) {
    time.hour = hourWithMeridiem(time.hour, tokens[i].value);
    ++i;
  }
  if (time.hour > 23 || time.minute > 59 || time.second > 59) impossible();
  return i;
}

// unseparated: yyyy | yymmdd | yyyymmdd
CivilDate unseparatedDate(const Token& number) {
  std::string_view d = number.text;
  auto value = [&](std::size_t at, std::size_t count) {
    int result = 0;
    for (std::size_t k = at; k < at + count; ++k) result = result * 10 + (d[k] - '0');
    return result;
  };
  switch (number.digits) {
    case 4:
      return {number.value, 1, 1};
    case 6: {
      int year = value(0, 2);
      return {year < 50 ? 2000 + year : 1900 + year, value(2, 2), value(4, 2)};
    }
    case 8:
      return {value(0, 4), value(4, 2), value(6, 2)};
    default:
      unreadable();
  }
}

// alphabetic: one month name with [day] and year around it in any order, commas between the
// parts, or n (/|-|.) mon (/|-|.) n. A four-digit number is the year; otherwise the first number
// is the day and the second the year; a year alone means the first of the month.
CivilDate alphabeticDate(const std::vector<Token>& tokens) {
  const Token* month = nullptr;
  const Token* numbers[3] = {};
  std::size_t count = 0;
  bool dateSeparators = false;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (token.kind == Token::Month) {
      if (month) impossible();  // a second month name
      month = &token;
    } else if (token.kind == Token::Number) {
      if (token.digits > 4) unreadable();
      if (count == 3) impossible();  // more numbers than a date has
      numbers[count++] = &token;
    } else if (isSeparator(token, ',')) {
      // not first, last, doubled, nor after a four-digit year
      if (i == 0 || i + 1 == tokens.size() || isSeparator(tokens[i - 1], ',') ||
          (tokens[i - 1].kind == Token::Number && tokens[i - 1].digits == 4))
        impossible();
    } else {
      dateSeparators = true;
    }
  }
  if (dateSeparators &&
      !(tokens.size() == 5 && tokens[0].kind == Token::Number && isDateSeparator(tokens[1]) &&
        tokens[2].kind == Token::Month && isDateSeparator(tokens[3]) &&
        tokens[4].kind == Token::Number))
    impossible();  // Jan-05-2024
  if (count == 3) impossible();
  if (count == 0) unreadable();  // Jan
  if (count == 1) {
    if (numbers[0]->digits != 4) unreadable();  // Jan 24
    return {numbers[0]->value, month->value, 1};
  }
  std::size_t year = numbers[0]->digits == 4 && numbers[1]->digits != 4 ? 0 : 1;
  const Token& day = *numbers[1 - year];
  if (day.digits > 3) unreadable();
  return {yearOf(*numbers[year]), month->value, day.value};
}

// Under numeric month names (01-12): blank-separated numbers whose first month name is the
// month, the rest read as an alphabetic date.
std::optional<CivilDate> numericMonthNameDate(const std::vector<Token>& tokens,
                                              const Language& language) {
  if (language.shortMonths[0].empty() || !isDigit(language.shortMonths[0][0])) return std::nullopt;
  std::size_t numbers = 0;
  for (const Token& token : tokens) {
    if (isDateSeparator(token)) return std::nullopt;
    if (token.kind == Token::Number) ++numbers;
  }
  if (numbers < 2) return std::nullopt;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    if (tokens[at].kind != Token::Number) continue;
    for (int i = 0; i < 12; ++i) {
      if (tokens[at].text == language.shortMonths[i] || tokens[at].text == language.months[i]) {
        std::vector<Token> named = tokens;
        named[at] = tokenOf(Token::Month, i + 1);
        named[at].spaced = tokens[at].spaced;
        return alphabeticDate(named);
      }
    }
  }
  unreadable();
}

// The parts of a numeric date as a style or the session reads them; `order` gives month before
// day (or day before month) and, without a four-digit part, where the year stands.
//   session:      a four-digit part is the year wherever it stands; years of 1-3 digits
//   2-digit style: exactly two digits for every part, the year where the order puts it
//   4-digit style: one four-digit part (first or last), the others of at most two digits
CivilDate numericParts(const Token* parts[3], DateOrder order, int yearDigits) {
  std::size_t year = 3, fourDigit = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (parts[i]->digits > 4) unreadable();
    if (parts[i]->digits == 4) {
      ++fourDigit;
      year = i;
    }
  }
  if (fourDigit > 1) unreadable();
  if (yearDigits == 2 && fourDigit != 0) unreadable();
  if (yearDigits == 4 && fourDigit != 1) unreadable();
  if (year == 3) year = static_cast<std::size_t>(yearPosition(order));
  const Token* rest[2];
  for (std::size_t i = 0, k = 0; i < 3; ++i) {
    if (i != year) rest[k++] = parts[i];
  }
  std::size_t widest = yearDigits == 0 ? 3 : 2;
  if (rest[0]->digits > widest || rest[1]->digits > widest) unreadable();
  if (yearDigits == 2 && parts[year]->digits != 2) unreadable();
  bool dayFirst = dayBeforeMonth(order);
  return {yearOf(*parts[year]), rest[dayFirst ? 1 : 0]->value, rest[dayFirst ? 0 : 1]->value};
}

// numeric: n s n s n where s is / - or . (mixed, blanks around them allowed). Unseparated
// digits alone go to unseparatedDate. Extra separators or numbers after a complete date, or a
// doubled separator, read as a value out of range; a date cut short does not read.
void numericDateParts(const std::vector<Token>& tokens, const Token* parts[3], bool afterTime) {
  const Token& first = tokens[0];
  if (first.kind != Token::Number) {
    // a time followed by separators and one number (10:00:00,5)
    bool tail = afterTime && tokens.back().kind == Token::Number;
    for (std::size_t i = 0; tail && i + 1 < tokens.size(); ++i) {
      tail = isDateSeparator(tokens[i]) || isSeparator(tokens[i], ',');
    }
    if (tail) impossible();
    unreadable();
  }
  for (std::size_t i = 1; i < 5; ++i) {
    if (i >= tokens.size()) unreadable();                       // 1/2, 1/2/
    if (i % 2 == 1 && !isDateSeparator(tokens[i])) unreadable();  // 2024 10
    if (i % 2 == 0 && tokens[i].kind == Token::Separator) impossible();  // 1//2/2024
    if (i % 2 == 0 && tokens[i].kind != Token::Number) unreadable();
  }
  if (tokens.size() > 5) impossible();  // 1/2/2024/, 1/2/2024 5
  parts[0] = &tokens[0];
  parts[1] = &tokens[2];
  parts[2] = &tokens[4];
}

// yyyy-mm-dd: a four-digit year first, dashes, month and day of at most two digits.
bool isDashedIsoDate(const std::vector<Token>& tokens) {
  return tokens.size() == 5 && tokens[0].kind == Token::Number && tokens[0].digits == 4 &&
         isSeparator(tokens[1], '-') && tokens[2].kind == Token::Number && tokens[2].digits <= 2 &&
         isSeparator(tokens[3], '-') && tokens[4].kind == Token::Number && tokens[4].digits <= 2;
}

struct Reading {
  std::optional<CivilDate> date;
  std::optional<TimeOfDay> time;
};

// The date part of the text (everything but the time and a final Z) under a style.
std::optional<CivilDate> readDate(const std::vector<Token>& tokens, const Language& language,
                                  DateOrder order, const DateTimeStyle& style, bool afterTime) {
  if (tokens.empty()) return std::nullopt;
  bool monthName = false;
  for (const Token& token : tokens) monthName = monthName || token.kind == Token::Month;
  if (monthName) {
    if (style.input == StyleInput::IsoZulu || style.input == StyleInput::Hijri) unreadable();
    return alphabeticDate(tokens);
  }
  if (auto date = numericMonthNameDate(tokens, language)) {
    if (style.input == StyleInput::IsoZulu || style.input == StyleInput::Hijri) unreadable();
    return date;
  }
  if (tokens.size() == 1 && tokens[0].kind == Token::Number) {
    if (style.input == StyleInput::IsoZulu && tokens[0].digits != 4) unreadable();
    return unseparatedDate(tokens[0]);
  }
  const Token* parts[3];
  numericDateParts(tokens, parts, afterTime);
  switch (style.input) {
    case StyleInput::Session:
      return numericParts(parts, order, 0);
    case StyleInput::Numeric:
      return numericParts(parts, style.inputOrder, style.yearDigits);
    case StyleInput::Iso:
    case StyleInput::IsoZulu:
      if (!isDashedIsoDate(tokens) || afterTime) unreadable();
      return CivilDate{parts[0]->value, parts[1]->value, parts[2]->value};
    case StyleInput::Hijri:
      if (parts[2]->digits != 4) unreadable();
      return numericParts(parts, DateOrder::DayMonthYear, 4);
    case StyleInput::Nothing:
      break;
  }
  unreadable();
}

// The general form: a date and a time in any order (the time may even split the date), each
// optional, and a final Z after a yyyy-mm-dd date, a year alone or a time alone.
Reading readGeneral(std::string_view text, const Language& language, DateOrder order,
                    const DateTimeStyle& style) {
  std::vector<Token> tokens = tokenize(text, language);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != Token::IsoT) continue;
    // a T with no date before it, or after a year alone (T10:11, 2024T10:11)
    bool leading = i == 0 || (i == 1 && tokens[0].kind == Token::Number &&
                              tokens[0].digits == 4 && !tokens[1].spaced);
    if (leading) impossible();
    unreadable();
  }
  bool zulu = !tokens.empty() && tokens.back().kind == Token::Zulu;
  if (zulu) tokens.pop_back();
  Reading reading;
  std::size_t timeStart = tokens.size(), timeEnd = tokens.size();
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == Token::Zulu) unreadable();
    if (tokens[i].kind == Token::Meridiem) impossible();  // AM or PM without a time before it
    if (!startsTime(tokens, i)) continue;
    if (reading.time) impossible();  // a second time
    reading.time.emplace();
    timeStart = i;
    timeEnd = readTime(tokens, i, *reading.time);
    i = timeEnd - 1;
  }
  std::vector<Token> dateTokens;
  dateTokens.reserve(tokens.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (i < timeStart || i >= timeEnd) dateTokens.push_back(tokens[i]);
  }
  reading.date = readDate(dateTokens, language, order, style, reading.time.has_value());
  if (zulu) {
    bool allowed = style.input == StyleInput::Session || style.input == StyleInput::IsoZulu;
    bool place = reading.time ? !reading.date
                              : isDashedIsoDate(dateTokens) ||
                                    (dateTokens.size() == 1 && dateTokens[0].digits == 4);
    if (!allowed || !place) unreadable();
  }
  return reading;
}

bool isIsoTPrefix(std::string_view text) {
  // yyyy-mm-ddT
  if (text.size() < 11 || text[4] != '-' || text[7] != '-' || text[10] != 'T') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!isDigit(text[i])) return false;
  }
  return true;
}

// iso: yyyy-mm-ddThh:mi:ss[.f{1,3}] then, with or without blanks before each, Z and AM/PM
Reading readIsoT(std::string_view text, const DateTimeStyle& style) {
  auto number = [&](std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (i >= text.size() || !isDigit(text[i])) unreadable();
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  Reading reading;
  reading.date = CivilDate{number(0, 4), number(5, 2), number(8, 2)};
  TimeOfDay& time = reading.time.emplace();
  time.hour = number(11, 2);
  if (text.size() < 19 || text[13] != ':' || text[16] != ':') unreadable();
  time.minute = number(14, 2);
  time.second = number(17, 2);
  std::size_t i = 19;
  if (i < text.size() && text[i] == '.') {
    std::size_t digits = 0;
    while (i + 1 + digits < text.size() && isDigit(text[i + 1 + digits])) ++digits;
    if (digits == 0 || digits > 3) unreadable();
    time.millisecond = number(i + 1, digits);
    for (; digits < 3; ++digits) time.millisecond *= 10;
    i = text.find_first_not_of("0123456789", i + 1);
    if (i == std::string_view::npos) i = text.size();
  }
  bool zulu = false, meridiem = false;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size()) break;
    if (text[i] == 'Z' && !zulu) {
      if (style.input != StyleInput::Session && style.input != StyleInput::IsoZulu) unreadable();
      zulu = true;
      ++i;
    } else if (!meridiem && i + 1 < text.size() && (text[i + 1] | 0x20) == 'm' &&
               ((text[i] | 0x20) == 'a' || (text[i] | 0x20) == 'p')) {
      meridiem = true;
      time.hour = hourWithMeridiem(time.hour, (text[i] | 0x20) == 'p' ? 12 : 0);
      i += 2;
    } else {
      unreadable();  // an offset, or anything else
    }
  }
  if (time.hour > 23 || time.minute > 59 || time.second > 59) impossible();
  return reading;
}

DateTimeValue read(std::string_view text, const Language& language, DateOrder order,
                   const DateTimeStyle& style, std::string_view sourceType) {
  try {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return {};
    Reading reading;
    if (isIsoTPrefix(text)) {
      switch (style.input) {
        case StyleInput::Session:
        case StyleInput::Iso:
        case StyleInput::IsoZulu:
          reading = readIsoT(text, style);
          break;
        case StyleInput::Numeric:
          if (style.yearDigits == 4) impossible();
          unreadable();
        default:
          unreadable();
      }
    } else {
      reading = readGeneral(text, language, order, style);
    }
    TimeOfDay time = reading.time.value_or(TimeOfDay{});
    std::int64_t days;
    if (style.input == StyleInput::Hijri) {
      CivilDate date = reading.date.value_or(CivilDate{});  // a time alone: 1 Muharram 1900
      auto hijriDays = daysFromHijri({date.year, date.month, date.day});
      if (!hijriDays) impossible();
      days = *hijriDays;
    } else {
      CivilDate date = reading.date.value_or(CivilDate{});
      if (!isValidCivilDate(date.year, date.month, date.day)) impossible();
      days = daysFromCivil(date.year, date.month, date.day) - daysFromCivil(1900, 1, 1);
    }
    if (days < kFirstDateTimeDay || days > kLastDateTimeDay) impossible();
    std::int64_t ticks = ((time.hour * 60LL + time.minute) * 60 + time.second) * kTicksPerSecond +
                         (time.millisecond * 3LL + 5) / 10;
    if (ticks >= kTicksPerDay) {  // .999 rounds into the next day
      ticks -= kTicksPerDay;
      if (++days > kLastDateTimeDay) impossible();
    }
    return {static_cast<std::int32_t>(days), static_cast<std::int32_t>(ticks)};
  } catch (const Impossible&) {
    throw dateTimeOutOfRange(sourceType);
  }
}

}  // namespace

DateTimeValue parseDateTime(std::string_view text, const Language& language,
                            std::optional<DateOrder> order, std::string_view sourceType) {
  return read(text, language, order.value_or(language.dateOrder), findDateTimeStyle(0),
              sourceType);
}

DateTimeValue parseDateTimeInStyle(std::string_view text, int style, const Language& language,
                                   std::optional<DateOrder> order, std::string_view sourceType) {
  return read(text, language, order.value_or(language.dateOrder), findDateTimeStyle(style),
              sourceType);
}

}  // namespace vexa::dialect
