/*
 * Parses the printf placeholders of a template so that fill() can compare them with its arguments
 * before formatting. placeholders() walks the text and has readSpec() measure each conversion;
 * kinds() turns the results into argument kinds and rejects the template at the first one it
 * cannot map. The two report functions log why a template was left unfilled.
 */
#include "res/language/text_template.h"

#include <cctype>

#include "utils/logger.h"

namespace moravin {
namespace {

constexpr std::string_view kFlags = "-+ #0'";
constexpr std::size_t kMaxPlaceholders = 64;  // table texts hold at most a handful

// Reads one conversion starting at text[i] == '%'; sets `end` past it and returns its
// conversion character, or 0 when malformed.
char readSpec(std::string_view text, std::size_t i, std::size_t& end) {
  // Digits are cast to unsigned char for isdigit because bytes of UTF-8 text can be negative as
  // char, which isdigit does not allow.
  std::size_t j = i + 1;
  // Optional "n$" argument position.
  std::size_t k = j;
  while (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]))) ++k;
  // Digits count as a position only before '$'. In "%1$s" reading resumes at 's'; in "%02d" it
  // restarts at '0', which is then taken as a flag and '2' as the width.
  if (k > j && k < text.size() && text[k] == '$') j = k + 1;
  while (j < text.size() && kFlags.find(text[j]) != std::string_view::npos) ++j;
  while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
  if (j < text.size() && text[j] == '.') {
    ++j;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
  }
  while (j < text.size() && std::string_view("hlLqjzt").find(text[j]) != std::string_view::npos) ++j;
  if (j >= text.size()) {
    end = text.size();
    return 0;
  }
  end = j + 1;
  return text[j];
}

}  // namespace

std::vector<std::string> TextTemplate::placeholders(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size() && out.size() < kMaxPlaceholders;) {
    if (text[i] != '%') {
      ++i;
      continue;
    }
    // A literal percent sign has to be doubled, since a space is a valid flag: "50% off" would
    // yield the placeholder "% o", an integer.
    if (i + 1 < text.size() && text[i + 1] == '%') {
      i += 2;
      continue;
    }
    std::size_t end = i + 1;
    const char conv = readSpec(text, i, end);
    if (conv == 0 || std::string_view("diouxXeEfFgGaAcsp").find(conv) == std::string_view::npos) {
      out.emplace_back("%");
      // Steps over the '%' alone, not to `end`, so a valid conversion further on is still found:
      // "%y %d" gives "%" and "%d".
      i += 1;
      continue;
    }
    out.emplace_back(text.substr(i, end - i));
    i = end;
  }
  return out;
}

bool TextTemplate::kinds(std::string_view text, std::vector<Kind>& out) {
  out.clear();
  for (const std::string& p : placeholders(text)) {
    // On failure `out` keeps the kinds found so far, and fill() logs that number as the
    // placeholder count: 1 for "%d %y".
    if (p.size() < 2) return false;
    switch (p.back()) {
      case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
        out.push_back(Kind::integer);
        break;
      case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
        out.push_back(Kind::real);
        break;
      case 'c':
        out.push_back(Kind::character);
        break;
      case 's':
        out.push_back(Kind::text);
        break;
      // Reached by 'p', which placeholders() accepts but no argument kind matches.
      default:
        return false;
    }
  }
  return true;
}

void TextTemplate::reportMismatch(std::string_view tmpl, std::size_t wanted, std::size_t given) {
  Logger::warning("language", "template \"{}\" does not match its arguments ({} placeholders, {} arguments)", tmpl,
                  wanted, given);
}

void TextTemplate::reportFailure(std::string_view tmpl, const char* what) {
  Logger::warning("language", "template \"{}\" could not be filled: {}", tmpl, what);
}

}  // namespace moravin
