// dominio-mn-batch as a command in a shell: its outputs, files and exit statuses.
#include "domain/domain_nodes.h"
#include "output/domain_table.h"
#include "tests/pty_session.h"
#include "tests/worked_example.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct BatchRun {
  int status = -1;
  std::string out, err;
};

struct BatchTest : ::testing::Test {
  std::string folder = makeTempFolder();
  void SetUp() override {
    writeFile(folder, "trave.txt", workedExampleFile);
    writeFile(folder, "pilastro.txt", columnExampleFile);
  }
  void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

  /// Runs the batch in the folder with `arguments` as a shell would take them.
  BatchRun batch(const std::string& arguments) const {
    std::string command = "cd '" + folder + "' && '" BATCH_PATH "' " + arguments + " > .out 2> .err < /dev/null";
    int status = std::system(command.c_str());
    BatchRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(folder + "/.out");
    run.err = readFile(folder + "/.err");
    return run;
  }
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

/// The text of a JSON value after "key": in a line, up to the next comma or brace.
std::string jsonValue(const std::string& line, const std::string& key) {
  size_t at = line.find("\"" + key + "\":");
  if (at == std::string::npos) return "<missing>";
  at += key.size() + 3;
  size_t end = line[at] == '"' ? line.find('"', at + 1) + 1 : line.find_first_of(",}", at);
  return line.substr(at, end - at);
}

TEST_F(BatchTest, ExitStatusesForScripts) {
  writeFile(folder, "debole.txt", replaceLine(workedExampleFile, 11, "290"));  // η 1.039, inside the box
  writeFile(folder, "rotto.txt", replaceLine(workedExampleFile, 3, "5OO"));
  EXPECT_EQ(batch("trave.txt pilastro.txt").status, 0);
  BatchRun weak = batch("trave.txt debole.txt");
  EXPECT_EQ(weak.status, 1);
  EXPECT_NE(weak.out.find("NON verificata"), std::string::npos) << weak.out;
  BatchRun broken = batch("debole.txt rotto.txt trave.txt");  // trouble wins, and the batch goes on
  EXPECT_EQ(broken.status, 2);
  EXPECT_EQ(linesOf(broken.out).size(), 1u + 3 + 2) << broken.out;  // header, records, blank and counts
  EXPECT_NE(broken.err.find("rotto.txt: Invalid input"), std::string::npos) << broken.err;
  EXPECT_NE(broken.out.find("(verificate 1, non verificate 1, con errori 1)"), std::string::npos) << broken.out;
  EXPECT_EQ(batch("--bogus trave.txt").status, 2);
  EXPECT_EQ(batch("").status, 2);
  BatchRun usage = batch("--format xml trave.txt");
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(linesOf(usage.err).size(), 1u) << usage.err;
  EXPECT_NE(usage.err.find("--help"), std::string::npos);
  EXPECT_EQ(batch("--help").status, 0);
  BatchRun dashes = batch("-- --nome-strano");  // after "--" a name, not an option
  EXPECT_EQ(dashes.status, 2);
  EXPECT_NE(dashes.err.find("--nome-strano: impossibile aprire il file"), std::string::npos) << dashes.err;
}

TEST_F(BatchTest, JsonLinesCarryEveryKeyInOrder) {
  BatchRun run = batch("--format jsonl trave.txt pilastro.txt manca.txt");
  std::vector<std::string> lines = linesOf(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  const char* keys[] = {"source", "row", "project", "n_ed", "m_ed", "n_rd_min", "n_rd_max", "m_rd_min", "m_rd_max",
                        "utilisation", "box_check", "nodes_check", "exact_check", "nodes", "unsafe_nodes", "error"};
  for (const std::string& line : lines) {
    size_t previous = 0;
    for (const char* key : keys) {
      size_t at = line.find(std::string("\"") + key + "\":");
      ASSERT_NE(at, std::string::npos) << key << " in " << line;
      EXPECT_GT(at + 1, previous) << key;
      previous = at + 1;
    }
  }
  EXPECT_EQ(jsonValue(lines[0], "row"), "null");
  EXPECT_EQ(jsonValue(lines[0], "n_rd_min"), "-2806.0796195652174");
  EXPECT_EQ(jsonValue(lines[0], "exact_check"), "true");
  EXPECT_EQ(jsonValue(lines[0], "error"), "null");
  // The column: nodes 3 to 6 and 8 to 11 outside its exact domain.
  EXPECT_NE(lines[1].find("\"unsafe_nodes\":[{\"node\":3,\"utilisation\":1.00669"), std::string::npos) << lines[1];
  for (int node : {3, 4, 5, 6, 8, 9, 10, 11}) {
    EXPECT_NE(lines[1].find("{\"node\":" + std::to_string(node) + ","), std::string::npos) << node;
    EXPECT_NE(run.err.find("pilastro.txt: il nodo " + std::to_string(node) + " \xc3\xa8 fuori"), std::string::npos);
  }
  EXPECT_EQ(lines[1].find("{\"node\":7,"), std::string::npos);
  EXPECT_EQ(jsonValue(lines[2], "utilisation"), "null");
  EXPECT_EQ(jsonValue(lines[2], "nodes"), "null");
  EXPECT_NE(jsonValue(lines[2], "error").find("manca.txt: impossibile aprire"), std::string::npos);
}

TEST_F(BatchTest, SectionTablesInTheirSpreadsheetForms) {
  const std::string header = "Project;b;h;c_top;c_bot;A_top;A_bot;fyk;Rck;N_Ed;M_Ed;eps_cu;eps_su;kc;label;note\r\n";
  const std::string values = "300;500;40;40;942;1256;430;30;";
  const std::string strains = ";-0,0035;0,01;0,85;";
  std::string semicolons = "\xef\xbb\xbf" + header +
                           "\"Trave; campata\";" + values + "-1000;200" + strains + ";\r\n" +
                           "Trave;" + values + "-1000;2O0" + strains + "combinazione 2;\r\n" +
                           "Trave;" + values + "-1000;290" + strains + "Citt\xe0 3;\r\n";  // Windows-1252
  writeFile(folder, "italiano.csv", semicolons);
  BatchRun run = batch("--format csv italiano.csv");
  EXPECT_EQ(run.status, 2);
  std::vector<std::string> lines = linesOf(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_EQ(lines[1].substr(0, 53), "italiano.csv;1;\"Trave; campata\";-1000;200;-2806.07961") << lines[1];
  EXPECT_NE(lines[2].find("italiano.csv;2;combinazione 2;;;;;;;;;;;;"), std::string::npos) << lines[2];
  EXPECT_NE(lines[2].find("riga 2: colonna M_Ed: \"\"2O0\"\" non \xc3\xa8 un numero"), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find(";3;Citt\xc3\xa0 3;-1000;290;"), std::string::npos) << lines[3];
  EXPECT_NE(lines[3].find(";1.039348"), std::string::npos) << lines[3];  // η(−1000, 290) = 1.03934853
  EXPECT_NE(lines[3].find(";true;false;false;"), std::string::npos) << lines[3];  // box yes, polygon no (272.5 there)

  std::string tabs = header;
  for (char& c : tabs)
    if (c == ';') c = '\t';
  tabs += "T\t300\t500\t40\t40\t942\t1256\t430\t30\t-1000\t200\t-0,0035\t0,01\t0,85\t\t\n";
  writeFile(folder, "tabulata.csv", tabs);
  run = batch("--format jsonl tabulata.csv");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(jsonValue(run.out, "row"), "1");
  EXPECT_NEAR(std::stod(jsonValue(run.out, "utilisation")), 0.81378007, 1e-8);

  // With "," between fields a comma is no decimal point.
  writeFile(folder, "virgole.csv", "project,b,h,c_top,c_bot,A_top,A_bot,fyk,Rck,N_Ed,M_Ed,eps_cu,eps_su,kc\n"
                                   "T,300,500,40,40,942,1256,430,30,-1000,200,-0.0035,0.01,0.85\n");
  EXPECT_EQ(batch("virgole.csv").status, 0);

  writeFile(folder, "monca.csv", "project;b;h;c_top;c_bot;A_top;A_bot;Rck;N_Ed;M_Ed;eps_cu;eps_su\n1;2;3\n");
  run = batch("monca.csv trave.txt");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("monca.csv: colonna mancante nell'intestazione: fyk, kc"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("trave.txt"), std::string::npos);
}

TEST_F(BatchTest, TablesAreWrittenOnceUnlessForced) {
  mkdir((folder + "/tabelle").c_str(), 0755);
  mkdir((folder + "/altra").c_str(), 0755);
  writeFile(folder + "/altra", "trave.txt", columnExampleFile);
  BatchRun run = batch("--tables tabelle trave.txt");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string expected = domainTableText(workedExample().projectName, computeDomainNodes(workedExample()));
  EXPECT_EQ(readFile(folder + "/tabelle/trave.csv"), expected);

  writeFile(folder + "/tabelle", "trave.csv", "del collega");
  run = batch("--tables tabelle trave.txt");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("tabelle/trave.csv esiste gi\xc3\xa0"), std::string::npos) << run.err;
  EXPECT_EQ(readFile(folder + "/tabelle/trave.csv"), "del collega");
  EXPECT_EQ(batch("--force --tables tabelle trave.txt").status, 0);
  EXPECT_EQ(readFile(folder + "/tabelle/trave.csv"), expected);

  // Two sources of one name in one run: the second is refused, even with --force.
  run = batch("--force --tables tabelle trave.txt altra/trave.txt");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("altra/trave.txt: tabelle/trave.csv \xc3\xa8 gi\xc3\xa0 scritto"), std::string::npos)
      << run.err;
  EXPECT_EQ(readFile(folder + "/tabelle/trave.csv"), expected);
}

// Outputs never reach outside their folder, never replace an input, and are
// whole or absent.
TEST_F(BatchTest, OutputsNeverLoseAFile) {
  const std::string outside = makeTempFolder();
  writeFile(outside, "bersaglio.txt", "del collega");
  mkdir((folder + "/tabelle").c_str(), 0755);
  ASSERT_EQ(symlink((outside + "/bersaglio.txt").c_str(), (folder + "/tabelle/trave.csv").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/nuovo.txt").c_str(), (folder + "/tabelle/pilastro.csv").c_str()), 0);
  // Without --force a link, even a dangling one, is a file that exists.
  BatchRun run = batch("--tables tabelle trave.txt pilastro.txt");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("tabelle/pilastro.csv esiste gi\xc3\xa0"), std::string::npos) << run.err;
  // With --force the link is replaced, its target never written.
  run = batch("--force --tables tabelle --report relazione.html trave.txt pilastro.txt");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readFile(outside + "/bersaglio.txt"), "del collega");
  struct stat st{};
  EXPECT_NE(lstat((outside + "/nuovo.txt").c_str(), &st), 0);
  ASSERT_EQ(lstat((folder + "/tabelle/trave.csv").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(readFile(folder + "/tabelle/trave.csv"),
            domainTableText(workedExample().projectName, computeDomainNodes(workedExample())));
  std::system(("rm -rf '" + outside + "'").c_str());

  // An output that is one of the run's inputs is that record's error.
  const std::string table = "project;b;h;c_top;c_bot;A_top;A_bot;fyk;Rck;N_Ed;M_Ed;eps_cu;eps_su;kc\n"
                            "T;300;500;40;40;942;1256;430;30;-1000;200;-0,0035;0,01;0,85\n";
  writeFile(folder, "piano.csv", table);
  writeFile(folder, "piano-1.csv", table);
  run = batch("--tables . --force piano.csv piano-1.csv");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("./piano-1.csv \xc3\xa8 uno dei file da verificare"), std::string::npos) << run.err;
  EXPECT_EQ(readFile(folder + "/piano-1.csv"), table);
  // Nor when the input is named through a link.
  ASSERT_EQ(symlink("piano-1.csv", (folder + "/collegamento.csv").c_str()), 0);
  run = batch("--tables . --force piano.csv collegamento.csv");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(readFile(folder + "/piano-1.csv"), table);
  run = batch("--force --report piano.csv trave.txt piano.csv");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(readFile(folder + "/piano.csv"), table);

  // No temporary file is left beside the outputs.
  run = batch("--force --tables tabelle trave.txt");
  EXPECT_EQ(std::system(("test -z \"$(ls -A '" + folder + "/tabelle' | grep '^\\.')\"").c_str()), 0);
}

TEST_F(BatchTest, EmptyOptionValuesAreUsageErrors) {
  for (const char* arguments : {"--report= trave.txt pilastro.txt", "--report '' trave.txt", "--tables= trave.txt",
                                "--png '' trave.txt", "--svg= trave.txt pilastro.txt"}) {
    BatchRun run = batch(arguments);
    EXPECT_EQ(run.status, 2) << arguments;
    EXPECT_NE(run.err.find("valore vuoto per --"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << arguments;
  }
  EXPECT_EQ(readFile(folder + "/trave.txt"), workedExampleFile);
  EXPECT_EQ(readFile(folder + "/pilastro.txt"), columnExampleFile);
}

TEST_F(BatchTest, MissingOutputFoldersAreMade) {
  BatchRun run = batch("--tables a/b --png c trave.txt");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_GT(readFile(folder + "/a/b/trave.csv").size(), 0u);
  EXPECT_GT(readFile(folder + "/c/trave.png").size(), 0u);
  writeFile(folder, "file", "x");
  run = batch("--tables file/sotto trave.txt");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("impossibile creare la cartella"), std::string::npos) << run.err;
}

// A file-size limit fails the write instead of killing the run; closed
// standard descriptors do not let results into the report.
TEST_F(BatchTest, LimitsAndClosedDescriptors) {
  mkdir((folder + "/tabelle").c_str(), 0755);
  ASSERT_EQ(batch("--tables tabelle trave.txt").status, 0);
  const std::string table = readFile(folder + "/tabelle/trave.csv");
  // Its messages through a pipe, which the limit does not touch; a signal
  // would end the batch with no status of its own.
  std::string command = "cd '" + folder + "' && (ulimit -f 0; '" BATCH_PATH
                        "' --force --tables tabelle trave.txt > /dev/null; echo \"status $?\" >&2) 2>&1 | cat > .err";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string err = readFile(folder + "/.err");
  EXPECT_NE(err.find("status 2"), std::string::npos) << err;
  EXPECT_NE(err.find("Disk Full"), std::string::npos) << err;
  EXPECT_EQ(readFile(folder + "/tabelle/trave.csv"), table) << "the earlier table stays whole";

  command = "cd '" + folder + "' && '" BATCH_PATH "' --force --report r.html trave.txt >&- 2>&-";
  std::system(command.c_str());
  const std::string report = readFile(folder + "/r.html");
  EXPECT_NE(report.find("</html>"), std::string::npos);
  EXPECT_EQ(report.find("NEd [kN]"), std::string::npos) << "the results' table inside the report";
}

// Cells a spreadsheet wrote one way must never be read another way.
TEST_F(BatchTest, AmbiguousCellsAreRowErrors) {
  const std::string header = "project;b;h;c_top;c_bot;A_top;A_bot;fyk;Rck;N_Ed;M_Ed;eps_cu;eps_su;kc\n";
  writeFile(folder, "migliaia.csv",
            header + "A;300;500;40;40;942;1256;430;30;-3.000;200;-0,0035;0,01;0,85\n"
                     "B;300;500;40;40;942;1256;430;30;-1.000,5;200;-0,0035;0,01;0,85\n"
                     "C;300;500;40;40;942;1256;430;30;-1000;200;-0.0035;0.01;0.85\n");
  writeFile(folder, "virgole.csv",
            "project,b,h,c_top,c_bot,A_top,A_bot,fyk,Rck,N_Ed,M_Ed,eps_cu,eps_su,kc\n"
            "A,300,500,40,40,942,1256,430,30,-1000,274,9,-0.0035,0.01,0.85\n"
            "B,300,500,40,40,942,1256,430,30,-1000,200,-0.0035,0.01,0.85,\n");
  BatchRun run = batch("--format jsonl migliaia.csv virgole.csv");
  EXPECT_EQ(run.status, 2);
  std::vector<std::string> lines = linesOf(run.out);
  ASSERT_EQ(lines.size(), 5u) << run.out;
  EXPECT_NE(lines[0].find("\\\"-3.000\\\" \xc3\xa8 ambiguo"), std::string::npos) << lines[0];
  EXPECT_EQ(jsonValue(lines[1], "n_ed"), "-1000.5");
  EXPECT_EQ(jsonValue(lines[2], "error"), "null");
  EXPECT_NE(jsonValue(lines[3], "error").find("la riga ha 15 campi, l'intestazione 14"), std::string::npos) << lines[3];
  EXPECT_EQ(jsonValue(lines[4], "error"), "null") << "an empty field at the end is no field";
}

TEST_F(BatchTest, AProgressLineOnlyOnATerminal) {
  // Progress shows after a second; here at once, for a batch of some tenths of a second.
  std::string table = "project;b;h;c_top;c_bot;A_top;A_bot;fyk;Rck;N_Ed;M_Ed;eps_cu;eps_su;kc\n";
  const int rows = 250000;  // load combinations of one section
  for (int i = 0; i < rows; ++i)
    table += "T;300;500;40;40;942;1256;430;30;" + std::to_string(-1000 + i % 997) + ";100;-0.0035;0.01;0.85\n";
  writeFile(folder, "lunga.csv", table);
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  pid_t pid = fork();
  if (pid == 0) {
    endWithTheTest();
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("DOMINIO_BATCH_PROGRESS_DELAY_MS", "0", 1);
    int out = open(".out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(slave, 2);
    execl(BATCH_PATH, BATCH_PATH, "--format", "csv", "lunga.csv", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  std::string terminal;
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) terminal.append(buffer, static_cast<size_t>(n));
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  EXPECT_EQ(WEXITSTATUS(status), 0) << terminal;
  EXPECT_NE(terminal.find("\r\x1b[Kfile 1/1"), std::string::npos) << terminal;
  EXPECT_NE(terminal.find("sezioni/s  mancano"), std::string::npos) << terminal;
  EXPECT_EQ(terminal.substr(terminal.size() - 4), "\r\x1b[K");  // cleared at the end
  EXPECT_EQ(linesOf(readFile(folder + "/.out")).size(), rows + 1u);
  // Not a terminal: nothing but the records.
  BatchRun piped = batch("--format csv lunga.csv");
  EXPECT_EQ(piped.err, "");
}

}  // namespace
