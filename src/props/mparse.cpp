#include "src/props/mparse.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstring>
#include <limits>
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
  if (separator.size() == 1 && !isAsciiLetter(separator.front())) return text.find(separator.front());
  if (separator.empty()) return std::string_view::npos;
  bool hasLetter = false;
  for (char c : separator) hasLetter = hasLetter || isAsciiLetter(c);
  if (!hasLetter) return text.find(separator);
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

// SplitOff for a separator that is not a letter.
inline std::string_view splitOffAt(std::string_view& text, char separator) {
  const void* found = text.empty() ? nullptr : std::memchr(text.data(), separator, text.size());
  if (found == nullptr) {
    const std::string_view whole = text;
    text = text.substr(text.size());
    return whole;
  }
  const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
  const std::string_view head = text.substr(0, at);
  text = text.substr(at + 1);
  return head;
}

// Removes leading and trailing U+0020 only; tabs and line breaks stay.
inline std::string_view trimSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

inline std::string_view takeKey(std::string_view& text) { return trimSpaces(splitOffAt(text, '=')); }

inline std::string_view takeValue(std::string_view& text) {
  text = trimSpaces(text);
  std::string_view value;
  if (!text.empty() && text.front() == '{') {
    text.remove_prefix(1);
    value = splitOffAt(text, '}');
    splitOffAt(text, ';');  // whatever stands between "}" and ";" is dropped
  } else {
    value = splitOffAt(text, ';');
  }
  return trimSpaces(value);
}

// Keys are hashed eight bytes at a time in their folded form. An ASCII key is folded on the fly
// by lowering its capitals word by word; any other key is folded with ICU into a scratch string
// first. Both hash the same folded bytes, so "K" and the Kelvin sign (folded "k") meet.

constexpr std::uint64_t EveryByte = 0x0101010101010101u;
constexpr std::uint64_t HighBits = 0x8080808080808080u;

inline std::uint64_t load64(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

inline std::uint64_t load32(const char* at) {
  std::uint32_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The word with its ASCII capitals lowered; every byte must be below 0x80, so the additions
// never carry from one byte into the next.
inline std::uint64_t lowerAsciiWord(std::uint64_t word) {
  const std::uint64_t fromA = word + EveryByte * (0x80 - 'A');      // high bit: byte >= 'A'
  const std::uint64_t pastZ = word + EveryByte * (0x80 - 'Z' - 1);  // high bit: byte > 'Z'
  return word | ((fromA & ~pastZ & HighBits) >> 2);                 // 0x80 >> 2 == 'a' - 'A'
}

inline std::uint64_t identityWord(std::uint64_t word) { return word; }

// Hash of text's bytes after `transform` of each word; `seen` gathers the bits of all bytes
// read. Words overlap at the end of the text, which transforms byte by byte do not mind.
template <std::uint64_t (*Transform)(std::uint64_t)>
inline std::uint64_t hashWords(std::string_view text, std::uint64_t& seen) {
  const char* at = text.data();
  std::size_t left = text.size();
  std::uint64_t hash = 0x9E3779B97F4A7C15u ^ left;
  const auto mix = [&](std::uint64_t word) {
    seen |= word;
    hash = (hash ^ Transform(word)) * 0xBF58476D1CE4E5B9u;
    hash ^= hash >> 31;
  };
  for (; left > 8; at += 8, left -= 8) mix(load64(at));
  if (left >= 4) {
    mix(load32(at) << 32 | load32(at + left - 4));
  } else if (left > 0) {
    const auto byte = [&](std::size_t index) {
      return static_cast<std::uint64_t>(static_cast<unsigned char>(at[index]));
    };
    mix(byte(0) | byte(left / 2) << 8 | byte(left - 1) << 16);
  }
  hash ^= hash >> 33;  // finish so that the low bits, which pick the slot, depend on all bits
  hash *= 0xFF51AFD7ED558CCDu;
  hash ^= hash >> 33;
  return hash;
}

std::uint64_t keyHash(std::string_view key, std::string& scratch) {
  std::uint64_t seen = 0;
  const std::uint64_t hash = hashWords<lowerAsciiWord>(key, seen);
  if ((seen & HighBits) == 0) return hash;
  scratch.clear();
  foldKey(key, scratch);
  return hashWords<identityWord>(scratch, seen);
}

bool isAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool sameKey(std::string_view left, std::string_view right) {
  if (left == right) return true;
  if (isAscii(left) && isAscii(right)) {
    if (left.size() != right.size()) return false;
    for (std::size_t at = 0; at < left.size(); ++at) {
      if (asciiLower(left[at]) != asciiLower(right[at])) return false;
    }
    return true;
  }
  std::string leftFolded, rightFolded;
  foldKey(left, leftFolded);
  foldKey(right, rightFolded);
  return leftFolded == rightFolded;
}

// Offset in text of the entry after the first `entries` entries; rare, so it parses again.
std::size_t offsetOfEntry(std::string_view text, std::size_t entries) {
  std::string_view rest = text;
  for (std::size_t entry = 0; entry < entries; ++entry) {
    takeKey(rest);
    takeValue(rest);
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

std::size_t PropsTable::slotFor(std::string_view key, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  const auto tag = static_cast<std::uint32_t>(hash >> 32);
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const Slot& candidate = slots_[slot];
    if (candidate.entry == 0) return slot;
    if (candidate.hashTag == tag && sameKey(keyOf(entries_[candidate.entry - 1]), key)) return slot;
  }
}

void PropsTable::reserveIndex(std::size_t entryCount) {
  // Keep the load at most one half so probe runs stay short.
  if (entryCount * 2 <= slots_.size()) return;
  // A slot numbers entries in 32 bits; a table that large (a text of over 12 GB) is refused.
  if (entryCount >= std::numeric_limits<std::uint32_t>::max()) {
    throw Failure(error::Overflow, "Overflow: too many entries for one property table", Source);
  }
  std::size_t size = 16;
  while (size < entryCount * 2) size *= 2;
  std::vector<Slot> grown(size, Slot{0, 0});
  const std::size_t mask = size - 1;
  for (const Slot& occupied : slots_) {
    if (occupied.entry == 0) continue;
    // The low half of the hash is gone; hash the key again. Growing is rare: a parse sizes the
    // index once for all its entries.
    std::string scratch;
    std::size_t slot = keyHash(keyOf(entries_[occupied.entry - 1]), scratch) & mask;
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

bool PropsTable::index(std::size_t entry, std::uint64_t hash) {
  const std::size_t slot = slotFor(keyOf(entries_[entry]), hash);
  if (slots_[slot].entry != 0) return false;
  slots_[slot] = Slot{static_cast<std::uint32_t>(hash >> 32), static_cast<std::uint32_t>(entry + 1)};
  return true;
}

void PropsTable::dropFrom(std::size_t index) {
  characters_.resize(entries_[index].keyAt);
  entries_.resize(index);
}

bool PropsTable::tryAdd(std::string_view key, std::string_view value) {
  if (holds(key) || holds(value)) {  // growing the buffer would pull the text from under us
    const std::string keyCopy(key), valueCopy(value);
    return tryAdd(keyCopy, valueCopy);
  }
  reserveIndex(entries_.size() + 1);
  const std::size_t keyAt = characters_.size();
  characters_.append(key);
  characters_.append(value);
  entries_.push_back(Stored{keyAt, key.size(), keyAt + key.size(), value.size()});
  std::string scratch;
  if (!index(entries_.size() - 1, keyHash(key, scratch))) {
    dropFrom(entries_.size() - 1);
    return false;
  }
  return true;
}

void PropsTable::parse(std::string_view text) {
  if (holds(text)) {  // appending text to the buffer could move it
    const std::string copy(text);
    parse(copy);
    return;
  }
  // The buffer mirrors the text: it is copied over in runs of a few kilobytes while they are
  // still in the cache, and the entries are pieces of that copy; that beats two small copies per
  // entry, and one copy of the whole before parsing, which at several megabytes would come back
  // from memory. First the entries, in one sequential pass; then the index, sized once and
  // probed with prefetching, so a large text does not wait on a cache miss per entry.
  constexpr std::size_t CopyRun = 4096;
  const std::size_t base = characters_.size();
  characters_.reserve(base + text.size());
  const auto offsetOf = [&text](std::string_view piece) {
    return static_cast<std::size_t>(piece.data() - text.data());
  };
  std::size_t copied = 0;  // of text
  std::size_t used = 0;    // end in text of the last entry's value
  const std::size_t first = entries_.size();
  std::vector<std::uint64_t> hashes;
  std::string scratch;
  std::string_view rest = text;
  for (;;) {
    const std::string_view key = takeKey(rest);
    // The value is taken before the key is tested: text after a blank key is consumed, unused.
    const std::string_view value = takeValue(rest);
    if (key.empty()) break;
    entries_.push_back(
        Stored{base + offsetOf(key), key.size(), base + offsetOf(value), value.size()});
    hashes.push_back(keyHash(key, scratch));
    used = offsetOf(value) + value.size();
    if (used - copied >= CopyRun) {
      characters_.append(text.data() + copied, used - copied);
      copied = used;
    }
  }
  characters_.append(text.data() + copied, used - copied);  // what follows is not kept

  reserveIndex(entries_.size());
  const std::size_t mask = slots_.size() - 1;
  constexpr std::size_t Ahead = 8;
  for (std::size_t staged = 0; staged < hashes.size(); ++staged) {
    if (staged + Ahead < hashes.size()) __builtin_prefetch(&slots_[hashes[staged + Ahead] & mask]);
    const std::size_t entry = first + staged;
    if (!index(entry, hashes[staged])) {
      // The entries before the duplicate stay; it and those after it go.
      const std::string key(keyOf(entries_[entry]));
      dropFrom(entry);
      failDuplicateKey(key, offsetOfEntry(text, staged));
    }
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

std::string_view TakeKey(std::string_view& text) noexcept { return takeKey(text); }

std::string_view TakeValue(std::string_view& text) noexcept { return takeValue(text); }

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
