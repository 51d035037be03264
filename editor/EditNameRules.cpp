/*
 * Checks and repairs edit names, measuring them in UTF-16 units while the stored form is UTF-8.
 * Typed text is judged change by change in shouldChangeText, while a name from outside goes
 * through repairedEditName, which converts it, filters and cuts it, and converts it back. Both
 * conversions replace malformed input with U+FFFD instead of failing, so they have no error
 * result.
 */
#include "editor/EditNameRules.h"

#include <algorithm>
#include <cstdint>

namespace orvane {
namespace {

constexpr char16_t kLineBreak = u'\n';
constexpr const char* kImportedEditName = "Imported edit";

// Empty text counts as one line, and a trailing break opens another, so "a" plus a break is two
// lines.
std::size_t lines(const std::u16string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), kLineBreak)) + 1;
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The lead byte carries the top bits and each following byte six more: U+20AC becomes E2 82 AC.
// The caller must pass a valid code point, as nothing is checked here.
void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// Values from 0x10000 up become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which gives D83D
// and DE00.
void appendUtf16(std::u16string& out, std::uint32_t cp) {
  if (cp < 0x10000) {
    out += char16_t(cp);
  } else {
    cp -= 0x10000;
    out += char16_t(0xD800 + (cp >> 10));
    out += char16_t(0xDC00 + (cp & 0x3FF));
  }
}

// Control characters, and the Unicode line and paragraph separators, which would break a
// name over lines the counting above does not see.
bool isUnwanted(std::uint32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029;
}

}  // namespace

std::u16string toUtf16(const std::string& utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    int extra = -1;
    std::uint32_t cp = 0;
    if (c < 0x80) extra = 0, cp = c;
    else if ((c & 0xE0) == 0xC0) extra = 1, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) extra = 2, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) extra = 3, cp = c & 0x07;
    // A lead byte of no known form leaves `extra` at -1; testing that first keeps it from being
    // converted to a huge unsigned offset or used as an index into kLeast.
    bool valid = extra >= 0 && i + std::size_t(extra) < n;
    for (int k = 1; valid && k <= extra; ++k) {
      if ((s[i + std::size_t(k)] & 0xC0) != 0x80) valid = false;
      else cp = (cp << 6) | (s[i + std::size_t(k)] & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not characters.
    static constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (valid && (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
    if (!valid) {
      out += char16_t(0xFFFD);
      // Only one byte is skipped, so decoding picks up again at the next possible lead byte. A
      // name cut off after E2 82 therefore gives two replacement characters.
      ++i;
      continue;
    }
    appendUtf16(out, cp);
    i += std::size_t(extra) + 1;
  }
  return out;
}

std::string toUtf8(const std::u16string& utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t c = utf16[i];
    if (isHighSurrogate(c) && i + 1 < utf16.size() && isLowSurrogate(utf16[i + 1])) {
      appendUtf8(out, 0x10000 + ((std::uint32_t(c) - 0xD800) << 10) + (std::uint32_t(utf16[i + 1]) - 0xDC00));
      ++i;
    } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
      appendUtf8(out, 0xFFFD);
    } else {
      appendUtf8(out, c);
    }
  }
  return out;
}

bool shouldChangeText(const std::u16string& present, std::size_t replacedLength, const std::u16string& replacement) {
  if (replacement == u"\n") return false;
  // The lines being replaced are not subtracted: three present lines with a three-line replacement
  // make five and pass, while a four-line replacement makes six and is refused.
  if (lines(present) + lines(replacement) - 1 >= kEditNameMaxLines + 1) return false;
  // Limited to the text's own length, so that the unsigned subtraction below cannot wrap around.
  const std::size_t replaced = std::min(replacedLength, present.size());
  return present.size() + replacement.size() - replaced <= kEditNameMaxLength;
}

std::string editNameCounter(std::size_t length) {
  return std::to_string(length) + "/" + std::to_string(kEditNameMaxLength);
}

std::size_t GetCurrentCharCount(const std::u16string& text) {
  const std::size_t lastBreak = text.rfind(kLineBreak);
  if (lastBreak == std::u16string::npos) return text.size();
  // For "ab", a break and "cde" this gives 3 + 9 = 12, not the six units the text holds.
  return (text.size() - lastBreak - 1) + 9 * (lines(text) - 1);
}

bool isUsableEditName(const std::u16string& text) {
  return std::any_of(text.begin(), text.end(),
                     [](char16_t c) { return c != u' ' && c != u'\t' && c != u'\n' && c != u'\r' && c != 0x00A0; });
}

std::string repairedEditName(const std::string& utf8) {
  const std::u16string given = toUtf16(utf8);
  std::u16string name;
  std::size_t lineCount = 1;
  for (std::size_t i = 0; i < given.size(); ++i) {
    const char16_t c = given[i];
    const bool pair = isHighSurrogate(c) && i + 1 < given.size() && isLowSurrogate(given[i + 1]);
    const std::size_t width = pair ? 2 : 1;
    if (c == kLineBreak) {
      // A fifth break would open a sixth line, so the name ends here and the rest is dropped.
      if (lineCount == kEditNameMaxLines) break;
      ++lineCount;
    } else if (!pair && isUnwanted(c)) {
      continue;
    }
    // A pair is taken whole or not at all: with 29 units already kept, a two-unit character ends
    // the name at 29.
    if (name.size() + width > kEditNameMaxLength) break;
    name.append(given, i, width);
    // The loop adds one itself; this skips the second half of a pair.
    i += width - 1;
  }
  while (!name.empty() && name.back() == kLineBreak) name.pop_back();
  return isUsableEditName(name) ? toUtf8(name) : kImportedEditName;
}

}  // namespace orvane
