// Malformed data files and awkward names, through the real program: each run
// ends in a correct record or in "Invalid input" with status 217.
#include "tests/pty_session.h"
#include "tests/worked_example.h"

#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>

namespace {

// Drives the real program with broken or unusual input files and judges each run by its exit
// status and printed text. Each test gets its own temporary folder, writes its files there, and
// only then calls runPiped with the answers to type, the file name first. TearDown deletes
// whatever `folder` names at the end, so a test that changes it must remove the old one itself.
struct BadInputsTest : ::testing::Test {
  std::string folder = makeTempFolder();
  void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }
};

/// The worked example with its line `line` (1 to 17) replaced.
std::string withLine(int line, const std::string& text) { return replaceLine(workedExampleFile, line, text); }

TEST_F(BadInputsTest, MalformedFilesEndInARecordOrInvalidInput) {
  // The fixed seed makes the random bytes the same on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string binary(4096, '\0');
  for (char& c : binary) c = static_cast<char>(random());
  const struct {
    const char* name;
    // A std::string because some contents hold NUL bytes, where a C string would end; the "nul"
    // case passes its length, 4 + 6 = 10 bytes, for the same reason.
    std::string content;
    bool valid;
  } cases[] = {
      {"binario", binary, false},
      {"nul", std::string("T\0\r\n300\0\r\n", 10) + std::string(workedExampleFile).substr(35), true},
      {"soli_nul", std::string(40, '\0'), false},
      {"grande", withLine(2, "300 " + std::string(10 * 1024 * 1024, 'x')), true},
      {"riga_lunga", withLine(1, std::string(100000, 'T')), true},
      {"cifre", withLine(3, std::string(100000, '9')), true},
      {"cifre_virgola", withLine(3, std::string(100000, '9') + ","), false},
      {"solo_cr", std::string(1000, '\r'), false},
      {"meno", withLine(2, "-"), false},
      {"punto", withLine(2, "."), false},
      {"piu_punto_e5", withLine(2, "+.e5"), false},
      {"nan", withLine(2, "nan"), false},
      {"inf", withLine(2, "inf"), false},
      {"esadecimale", withLine(2, "0x10"), false},
      {"virgola", withLine(2, "1,5"), false},
      {"vuoto", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(folder, c.name, c.content);
    PipedRun run = runPiped(folder, std::string(c.name) + "\nn\n");
    if (c.valid) {
      // Shows only the last 600 characters. The size test keeps the unsigned subtraction from
      // wrapping: 1000 characters start at 400, 250 start at 0.
      EXPECT_EQ(run.status, 0) << run.output.substr(run.output.size() > 600 ? run.output.size() - 600 : 0);
      EXPECT_NE(run.output.find(" Il punto Nz-Mx"), std::string::npos);
    } else {
      EXPECT_EQ(run.status, 217);
      EXPECT_NE(run.output.find("Invalid input"), std::string::npos);
      EXPECT_EQ(run.output.find(" Il punto Nz-Mx"), std::string::npos);
    }
  }
}

TEST_F(BadInputsTest, AnInfiniteValueFlowsThroughEveryStep) {
  // Beyond the range of a double, so it becomes infinity and is accepted, while the word "inf" is
  // refused in the test above.
  writeFile(folder, "infinito.txt", withLine(7, "1e999"));
  PipedRun run = runPiped(folder, "infinito.txt\nn\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find(" Il punto Nz-Mx rientra"), std::string::npos);  // infinite bounds hold it
  EXPECT_NE(run.output.find("Scheda grafica"), std::string::npos);
  std::string table = readFile(folder + "/Dati Dominio N-M.csv");
  EXPECT_NE(table.find("1;                +Inf;"), std::string::npos) << table;
}

TEST_F(BadInputsTest, NamesThatDoNotOpenAndOneThatDoes) {
  std::system(("rm -rf '" + folder + "'").c_str());
  folder = makeFolderForAnyUser();
  mkdir((folder + "/cartella").c_str(), 0755);
  writeFile(folder, "segreto.txt", workedExampleFile);
  // Mode 0 stops ordinary users from reading the file, but not root.
  chmod((folder + "/segreto.txt").c_str(), 0);
  writeFile(folder, "sezione_trave_1", workedExampleFile);  // 15 characters
  writeFile(folder, "sezione_trave_2", workedExampleFile);
  // "sezione_trave_3x" is cut to "sezione_trave_3", which does not exist.
  PipedRun run = runPiped(folder, "cartella\n\nsegreto.txt\n\nsezione_trave_3x\n\nsezione_trave_1\nn\n", {}, true);
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string notFound = " Il file indicato non esiste, controllare e riprovare.";
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    at = run.output.find(notFound, at);
    // Must stop the test here: incrementing npos wraps to 0, and the next search would count the
    // first message again.
    ASSERT_NE(at, std::string::npos) << "message " << i + 1;
    ++at;
  }
  EXPECT_EQ(run.output.find(notFound, at), std::string::npos);
  // Searching from `at` requires the verdict to come after the third refusal.
  EXPECT_NE(run.output.find(" Il punto Nz-Mx rientra", at), std::string::npos);
}

}  // namespace
