// The domain table file as the program writes it, and its failures.
#include "tests/pty_session.h"
#include "domain/domain_nodes.h"
#include "domain/section_data.h"
#include "output/domain_table.h"
#include "tests/worked_example.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the program on piped input in a temporary folder and checks the CSV it leaves there, or the
// exit status and message when it cannot be written. The fixture gives each test a fresh folder
// holding the worked example. Expected table text comes from the domain code itself, so the tests
// pin down how the file is written, not the numbers in it.
const std::string tableName = "Dati Dominio N-M.csv";
const std::string chosenMessage =
    " E' stato scelto di creare il file Dati Dominio N-M.csv su disco.\n\n";

struct TableFileTest : ::testing::Test {
  std::string folder = makeTempFolder();
  void SetUp() override { writeFile(folder, "trave.txt", workedExampleFile); }
  void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }
};

TEST_F(TableFileTest, EachSectionThatAsksReplacesTheWholeFile) {
  // Old content that survived the run would break the exact comparison below.
  writeFile(folder, tableName, std::string(5000, 'x'));
  std::string other = workedExampleFile;
  // 29 is the length of the example's project name; the new one holds a semicolon, which the
  // header must carry unquoted.
  other.replace(0, 29, "Seconda; senza virgolette");
  other.replace(other.find("\r\n942"), 5, "\r\n0");
  writeFile(folder, "altra.txt", other);
  PipedRun run = runPiped(folder, "trave.txt\ny\naltra.txt\nn\n");
  EXPECT_EQ(run.status, 0);
  std::string table = readFile(folder + "/" + tableName);
  EXPECT_EQ(table.substr(0, 56), "Dominio N-M per il progetto: Seconda; senza virgolette\r\n");
  SectionData second = workedExample();
  second.topSteelArea = 0;
  // The header is 29 fixed characters, the name and CR LF: 29 + 25 + 2 = 56 here, 29 + 0 + 2 = 31
  // with the empty name.
  EXPECT_EQ(table.substr(56), domainTableText("", computeDomainNodes(second)).substr(31));
}

TEST_F(TableFileTest, FailuresEndTheRunWith217) {
  const struct {
    const char* what;
    std::string message;
  } cases[] = {{"folder", "Access denied"}, {"full disk", "Disk Full"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = folder + "/" + tableName;
    // Clears the previous case's folder, which would make symlink fail.
    std::system(("rm -rf '" + path + "'").c_str());
    // A folder in the file's place makes opening fail; /dev/full opens but refuses every write.
    if (c.message == "Access denied") ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    else ASSERT_EQ(symlink("/dev/full", path.c_str()), 0);
    PipedRun run = runPiped(folder, "trave.txt\nn\n");
    EXPECT_EQ(run.status, 217);
    size_t message = run.output.find(chosenMessage);
    ASSERT_NE(message, std::string::npos) << run.output;
    // Searching from the announcement onwards proves the error follows it.
    EXPECT_NE(run.output.find(c.message, message), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("(Y/N)"), std::string::npos);
  }
}

TEST_F(TableFileTest, ReadOnlyFolderIsAccessDenied) {
  // Root writes anywhere: a root run checks this as the user nobody.
  std::string shared = makeFolderForAnyUser();
  std::string locked = shared + "/chiusa";
  ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
  writeFile(locked, "trave.txt", workedExampleFile);
  chmod((locked + "/trave.txt").c_str(), 0644);
  // Only after the input is written, since this bars new files.
  chmod(locked.c_str(), 0555);
  PipedRun run = runPiped(locked, "trave.txt\nn\n", {}, true);
  // Without write permission back, an ordinary user's rm could not empty the folder.
  chmod(locked.c_str(), 0755);
  std::system(("rm -rf '" + shared + "'").c_str());
  EXPECT_EQ(run.status, 217);
  EXPECT_NE(run.output.find("Access denied"), std::string::npos);
}

}  // namespace
