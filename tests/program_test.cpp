// The program as a user meets it: typed at on a terminal, or fed from a file.
#include "tests/pty_session.h"
#include "tests/worked_example.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Erases the display and moves the cursor to the top left. The tests compare these sequences byte
// for byte, so merging or reordering colour changes in the program fails them even if the screen
// looks the same.
const std::string cleared = "\x1b[2J\x1b[H";
const std::string onBrown = "\x1b[43m";
const std::string red = "\x1b[31m";
const std::string lightGrey = "\x1b[37m";
const std::string yellow = "\x1b[93m";
const std::string lightBlue = "\x1b[94m";
const std::string lightGreen = "\x1b[92m";
const std::string lightMagenta = "\x1b[95m";
const std::string question = " Desideri verificare un'altra sezione? (Y/N) :";

// Each test gets a folder of its own, made before SetUp puts the worked example in it. The program
// runs with this folder as its current one, so bare file names are found here and the table lands
// here.
struct ProgramTest : ::testing::Test {
  std::string folder = makeTempFolder();
  void SetUp() override { writeFile(folder, "trave.txt", workedExampleFile); }
  void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }
};

/// At the file-name prompt: types the name and Enter.
void enterFileName(ProgramRun& run, const std::string& name) {
  // A failed ASSERT leaves only this helper, not the test that called it; the test goes on and
  // fails at its next wait.
  ASSERT_TRUE(waitForOutput(run, " Nome file dei dati di input = "));
  typeKeys(run, name + "\r");
}

/// At the question: answers "n", ends the closing screen with a key, and
/// expects exit status 0.
void answerNoAndClose(ProgramRun& run) {
  ASSERT_TRUE(waitForOutput(run, question));
  typeKeys(run, "n\r");
  ASSERT_TRUE(waitForOutput(run, " Premi INVIO per chiudere il programma."));
  typeKeys(run, "\r");
  // This also closes the terminal, so no keys can be sent to this run afterwards.
  EXPECT_EQ(waitForExit(run), 0);
}

// True only if line editing, echo and the change of CR to NL are all on. Works on a running
// program and, after waitForExit, on the modes saved at its end.
bool modesRestored(const ProgramRun& run) {
  termios modes = terminalModes(run);
  return (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO) && (modes.c_iflag & ICRNL);
}

// waitForOutput searches from the end of the last match, so the waits below check the order of the
// output as well as its text. Moving one changes what the following ones can find.
TEST_F(ProgramTest, WorkedExampleDialogueOnATerminal) {
  ProgramRun run = startProgram(folder);
  // Title screen: red on brown box of 39 characters, then the prompt.
  ASSERT_TRUE(waitForOutput(run, cleared + onBrown + red + " *-----------------------------------* \r\n"));
  ASSERT_TRUE(waitForOutput(run, " |             [KN-KN*m]             | \r\n"));
  ASSERT_TRUE(waitForOutput(run, "\x1b[40m\r\n\x1b[47m\x1b[30m *-----------------------------------* \r\n"));
  ASSERT_TRUE(waitForOutput(run, "\x1b[40m" + lightGrey + "\r\n\r\n\r\n" + lightGrey + " Nome file dei dati di input = " +
                                     yellow));
  typeKeys(run, "trave.txt\r");
  ASSERT_TRUE(waitForOutput(run, "trave.txt\r\n" + lightGrey + "\r\n" + lightGreen +
                                     " Il punto Nz-Mx rientra nei limiti massimi del dominio N-M, verr\xc3\xa0"
                                     " disegnato a video.\r\n\r\n" + lightGrey));
  ASSERT_TRUE(waitForOutput(run, lightBlue + " E' stato scelto di creare il file " + yellow + "Dati Dominio N-M.csv" +
                                     lightBlue + " su disco.\r\n\r\n" + lightGrey));
  ASSERT_TRUE(waitForOutput(run, question));
  // The question comes after the message about the file, so the test takes the table to be
  // complete here.
  std::string table = readFile(folder + "/Dati Dominio N-M.csv");
  EXPECT_EQ(table.size(), 631u);
  // The heading is 58 characters and its CR LF makes 60, so this also fixes the line end.
  EXPECT_EQ(table.substr(0, 60), "Dominio N-M per il progetto: Trave T1 - sezione in campata\r\n");
  EXPECT_NE(table.find("\r\n12;             570.661;             -28.096\r\n"), std::string::npos);

  // "yes" starts another section; this one is outside and asks for no table.
  std::string outside = workedExampleFile;
  // The larger value moves the point out of the domain. If the example no longer held this text,
  // find would give npos and replace would throw.
  outside.replace(outside.find("200\r\n"), 3, "300");
  // The last CSV in the file is the request for a table. It is matched with its case, so Csv asks
  // for none.
  outside.replace(outside.rfind("CSV"), 3, "Csv");
  writeFile(folder, "fuori.txt", outside);
  typeKeys(run, "yes\r");
  ASSERT_TRUE(waitForOutput(run, cleared));
  enterFileName(run, "fuori.txt");
  ASSERT_TRUE(waitForOutput(run, lightMagenta + " Il punto Nz-Mx non rientra nei limiti massimi del dominio N-M,"
                                                " puo' darsi che non verr\xc3\xa0 disegnato a video.\r\n"));
  ASSERT_TRUE(waitForOutput(run, " Non e' stato scelto di creare il file "));
  ASSERT_TRUE(waitForOutput(run, question));
  // The second section must leave the first one's table as it was.
  EXPECT_EQ(readFile(folder + "/Dati Dominio N-M.csv"), table);

  // Wrong answers clear the screen and ask again; "No" ends.
  for (const char* answer : {" y\r", "j\r", "S\r", "\r"}) {
    // A blank before the letter, another letter, the Italian S and an empty line are all refused,
    // while yes and No are taken.
    typeKeys(run, answer);
    ASSERT_TRUE(waitForOutput(run, cleared + question)) << answer;
  }
  typeKeys(run, "No\r");
  ASSERT_TRUE(waitForOutput(run, cleared + onBrown + red + " *-----------------------------------*\r\n"));
  ASSERT_TRUE(waitForOutput(run, "\x1b[40m\x1b[94m\r\n\r\n Programma realizzato da:\r\n"));
  ASSERT_TRUE(waitForOutput(run, red + " ***** ATTENZIONE *****\r\n"));
  ASSERT_TRUE(waitForOutput(run, lightGrey + " Premi INVIO per chiudere il programma."));
  typeKeys(run, "x");
  // Has to come before the check of the modes, which then looks at the terminal as the program
  // left it.
  EXPECT_EQ(waitForExit(run), 0);
  EXPECT_TRUE(modesRestored(run));
  EXPECT_NE(run.output.rfind("\x1b[0m"), std::string::npos);
}

TEST_F(ProgramTest, PromptRetriesUntilAFileOpens) {
  // A folder can exist under the typed name, yet must be answered like a missing file.
  mkdir((folder + "/cartella").c_str(), 0755);
  // This name has exactly 15 characters: it is what remains of sezione_trave_1.txt after the cut,
  // so the section is read only if the cut happens.
  writeFile(folder, "sezione_trave_1", workedExampleFile);
  ProgramRun run = startProgram(folder);
  const std::string prompt = " Nome file dei dati di input = ";
  const std::string anyKey = lightBlue + "\r\n Premi INVIO per proseguire.";
  ASSERT_TRUE(waitForOutput(run, prompt));
  // An empty name gets a message of its own; a name of blanks, tried below, counts as a file that
  // does not exist.
  typeKeys(run, "\r");
  ASSERT_TRUE(waitForOutput(run, lightMagenta + " Scrivere il nome del file di input corretto (NOME.ESTENSIONE).\r\n" +
                                     anyKey));
  typeKeys(run, "q");  // any key, not only Enter
  ASSERT_TRUE(waitForOutput(run, cleared + onBrown));
  for (const char* name : {"manca.txt", "cartella", "   "}) {
    ASSERT_TRUE(waitForOutput(run, prompt));
    typeKeys(run, std::string(name) + "\r");
    ASSERT_TRUE(waitForOutput(run, lightMagenta + " Il file indicato non esiste, controllare e riprovare.\r\n" + anyKey))
        << name;
    // Three bytes arrive. If they counted as three keys, the last two would spill into the next
    // prompt and spoil the name.
    typeKeys(run, "\x1b[A");  // an arrow key is one key
    ASSERT_TRUE(waitForOutput(run, cleared));
  }
  // Backspace and Esc edit the line; the name is cut to 15 characters.
  ASSERT_TRUE(waitForOutput(run, prompt));
  typeKeys(run, "sbagliato");
  ASSERT_TRUE(waitForOutput(run, "sbagliato"));
  typeKeys(run, "\x1b");
  // One backspace, blank, backspace for each of the nine letters of sbagliato.
  ASSERT_TRUE(waitForOutput(run, "\b \b\b \b\b \b\b \b\b \b\b \b\b \b\b \b\b \b"));
  // Backspace takes the x away again, and the xt typed next completes sezione_trave_1.txt, 19
  // characters.
  typeKeys(run, "sezione_trave_1.tx\x7f");
  ASSERT_TRUE(waitForOutput(run, "\b \b"));
  typeKeys(run, "xt\r");
  ASSERT_TRUE(waitForOutput(run, "xt\r\n"));
  // Searches the whole output, since the waits above have already moved past this part. The line
  // shows all that was typed; the cut applies to the name that is opened.
  EXPECT_NE(run.output.find("sezione_trave_1.tx\b \bxt\r\n"), std::string::npos);
  ASSERT_TRUE(waitForOutput(run, " Il punto Nz-Mx rientra"));
  answerNoAndClose(run);
}

TEST_F(ProgramTest, AccentedNameOpensOnAUtf8System) {
  // The accented letter is two bytes in UTF-8, and the run's environment sets a UTF-8 locale. Both
  // bytes must come through the line editor to the file system unchanged.
  writeFile(folder, "citt\xc3\xa0.txt", workedExampleFile);
  ProgramRun run = startProgram(folder);
  enterFileName(run, "citt\xc3\xa0.txt");
  ASSERT_TRUE(waitForOutput(run, "citt\xc3\xa0.txt\r\n"));
  ASSERT_TRUE(waitForOutput(run, " Il punto Nz-Mx rientra"));
  answerNoAndClose(run);
}

TEST_F(ProgramTest, InvalidInputEndsWith217AndRestoresTheTerminal) {
  std::string bad = workedExampleFile;
  // A decimal comma makes the number unreadable. The message must give its line and the text as it
  // stands in the file.
  bad.replace(bad.find("1256"), 4, "1256,5");
  writeFile(folder, "rotto.txt", bad);
  ProgramRun run = startProgram(folder);
  enterFileName(run, "rotto.txt");
  ASSERT_TRUE(waitForOutput(run, "Invalid input"));
  ASSERT_TRUE(waitForOutput(run, "riga 7: \"1256,5\""));
  EXPECT_EQ(waitForExit(run), 217);
  EXPECT_TRUE(modesRestored(run));
  // No verdict on the point may appear for a section that could not be read.
  EXPECT_EQ(run.output.find("Il punto"), std::string::npos);
}

// Three ways to end, each tried at three places, make nine runs. The status is 128 plus the
// signal's number, as a shell reports it: Ctrl-C gives 128 + 2 = 130. waitForExit gives the same
// number whether the program exits with it or dies of the signal.
TEST_F(ProgramTest, CtrlCAndSignalsRestoreTheTerminal) {
  const struct {
    const char* keys;
    int signal;
    int status;
  } cases[] = {{"\x03", 0, 130}, {"", SIGTERM, 128 + SIGTERM}, {"", SIGHUP, 128 + SIGHUP}};
  // At the prompt with a half-typed name, at the question, at the closing screen.
  const std::vector<std::pair<std::string, std::string>> reachPrompt = {{" Nome file dei dati di input = ", "tra"},
                                                                         {"tra", ""}};
  const std::vector<std::pair<std::string, std::string>> reachQuestion = {{" Nome file dei dati di input = ", "trave.txt\r"},
                                                                           {question, ""}};
  // Each step is a text to wait for and the keys to type after it. The last has no keys: it only
  // makes sure the program has got there before it is interrupted.
  const std::vector<std::pair<std::string, std::string>> reachClosing = {
      {" Nome file dei dati di input = ", "trave.txt\r"}, {question, "n\r"}, {"chiudere il programma.", ""}};
  for (const auto& steps : {reachPrompt, reachQuestion, reachClosing}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(steps.back().first + " " + std::to_string(c.status));
      ProgramRun run = startProgram(folder);
      for (const auto& [text, keys] : steps) {
        ASSERT_TRUE(waitForOutput(run, text));
        if (!keys.empty()) typeKeys(run, keys);
      }
      // Without this, the check after the exit would also pass for a program that never changed
      // the modes.
      EXPECT_FALSE(modesRestored(run));
      // The signal goes to the program alone, while Ctrl-C is typed as a key on the terminal.
      if (c.signal) kill(run.pid, c.signal);
      else typeKeys(run, c.keys);
      EXPECT_EQ(waitForExit(run), c.status);
      EXPECT_TRUE(modesRestored(run));
      EXPECT_NE(run.output.rfind("\x1b[0m"), std::string::npos);
    }
  }
}

TEST_F(ProgramTest, CtrlZHandsTheTerminalBackUntilTheProgramResumes) {
  ProgramRun run = startProgram(folder);
  ASSERT_TRUE(waitForOutput(run, " Nome file dei dati di input = "));
  typeKeys(run, "tra");
  ASSERT_TRUE(waitForOutput(run, "tra"));
  typeKeys(run, "\x1a");
  // Stopping and resuming give the test no status to wait for, so it polls the modes: 250 times 20
  // ms, at most five seconds.
  auto waitForModes = [&](bool restored) {
    for (int i = 0; i < 250 && modesRestored(run) != restored; ++i) usleep(20000);
    return modesRestored(run) == restored;
  };
  EXPECT_TRUE(waitForModes(true));
  // The shell gets its own colours and a line of its own.
  EXPECT_TRUE(waitForOutput(run, "\x1b[0m\r\n")) << run.output;
  // The session's leader does not take the foreground back when the program stops, so this signal
  // alone stands in for a shell's fg.
  kill(run.pid, SIGCONT);
  EXPECT_TRUE(waitForModes(false));
  // After fg the prompt and the typed text show again, in their colours.
  EXPECT_TRUE(waitForOutput(run, lightGrey + " Nome file dei dati di input = " + yellow + "tra")) << run.output;
  // Completes the tra typed before the stop: the file opens only if those letters were kept.
  typeKeys(run, "ve.txt\r");
  answerNoAndClose(run);
}

TEST_F(ProgramTest, KeysThatComeFastOrEarlyAreKept) {
  // Typed before the program is ready: kept.
  ProgramRun early = startProgram(folder);
  // No wait for the prompt here: the keys may reach the terminal before the program has changed
  // its modes.
  typeKeys(early, "trave.txt\r");
  ASSERT_TRUE(waitForOutput(early, lightGreen + " Il punto Nz-Mx rientra")) << early.output;
  answerNoAndClose(early);
  // Esc and the next keys in one burst (a paste, a slow link): Esc clears the
  // line and the keys after it stay; the Linux console's F1 is one key.
  for (const char* keys : {"garbage\x1btrave.txt\r", "tra\x1b[[Ave.txt\r", "xy\x1b\x1bOPtrave.txt\r"}) {
    SCOPED_TRACE(keys);
    ProgramRun run = startProgram(folder);
    ASSERT_TRUE(waitForOutput(run, " Nome file dei dati di input = "));
    // In the third case Esc clears xy and the sequence after it, F1 as xterm sends it, is dropped
    // as one key, which leaves trave.txt.
    typeKeys(run, keys);
    ASSERT_TRUE(waitForOutput(run, " Il punto Nz-Mx rientra")) << run.output;
    answerNoAndClose(run);
  }
}

TEST_F(ProgramTest, TypedKeysShowWhenTheOutputGoesToAFile) {
  std::string transcript = folder + "/trascrizione.txt";
  // Only standard output goes to the file. The keyboard is still the terminal, and run.output
  // holds just what is written there.
  ProgramRun run = startProgram(folder, {}, transcript);
  // The prompt goes to the file, so there is nothing on the terminal to wait for; a pause gives
  // the program time to start.
  usleep(200000);
  typeKeys(run, "trx");
  ASSERT_TRUE(waitForOutput(run, "trx")) << run.output;  // on the terminal, as typed
  // Takes the x back, so that tr and the ave.txt below make the right name.
  typeKeys(run, "\x7f");
  ASSERT_TRUE(waitForOutput(run, "\b \b"));
  typeKeys(run, "ave.txt\r");
  usleep(300000);
  // The second Enter ends the closing screen. It is sent early and has to be kept until then.
  typeKeys(run, "n\r\r");
  EXPECT_EQ(waitForExit(run), 0);
  // The transcript has the finished line, plain.
  EXPECT_NE(readFile(transcript).find(" Nome file dei dati di input = trave.txt\n"), std::string::npos)
      << readFile(transcript);
}

TEST_F(ProgramTest, AFileSizeLimitFailsTheTableWriteAndRestoresTheTerminal) {
  rlimit original{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
  rlimit none = original;
  none.rlim_cur = 0;  // only the soft limit: the test raises it again
  // The program inherits the limit when it is forked, so it is set before the start and lifted
  // straight after, for the test's own files. It counts for regular files only: the terminal still
  // takes output.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
  ProgramRun run = startProgram(folder);
  setrlimit(RLIMIT_FSIZE, &original);
  enterFileName(run, "trave.txt");
  ASSERT_TRUE(waitForOutput(run, "Disk Full")) << run.output;
  // A write past the limit also raises SIGXFSZ, which ends a process by default, so this status
  // shows that the program outlived the signal and reported the failure itself.
  EXPECT_EQ(waitForExit(run), 217);
  EXPECT_TRUE(modesRestored(run));
  EXPECT_EQ(run.output.substr(run.output.size() - 4), "\x1b[0m");  // the terminal's own colours again
}

TEST_F(ProgramTest, CtrlDAtThePromptEndsWithStatus2) {
  ProgramRun run = startProgram(folder);
  ASSERT_TRUE(waitForOutput(run, " Nome file dei dati di input = "));
  typeKeys(run, "\x04");
  ASSERT_TRUE(waitForOutput(run, "Fine dell'input"));
  EXPECT_EQ(waitForExit(run), 2);
  EXPECT_TRUE(modesRestored(run));
}

TEST_F(ProgramTest, PipedTranscriptIsPlainText) {
  // The first empty line is an empty name and the second ends the pause after its message. The CR
  // before the third line's LF must not become part of the name, and the input ends before the
  // closing screen gets a key.
  PipedRun run = runPiped(folder, "\n\ntrave.txt\r\nn\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
  EXPECT_NE(run.output.find(" Nome file dei dati di input = \n\n Scrivere il nome"), std::string::npos) << run.output;
  // A pipe has no echo, so the program writes the name it read into the transcript itself.
  EXPECT_NE(run.output.find(" Nome file dei dati di input = trave.txt\n\n Il punto Nz-Mx rientra nei limiti massimi"
                            " del dominio N-M, verr\xc3\xa0 disegnato a video.\n\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find(question + "n\n"), std::string::npos);
  EXPECT_NE(run.output.find(" Premi INVIO per chiudere il programma.\n"), std::string::npos);
}

TEST_F(ProgramTest, PipedScreensStartOnALineOfTheirOwn) {
  PipedRun run = runPiped(folder, "manca.txt\n\ntrave.txt\nn\n");
  EXPECT_EQ(run.status, 0);
  // With no clearing sequence in plain output, a line end has to part the title box from the text
  // before it.
  EXPECT_NE(run.output.find(" Premi INVIO per proseguire.\n *-----------------------------------* \n"),
            std::string::npos)
      << run.output;
}

TEST_F(ProgramTest, FifosAndEndlessDevicesAreNoDataFiles) {
  ASSERT_EQ(mkfifo((folder + "/tubo").c_str(), 0644), 0);
  // Each refused name is followed by an empty line that ends the pause. /dev/zero can be opened
  // but never ends, so reading it as data would not finish.
  PipedRun run = runPiped(folder, "tubo\n\n/dev/zero\n\ntrave.txt\nn\n");
  EXPECT_EQ(run.status, 0);
  size_t first = run.output.find(" Il file indicato non esiste, controllare e riprovare.");
  ASSERT_NE(first, std::string::npos) << run.output;
  // Starting one past the first match finds a second message, so both names were refused.
  EXPECT_NE(run.output.find(" Il file indicato non esiste, controllare e riprovare.", first + 1), std::string::npos);
  // A FIFO in place of the table file: the table file's failure, not a hang.
  unlink((folder + "/Dati Dominio N-M.csv").c_str());
  // The table of the first run had to go first, as mkfifo fails on a name that exists. Opening a
  // FIFO to write normally blocks until someone reads it, and nobody does here.
  ASSERT_EQ(mkfifo((folder + "/Dati Dominio N-M.csv").c_str(), 0644), 0);
  run = runPiped(folder, "trave.txt\nn\n");
  EXPECT_EQ(run.status, 217) << run.output;
  EXPECT_NE(run.output.find("Impossibile scrivere il file"), std::string::npos) << run.output;
}

TEST_F(ProgramTest, EndOfPipedInput) {
  // At the question it counts as "N"; at the prompt it ends with status 2.
  PipedRun atQuestion = runPiped(folder, "trave.txt");
  EXPECT_EQ(atQuestion.status, 0);
  EXPECT_NE(atQuestion.output.find("chiudere il programma."), std::string::npos);
  PipedRun atPrompt = runPiped(folder, "");
  EXPECT_EQ(atPrompt.status, 2);
  EXPECT_NE(atPrompt.output.find("Fine dell'input"), std::string::npos);
  // The input ends right after the message, with nothing left for the pause or a second name.
  PipedRun afterRetry = runPiped(folder, "manca.txt\n");
  EXPECT_EQ(afterRetry.status, 2);
  EXPECT_NE(afterRetry.output.find(" Il file indicato non esiste"), std::string::npos);
}

TEST_F(ProgramTest, ClosedOutputEndsWith217) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  // Closed before the fork, so that the child does not inherit a read end that would keep the pipe
  // alive.
  close(out[0]);  // nobody reads: every write fails with EPIPE
  pid_t pid = fork();
  if (pid == 0) {
    endWithTheTest();
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out[1], 1);
    execl(PROGRAM_PATH, PROGRAM_PATH, nullptr);
    // Reached only if the program could not be started. _exit keeps the child from running the
    // test program's own clean-up, and 127 cannot be taken for the expected 217.
    _exit(127);
  }
  close(out[1]);
  int status;
  waitpid(pid, &status, 0);
  // A program killed by SIGPIPE, the default on such a write, fails here: it has to see the error
  // and exit by itself.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 217);
}

}  // namespace
