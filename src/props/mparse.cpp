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

// True when folding would leave key unchanged: only ASCII without capitals.
bool isFolded(std::string_view key) {
  for (char c : key) {
    if ((c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The key folded: key itself when folding leaves it unchanged, else the folded copy in scratch.
std::string_view foldedKey(std::string_view key, std::string& scratch) {
  if (isFolded(key)) return key;
  scratch.clear();
  foldKey(key, scratch);
  return scratch;
}

std::size_t keyHash(std::string_view key, std::string& scratch) {
  return std::hash<std::string_view>{}(foldedKey(key, scratch));
}

bool sameKey(std::string_view left, std::string_view right) {
  if (left == right) return true;
  std::string leftScratch, rightScratch;
  return foldedKey(left, leftScratch) == foldedKey(right, rightScratch);
}

// Offset in text of the entry after the first `entries` entries; rare, so it parses again.
std::size_t offsetOfEntry(std::string_view text, std::size_t entries) {
  std::string_view rest = text;
  for (std::size_t entry = 0; entry < entries; ++entry) {
    TakeKey(rest);
    TakeValue(rest);
  }
  return static_cast<std::size_t>(rest.data() - text.data());
}

}  // namespace

void foldKey(std::string_view key, std::string& out) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(key.data());
  const auto length = static_cast<std::int32_t>(key.size());
  std::int32_t at = 0;
  while (at < length) {
    if (bytes[at] < 0x80) {  // a run of ASCII: copy, then lower the capitals in place
      std::int32_t end = at;
      while (end < length && bytes[end] < 0x80) ++end;
      const std::size_t start = out.size();
      out.append(key.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(end - at)));
      for (std::size_t index = start; index < out.size(); ++index) out[index] = asciiLower(out[index]);
      at = end;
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

std::size_t PropsTable::slotFor(std::string_view key, std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const Slot& candidate = slots_[slot];
    if (candidate.entry == 0) return slot;
    if (candidate.hash == hash && sameKey(keyOf(entries_[candidate.entry - 1]), key)) return slot;
  }
}

void PropsTable::reserveIndex(std::size_t entryCount) {
  // Keep the load at most one half so probe runs stay short.
  if (entryCount * 2 <= slots_.size()) return;
  std::size_t size = 16;
  while (size < entryCount * 2) size *= 2;
  std::vector<Slot> grown(size, Slot{0, 0});
  const std::size_t mask = size - 1;
  for (const Slot& occupied : slots_) {
    if (occupied.entry == 0) continue;
    std::size_t slot = occupied.hash & mask;
    while (grown[slot].entry != 0) slot = (slot + 1) & mask;
    grown[slot] = occupied;
  }
  slots_ = std::move(grown);
}

bool PropsTable::holds(std::string_view text) const {
  const auto begin = reinterpret_cast<std::uintptr_t>(characters_.data());
  const auto at = reinterpret_cast<std::uintptr_t>(text.data());
  return at >= begin && at < begin + characters_.capacity();
}

std::size_t PropsTable::append(std::string_view key, std::string_view value, std::string& scratch) {
  if (holds(key) || holds(value)) {  // growing the buffer would pull the text from under us
    const std::string keyCopy(key), valueCopy(value);
    return append(keyCopy, valueCopy, scratch);
  }
  entries_.push_back(Stored{characters_.size(), key.size(), value.size()});
  characters_.append(key);
  characters_.append(value);
  return keyHash(key, scratch);
}

void PropsTable::dropFrom(std::size_t index) {
  characters_.resize(entries_[index].keyAt);
  entries_.resize(index);
}

bool PropsTable::tryAdd(std::string_view key, std::string_view value) {
  std::string scratch;
  const std::size_t hash = append(key, value, scratch);
  const std::size_t index = entries_.size() - 1;
  reserveIndex(entries_.size());
  const std::size_t slot = slotFor(keyOf(entries_[index]), hash);
  if (slots_[slot].entry != 0) {
    dropFrom(index);
    return false;
  }
  slots_[slot] = Slot{hash, index + 1};
  return true;
}

void PropsTable::parse(std::string_view text) {
  // First the entries, in one sequential pass; then the index, sized once and probed with
  // prefetching, so a large text does not wait on a cache miss per entry.
  if (holds(text)) {
    const std::string copy(text);
    parse(copy);
    return;
  }
  characters_.reserve(characters_.size() + text.size());
  const std::size_t first = entries_.size();
  std::vector<std::size_t> hashes;
  std::string scratch;
  std::string_view rest = text;
  for (;;) {
    const std::string_view key = TakeKey(rest);
    // The value is taken before the key is tested: text after a blank key is consumed, unused.
    const std::string_view value = TakeValue(rest);
    if (key.empty()) break;
    hashes.push_back(append(key, value, scratch));
  }

  reserveIndex(entries_.size());
  const std::size_t mask = slots_.size() - 1;
  constexpr std::size_t Ahead = 8;
  for (std::size_t staged = 0; staged < hashes.size(); ++staged) {
    if (staged + Ahead < hashes.size()) __builtin_prefetch(&slots_[hashes[staged + Ahead] & mask]);
    const std::size_t index = first + staged;
    const std::size_t slot = slotFor(keyOf(entries_[index]), hashes[staged]);
    if (slots_[slot].entry != 0) {
      // The entries before the duplicate stay; it and those after it go.
      const std::string key(keyOf(entries_[index]));
      dropFrom(index);
      failDuplicateKey(key, offsetOfEntry(text, staged));
    }
    slots_[slot] = Slot{hashes[staged], index + 1};
  }
}

void PropsTable::add(std::string_view key, std::string_view value) {
  if (!tryAdd(key, value)) failDuplicateKey(key, std::nullopt);
}

std::optional<std::string_view> PropsTable::find(std::string_view key) const {
  if (entries_.empty()) return std::nullopt;
  std::string scratch;
  const Slot& slot = slots_[slotFor(key, keyHash(key, scratch))];
  if (slot.entry == 0) return std::nullopt;
  return valueOf(entries_[slot.entry - 1]);
}

PropsTable::Entry PropsTable::at(std::size_t index) const {
  const Stored& entry = entries_.at(index);
  return {keyOf(entry), valueOf(entry)};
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
    fresh.parse(text);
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
  table.parse(propsString);
  const auto value = table.find(key);
  if (!value) return std::nullopt;
  return std::string(*value);
}

}  // namespace vexa::MParse
