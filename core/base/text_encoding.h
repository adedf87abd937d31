#pragma once
// Conversions between the single-byte texts of the data files and UTF-8.

#include <string>
#include <string_view>

/// Converts ISO 8859-1 bytes to UTF-8.
std::string latin1ToUtf8(std::string_view latin1);

/// Appends one ISO 8859-1 byte as UTF-8.
void appendLatin1AsUtf8(std::string& out, unsigned char c);

/// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool isValidUtf8(std::string_view bytes);

/// Converts Windows-1252 bytes to UTF-8; the five unassigned bytes become U+FFFD.
std::string windows1252ToUtf8(std::string_view bytes);

/// Converts UTF-8 to ISO 8859-1; characters it has no byte for become "?".
std::string utf8ToLatin1(std::string_view utf8);

/// Whether two texts are equal but for the case of ASCII letters.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

/// UTF-8 text fit for a terminal line: control characters (C0, DEL, C1:
/// escape sequences, bells, line breaks) become U+FFFD.
std::string printableText(std::string_view utf8);
