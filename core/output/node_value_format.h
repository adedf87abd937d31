#pragma once
// The fixed-width value format of the domain table file.

#include <string>

/// Formats a force or moment as a text of at least 20 characters: the value
/// reduced to at most 17 significant digits, rounded to three decimals
/// (a dropped 4 followed by 9s up to an 8 or 9 near its end rounds up),
/// "-" for a set sign bit ("-0.000"), blanks in front up to 20 characters.
/// Non-finite values read "+Inf", "-Inf" or "Nan"; a text that would pass
/// 255 characters becomes the 20-character exponent form " d.ddddddddddddE+xxx".
std::string formatNodeValue(double value);

/// The same text, worked out from the value's exact decimal expansion: the
/// reference that formatNodeValue is fuzzed against.
std::string formatNodeValueExactly(double value);
