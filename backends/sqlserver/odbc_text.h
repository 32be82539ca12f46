#pragma once
// Text between our UTF-8 strings and the UTF-16 of unixODBC's wide calls (SQLWCHAR).

#include <string>
#include <string_view>

namespace vexa {

// Ill-formed UTF-8 becomes U+FFFD, one per bad byte.
std::u16string utf8ToUtf16(std::string_view text);
// An unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);

}  // namespace vexa
