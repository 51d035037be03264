#pragma once
// What an edit's name may be: the rules of the name dialog's text entry as the user
// types, its character counter, and the repair of a name that arrives from elsewhere
// (an edit file) so that it obeys the same rules. Lengths are counted in UTF-16 code
// units, as the text entry counts them.
#include <cstddef>
#include <string>

namespace orvane {

inline constexpr std::size_t kEditNameMaxLength = 30;
inline constexpr std::size_t kEditNameMaxLines = 5;

// Whether replacing `replacedLength` units of `present` by `replacement` is accepted: a
// replacement that is exactly a line break (the return key) never is; otherwise the lines
// of the present text plus those of the replacement, less one, must stay below six, and
// the resulting length must stay within 30.
bool shouldChangeText(const std::u16string& present, std::size_t replacedLength, const std::u16string& replacement);

// The counter after a change: the length in "%lu/30".
std::string editNameCounter(std::size_t length);

// The count shown when the text entry opens: the last line's length plus nine for every
// line before it.
std::size_t GetCurrentCharCount(const std::u16string& text);

// A name worth saving: not empty and not only white space.
bool isUsableEditName(const std::u16string& text);

// A name from outside made to obey the rules: control characters other than line breaks
// dropped, at most five lines, at most 30 units (never splitting a character), and
// "Imported edit" when nothing usable is left. UTF-8 in and out; invalid UTF-8 is
// replaced.
std::string repairedEditName(const std::string& utf8);

std::u16string toUtf16(const std::string& utf8);
std::string toUtf8(const std::u16string& utf16);

}  // namespace orvane
