/*
 * Runs the section reader over texts held in memory and checks the fields it fills, the failure it
 * returns and the line its detail names. parseText turns a string into a source of small chunks,
 * and lines and fileWith build the file: a title, fifteen numbers, then an export choice, one to a
 * line. Tests start from that valid layout and disturb one thing, such as a line end, a number, an
 * empty line or the end of the file. An empty failure means success, and several tests reuse or
 * seed a SectionData to show that old values are overwritten.
 */
#include "input/section_reader.h"
#include "tests/worked_example.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

/// Feeds `text` in chunks of `chunkSize` bytes, so that line ends and runs
/// are split across reads.
SectionReadResult parseText(const std::string& text, SectionData& data, size_t chunkSize = 3) {
  // The source keeps its place in pos by reference, so it is valid only during this call. Once the
  // text is used up, n is 0 with an empty error, which the reader takes as the end of the file.
  size_t pos = 0;
  ChunkSource source = [&](char* buffer, size_t size) {
    size_t n = std::min({size, chunkSize, text.size() - pos});
    std::copy_n(text.data() + pos, n, buffer);
    pos += n;
    return ChunkRead{n, {}};
  };
  return parseSectionData(source, "prova.txt", data);
}

// The end follows the last item too, so a result can be joined directly to the next line of a
// file.
std::string lines(std::initializer_list<std::string> items, const std::string& end = "\r\n") {
  std::string text;
  for (const auto& line : items) text += line + end;
  return text;
}

const std::initializer_list<std::string> numberLines = {"300", "500", "40", "40", "942", "1256", "430", "30",
                                                        "-1000", "200", "2.5", "1.0", "-0.0035", "0.01", "0.85"};

// Here numbers must already carry its own line ends, as the result of lines does; only the title
// and the choice get one added.
std::string fileWith(const std::string& title, const std::string& numbers, const std::string& choice) {
  return title + "\r\n" + numbers + choice + "\r\n";
}

TEST(SectionDataFile, WorkedExampleFillsEveryField) {
  SectionData data;
  // A chunk of 1 splits every CR LF pair between two reads, while 65536 lets the source offer as
  // much as the reader asks for.
  for (size_t chunk : {1, 2, 3, 7, 65536}) {
    SCOPED_TRACE(chunk);
    ASSERT_EQ(parseText(workedExampleFile, data, chunk).failure, "");
    SectionData expected = workedExample();
    EXPECT_EQ(data.projectName, expected.projectName);
    EXPECT_EQ(data.exportChoice, "CSV");
    for (int k = 0; k < 15; ++k)
      EXPECT_EQ(data.*sectionFields[k].member, expected.*sectionFields[k].member) << "field " << k;
  }
}

TEST(SectionDataFile, LineEndsAreCrLfLfOrCr) {
  for (std::string end : {"\r\n", "\n", "\r"}) {
    SectionData data;
    std::string text = "Titolo" + end + lines(numberLines, end) + "csv" + end;
    ASSERT_EQ(parseText(text, data).failure, "");
    EXPECT_EQ(data.projectName, "Titolo");
    EXPECT_EQ(data.concreteStrengthFactor, 0.85);
    EXPECT_EQ(data.exportChoice, "csv");
  }
}

// For a line that must be refused, value is a filler that the test doesn't read.
struct NumberCase {
  const char* line;
  bool valid;
  double value;
};

TEST(SectionDataFile, NumberSyntax) {
  const double inf = std::numeric_limits<double>::infinity();
  // A blank ends the number and the rest of the line is ignored, so "300 mm" passes where "300mm"
  // fails. Overflow gives an infinity and underflow gives 0, both accepted, yet the words nan and
  // inf are refused.
  const NumberCase cases[] = {
      {"300", true, 300},           {"   300", true, 300},       {"\t300 mm di larghezza", true, 300},
      {"3.0E2", true, 300},         {"3e2", true, 300},          {"+300", true, 300},
      {"300.", true, 300},          {".5", true, 0.5},           {"-.5e+1", true, -5},
      {"1e999", true, inf},         {"-1e999", true, -inf},      {"1e-999", true, 0},
      {"0.1", true, 0.1},           {"300,5", false, 0},         {"300mm", false, 0},
      {"trecento", false, 0},       {"-", false, 0},             {".", false, 0},
      {"+.e5", false, 0},           {"1e", false, 0},            {"1e+", false, 0},
      {"1.2.3", false, 0},          {"nan", false, 0},           {"inf", false, 0},
      {"0x10", false, 0},           {"--1", false, 0},           {"1e5.0", false, 0},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.line);
    SectionData data;
    std::string text = "T\r\n" + std::string(c.line) + "\r\n" + lines({"500", "40", "40", "942", "1256", "430", "30",
                       "-1000", "200", "2.5", "1.0", "-0.0035", "0.01", "0.85"}) + "CSV\r\n";
    SectionReadResult r = parseText(text, data);
    if (!c.valid) {
      EXPECT_EQ(r.failure, "Invalid input");
      EXPECT_NE(r.detail.find("riga 2"), std::string::npos) << r.detail;
      continue;
    }
    ASSERT_EQ(r.failure, "") << r.detail;
    EXPECT_EQ(data.width, c.value);
    // 0.0 and -0.0 compare equal, so only the sign bit shows that "1e-999" gives a positive zero.
    EXPECT_EQ(std::signbit(data.width), std::signbit(c.value));
    EXPECT_EQ(data.height, 500);
  }
}

TEST(SectionDataFile, TextsAreCutAndTakenAsTheyStand) {
  SectionData data;
  std::string title(50, 'x');
  // Six characters replace six, so the title stays 50 long and the cut at 35 keeps these six and
  // 29 of the x's. Leading blanks and the semicolon must survive.
  title.replace(0, 6, " \tA;b ");
  ASSERT_EQ(parseText(fileWith(title, lines(numberLines), " CSV"), data).failure, "");
  EXPECT_EQ(data.projectName, title.substr(0, 35));
  // The choice keeps its first three characters, the leading blank counting as one of them.
  EXPECT_EQ(data.exportChoice, " CS");
  ASSERT_EQ(parseText(fileWith("T", lines(numberLines), "csv resto"), data).failure, "");
  EXPECT_EQ(data.exportChoice, "csv");
}

TEST(SectionDataFile, EmptyLinesBeforeNumbersAreSkipped) {
  SectionData data;
  // The empty and the blank line stand between the fourth and fifth numbers; 942 must still land
  // in the fifth field.
  std::string numbers = lines({"300", "500", "40", "40", "", "  ", "942", "1256", "430", "30", "-1000", "200",
                               "2.5", "1.0", "-0.0035", "0.01", "0.85"});
  ASSERT_EQ(parseText(fileWith("T", numbers, "CSV"), data).failure, "");
  EXPECT_EQ(data.topSteelArea, 942);
  EXPECT_EQ(data.concreteStrengthFactor, 0.85);
  EXPECT_EQ(data.exportChoice, "CSV");
}

TEST(SectionDataFile, EmptyLineBeforeLineSeventeenEmptiesTheChoice) {
  SectionData data;
  ASSERT_EQ(parseText("T\r\n" + lines(numberLines) + "\r\nCSV\r\n", data).failure, "");
  EXPECT_EQ(data.exportChoice, "");
}

TEST(SectionDataFile, EmptyLineBeforeTitleShiftsTheTitleIntoTheWidth) {
  SectionData data;
  SectionReadResult r = parseText("\r\nTrave T1\r\n" + lines(numberLines) + "CSV\r\n", data);
  EXPECT_EQ(data.projectName, "");
  EXPECT_EQ(r.failure, "Invalid input");
  // The quoted run stops at the first blank, leaving T1 out.
  EXPECT_NE(r.detail.find("riga 2: \"Trave\""), std::string::npos) << r.detail;
}

TEST(SectionDataFile, EndOfFileCases) {
  const std::string upToLine16 = "T\r\n" + lines(numberLines);
  const std::string upToLine9 = "T\r\n" + lines({"300", "500", "40", "40", "942", "1256", "430", "30"});
  {
    SectionData data;
    data.exportChoice = "CSV";
    ASSERT_EQ(parseText(upToLine16, data).failure, "");
    EXPECT_EQ(data.exportChoice, "");
    std::string noFinalEnd = upToLine16.substr(0, upToLine16.size() - 2);
    ASSERT_EQ(parseText(noFinalEnd, data).failure, "");
    EXPECT_EQ(data.concreteStrengthFactor, 0.85);
    EXPECT_EQ(data.exportChoice, "");
  }
  {
    // Nothing left where Nsd is due.
    SectionData data;
    SectionReadResult r = parseText(upToLine9, data);
    EXPECT_EQ(r.failure, "Invalid input");
    EXPECT_NE(r.detail.find("riga 10"), std::string::npos) << r.detail;
  }
  {
    // Empty lines after line 9: Nsd reads 0, then Msd fails.
    SectionData data;
    // Seeded with 7 so that the 0 below can only come from the reader: fields read before a
    // failure keep their new values.
    data.designAxialForce = 7;
    SectionReadResult r = parseText(upToLine9 + "\r\n\r\n", data);
    EXPECT_EQ(r.failure, "Invalid input");
    EXPECT_EQ(data.designAxialForce, 0);
    EXPECT_NE(r.detail.find("riga 11"), std::string::npos) << r.detail;
  }
  {
    SectionData data;
    data.projectName = "vecchio";
    EXPECT_EQ(parseText("", data).failure, "Invalid input");
    EXPECT_EQ(data.projectName, "");
  }
}

TEST(SectionDataFile, DetailNamesThePhysicalLineAndCutsTheRun) {
  SectionData data;
  std::string numbers = lines({"300", "", "", "500", "40", "40", std::string(100, '7') + "mm"});
  SectionReadResult r = parseText(fileWith("T", numbers, ""), data);
  EXPECT_EQ(r.failure, "Invalid input");
  EXPECT_NE(r.detail.find("riga 8: \"" + std::string(30, '7') + "\""), std::string::npos) << r.detail;
}

TEST(SectionDataFile, ReadFailureCarriesItsCause) {
  SectionData data;
  int calls = 0;
  // The first read stops inside a number and the second fails. The reader must report that error
  // instead of taking 30 as a complete value or the failure as the end of the file.
  ChunkSource failing = [&](char* buffer, size_t) {
    if (calls++ == 0) {
      std::copy_n("T\r\n30", 5, buffer);
      return ChunkRead{5, {}};
    }
    return ChunkRead{0, "Input/output error"};
  };
  EXPECT_EQ(parseSectionData(failing, "x", data).failure, "Input/output error");
}

}  // namespace
