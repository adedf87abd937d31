#include "output/node_value_format.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace {

constexpr size_t fieldWidth = 20;
constexpr size_t longestPlainText = 255;
constexpr int significantDigits = 17;
constexpr int exponentFormDigits = 13;

/// A decimal 0.digits × 10^pointPosition, digits starting with a non-zero.
struct Decimal {
  std::string digits;
  int pointPosition = 0;
};

/// |value| (finite, non-zero) rounded once to `digits` significant digits
/// (ties to even), without trailing zeros. 767 digits hold every double exactly.
Decimal decimalOf(double value, int digits) {
  char buffer[900];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific,
                              digits - 1);
  std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
  size_t e = text.find('e');
  Decimal d;
  d.digits.reserve(e);
  for (size_t i = 0; i < e; ++i)
    if (text[i] != '.') d.digits += text[i];
  d.digits.erase(d.digits.find_last_not_of('0') + 1);
  int exponent = 0;
  std::string_view exp = text.substr(e + 1);
  std::from_chars(exp.data() + (exp[0] == '+' ? 1 : 0), exp.data() + exp.size(), exponent);
  d.pointPosition = exponent + 1;
  return d;
}

/// The exact decimal value of |value|.
Decimal exactDecimal(double value) { return decimalOf(value, 781); }

/// Adds one to the last digit; returns true when the carry ran past the first.
bool incrementDigits(std::string& digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
  return true;
}

/// Reduces to at most 17 significant digits; an exact half goes to the even digit.
void reduceToSignificantDigits(Decimal& d) {
  if (d.digits.size() <= significantDigits) return;
  char dropped = d.digits[significantDigits];
  bool beyondHalf = d.digits.size() > significantDigits + 1;  // no trailing zeros, so non-zero
  bool up = dropped > '5' || (dropped == '5' && (beyondHalf || (d.digits[significantDigits - 1] - '0') % 2 == 1));
  d.digits.resize(significantDigits);
  if (!up) return;
  if (incrementDigits(d.digits)) {
    d.digits.resize(significantDigits);
    ++d.pointPosition;
  }
  // D ends where the carry stopped.
  d.digits.erase(d.digits.find_last_not_of('0') + 1);
}

/// The value's 17 significant digits, rounded once from its exact binary
/// value (ties to even) by the standard library: the same digits as the
/// exact expansion reduced, without writing out 767 of them.
Decimal roundedDecimal(double value) { return decimalOf(value, significantDigits); }

/// Whether dropping digits[dropIndex...] raises the kept magnitude by one unit.
bool roundsUp(std::string_view digits, size_t dropIndex) {
  if (dropIndex >= digits.size()) return false;
  char dropped = digits[dropIndex];
  if (dropped >= '5') return true;
  if (dropped != '4') return false;
  // A dropped 4 counts as a 9 when followed by at least three digits, all 9
  // but the last two, of which the first is 8 or 9.
  std::string_view after = digits.substr(dropIndex + 1);
  if (after.size() < 3) return false;
  if (after.substr(0, after.size() - 2).find_first_not_of('9') != std::string_view::npos) return false;
  return after[after.size() - 2] >= '8';
}

std::string padded(std::string text) {
  if (text.size() < fieldWidth) text.insert(0, fieldWidth - text.size(), ' ');
  return text;
}

std::string plainText(const Decimal& d, bool negative) {
  // Thousandths as a whole number, then the rounding of the dropped digits.
  long long thousandthsDigits = static_cast<long long>(d.pointPosition) + 3;
  std::string units;
  if (thousandthsDigits > 0) {
    units = d.digits.substr(0, static_cast<size_t>(thousandthsDigits));
    units.resize(static_cast<size_t>(thousandthsDigits), '0');
  }
  bool up = thousandthsDigits >= 0 && roundsUp(d.digits, static_cast<size_t>(thousandthsDigits));
  if (up) {
    if (units.empty()) units = "0";
    incrementDigits(units);
  }
  if (units.size() < 4) units.insert(0, 4 - units.size(), '0');
  std::string text = negative ? "-" : "";
  text += units.substr(0, units.size() - 3);
  text += '.';
  text += units.substr(units.size() - 3);
  return text;
}

std::string exponentText(const Decimal& d, bool negative) {
  std::string mantissa = d.digits.substr(0, exponentFormDigits);
  mantissa.resize(exponentFormDigits, '0');
  int exponent = d.pointPosition - 1;
  if (roundsUp(d.digits, exponentFormDigits) && incrementDigits(mantissa)) {
    mantissa.resize(exponentFormDigits);
    ++exponent;
  }
  std::string exp = std::to_string(exponent);
  exp.insert(0, exp.size() < 3 ? 3 - exp.size() : 0, '0');
  return std::string(negative ? "-" : " ") + mantissa[0] + "." + mantissa.substr(1) + "E+" + exp;
}

}  // namespace

namespace {

template <typename ToDecimal>
std::string formatWith(double value, ToDecimal toDecimal) {
  if (std::isnan(value)) return padded("Nan");
  if (std::isinf(value)) return padded(value > 0 ? "+Inf" : "-Inf");
  bool negative = std::signbit(value);
  if (value == 0) return padded(negative ? "-0.000" : "0.000");
  Decimal d = toDecimal(value);
  std::string text = plainText(d, negative);
  if (text.size() > longestPlainText) return exponentText(d, negative);
  return padded(text);
}

}  // namespace

std::string formatNodeValue(double value) {
  return formatWith(value, [](double v) {
    Decimal d = roundedDecimal(v);
    // The exact reduction keeps trailing zeros up to the 17th digit when it
    // rounded down from a longer expansion, and a dropped 4 followed by 9s
    // can see them. Where that could change the rounding, take the exact path.
    const long long plainDrop = static_cast<long long>(d.pointPosition) + 3;
    for (long long drop : {plainDrop, static_cast<long long>(exponentFormDigits)}) {
      // Only a dropped 4 looks at what follows it.
      if (drop < 0 || static_cast<size_t>(drop) >= d.digits.size() || d.digits[static_cast<size_t>(drop)] != '4')
        continue;
      std::string padded17 = d.digits;
      padded17.resize(significantDigits, '0');
      if (roundsUp(d.digits, static_cast<size_t>(drop)) == roundsUp(padded17, static_cast<size_t>(drop))) continue;
      Decimal exact = exactDecimal(v);
      reduceToSignificantDigits(exact);
      return exact;
    }
    return d;
  });
}

std::string formatNodeValueExactly(double value) {
  return formatWith(value, [](double v) {
    Decimal d = exactDecimal(v);
    reduceToSignificantDigits(d);
    return d;
  });
}
