/*
 * Converts text between single-byte encodings and UTF-8, checks UTF-8, and prepares it for display
 * or comparison. The conversions to UTF-8 pass each byte's code point to appendCodePoint,
 * Windows-1252 going through a table first for 0x80 to 0x9f. The functions share no state and
 * report no errors: what cannot be converted is replaced by a substitute character. Only
 * isValidUtf8 judges whether its input is well formed.
 */
#include "base/text_encoding.h"

#include <algorithm>

#include <cstdint>

namespace {

// Writes at most three bytes, so code must not exceed 0xffff; the callers pass bytes, table
// entries or 0xfffd. For example 0x20ac becomes e2 82 ac.
void appendCodePoint(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xe0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
}

// 0x80 to 0x9f of Windows-1252; 0 where the code page assigns nothing.
constexpr uint16_t windows1252High[32] = {
    0x20ac, 0,      0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017d, 0,      0,      0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
    0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0,      0x017e, 0x0178,
};

}  // namespace

void appendLatin1AsUtf8(std::string& out, unsigned char c) { appendCodePoint(out, c); }

std::string latin1ToUtf8(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size());
  for (unsigned char c : latin1) appendCodePoint(out, c);
  return out;
}

bool isValidUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    // Lead bytes c0 and c1 could only start overlong forms, and 80 to bf are continuation bytes,
    // so both give -1.
    int more = c >= 0xc2 && c <= 0xdf ? 1 : c >= 0xe0 && c <= 0xef ? 2 : c >= 0xf0 && c <= 0xf4 ? 3 : -1;
    // Rejects a sequence cut off by the end of the text before its later bytes are read.
    if (more < 0 || i + static_cast<size_t>(more) >= bytes.size()) return false;
    auto second = static_cast<unsigned char>(bytes[i + 1]);
    // The second byte's range rules out overlongs, surrogates and code points past U+10FFFF.
    unsigned char low = c == 0xe0 ? 0xa0 : c == 0xf0 ? 0x90 : 0x80;
    unsigned char high = c == 0xed ? 0x9f : c == 0xf4 ? 0x8f : 0xbf;
    if (second < low || second > high) return false;
    for (int k = 2; k <= more; ++k)
      if ((static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]) & 0xc0) != 0x80) return false;
    i += static_cast<size_t>(more) + 1;
  }
  return true;
}

std::string windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (c >= 0x80 && c < 0xa0) appendCodePoint(out, windows1252High[c - 0x80] ? windows1252High[c - 0x80] : 0xfffd);
    else appendCodePoint(out, c);
  }
  return out;
}

std::string utf8ToLatin1(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
    // Only leads c2 and c3 encode U+0080 to U+00FF. For c3 a9: (3 << 6) | 0x29 = 0xe9.
    if ((c == 0xc2 || c == 0xc3) && i + 1 < utf8.size())
      out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3f));
    else
      out += '?';
    // The lead byte alone sets the step, so a whole longer character yields one "?". A truncated
    // last one moves i past the end, which ends the loop.
    i += length;
  }
  return out;
}

std::string printableText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    auto c = static_cast<unsigned char>(utf8[i]);
    // C1 controls are two bytes in UTF-8, c2 80 to c2 9f; the second is skipped below so that the
    // pair gives one U+FFFD.
    const bool c1 = c == 0xc2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xa0 &&
                    static_cast<unsigned char>(utf8[i + 1]) >= 0x80;
    if (c < 0x20 || c == 0x7f || c1) {
      out += "\xef\xbf\xbd";
      i += c1;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal would otherwise read past a shorter b. Bytes
  // outside A to Z must match exactly.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}
