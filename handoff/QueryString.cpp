/*
 * Takes hand-off URLs apart and encodes values for them. queryOfUrl cuts out the query,
 * parseQueryString splits it and passes keys and values through percentDecode, and
 * percentEncodeQueryValue is the reverse step for one value. The functions share no state. The
 * views returned by queryOfUrl and schemeOfUrl point into the caller's text, which must outlive
 * them.
 */
#include "handoff/QueryString.h"

#include <cctype>

namespace orvane {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isUnreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

bool isUrlCharacter(unsigned char c) {
  static constexpr std::string_view reserved = ":/?#[]@!$&'()*+,;=";
  return isUnreserved(c) || reserved.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: "%41" becomes "A" (4 * 16 + 1 = 65), while a trailing
    // "%4" is copied unchanged. A "+" stays a plus sign.
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::map<std::string, std::string> parseQueryString(std::string_view query) {
  std::map<std::string, std::string> result;
  while (true) {
    const std::size_t end = query.find('&');
    // For the last part `end` is npos, so substr takes all that remains. "a=1&&b" gives "a" the
    // value "1", skips the empty part and gives "b" an empty value.
    const std::string_view part = query.substr(0, end);
    const std::size_t equals = part.find('=');
    if (!part.empty()) {
      const std::string key = percentDecode(part.substr(0, equals));
      result[key] = equals == std::string_view::npos ? std::string() : percentDecode(part.substr(equals + 1));
    }
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return result;
}

std::string percentEncodeQueryValue(std::string_view text) {
  static constexpr std::string_view allowedReserved = ":/?@!$'()*,;";
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (isUnreserved(c) || allowedReserved.find(ch) != std::string_view::npos) {
      out += ch;
    } else {
      // The high four bits come first, then the low four: a space (32) becomes "%20".
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

bool isValidUrlText(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '%') {
      if (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0) return false;
      // Only the "%" is passed over; its two digits go through the loop as ordinary characters.
      continue;
    }
    if (!isUrlCharacter(c)) return false;
  }
  return true;
}

std::string_view queryOfUrl(std::string_view url) {
  // The fragment is cut off first, so a "?" behind the "#" does not start a query.
  const std::size_t fragment = url.find('#');
  url = url.substr(0, fragment);
  const std::size_t question = url.find('?');
  return question == std::string_view::npos ? std::string_view() : url.substr(question + 1);
}

std::string_view schemeOfUrl(std::string_view url) {
  // The first colon need not end a scheme: in "a/b:c" the slash before it makes the result empty.
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  for (std::size_t i = 0; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
  }
  return url.substr(0, colon);
}

}  // namespace orvane
