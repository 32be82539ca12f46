#pragma once
// What vexa-sql's date-test modes print about a run: each row's outcome as a line, a matrix cell
// or JSON, and the two verdict lines (reading back, field order).

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "components/datetest/date_test_run.h"
#include "platform/failure.h"
#include "platform/regional_formats.h"
#include "platform/variant.h"
#include "tools/sql/date_test_command.h"
#include "tools/sql/json_writer.h"

namespace vexa::date_test_tool {

struct RowOutcome {
  Variant value;
  std::string text;
  std::optional<Failure> failure;
};

// One run's rows: those written, then the failing one (if any). Rows after a failure are absent.
struct RunOutcome {
  std::vector<RowOutcome> rows;
  std::optional<std::string> connectString;
  bool complete() const { return rows.size() == datetest::kRowCount && !rows.back().failure; }
  bool readsBack() const { return rows.size() > 1 && !rows[1].failure; }
  const RowOutcome* row(std::size_t index) const {
    return index < rows.size() && !rows[index].failure ? &rows[index] : nullptr;
  }
};

// "error N: description", the description without the secrets of the request's connection string.
std::string errorText(const Failure& failure, const Request& request);

// A row's cell in the matrix lines: its text, or "error N".
std::string cell(const RowOutcome& row);

// The two verdict lines of a single run: facts about reading back and field order.
void printVerdict(std::ostream& out, const RunOutcome& run, const RegionalFormats& formats);

// A row as a JSON object: its caption, then its text or its error.
void rowJson(sql_tool::JsonWriter& json, std::size_t index, const RowOutcome& row, const Request& request);

// A member whose value may be unknown (null).
void optionalValue(sql_tool::JsonWriter& json, std::string_view name, const std::optional<std::string>& value);

}  // namespace vexa::date_test_tool
