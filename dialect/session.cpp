// A dialect session: the SQLite connection, its settings and the statements run on it. A little
// over our usual length; the session's state and the statement loop belong together.
#include "dialect/session.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "dialect/date_functions.h"
#include "dialect/datetime_storage.h"
#include "dialect/datetime_value.h"
#include "dialect/datetime_writer.h"
#include "dialect/dialect_errors.h"
#include "dialect/sqlite_failure.h"
#include "dialect/statement.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/sqlite_statement.h"

namespace vexa::dialect {
namespace {

struct Column {
  std::string name;  // as the table declares it
  SqlType type;
};

bool containsWord(const std::string& upper, std::string_view part) {
  return upper.find(part) != std::string::npos;
}

// The static type of a column from its declared SQLite type. A declared length beyond any int
// fails with 131 when the column is used (a file may declare anything); one that is not a
// positive number is the type's default.
SqlType typeOfDeclaration(std::string declared) {
  for (char& c : declared) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  auto length = [&](int fallback) {
    std::size_t open = declared.find('(');
    if (open == std::string::npos) return fallback;
    std::string_view rest = std::string_view(declared).substr(open + 1);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    if (digits == 0) return fallback;
    int value = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + digits, value);
    int maximum = fallback == 1 ? 8000 : fallback;
    if (error != std::errc()) {
      std::string typeName = declared.substr(0, open);
      while (!typeName.empty() && typeName.back() == ' ') typeName.pop_back();
      for (char& c : typeName) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      throw sizeTooLarge(rest.substr(0, digits), typeName, maximum);
    }
    return value == 0 ? fallback : value;
  };
  if (containsWord(declared, "DATE") || containsWord(declared, "TIME")) return {SqlType::DateTime};
  if (containsWord(declared, "INT")) return {SqlType::Int};
  if (containsWord(declared, "NCHAR") || containsWord(declared, "NVARCHAR") ||
      containsWord(declared, "NTEXT")) {
    return {SqlType::NVarChar, length(4000)};
  }
  if (declared.starts_with("CHAR")) return {SqlType::Char, length(1)};
  if (containsWord(declared, "CHAR") || containsWord(declared, "TEXT") ||
      containsWord(declared, "CLOB")) {
    return {SqlType::VarChar, length(8000)};
  }
  if (containsWord(declared, "REAL") || containsWord(declared, "FLOA") ||
      containsWord(declared, "DOUB") || containsWord(declared, "DEC") ||
      containsWord(declared, "NUM") || containsWord(declared, "MONEY")) {
    return {SqlType::Float};
  }
  return {SqlType::Any};
}

std::string quotedName(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    out.push_back(c);
    if (c == '"') out.push_back('"');
  }
  return out + "\"";
}

std::string quotedText(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    out.push_back(c);
    if (c == '\'') out.push_back('\'');
  }
  return out + "'";
}

struct Translation {
  std::string sql;
  SqlType type;
};

// The columns of the statement's table, looked up one name at a time. For a table, SQLite's
// schema answers directly (no statement to prepare, which is most of the cost of a short
// query); a view, and the names SQLite would take for the rowid, are read from
// pragma_table_xinfo, which lists the declared columns only (generated ones included).
class TableColumns {
 public:
  // Fails with 208 when there is no table or view of that name.
  TableColumns(sqlite3* database, std::string table) : database_(database), table_(std::move(table)) {
    isTable_ = sqlite3_table_column_metadata(database_, nullptr, table_.c_str(), nullptr, nullptr,
                                             nullptr, nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!isTable_ && listed().empty()) throw invalidObject(table_);
  }

  std::optional<Column> find(const std::string& name) {
    if (isTable_ && !namesTheRowid(name)) {
      const char* declared = nullptr;
      if (sqlite3_table_column_metadata(database_, nullptr, table_.c_str(), name.c_str(), &declared,
                                        nullptr, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return std::nullopt;
      }
      return Column{name, typeOfDeclaration(declared ? declared : "")};
    }
    for (const Column& column : listed()) {
      if (equalsIgnoringAsciiCase(column.name, name)) return column;
    }
    return std::nullopt;
  }

 private:
  static bool namesTheRowid(std::string_view name) {
    return equalsIgnoringAsciiCase(name, "rowid") || equalsIgnoringAsciiCase(name, "oid") || equalsIgnoringAsciiCase(name, "_rowid_");
  }

  const std::vector<Column>& listed() {
    if (listedRead_) return listed_;
    SqliteStatement info(database_, "SELECT name, type FROM pragma_table_xinfo(?1)",
                         raiseSqliteError, "reading the columns of a table");
    info.bind(1, table_);
    while (info.step("reading the columns of a table")) {
      listed_.push_back({info.text(0), typeOfDeclaration(info.text(1))});
    }
    listedRead_ = true;
    return listed_;
  }

  sqlite3* database_;
  std::string table_;
  bool isTable_ = false;
  bool listedRead_ = false;
  std::vector<Column> listed_;
};

// Turns a typed expression into SQLite SQL over the date functions; GETDATE() becomes the
// parameter ?1, bound once per statement.
class Translator {
 public:
  Translator(const Session& session, TableColumns* columns)
      : session_(session), language_(session.language()), columns_(columns) {}

  bool usesGetDate() const { return usesGetDate_; }

  Translation translate(const Expression& expression) {
    switch (expression.kind) {
      case Expression::Text: {
        int length = static_cast<int>(expression.text.size());
        return {
            quotedText(expression.text),
            {expression.national ? SqlType::NVarChar : SqlType::VarChar, length == 0 ? 1 : length}};
      }
      case Expression::Integer:
        if (expression.integer > INT32_MAX) {
          return {std::to_string(expression.integer), {SqlType::Float}};
        }
        return {std::to_string(expression.integer), {SqlType::Int}};
      case Expression::Null:
        return {"NULL", {SqlType::Int}};
      case Expression::GetDate:
        usesGetDate_ = true;
        return {"?1", {SqlType::DateTime}};
      case Expression::Column:
        return column(expression.text);
      case Expression::Cast:
        return cast(expression);
      case Expression::SessionVariable:
        if (expression.text == "LANGUAGE") {
          return {quotedText(language_.name), {SqlType::NVarChar, 128}};
        }
        return {std::to_string(expression.text == "LANGID" ? language_.id : session_.dateFirst()),
                {SqlType::Int}};
    }
    return {"NULL", {SqlType::Int}};
  }

 private:
  Translation column(const std::string& name) {
    std::optional<Column> column = columns_ ? columns_->find(name) : std::nullopt;
    if (!column) throw invalidColumn(name);
    std::string sql = quotedName(column->name);
    switch (column->type.kind) {
      case SqlType::DateTime:
        return {"tsql_stored_datetime(" + sql + ")", column->type};
      case SqlType::Int:
        return {"tsql_int(" + sql + ")", column->type};
      default:
        return {sql, column->type};
    }
  }

  Translation cast(const Expression& expression) {
    Translation operand = translate(*expression.operand);
    SqlType target = expression.target;
    // A NULL style makes the result NULL; the operand stays in the SQL, never evaluated, so that
    // its parameters (GETDATE) are still there to bind.
    if (expression.nullStyle) return {"(CASE WHEN 0 THEN " + operand.sql + " END)", target};
    std::string style = std::to_string(expression.style.value_or(-1));
    // A style matters only between text and DATETIME; there one that does not fit an int fails
    // with 281 rather than wrap.
    auto styleNumber = [&](bool toText) -> std::optional<int> {
      if (!expression.style) return std::nullopt;
      if (*expression.style > INT32_MAX) throw invalidStyle(*expression.style, toText);
      return static_cast<int>(*expression.style);
    };
    switch (target.kind) {
      case SqlType::DateTime:
        if (operand.type.kind == SqlType::DateTime) return {operand.sql, target};
        styleNumber(false);  // a style beyond an int fails with 281
        return {"tsql_datetime(" + operand.sql + ", " + quotedText(language_.name) + ", " + style +
                    ", '" +
                    (operand.type.kind == SqlType::NVarChar || operand.type.kind == SqlType::NChar
                         ? "nvarchar"
                         : "varchar") +
                    "', '" + std::string(nameOf(session_.dateOrder())) + "')",
                target};
      case SqlType::Int:
        if (operand.type.kind == SqlType::Int) return {operand.sql, target};
        if (operand.type.kind == SqlType::DateTime) {
          return {"tsql_datetime_int(" + operand.sql + ")", target};
        }
        return {"tsql_int(" + operand.sql + ")", target};
      default: {
        std::string text = operand.sql;
        if (operand.type.kind == SqlType::DateTime) {
          int textStyle = styleNumber(true).value_or(0);
          formatDateTime({}, textStyle, language_);  // rejects an unknown style before running
          text = "tsql_datetime_text(" + operand.sql + ", " + std::to_string(textStyle) + ", " +
                 quotedText(language_.name) + ")";
        }
        bool pad = target.kind == SqlType::Char || target.kind == SqlType::NChar;
        return {"tsql_varchar(" + text + ", " + std::to_string(target.length) + ", " +
                    (pad ? "1" : "0") + ")",
                target};
      }
    }
  }

  const Session& session_;
  const Language& language_;
  TableColumns* columns_;
  bool usesGetDate_ = false;
};

// Adds the first column of the current row, typed by the statement's static type.
void addColumnValue(FirstRowBuilder& row, const SqliteStatement& query, SqlType type) {
  if (query.type(0) == SQLITE_NULL) return row.addNull();
  // SQL Server's FLOAT holds no infinity, which a REAL column of a file can.
  auto real = [&] {
    double value = query.real(0);
    if (!std::isfinite(value)) throw arithmeticOverflow("float");
    row.addNumber(value);
  };
  switch (type.kind) {
    case SqlType::DateTime: {
      std::string stored = query.text(0);
      auto value = fromStorageText(stored);
      if (!value) throw badStoredDateTime(stored);
      return row.addDateTime(toOleDate(*value));
    }
    case SqlType::Int:
      return row.addInteger(query.integer(0));
    case SqlType::Float:
      return real();
    case SqlType::Any:
      if (query.type(0) == SQLITE_INTEGER) return row.addInteger(query.integer(0));
      if (query.type(0) == SQLITE_FLOAT) return real();
      return row.addText(query.text(0));
    default:
      return row.addText(query.text(0));
  }
}

}  // namespace

namespace {

// SQLite calls the progress handler every this many virtual machine instructions; a statement
// may run kStatementBudget calls, about 50 million instructions, a second or two of work, while
// the dialect's statements (TOP n without ORDER BY) read a few rows.
constexpr int kProgressInterval = 1000;
constexpr std::int64_t kStatementBudget = 50000;
// The longest text or blob a statement may make or read, against a view that builds a gigabyte
// in one call (printf, zeroblob): far beyond any value of the dialect (VARCHAR(8000)) and a
// 10 MB literal, far below SQLite's own limit of a billion bytes.
constexpr int kLongestValue = 64 * 1024 * 1024;

void configure(sqlite3* database, int option, int value) {
  int code = sqlite3_db_config(database, option, value, nullptr);
  if (code != SQLITE_OK) raiseSqliteError(database, code, "securing the database connection");
}

}  // namespace

Session::Session(sqlite3* database, std::string_view language)
    : database_(database),
      language_(&findLanguage(language)),
      dateOrder_(language_->dateOrder),
      dateFirst_(language_->firstWeekday) {
  configure(database_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0);
  configure(database_, SQLITE_DBCONFIG_DEFENSIVE, 1);
  sqlite3_limit(database_, SQLITE_LIMIT_LENGTH, kLongestValue);
  registerDateFunctions(database_);
}

int Session::stopWhenSpent(void* session) {
  return --static_cast<Session*>(session)->budget_ < 0 ? 1 : 0;
}

FirstRow Session::execute(std::string_view text) {
  ParsedStatement statement = parseStatement(text);
  if (auto* option = std::get_if<SetStatement>(&statement)) {
    set(*option);
    return {};
  }
  return select(std::get<SelectStatement>(statement));
}

void Session::set(const SetStatement& statement) {
  switch (statement.option) {
    case SetStatement::Language:
      language_ = &findLanguage(statement.value);
      dateOrder_ = language_->dateOrder;
      dateFirst_ = language_->firstWeekday;
      return;
    case SetStatement::DateFormat: {
      std::optional<DateOrder> order = dateOrderNamed(statement.value);
      if (!order) throw invalidDateFormat(statement.value);
      dateOrder_ = *order;
      return;
    }
    case SetStatement::DateFirst:
      if (statement.number < 1 || statement.number > 7) {
        throw dateFirstOutOfRange(statement.number);
      }
      dateFirst_ = static_cast<int>(statement.number);
      return;
  }
}

FirstRow Session::select(const SelectStatement& statement) {
  // The handler belongs to the handle, which other sessions may share: it counts for this
  // statement only.
  budget_ = kStatementBudget;
  sqlite3_progress_handler(database_, kProgressInterval, &Session::stopWhenSpent, this);
  struct RemoveHandler {
    sqlite3* database;
    ~RemoveHandler() { sqlite3_progress_handler(database, 0, nullptr, nullptr); }
  } removeHandler{database_};

  std::optional<TableColumns> columns;
  if (statement.table) columns.emplace(database_, *statement.table);

  Translator translator(*this, columns ? &*columns : nullptr);
  Translation select = translator.translate(statement.expression);
  std::string sql = "SELECT " + select.sql;
  if (statement.table) sql += " FROM " + quotedName(*statement.table);
  if (statement.top) sql += " LIMIT " + std::to_string(*statement.top);

  SqliteStatement query(database_, sql, raiseSqliteError, "preparing a statement");
  if (translator.usesGetDate()) {
    // GETDATE() is read once per statement, rounded to DATETIME's 1/300 s.
    auto now = makeDateTime(localNow());
    if (!now) throw arithmeticOverflow("datetime");
    std::string stored = toStorageText(*now);
    query.bind(1, stored);
  }

  FirstRowBuilder row;
  row.addColumn(statement.expression.kind == Expression::Column ? statement.expression.text : "");
  bool hasRow = false;
  try {
    hasRow = query.step("running a statement");
  } catch (const Failure&) {
    if (budget_ < 0) throw statementTooLong();  // interrupted by the progress handler
    throw;
  }
  if (hasRow) {
    row.beginRow();
    addColumnValue(row, query, select.type);
  }
  return row.take();
}

}  // namespace vexa::dialect
