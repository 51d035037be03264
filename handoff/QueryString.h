#pragma once
// The query of a hand-off URL: "key=value" parts joined by "&". Parts are split before
// anything is decoded, so an encoded "&", "=" or "#" inside a value stays in that value.
#include <map>
#include <string>
#include <string_view>

namespace orvane {

// Splits at "&", each part at its first "="; key and value are percent-decoded as UTF-8
// (a "%" not followed by two hexadecimal digits stays as it is); a later key overwrites an
// earlier one.
std::map<std::string, std::string> parseQueryString(std::string_view query);

std::string percentDecode(std::string_view text);

// Percent-encodes every byte outside the characters a URL query may hold, and also "&",
// "=", "#", "+" and "%", so that the value can neither end its part nor start another.
std::string percentEncodeQueryValue(std::string_view text);

// True when `text` holds only characters a URL may hold (the unreserved and reserved
// characters, "%" only before two hexadecimal digits): no space, no control character, no
// character outside ASCII.
bool isValidUrlText(std::string_view text);

// The query of "scheme://host?query#fragment" (empty when there is none), and its scheme.
std::string_view queryOfUrl(std::string_view url);
std::string_view schemeOfUrl(std::string_view url);

}  // namespace orvane
