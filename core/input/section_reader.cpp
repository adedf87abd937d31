/*
 * Turns a stream of byte chunks into SectionData: a name line, then one number per entry of
 * `sectionFields` in that table's order, then a short closing text. parseSectionData sets the
 * order and stops at the first failure; its helpers share one ByteReader, which keeps the position
 * and line number. An ended file and a failed read both show as -1 from peek(), so readFailed must
 * be asked before an end is believed. parseDecimalNumber stands apart from the stream and judges a
 * run of characters on its own.
 */
#include "input/section_reader.h"

#include "base/text_encoding.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr size_t projectNameLength = 35;
constexpr size_t exportChoiceLength = 3;
constexpr size_t shownRunLength = 30;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// Pulls bytes from the source and counts physical lines (CR LF is one line end).
struct ByteReader {
  ChunkReader bytes;
  long long line = 1;
  // Kept across chunks, so a CR LF split between two of them still counts as one line end.
  bool lastWasCr = false;

  int peek() { return bytes.peek(); }

  // Call only after peek() has returned a byte: peek() does the refilling, and nothing here checks
  // `pos` against `end`.
  void advance() {
    char c = bytes.buffer[bytes.pos++];
    if (c == '\r' || (c == '\n' && !lastWasCr)) ++line;
    lastWasCr = c == '\r';
  }
};

std::string readText(ByteReader& in, size_t maxLength) {
  std::string text;
  // The length is tested before peek(), and the line end is left unread for skipRestOfLine.
  for (int c; text.size() < maxLength && (c = in.peek()) >= 0 && c != '\r' && c != '\n'; in.advance())
    text += static_cast<char>(c);
  return text;
}

void skipRestOfLine(ByteReader& in) {
  for (int c; (c = in.peek()) >= 0;) {
    in.advance();
    if (c == '\n') return;
    if (c == '\r') {
      // An LF left here would end the next readText at once, and the closing text would come out
      // empty.
      if (in.peek() == '\n') in.advance();
      return;
    }
  }
}

SectionReadResult invalidInput() { return {SectionReadStatus::invalidInput, "Invalid input", {}}; }

/// A name or a run of the file's bytes (ISO 8859-1) in quotes, in UTF-8.
std::string quoted(std::string_view latin1) { return "\"" + latin1ToUtf8(latin1) + "\""; }

/// Fills `result` when a read of the file has failed.
bool readFailed(const ByteReader& in, std::string_view fileName, SectionReadResult& result) {
  if (in.bytes.failure.empty()) return false;
  result.status = SectionReadStatus::readFailed;
  result.failure = in.bytes.failure;
  result.detail = "Errore nella lettura del file " + quoted(fileName) + ".";
  return true;
}

/// Reads one number; fills `result` and returns false on a failure.
bool readNumber(ByteReader& in, int fieldIndex, std::string_view fileName, double& value,
                SectionReadResult& result) {
  bool passedAny = false;
  int c;
  // Line ends count as blanks too, so empty lines before a number are passed over.
  while ((c = in.peek()) >= 0 && c <= 32) {
    in.advance();
    passedAny = true;
  }
  if (readFailed(in, fileName, result)) return false;
  if (c < 0) {
    // Blanks followed by the end give 0, but no bytes at all is an error. A file that stops right
    // after a line end fails on the next field; with one more space there, that field becomes 0
    // and the one after it fails.
    if (passedAny) {
      value = 0;
      return true;
    }
    result = invalidInput();
    result.detail = "Il file " + quoted(fileName) + " finisce dove era atteso il valore della riga " +
                    std::to_string(fieldIndex + 2) + " (" + sectionFields[fieldIndex].description + ").";
    return false;
  }
  long long runLine = in.line;
  std::string run;
  // The run ends at the first blank and the caller drops the rest of the line: "400 mm" gives 400,
  // while "400mm" is refused.
  for (; (c = in.peek()) > 32; in.advance()) run += static_cast<char>(c);
  // Checked before parsing, since a read that breaks off inside "1250" could leave "12", a valid
  // number.
  if (readFailed(in, fileName, result)) return false;
  if (parseDecimalNumber(run, value)) return true;
  std::string shown = run.substr(0, shownRunLength);
  result = invalidInput();
  result.detail = "File " + quoted(fileName) + ", riga " + std::to_string(runLine) + ": " + quoted(shown) +
                  " non \xc3\xa8 un numero (valore atteso: " + sectionFields[fieldIndex].description + ").";
  return false;
}

/// Decimal exponent of the first significant digit, saturated far beyond the
/// double range; used only to tell an overflow from an underflow.
long long leadingExponent(std::string_view mantissa, std::string_view exponent) {
  long long position = 0;
  size_t point = mantissa.find('.');
  std::string_view integerPart = mantissa.substr(0, point);
  size_t firstNonZero = integerPart.find_first_not_of('0');
  if (firstNonZero != std::string_view::npos) {
    position = static_cast<long long>(integerPart.size() - firstNonZero) - 1;
  } else if (point != std::string_view::npos) {
    std::string_view fraction = mantissa.substr(point + 1);
    size_t nz = fraction.find_first_not_of('0');
    // "0.005" has two zeros after the point, giving -3. An all-zero mantissa gives 0, so the
    // caller tests for that case itself.
    position = nz == std::string_view::npos ? 0 : -static_cast<long long>(nz) - 1;
  }
  long long e = 0;
  bool negative = !exponent.empty() && exponent[0] == '-';
  for (char c : exponent) {
    if (!isDigit(c)) continue;
    // Digits stop being added once `e` reaches 1e9, so it stays below 1e10 and cannot overflow.
    if (e < 1000000000LL) e = e * 10 + (c - '0');
  }
  return position + (negative ? -e : e);
}

}  // namespace

bool parseDecimalNumber(std::string_view run, double& value) {
  size_t i = 0;
  bool negative = false;
  if (i < run.size() && (run[i] == '+' || run[i] == '-')) negative = run[i++] == '-';
  size_t mantissaStart = i;
  int digits = 0;
  int points = 0;
  for (; i < run.size() && (isDigit(run[i]) || run[i] == '.'); ++i) {
    if (run[i] == '.') ++points;
    else ++digits;
  }
  // Digits on either side of the point will do: "5." and ".5" pass, "." and "-" do not.
  if (digits == 0 || points > 1) return false;
  std::string_view mantissa = run.substr(mantissaStart, i - mantissaStart);
  std::string_view exponent;
  if (i < run.size() && (run[i] == 'e' || run[i] == 'E')) {
    size_t expStart = ++i;
    if (i < run.size() && (run[i] == '+' || run[i] == '-')) ++i;
    size_t expDigits = i;
    while (i < run.size() && isDigit(run[i])) ++i;
    if (i == expDigits) return false;
    exponent = run.substr(expStart, i - expStart);
  }
  if (i != run.size()) return false;

  // from_chars takes no "+", is locale-free and rounds to nearest.
  std::string_view unsignedRun = run.substr(mantissaStart);
  double magnitude = 0;
  // The grammar was checked first because from_chars would also take "inf" and "nan". Out of
  // range, it leaves `magnitude` unchanged and does not say which end was passed.
  auto [end, ec] = std::from_chars(unsignedRun.data(), unsignedRun.data() + unsignedRun.size(), magnitude,
                                   std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    bool nonZero = mantissa.find_first_of("123456789") != std::string_view::npos;
    // The sign of the exponent is enough, as doubles reach far to both sides of 1: "0.001e400"
    // gives 397, an infinity; "1e-400" gives -400, a zero.
    magnitude = nonZero && leadingExponent(mantissa, exponent) >= 0
                    ? std::numeric_limits<double>::infinity()
                    : 0.0;
  } else if (ec != std::errc() || end != unsignedRun.data() + unsignedRun.size()) {
    return false;
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

int ChunkReader::refill() {
  ChunkRead chunk = source(buffer.data(), buffer.size());
  if (!chunk.failure.empty()) failure = chunk.failure;
  // Bytes delivered together with a failure are discarded. `atEnd` then keeps peek() from calling
  // the source again.
  if (chunk.count == 0 || !chunk.failure.empty()) {
    atEnd = true;
    return -1;
  }
  pos = 0;
  end = chunk.count;
  bytesRead += static_cast<long long>(chunk.count);
  // Unsigned, so that byte 0xFF reads as 255 and not as the end's -1.
  return static_cast<unsigned char>(buffer[0]);
}

SectionReadResult parseSectionData(const ChunkSource& source, std::string_view fileName,
                                   SectionData& data) {
  ByteReader in;
  // A copy, so the caller's source keeps its own state; one from textSource can be parsed again
  // from the start.
  in.bytes.source = source;
  SectionReadResult result;

  data.projectName = readText(in, projectNameLength);
  skipRestOfLine(in);
  if (readFailed(in, fileName, result)) return result;

  for (int k = 0; k < sectionFieldCount; ++k) {
    if (!readNumber(in, k, fileName, data.*sectionFields[k].member, result)) return result;
    skipRestOfLine(in);
    if (readFailed(in, fileName, result)) return result;
  }

  // The closing text may be missing or lack a line end: it is then empty or short, and the status
  // stays `read` unless the read itself failed.
  data.exportChoice = readText(in, exportChoiceLength);
  readFailed(in, fileName, result);
  return result;
}

ChunkSource textSource(std::string_view text) {
  // The offset lives in the closure, so each copy of the source advances separately. Once the text
  // is used up the count is 0, which ChunkReader takes as the end.
  return [text, offset = size_t{0}](char* buffer, size_t size) mutable {
    const size_t count = std::min(size, text.size() - offset);
    std::copy_n(text.data() + offset, count, buffer);
    offset += count;
    return ChunkRead{count, {}};
  };
}
