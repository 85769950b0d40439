#include "xpath/value.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "xmlchars/xml_chars.hpp"

namespace kx::tool::xpath {

std::string numberToString(double number) {
  if (std::isnan(number)) return "NaN";
  if (number == 0) return "0";
  if (std::isinf(number)) return number > 0 ? "Infinity" : "-Infinity";
  // The shortest digits that read back as the number, then written out
  // around the point with as many zeros as the exponent asks.
  char buffer[64];
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
  const std::size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c >= '0' && c <= '9') digits += c;
  }
  int exponent = 0;
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
  // digits = d1 d2 ... dn stands for d1.d2...dn * 10^exponent.
  std::string out = number < 0 ? "-" : "";
  const long point = exponent + 1;  // digits before the point
  if (point <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point)) + "." +
           digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

double stringToNumber(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && xml::isSpace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && xml::isSpace(static_cast<unsigned char>(text[end - 1]))) --end;
  const bool negative = begin < end && text[begin] == '-';
  if (negative) ++begin;
  std::size_t digits = 0, points = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      ++digits;
    } else if (text[i] == '.' && points == 0) {
      ++points;
    } else {
      return std::numeric_limits<double>::quiet_NaN();
    }
  }
  if (digits == 0) return std::numeric_limits<double>::quiet_NaN();
  double value = 0;
  const auto result =
      std::from_chars(text.data() + begin, text.data() + end, value, std::chars_format::fixed);
  // Out of range: from_chars leaves the value alone, and the number is too
  // large for a double (or too small to be told from zero).
  if (result.ec == std::errc::result_out_of_range) {
    value = 0;
    for (std::size_t i = begin; i < end && text[i] != '.'; ++i) {
      if (text[i] != '0') {
        value = std::numeric_limits<double>::infinity();
        break;
      }
    }
  }
  return negative ? -value : value;
}

double roundHalfUp(double number) {
  if (std::isnan(number) || std::isinf(number) || number == 0) return number;
  if (number < 0 && number >= -0.5) return -0.0;
  const double below = std::floor(number);
  // Exact: a double and its floor are close enough for the difference to be
  // held without rounding.
  return number - below >= 0.5 ? below + 1 : below;
}

std::string normalizeSpace(std::string_view text) {
  std::string out;
  bool gap = false;
  for (char c : text) {
    if (xml::isSpace(static_cast<unsigned char>(c))) {
      gap = !out.empty();
      continue;
    }
    if (gap) out += ' ';
    gap = false;
    out += c;
  }
  return out;
}

}  // namespace kx::tool::xpath
