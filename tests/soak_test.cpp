// Many cycles in one run: memory stays flat but for what open windows hold,
// and nothing of ours leaks.
#include "tests/pty_session.h"
#include "tests/worked_example.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each cycle names the file and answers the question that follows; y goes on to another cycle and
// the last answer, n, ends the run.
std::string cycles(int count) {
  std::string input;
  for (int i = 1; i <= count; ++i) input += i < count ? "trave.txt\ny\n" : "trave.txt\nn\n";
  return input;
}

struct SoakTest : ::testing::Test {
  std::string folder = makeTempFolder();
  void SetUp() override { writeFile(folder, "trave.txt", workedExampleFile); }
  void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }
};

TEST_F(SoakTest, FiveHundredCyclesWithoutADisplayKeepMemoryFlat) {
  PipedRun few = runPiped(folder, cycles(5));
  PipedRun many = runPiped(folder, cycles(500));
  ASSERT_EQ(few.status, 0);
  ASSERT_EQ(many.status, 0);
  size_t questions = 0;
  // Stepping one past each match keeps find from returning the same one again. One question per
  // cycle proves that the long run really did its 500 cycles.
  for (size_t at = 0; (at = many.output.find("(Y/N) :", at)) != std::string::npos; ++at) ++questions;
  EXPECT_EQ(questions, 500u);
#ifndef DOMINIO_SANITIZE  // AddressSanitizer's quarantine holds freed memory back
  // The short run is the baseline for what the program needs anyway. Over the 495 extra cycles,
  // 2048 KB allows about 4 KB each, so a larger steady leak shows.
  EXPECT_LT(many.peakMemoryKb - few.peakMemoryKb, 2048) << few.peakMemoryKb << " -> " << many.peakMemoryKb;
#endif
}

TEST_F(SoakTest, NothingOfOursLeaksUnderValgrind) {
#ifdef DOMINIO_SANITIZE
  GTEST_SKIP() << "valgrind does not run sanitized programs";
#else
  if (access("/usr/bin/valgrind", X_OK) != 0) GTEST_SKIP() << "no valgrind";
  std::string input = folder + "/.input";
  writeFile(folder, ".input", cycles(3));
  pid_t pid = fork();
  if (pid == 0) {
    endWithTheTest();
    if (chdir(folder.c_str()) != 0) _exit(126);
    int in = open(input.c_str(), O_RDONLY), out = open("/dev/null", O_WRONLY);
    int log = open((folder + "/valgrind.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(log, 2);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // Definite and indirect leaks count as errors and turn the exit status into 99; blocks still
    // reachable don't.
    execl("/usr/bin/valgrind", "valgrind", "--leak-check=full", "--errors-for-leak-kinds=definite,indirect",
          "--error-exitcode=99", PROGRAM_PATH, static_cast<char*>(nullptr));
    // Reached only if valgrind can't be started; like 126 above, it fails the check for 0 in the
    // parent.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << readFile(folder + "/valgrind.log");
#endif
}

}  // namespace
