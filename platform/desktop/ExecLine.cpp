/*
 * Builds the argument list in two passes: splitExecLine undoes the quoting, then
 * execArgumentsForFile expands the percent codes inside each finished word. Expansion must come
 * second, since blanks or quotes in a path or a name would otherwise be split again. A bad quote
 * or code in either pass gives up the whole line, so a caller gets a complete list or nothing.
 */
#include "platform/desktop/ExecLine.h"

#include <cctype>
#include <cstdio>

namespace desktop {

std::optional<std::vector<std::string>> splitExecLine(const std::string& exec) {
  std::vector<std::string> args;
  std::string current;
  // Kept apart from current.empty() so that a quoted empty word survives: a "" b gives three
  // arguments, the middle one empty.
  bool inWord = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (inWord) args.push_back(current);
      current.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '"') {
      bool closed = false;
      for (++i; i < exec.size(); ++i) {
        if (exec[i] == '"') {
          closed = true;
          break;
        }
        // Stepping over the backslash here also keeps an escaped quote from ending the string;
        // before other characters the backslash stays in the text.
        if (exec[i] == '\\' && i + 1 < exec.size() && std::string("\"`$\\").find(exec[i + 1]) != std::string::npos) ++i;
        current += exec[i];
      }
      if (!closed) return std::nullopt;
      // The word is still open after the closing quote, so adjoining pieces join: a"b c"d gives
      // the one word ab cd.
      continue;
    }
    if (c == '\'') {  // single quotes, as many entries write them, keep everything to the next one
      const auto end = exec.find('\'', i + 1);
      if (end == std::string::npos) return std::nullopt;
      current += exec.substr(i + 1, end - i - 1);
      i = end;
      continue;
    }
    // Nothing runs the words through a shell, so the characters a shell acts on are
    // only text here; a backslash keeps the next character as it is.
    if (c == '\\' && i + 1 < exec.size()) ++i;
    current += exec[i];
  }
  if (inWord) args.push_back(current);
  return args;
}

std::string fileUrl(const std::string& absolutePath) {
  std::string url = "file://";
  // Bytes are taken unsigned, as isalnum needs and as two hex digits require: the UTF-8 bytes of
  // "é" become %C3%A9.
  for (const unsigned char c : absolutePath) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      url += char(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      url += escaped;
    }
  }
  return url;
}

std::optional<std::vector<std::string>> execArgumentsForFile(const DesktopEntry& entry, const std::string& file) {
  const auto words = splitExecLine(entry.exec);
  if (!words || words->empty()) return std::nullopt;
  std::vector<std::string> args;
  bool fileGiven = false;
  for (const std::string& word : *words) {
    // %F, %U and %i stand alone; %i and the deprecated codes may vanish entirely.
    if (word == "%i") {
      if (!entry.icon.empty()) {
        args.push_back("--icon");
        args.push_back(entry.icon);
      }
      continue;
    }
    std::string out;
    // Tells a word emptied by deprecated codes from one that was written empty: %d vanishes, ""
    // stays, and --x=%d leaves --x=.
    bool dropped = false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (word[i] != '%') {
        out += word[i];
        continue;
      }
      if (i + 1 == word.size()) return std::nullopt;
      switch (word[++i]) {
        case '%': out += '%'; break;
        case 'f':
        case 'F':
          out += file;
          fileGiven = true;
          break;
        case 'u':
        case 'U':
          out += fileUrl(file);
          fileGiven = true;
          break;
        case 'c': out += entry.name; break;
        case 'k': out += entry.file.string(); break;
        case 'd':
        case 'D':
        case 'n':
        case 'N':
        case 'v':
        case 'm':
          dropped = true;
          break;
        // This also refuses %i inside a longer word, as only the bare word was handled above.
        default: return std::nullopt;
      }
    }
    if (dropped && out.empty()) continue;
    args.push_back(out);
  }
  if (args.empty()) return std::nullopt;
  if (!fileGiven) args.push_back(file);
  return args;
}

}  // namespace desktop
