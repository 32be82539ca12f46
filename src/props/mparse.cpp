#include "src/props/mparse.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <functional>
#include <utility>

namespace vexa::MParse {
namespace {

constexpr const char* Source = "MParse";

std::optional<PropsTable> propsTable;  // none before the first parse

[[noreturn]] void failDuplicateKey(std::string_view key, std::optional<std::size_t> position) {
  std::string text = standardDescription(error::KeyAlreadyExists);
  text += ": ";
  text += key;
  throw Failure(error::KeyAlreadyExists, std::move(text), Source, position);
}

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Offset of the first separator in text, letters matching in any ASCII case, or npos.
std::size_t findSeparator(std::string_view text, std::string_view separator) {
  if (separator.empty()) return std::string_view::npos;
  bool hasLetter = false;
  for (char c : separator) hasLetter = hasLetter || isAsciiLetter(c);
  if (!hasLetter) {
    return separator.size() == 1 ? text.find(separator.front()) : text.find(separator);
  }
  if (separator.size() > text.size()) return std::string_view::npos;
  for (std::size_t at = 0; at + separator.size() <= text.size(); ++at) {
    std::size_t matched = 0;
    while (matched < separator.size() &&
           asciiLower(text[at + matched]) == asciiLower(separator[matched])) {
      ++matched;
    }
    if (matched == separator.size()) return at;
  }
  return std::string_view::npos;
}

// Removes leading and trailing U+0020 only; tabs and line breaks stay.
std::string_view trimSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The parse loop shared by ParsePropsString and findPropsValue.
void fillTable(PropsTable& table, std::string_view text) {
  table.reserve(text.size());
  std::string_view rest = text;
  for (;;) {
    const auto entryAt = static_cast<std::size_t>(rest.data() - text.data());
    const std::string_view key = TakeKey(rest);
    // The value is taken before the key is tested: text after a blank key is consumed, unused.
    const std::string_view value = TakeValue(rest);
    if (key.empty()) return;
    if (!table.tryAdd(key, value)) failDuplicateKey(key, entryAt);
  }
}

}  // namespace

void foldKey(std::string_view key, std::string& out) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(key.data());
  const auto length = static_cast<std::int32_t>(key.size());
  std::int32_t at = 0;
  while (at < length) {
    if (bytes[at] < 0x80) {
      out.push_back(asciiLower(key[static_cast<std::size_t>(at)]));
      ++at;
      continue;
    }
    const std::int32_t start = at;
    UChar32 codePoint = 0;
    U8_NEXT(bytes, at, length, codePoint);
    if (codePoint < 0) {  // not valid UTF-8: keep the bytes so distinct keys stay distinct
      out.append(key.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
      continue;
    }
    const UChar32 folded = u_foldCase(codePoint, U_FOLD_CASE_DEFAULT);
    std::uint8_t encoded[U8_MAX_LENGTH];
    std::int32_t encodedLength = 0;
    U8_APPEND_UNSAFE(encoded, encodedLength, folded);
    out.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(encodedLength));
  }
}

void PropsTable::reserve(std::size_t characters) { characters_.reserve(characters); }

std::size_t PropsTable::slotFor(std::string_view folded, std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::size_t occupant = slots_[slot];
    if (occupant == 0) return slot;
    const Stored& entry = entries_[occupant - 1];
    if (entry.hash == hash && slice(entry.foldedAt, entry.foldedLength) == folded) return slot;
  }
}

void PropsTable::growIndex() {
  std::vector<std::size_t> grown(slots_.empty() ? 16 : slots_.size() * 2, 0);
  const std::size_t mask = grown.size() - 1;
  for (std::size_t index = 0; index < entries_.size(); ++index) {
    std::size_t slot = entries_[index].hash & mask;
    while (grown[slot] != 0) slot = (slot + 1) & mask;
    grown[slot] = index + 1;
  }
  slots_ = std::move(grown);
}

bool PropsTable::tryAdd(std::string_view key, std::string_view value) {
  std::string folded;
  folded.reserve(key.size());
  foldKey(key, folded);
  const std::size_t hash = std::hash<std::string_view>{}(folded);

  // Keep the load at most one half so probe runs stay short.
  if ((entries_.size() + 1) * 2 > slots_.size()) growIndex();
  const std::size_t slot = slotFor(folded, hash);
  if (slots_[slot] != 0) return false;

  Stored entry{};
  entry.hash = hash;
  entry.keyAt = characters_.size();
  entry.keyLength = key.size();
  characters_.append(key);
  if (folded == key) {
    entry.foldedAt = entry.keyAt;
  } else {
    entry.foldedAt = characters_.size();
    characters_.append(folded);
  }
  entry.foldedLength = folded.size();
  entry.valueAt = characters_.size();
  entry.valueLength = value.size();
  characters_.append(value);
  entries_.push_back(entry);
  slots_[slot] = entries_.size();
  return true;
}

void PropsTable::add(std::string_view key, std::string_view value) {
  if (!tryAdd(key, value)) failDuplicateKey(key, std::nullopt);
}

std::optional<std::string_view> PropsTable::find(std::string_view key) const {
  if (entries_.empty()) return std::nullopt;
  std::string folded;
  foldKey(key, folded);
  const std::size_t occupant = slots_[slotFor(folded, std::hash<std::string_view>{}(folded))];
  if (occupant == 0) return std::nullopt;
  const Stored& entry = entries_[occupant - 1];
  return slice(entry.valueAt, entry.valueLength);
}

PropsTable::Entry PropsTable::at(std::size_t index) const {
  const Stored& entry = entries_.at(index);
  return {slice(entry.keyAt, entry.keyLength), slice(entry.valueAt, entry.valueLength)};
}

std::string_view SplitOff(std::string_view& text, std::string_view separator) noexcept {
  const std::size_t at = findSeparator(text, separator);
  if (at == std::string_view::npos) {
    const std::string_view whole = text;
    text = text.substr(text.size());
    return whole;
  }
  const std::string_view head = text.substr(0, at);
  text = text.substr(at + separator.size());
  return head;
}

std::string_view TakeKey(std::string_view& text) noexcept {
  return trimSpaces(SplitOff(text, "="));
}

std::string_view TakeValue(std::string_view& text) noexcept {
  text = trimSpaces(text);
  std::string_view value;
  if (!text.empty() && text.front() == '{') {
    text.remove_prefix(1);
    value = SplitOff(text, "}");
    SplitOff(text, ";");  // whatever stands between "}" and ";" is dropped
  } else {
    value = SplitOff(text, ";");
  }
  return trimSpaces(value);
}

bool ParsePropsString(std::string_view text) {
  // Built beside the old table, so text may even be a view into it; a failure keeps the entries
  // added before it.
  PropsTable fresh;
  try {
    fillTable(fresh, text);
  } catch (...) {
    propsTable = std::move(fresh);
    throw;
  }
  propsTable = std::move(fresh);
  return true;
}

std::string GetPropsValue(std::string_view key) {
  if (!propsTable) {
    throw Failure(error::PropsNotParsed, "No property string has been parsed yet", Source);
  }
  const auto value = propsTable->find(key);
  if (!value) {
    std::string text = "No property \"";
    text += key;
    text += "\" in the property string";
    throw Failure(error::PropsKeyNotFound, std::move(text), Source);
  }
  return std::string(*value);
}

std::string GetConnectString() { return GetPropsValue("ConnectString"); }

const PropsTable* currentPropsTable() noexcept { return propsTable ? &*propsTable : nullptr; }

void resetPropsTableForTesting() noexcept { propsTable.reset(); }

std::optional<std::string> findPropsValue(std::string_view propsString, std::string_view key) {
  PropsTable table;
  fillTable(table, propsString);
  const auto value = table.find(key);
  if (!value) return std::nullopt;
  return std::string(*value);
}

}  // namespace vexa::MParse
