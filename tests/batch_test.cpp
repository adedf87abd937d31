// dominio-mn-batch as a command in a shell: its outputs, files and exit statuses.
#include "check/record_check.h"
#include "input/section_file.h"
#include "domain/domain_nodes.h"
#include "output/domain_table.h"
#include "png/png_image.h"
#include "tests/pty_session.h"
#include "tests/worked_example.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

/// The section table's header, its columns in the usual order.
const std::string tableHeader = "project;b;h;c_top;c_bot;A_top;A_bot;fyk;Rck;N_Ed;M_Ed;eps_cu;eps_su;kc\n";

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

  /// Runs the batch in the folder with `arguments` as a shell would take them,
  /// and `environment` (assignments) before it.
  BatchRun batch(const std::string& arguments, const std::string& environment = "") const {
    std::string command = "cd '" + folder + "' && " + environment + " '" BATCH_PATH "' " + arguments +
                          " > .out 2> .err < /dev/null";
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
  // Italian throughout: the parser's words too, and the help says what the batch checks today.
  EXPECT_NE(usage.err.find("valore non valido per --format: \"xml\" (ammessi text, csv, jsonl)"), std::string::npos) << usage.err;
  EXPECT_NE(batch("--format csv --format jsonl trave.txt").err.find("opzione --format data pi\xc3\xb9 volte"),
            std::string::npos);
  const BatchRun help = batch("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* english : {"Usage", "Options", "OPTIONS", "REQUIRED", "Positionals", "rettangolari in c.a. (SLU)"})
    EXPECT_EQ(help.out.find(english), std::string::npos) << english << " in\n" << help.out;
  EXPECT_NE(help.out.find("deviata (N, Mx, My)"), std::string::npos) << help.out;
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
  // The project as the table gives it; the row's label in a column of its own, the last.
  EXPECT_EQ(linesOf(run.out)[0].substr(linesOf(run.out)[0].size() - 6), ";label") << run.out;
  EXPECT_NE(lines[2].find("italiano.csv;2;Trave;;;;;;;;;;;;"), std::string::npos) << lines[2];
  EXPECT_NE(lines[2].find("riga 2: colonna M_Ed: \"\"2O0\"\" non \xc3\xa8 un numero\";combinazione 2"), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find(";3;Trave;-1000;290;"), std::string::npos) << lines[3];
  EXPECT_EQ(lines[3].substr(lines[3].size() - 9), ";Citt\xc3\xa0 3") << lines[3];
  const std::vector<std::string> json = linesOf(batch("--format jsonl italiano.csv").out);
  ASSERT_EQ(json.size(), 3u);
  EXPECT_EQ(jsonValue(json[2], "project"), "\"Trave\"");
  EXPECT_EQ(json[2].substr(json[2].size() - 20), ",\"label\":\"Citt\xc3\xa0 3\"}") << json[2];
  EXPECT_EQ(batch("--format jsonl trave.txt").out.find("\"label\""), std::string::npos);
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

  writeFile(folder, "monca.csv", "project;b;h;c_top;c_bot;A_top;A_bot;Rck;M_Ed;eps_cu;eps_su\n1;2;3\n");
  run = batch("monca.csv trave.txt");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("monca.csv: colonna mancante nell'intestazione: N_Ed"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("trave.txt"), std::string::npos);
}

// A table needs only the columns its rows' materials use; a row that lacks
// what its model needs is an error for that row alone.
TEST_F(BatchTest, ATableNeedsOnlyTheColumnsItsRowsUse) {
  writeFile(folder, "norma.csv",
            "project;label;b;h;c_top;c_bot;A_top;A_bot;N_Ed;M_Ed;norma;cls;acciaio;Rck;fyk\n"
            "T12;SLU1;300;500;40;40;942;1256;-1000;200;ntc2018;C25/30;B450C;;\n"
            "T12;SLU2;300;500;40;40;942;1256;-1000;200;;;;30;430\n"
            "T12;SLU3;300;500;40;40;942;1256;-1000;200;ntc2018;;B450C;30;\n"
            "T12;SLU4;300;500;40;40;942;1256;-1000;200;ec2;;;;430\n");
  BatchRun run = batch("--format jsonl norma.csv");
  EXPECT_EQ(run.status, 2) << run.err;
  const std::vector<std::string> lines = linesOf(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_EQ(jsonValue(lines[0], "exact_check"), "true") << lines[0];
  EXPECT_EQ(jsonValue(lines[0], "box_check"), "null");
  EXPECT_EQ(jsonValue(lines[0], "nodes"), "null");
  EXPECT_NE(jsonValue(lines[1], "error").find("riga 2: valore mancante per eps_cu, eps_su, kc: richiesto dai parametri "
                                              "del file"), std::string::npos) << lines[1];
  EXPECT_EQ(jsonValue(lines[2], "error"), "null") << lines[2];  // Rck for fck, B450C's fyk
  EXPECT_NE(jsonValue(lines[3], "error").find("valore mancante per Rck, eps_su: richiesto dai materiali della riga"),
            std::string::npos) << lines[3];
  EXPECT_EQ(run.err.find("nodo"), std::string::npos) << run.err;  // no node warned about under a code
  // The header of a table written for the codes alone.
  writeFile(folder, "solo-norma.csv", "project;label;b;h;c_top;c_bot;A_top;A_bot;N_Ed;M_Ed;norma;cls;acciaio\n"
                                      "T12;SLU1;300;500;40;40;942;1256;-1000;200;ntc2018;C25/30;B450C\n");
  run = batch("--format jsonl solo-norma.csv");
  EXPECT_EQ(run.status, 0) << run.err << run.out;
  // Cells of a code's model with no code: an error naming the cell, never the file's parameters in silence.
  writeFile(folder, "senza-norma.csv", tableHeader.substr(0, tableHeader.size() - 1) + ";cls;acciaio\n"
                                       "A;300;500;40;40;942;1256;430;30;-1000;200;-0,0035;0,01;0,85;C12/15;B450A\n");
  run = batch("--format jsonl senza-norma.csv");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(jsonValue(run.out, "error").find("cls = C12/15 senza norma"), std::string::npos) << run.out;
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
  const std::string table = tableHeader +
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
  run = batch("--report nuova/rel.html trave.txt");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(readFile(folder + "/nuova/rel.html").find("</html>"), std::string::npos);
  writeFile(folder, "file", "x");
  run = batch("--report file/rel.html trave.txt");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("file: impossibile creare la cartella"), std::string::npos) << run.err;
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

// Cells a spreadsheet wrote one way must never be read another way: the
// decimal mark is the file's own, from the evidence of its cells.
TEST_F(BatchTest, TheDecimalMarkIsTheFilesOwn) {
  const std::string header = tableHeader;
  // Decimal commas: a dot and three digits groups thousands.
  writeFile(folder, "migliaia.csv",
            header + "A;300;500;40;40;942;1256;430;30;-3.000;200;-0,0035;0,01;0,85\n"
                     "B;300;500;40;40;942;1256;430;30;-1.000,5;200;-0,0035;0,01;0,85\n");
  // Decimal points, as scripts and FEM exports write them: 596.081 is a decimal.
  writeFile(folder, "punti.csv",
            header + "A;300;500;40;40;942;1256;430;30;-1314.5;596.081;-0.00272;0.01;0.85\n"
                     "B;300;500;40;40;942;1256;430;30;-1000;307.876;-0.0035;0.01;0.85\n");
  // No evidence either way: the ambiguous cell is refused, the rest read.
  writeFile(folder, "incerta.csv",
            header + "A;300;500;40;40;942;1256;430;30;-3.000;200;-35e-4;1e-2;85e-2\n"
                     "B;300;500;40;40;942;1256;430;30;-1000;200;-35e-4;1e-2;85e-2\n");
  // Both marks: the table is unusable, one cell of each named.
  writeFile(folder, "miste.csv",
            header + "A;300;500;40;40;942;1256;430;30;-1000;200;-0,0035;0,01;0,85\n"
                     "C;300;500;40;40;942;1256;430;30;-1000;200;-0.0035;0.01;0.85\n");
  writeFile(folder, "virgole.csv",
            "project,b,h,c_top,c_bot,A_top,A_bot,fyk,Rck,N_Ed,M_Ed,eps_cu,eps_su,kc\n"
            "A,300,500,40,40,942,1256,430,30,-1000,274,9,-0.0035,0.01,0.85\n"
            "B,300,500,40,40,942,1256,430,30,-1000,200,-0.0035,0.01,0.85,\n");
  BatchRun run = batch("--format jsonl migliaia.csv punti.csv incerta.csv miste.csv virgole.csv");
  EXPECT_EQ(run.status, 2);
  std::vector<std::string> lines = linesOf(run.out);
  ASSERT_EQ(lines.size(), 9u) << run.out;
  EXPECT_EQ(jsonValue(lines[0], "n_ed"), "-3000") << lines[0];
  EXPECT_EQ(jsonValue(lines[1], "n_ed"), "-1000.5");
  EXPECT_EQ(jsonValue(lines[2], "m_ed"), "596.081") << lines[2];
  EXPECT_EQ(jsonValue(lines[3], "m_ed"), "307.876") << lines[3];
  EXPECT_NE(lines[4].find("\\\"-3.000\\\" \xc3\xa8 ambiguo"), std::string::npos) << lines[4];
  EXPECT_EQ(jsonValue(lines[5], "error"), "null");
  EXPECT_NE(lines[6].find("miste.csv: la tabella usa sia il punto decimale (riga 2: \\\"-0.0035\\\") sia la virgola "
                          "decimale (riga 1: \\\"-0,0035\\\")"), std::string::npos) << lines[6];
  EXPECT_NE(jsonValue(lines[7], "error").find("la riga ha 15 campi, l'intestazione 14"), std::string::npos) << lines[7];
  EXPECT_EQ(jsonValue(lines[8], "error"), "null") << "an empty field at the end is no field";
}

/// Runs the batch on `table` with standard error (and output, when asked) on a
/// terminal, its progress shown at once; the terminal's bytes and the status.
BatchRun onATerminal(const std::string& folder, const char* table, bool outputToo) {
  BatchRun run;
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
  pid_t pid = fork();
  if (pid == 0) {
    endWithTheTest();
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("DOMINIO_BATCH_PROGRESS_DELAY_MS", "0", 1);
    int out = outputToo ? slave : open(".out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(slave, 2);
    execl(BATCH_PATH, BATCH_PATH, "--format", outputToo ? "text" : "csv", table, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) run.err.append(buffer, static_cast<size_t>(n));
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST_F(BatchTest, AProgressLineOnlyOnATerminal) {
  // Progress shows after a second; here at once, for a batch of some tenths of a second.
  std::string table = tableHeader;
  const int rows = 250000;  // load combinations of one section
  for (int i = 0; i < rows; ++i)
    table += "T;300;500;40;40;942;1256;430;30;" + std::to_string(-1000 + i % 997) + ";100;-0.0035;0.01;0.85\n";
  writeFile(folder, "lunga.csv", table);
  BatchRun run = onATerminal(folder, "lunga.csv", false);
  const std::string& terminal = run.err;
  EXPECT_EQ(run.status, 0) << terminal;
  EXPECT_NE(terminal.find("\r\x1b[Kfile 1/1"), std::string::npos) << terminal;
  EXPECT_NE(terminal.find("sezioni/s  mancano"), std::string::npos) << terminal;
  EXPECT_EQ(terminal.substr(terminal.size() - 4), "\r\x1b[K");  // cleared at the end
  EXPECT_EQ(linesOf(readFile(folder + "/.out")).size(), rows + 1u);
  // Not a terminal: nothing but the records.
  BatchRun piped = batch("--format csv lunga.csv");
  EXPECT_EQ(piped.err, "");

  // Results on the same terminal: the progress line is cleared before each.
  table.resize(table.size() / 4);
  writeFile(folder, "lunga.csv", table.substr(0, table.rfind('\n') + 1));
  run = onATerminal(folder, "lunga.csv", true);
  size_t shown = 0;
  for (size_t at = 0; (at = run.err.find(" s", run.err.find("mancano", at))) != std::string::npos; ++shown) {
    at += 2;
    EXPECT_EQ(run.err.substr(at, 4), "\r\x1b[K") << run.err.substr(at - 60, 120);
  }
  EXPECT_GT(shown, 0u);
}

// Values no section can have are errors naming the value and its range, never
// verdicts; values a file can hold give a picture in bounded time.
TEST_F(BatchTest, ValuesOutOfRangeAndHugeActions) {
  const std::string header = tableHeader;
  writeFile(folder, "fuori.csv",
            header + "U;300;500;40;40;0;0;430;1e-200;-1;0;-0,0035;0,01;1e-200\n"
                     "G;1e300;1e300;40;40;942;1256;430;30;-1000;200;-0,0035;0,01;0,85\n"
                     "E;300;500;40;40;942;1256;430;30;-1000;200;-1e300;1e300;0,85\n");
  BatchRun run = batch("--format jsonl fuori.csv");
  EXPECT_EQ(run.status, 2);
  std::vector<std::string> lines = linesOf(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_NE(lines[0].find("Rck = 1e-200 fuori dall'intervallo ammesso: da 1 a 1000 MPa"), std::string::npos);
  EXPECT_NE(lines[1].find("b = 1e+300 fuori"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("eps_cu = -1e+300 fuori"), std::string::npos) << lines[2];
  for (const std::string& line : lines) EXPECT_EQ(jsonValue(line, "exact_check"), "null");

  writeFile(folder, "enorme.csv",
            header + "H;300;500;40;40;942;1256;430;30;1,7e308;0;-0,0035;0,01;0,85\n"
                     "H;300;500;40;40;942;1256;430;30;-1,7e308;1e300;-0,0035;0,01;0,85\n"
                     "K;301;500;40;40;942;1256;430;30;1e70;-1e70;-0,0035;0,01;0,85\n");
  std::string command = "cd '" + folder + "' && timeout 60 '" BATCH_PATH
                        "' --svg svg --report r.html enorme.csv > .out 2>&1; echo $? > .status";
  std::system(command.c_str());
  EXPECT_EQ(readFile(folder + "/.status"), "1\n") << readFile(folder + "/.out");
  for (auto [name, tick] : {std::pair{"/svg/enorme-1.svg", "1.500e+308"}, {"/svg/enorme-3.svg", "e+70"},
                             {"/r.html", "1.500e+308"}}) {
    const std::string text = readFile(folder + name);
    EXPECT_NE(text.find(tick), std::string::npos) << name;  // a tick of the huge axis
    EXPECT_EQ(text.find("nan"), std::string::npos) << name;
    for (char c : text)
      ASSERT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n') << name << " holds byte " << int(c);
  }
}

// Tables a spreadsheet or a careless hand could write: each a clear error,
// never a silent success, a swallowed row or a run away with memory.
TEST_F(BatchTest, MalformedTablesAreErrors) {
  const std::string header = tableHeader;
  const std::string row = "T;300;500;40;40;942;1256;430;30;-1000;200;-0,0035;0,01;0,85\n";
  const struct {
    const char* name;
    std::string text;
    int status;
    const char* message;
  } cases[] = {
      {"vuota.csv", header, 2, "vuota.csv: la tabella non ha righe di dati sotto l'intestazione"},
      {"doppia.csv", "project;b;h;B;c_top;c_bot;A_top;A_bot;fyk;Rck;N_Ed;M_Ed;eps_cu;eps_su;kc\n" + row, 2,
       "colonna ripetuta nell'intestazione: b"},
      {"sep.csv", "sep=;\r\n" + header + row, 0, ""},
      // M_Ed by both its names: one of the two would go unread.
      {"momenti.csv", "project;b;h;c_top;c_bot;A_top;A_bot;fyk;Rck;N_Ed;M_Ed;Mx_Ed;eps_cu;eps_su;kc\n"
                      "V;300;500;40;40;942;1256;430;30;-1000;100;5000;-0,0035;0,01;0,85\n", 2,
       "momenti.csv: colonna ripetuta nell'intestazione: M_Ed (anche come Mx_Ed)"},
      {"mx.csv", "project;b;h;c_top;c_bot;A_top;A_bot;fyk;Rck;N_Ed;Mx_Ed;Mx_ed;eps_cu;eps_su;kc\n"
                 "V;300;500;40;40;942;1256;430;30;-1000;100;5000;-0,0035;0,01;0,85\n", 2,
       "colonna ripetuta nell'intestazione: Mx_Ed"},
      {"virgolette.csv", header + row + "\"T2;300\n" + row + row, 2,
       "virgolette.csv, riga 2: virgolette aperte in questa riga e mai chiuse: le 3 righe seguenti"},
      {"campi.csv", header + row.substr(0, row.size() - 1) + std::string(20 << 20, ';') + "\n" + row, 2,
       "campi.csv, riga 1: la riga ha pi\xc3\xb9 di 1000 campi"},
  };
  for (const auto& c : cases) {
    writeFile(folder, c.name, c.text);
    // Memory stays flat: 20 MB of separators read within 200 MB of address
    // space (the sanitizers reserve terabytes of it: no limit for them).
#ifdef DOMINIO_SANITIZE
    const std::string limit = "";
#else
    const std::string limit = "ulimit -v 200000; ";
#endif
    std::string command = "cd '" + folder + "' && (" + limit + "'" BATCH_PATH "' " + c.name +
                          " > .out 2> .err < /dev/null); echo $? > .status";
    std::system(command.c_str());
    EXPECT_EQ(readFile(folder + "/.status"), std::to_string(c.status) + "\n") << c.name << readFile(folder + "/.err");
    EXPECT_NE(readFile(folder + "/.err").find(c.message), std::string::npos) << readFile(folder + "/.err");
  }
}

// What the files say reaches people and spreadsheets as text: no formulas,
// no terminal controls, no row number cut away, no invented values.
TEST_F(BatchTest, TextsFromFilesStayText) {
  const std::string header = "project;b;h;c_top;c_bot;A_top;A_bot;fyk;Rck;N_Ed;M_Ed;eps_cu;eps_su;kc;label\n";
  writeFile(folder, "nome-di-file-molto-lungo-davvero.csv",
            header + "=HYPERLINK(\"x\");300;500;40;40;942;1256;430;30;-1000;200;-0,0035;0,01;0,85;\n"
                     "T;300;500;40;40;942;1256;430;30;-1000;200;-0,0035;0,01;0,85;\x1b[31mrosso\x07\n"
                     "T;300;50O;40;40;942;1256;430;30;-1000;200;-0,0035;0,01;0,85;@SUM\n");
  BatchRun run = batch("--format csv nome-di-file-molto-lungo-davvero.csv");
  std::vector<std::string> lines = linesOf(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_EQ(lines[1].find("nome-di-file-molto-lungo-davvero.csv;1;\"'=HYPERLINK(\"\"x\"\")\";"), 0u) << lines[1];
  EXPECT_EQ(lines[3].substr(lines[3].size() - 6), ";'@SUM") << lines[3];

  run = batch("--report r.html nome-di-file-molto-lungo-davvero.csv");
  lines = linesOf(run.out);
  ASSERT_EQ(lines.size(), 6u) << run.out;
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(lines[static_cast<size_t>(i)].find("\x1b"), std::string::npos) << lines[static_cast<size_t>(i)];
    EXPECT_NE(lines[static_cast<size_t>(i)].find("davvero.csv:" + std::to_string(i) + " "), std::string::npos)
        << lines[static_cast<size_t>(i)];
  }
  EXPECT_NE(lines[2].find("\xef\xbf\xbd[31mrosso\xef\xbf\xbd"), std::string::npos) << lines[2];
  EXPECT_EQ(run.err.find_first_of("\x1b\x07"), std::string::npos) << run.err;
  const std::string report = readFile(folder + "/r.html");
  EXPECT_NE(report.find("&#39;=HYPERLINK"), std::string::npos);
  // The bad row shows what it gave and nothing it did not.
  const std::string bad = report.substr(report.rfind("<section"));
  EXPECT_NE(bad.find("<th>b</th><td class=\"n\">300</td>"), std::string::npos) << bad;
  EXPECT_NE(bad.find("<th>h</th><td class=\"n\">\xe2\x80\x93</td>"), std::string::npos) << bad;
  EXPECT_NE(bad.find("<th>R<sub>ck</sub></th><td class=\"n\">\xe2\x80\x93</td>"), std::string::npos) << bad;
}

// One picture per section with every action point; a picture that cannot be
// written is in the records of every row it shows.
TEST_F(BatchTest, OnePicturePerSection) {
  const std::string header = tableHeader;
  std::string table = header;
  for (int i = 0; i < 1500; ++i)
    table += "T;300;500;40;40;942;1256;430;30;" + std::to_string(-500 - i) + ";50;-0,0035;0,01;0,85\n";
  table += "P;400;400;40;40;942;942;430;30;-1000;100;-0,0035;0,01;0,85\n";
  writeFile(folder, "piano.csv", table);
  BatchRun run = batch("--svg svg --report r.html piano.csv");
  EXPECT_EQ(run.status, 0) << run.err;
  // At most a thousand rows to a picture: memory stays bounded. (A mark each,
  // and two in the legend; their numbers only where they have room.)
  auto marks = [&](const std::string& name) {
    const std::string svg = readFile(folder + "/svg/" + name);
    size_t count = 0;
    for (size_t at = 0; (at = svg.find("l6,6l-6,6l-6,-6z", at)) != std::string::npos; ++at) ++count;
    return count;
  };
  EXPECT_EQ(marks("piano-1.svg"), 1002u);
  // Each row's mark named by its place in the picture, for the page.
  EXPECT_NE(readFile(folder + "/svg/piano-1.svg").find("<path id=\"combinazione-1000\" d=\"M"), std::string::npos);
  EXPECT_EQ(readFile(folder + "/svg/piano-1.svg").find("combinazione-1001"), std::string::npos);
  EXPECT_EQ(marks("piano-1001.svg"), 502u);
  EXPECT_GT(readFile(folder + "/svg/piano-1501.svg").size(), 0u);
  EXPECT_EQ(readFile(folder + "/svg/piano-2.svg"), "");
  const std::string report = readFile(folder + "/r.html");
  size_t pictures = 0, sections = 0;
  for (size_t at = 0; (at = report.find("<svg xmlns", at)) != std::string::npos; ++at) ++pictures;  // the domain
  for (size_t at = 0; (at = report.find("<section", at)) != std::string::npos; ++at) ++sections;
  EXPECT_EQ(pictures, 3u);
  EXPECT_EQ(sections, 3u) << "a section's combinations share one page";
  EXPECT_NE(report.find("1000 di 1000 combinazioni verificate"), std::string::npos);
  EXPECT_NE(report.find("500 di 500 combinazioni verificate"), std::string::npos);
  EXPECT_LT(report.size(), 10u << 20);

  // The picture's name is taken by a folder: every row it shows is an error.
  ASSERT_EQ(mkdir((folder + "/svg2").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((folder + "/svg2/piano-1501.svg").c_str(), 0755), 0);
  run = batch("--force --format jsonl --svg svg2 piano.csv");
  EXPECT_EQ(run.status, 2);
  std::vector<std::string> lines = linesOf(run.out);
  ASSERT_EQ(lines.size(), 1501u);
  EXPECT_EQ(jsonValue(lines[1499], "error"), "null");
  EXPECT_NE(jsonValue(lines[1500], "error").find("impossibile scrivere svg2/piano-1501.svg"), std::string::npos)
      << lines[1500];
}

}  // namespace

namespace {

// The codes' materials, for the run and per row, against an independent model.
TEST_F(BatchTest, MaterialsOfTheCodes) {
  writeFile(folder, "trave-ntc.txt", replaceLine(workedExampleFile, 15, "0.0675"));
  BatchRun run = batch("--norma ntc2018 --format jsonl trave-ntc.txt");
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines = linesOf(run.out);
  ASSERT_EQ(lines.size(), 1u) << run.out;
  EXPECT_NEAR(std::stod(jsonValue(lines[0], "m_rd_min")), -298.6803, 1e-6 * 300);
  EXPECT_NEAR(std::stod(jsonValue(lines[0], "m_rd_max")), 290.5930, 1e-6 * 300);
  EXPECT_NEAR(std::stod(jsonValue(lines[0], "utilisation")), 0.7800613, 1e-6);
  EXPECT_EQ(jsonValue(lines[0], "code"), "\"ntc2018\"");
  EXPECT_EQ(jsonValue(lines[0], "fcd"), "14.11");
  EXPECT_EQ(jsonValue(lines[0], "steel_law"), "\"c\"");
  EXPECT_NE(run.err.find("nota: trave-ntc.txt: con la norma eps_cu e kc del file non sono usati"), std::string::npos);

  const std::string header = "project;b;h;c_top;c_bot;A_top;A_bot;fyk;Rck;N_Ed;M_Ed;eps_cu;eps_su;kc;norma;cls;acciaio;eps_ud\n";
  const std::string column = "P;300;500;45;45;1257;1257;450;30;-3000;200;-0,0035;0,01;0,85;";
  writeFile(folder, "pilastri.csv",
            header + column + "ec2;C70/85;;0,0675\n" +  // horizontal steel to εud
                column + "ec2;c70/85;B450C;\n" +         // the grade: law a, εud 0.9·εuk
                column + "ec2;C33/41;;\n" +              // no such class
                column + ";;;\n");                       // the file's own parameters
  run = batch("--format jsonl pilastri.csv");
  EXPECT_EQ(run.status, 2);
  lines = linesOf(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_NEAR(std::stod(jsonValue(lines[0], "utilisation")), 0.5681432, 1e-6);
  EXPECT_NEAR(std::stod(jsonValue(lines[0], "n")), 1.43744, 1e-5);
  EXPECT_NEAR(std::stod(jsonValue(lines[1], "utilisation")), 0.5680578, 1e-6);
  EXPECT_EQ(jsonValue(lines[1], "steel_law"), "\"a\"");
  EXPECT_EQ(jsonValue(lines[1], "concrete_class"), "\"C70/85\"");
  EXPECT_NE(lines[2].find("classe di calcestruzzo \\\"C33/41\\\" sconosciuta: ammesse C12/15"), std::string::npos)
      << lines[2];
  EXPECT_EQ(jsonValue(lines[3], "code"), "null");
  EXPECT_EQ(jsonValue(lines[3], "gamma_c"), "1.6");

  // The report prints the materials with their formulas and clauses.
  ASSERT_EQ(batch("--norma ntc2018 --report r.html trave-ntc.txt").status, 0);
  const std::string report = readFile(folder + "/r.html");
  for (const char* text : {"Materiali: NTC 2018", "<li>NTC 2018: f<sub>ck</sub> 24,90 MPa", "0,850\xc2\xb7" "24,90/1,50 = 14,11",
                           "NTC 2018 \xc2\xa7" "4.1.2.1.1", "430,0/1,15 = 373,91"})
    EXPECT_NE(report.find(text), std::string::npos) << text;

  // Without a code anywhere, not a column more.
  run = batch("--format csv trave.txt");
  EXPECT_EQ(linesOf(run.out)[0].find("code"), std::string::npos);
  EXPECT_EQ(batch("--norma ec3 trave.txt").status, 2);
}

}  // namespace

namespace {

// The report's section shows the strain state at failure on MEd's side.
TEST_F(BatchTest, TheReportShowsTheStrainStateAtFailure) {
  ASSERT_EQ(batch("--report r.html trave.txt").status, 0);
  const std::string report = readFile(folder + "/r.html");
  const std::string state = report.substr(report.find("Stato di deformazione a rottura (M<sub>Rd+</sub>"));
  // In the Italian form: a decimal comma, strains in per mille with 2 decimals.
  for (const char* value : {"<td class=\"n\">B</td>", "320,6", "0,697", "-3,50", "-3,06", "1,52", "1,96",
                            "-373,9", "304,3"})
    EXPECT_NE(state.find(value), std::string::npos) << value;
  EXPECT_NE(report.find("-2\xe2\x80\xaf" "806,08"), std::string::npos) << "NRd,min with its thousands apart";
  // MEd < 0: the state at MRd−, the bottom edge compressed, x from it.
  writeFile(folder, "negativo.txt", replaceLine(workedExampleFile, 11, "-200"));
  ASSERT_EQ(batch("--report n.html negativo.txt").status, 0);
  const std::string negative = readFile(folder + "/n.html");
  const std::string lowest = negative.substr(negative.find("Stato di deformazione a rottura (M<sub>Rd\xe2\x88\x92</sub>"));
  for (const char* value : {"<td class=\"n\">B</td>", "x dal bordo inferiore", "274,7", "0,597", "2,87", "2,36", "-2,99",
                            "-3,50", "373,9", "-373,9"})
    EXPECT_NE(lowest.find(value), std::string::npos) << value;
  // The cross-section to scale: each layer of bars at its cover.
  const std::string drawing = report.substr(report.find("<svg class=\"sezione\""));
  auto attribute = [&](const std::string& element, const std::string& name) {
    const size_t at = drawing.find(element);
    const size_t start = drawing.find(name + "=\"", at) + name.size() + 2;
    return std::stod(drawing.substr(start, drawing.find('"', start) - start));
  };
  const double y = attribute("id=\"contorno\"", "y"), height = attribute("id=\"contorno\"", "height");
  EXPECT_NEAR((attribute("id=\"armatura-sup\"", "cy") - y) / height, 40.0 / 500, 0.002);
  EXPECT_NEAR((attribute("id=\"armatura-inf\"", "cy") - y) / height, 460.0 / 500, 0.002);
  EXPECT_NEAR(attribute("id=\"contorno\"", "width") / height, 300.0 / 500, 0.002);
  // The front page: who signs, the materials, the conventions, the verdict's rule.
  const std::string front = report.substr(0, report.find("<section"));
  for (const char* text : {"<th>Progettista</th>", "<th>Verificatore</th>", "<th>Firma</th>",
                           "parametri del file di dati", "N positivo di trazione", "governa il dominio esatto"})
    EXPECT_NE(front.find(text), std::string::npos) << text;
}

}  // namespace

namespace {

/// A stand-in for Chromium on PATH, as hostile as a real one can be: it
/// writes what STUB_MODE says to --print-to-pdf's file, notes its address,
/// and may hang with a helper of its own.
const char* const fakeChromium = R"(#!/bin/sh
for a in "$@"; do case "$a" in --print-to-pdf=*) out="${a#--print-to-pdf=}";; file://*) echo "$a" > "$STUB_LOG";; esac; done
case "$STUB_MODE" in
  whole) printf '%%PDF-1.4\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%%%EOF\n' > "$out";;
  cut) printf '%%PDF-1.4\n1 0 obj\n<<' > "$out";;
  hang) printf '%%PDF-1.4\n' > "$out"; "$(dirname "$0")/sleeper" 1001 & "$(dirname "$0")/sleeper" 1002;;
esac
exit 0
)";

struct PdfTest : BatchTest {
  void SetUp() override {
    BatchTest::SetUp();
    mkdir((folder + "/bin").c_str(), 0755);
    mkdir((folder + "/tmp").c_str(), 0755);
    writeFile(folder + "/bin", "chromium", fakeChromium);
    chmod((folder + "/bin/chromium").c_str(), 0755);
    // The helpers by a name of this test's own, told apart from any other run's.
    symlink("/bin/sleep", (folder + "/bin/sleeper").c_str());
  }
  /// The environment of a batch with the stand-in first on PATH and its scratch in tmp/.
  std::string withStub(const char* mode) const {
    return std::string("STUB_MODE=") + mode + " STUB_LOG='" + folder + "/address' TMPDIR='" + folder + "/tmp' PATH='" +
           folder + "/bin':\"$PATH\" ";
  }
  BatchRun stubbed(const char* mode, const std::string& environment, const std::string& arguments) const {
    return batch(arguments, withStub(mode) + environment);
  }
  /// Nothing of a run is left: no scratch folder, no hidden temporary file, no helper.
  void expectNothingLeft() const {
    EXPECT_EQ(std::system(("test -z \"$(ls -A '" + folder + "/tmp')\"").c_str()), 0) << "scratch left in tmp/";
    EXPECT_NE(std::system(("ls -A '" + folder + "' | grep -q '^\\.r'").c_str()), 0) << "a hidden temporary file";
    // "[n]" so that the pattern does not match the shell that runs pgrep.
    EXPECT_NE(std::system(("pgrep -f '" + folder + "/bi[n]/sleeper' > /dev/null").c_str()), 0)
        << "the browser's helper outlived the run";
  }
};

// A PDF is put in place only when whole; the report's path reaches the
// browser escaped, naming that file and no other.
TEST_F(PdfTest, OnlyAWholePdfOfTheRightFileIsPutInPlace) {
  writeFile(folder, "relA.html", "not the report");
  BatchRun run = stubbed("whole", "", "--report 'rel%41.html' --pdf r.pdf trave.txt");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(readFile(folder + "/address").find("/rel%2541.html"), std::string::npos) << readFile(folder + "/address");
  EXPECT_EQ(readFile(folder + "/r.pdf").substr(0, 4), "%PDF");
  // A full disk: the browser's PDF cut short, its status 0.
  run = stubbed("cut", "", "--pdf cut.pdf trave.txt");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("cut.pdf: impossibile stampare il PDF: il PDF di Chromium \xc3\xa8 incompleto"),
            std::string::npos) << run.err;
  EXPECT_NE(std::system(("test -e '" + folder + "/cut.pdf'").c_str()), 0);
  expectNothingLeft();
}

// A hanging browser is ended, helpers and all, by the time limit or by a
// signal to the batch, and every scratch file goes with it.
TEST_F(PdfTest, AHangingBrowserEndsWithItsGroup) {
  BatchRun run = stubbed("hang", "DOMINIO_PDF_SECONDS=1", "--pdf r.pdf trave.txt");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("Chromium non ha finito in 1 s"), std::string::npos) << run.err;
  expectNothingLeft();
  // SIGTERM while it prints: the batch ends by that signal, leaving nothing.
  const std::string command = "cd '" + folder + "' || exit; " + withStub("hang") + "DOMINIO_PDF_SECONDS=100 '" BATCH_PATH
                              "' --pdf r.pdf trave.txt > /dev/null 2> .err & pid=$!; sleep 1.5; kill -TERM $pid; "
                              "wait $pid; echo $? > .status";
  writeFile(folder, "run.sh", command);
  std::system(("bash '" + folder + "/run.sh'").c_str());
  EXPECT_EQ(readFile(folder + "/.status"), "143\n") << readFile(folder + "/.err");
  EXPECT_NE(std::system(("test -e '" + folder + "/r.pdf'").c_str()), 0);
  expectNothingLeft();
}

// One path, one output: a clash is refused before any work, and --force never
// turns a device or a FIFO into a file.
TEST_F(BatchTest, OutputsNeverReplaceEachOtherOrADevice) {
  BatchRun run = batch("--force --report r.html --pdf ./r.html trave.txt");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--report e --pdf indicano lo stesso file"), std::string::npos) << run.err;
  run = batch("--force --tables tabelle --report tabelle/trave.csv trave.txt");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("tabelle/trave.csv: \xc3\xa8 anche il nome di un file di tabelle per trave.txt"),
            std::string::npos) << run.err;
  writeFile(folder, "righe.csv", tableHeader + "A;300;500;40;40;942;1256;430;30;-1000;200;-0,0035;0,01;0,85\n");
  EXPECT_EQ(batch("--force --svg fig --report fig/righe-12.svg righe.csv").status, 2);
  EXPECT_EQ(batch("--force --svg fig --report fig/righe-x.svg righe.csv").status, 0);
  ASSERT_EQ(mkfifo((folder + "/coda").c_str(), 0644), 0);
  run = batch("--force --report coda trave.txt");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("non \xc3\xa8 un file regolare"), std::string::npos) << run.err;
  struct stat st{};
  ASSERT_EQ(lstat((folder + "/coda").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// CSV text cells carry no control character to a terminal.
TEST_F(BatchTest, CsvTextCellsHoldNoControlCharacters) {
  writeFile(folder, "controlli.csv",
            "project;label;b;h;c_top;c_bot;A_top;A_bot;fyk;Rck;N_Ed;M_Ed;eps_cu;eps_su;kc\n"
            "P\x1b[2J;L\x07;300;500;40;40;942;1256;430;30;-1000;200;-0,0035;0,01;0,85\n");
  BatchRun run = batch("--format csv controlli.csv");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(run.out.find('\x07'), std::string::npos);
  EXPECT_NE(run.out.find("L\xef\xbf\xbd"), std::string::npos) << run.out;
}

}  // namespace

namespace {

/// The column with bars on four sides, drawn; NTC 2018 C30/37, B450C law c.
const char* const drawnColumnFile =
    "sezione P1\nrettangolo 400 600\nbarra -150 -250 25\nbarra 150 -250 25\nbarra -150 250 25\nbarra 150 250 25\n"
    "barre linea 0 -250 0 250 2 20\nbarre linea -150 -125 -150 125 3 20\nbarre linea 150 -125 150 125 3 20\n"
    "norma ntc2018\ncls C30/37\nacciaio B450C\nlegge_acciaio c\n"
    "\nsezione T1\nrettangolo 300 500\nbarra_area 0 210 942\nbarra_area 0 -210 1256\n"
    "\nsezione rotta\nrettangolo 300 500\nbarra 400 0 20\n";

// The section file is an input as the tables are: refused as the report,
// the PDF, through a link or as a picture's name, and left as it was.
TEST_F(BatchTest, TheSectionFileIsAnInput) {
  writeFile(folder, "colonne.txt", drawnColumnFile);
  writeFile(folder, "azioni.csv", "project;sezione;N_Ed;Mx_Ed;My_Ed\nA;P1;-1000;100;50\n");
  ASSERT_EQ(symlink("colonne.txt", (folder + "/link.txt").c_str()), 0);
  ASSERT_EQ(mkdir((folder + "/fig").c_str(), 0755), 0);
  writeFile(folder + "/fig", "azioni-1.svg", drawnColumnFile);
  for (const char* arguments : {"--sezioni colonne.txt --report colonne.txt", "--sezioni colonne.txt --pdf colonne.txt",
                                 "--sezioni link.txt --report colonne.txt", "--sezioni colonne.txt --report ./fig/../colonne.txt"}) {
    const BatchRun refused = batch(std::string("--force ") + arguments + " azioni.csv");
    EXPECT_EQ(refused.status, 2) << arguments;
    EXPECT_NE(refused.err.find("\xc3\xa8 uno dei file da verificare: la relazione non lo sovrascrive"), std::string::npos)
        << arguments << ": " << refused.err;
    EXPECT_EQ(refused.out, "") << arguments;
  }
  // A section file that a picture's name would take: the picture is refused, the file kept.
  BatchRun run = batch("--force --sezioni fig/azioni-1.svg --svg fig azioni.csv");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("fig/azioni-1.svg \xc3\xa8 uno dei file da verificare"), std::string::npos) << run.err;
  EXPECT_EQ(readFile(folder + "/colonne.txt"), drawnColumnFile);
  EXPECT_EQ(readFile(folder + "/fig/azioni-1.svg"), drawnColumnFile);
}

double number(const std::string& line, const std::string& key) { return std::stod(jsonValue(line, key)); }

// A table of actions joined to a file of sections, as a user types it:
// N with Mx and My, against the independent values; a drawn rectangle gives
// today's rectangle's record; a broken or unknown section is its rows' error.
TEST_F(BatchTest, SectionsAsDrawnWithMomentsAboutBothAxes) {
  writeFile(folder, "sezioni.txt", drawnColumnFile);
  writeFile(folder, "azioni.csv",
            "project;sezione;N_Ed;Mx_Ed;My_Ed\n"
            "Pilastro;P1;-2421,597178;0;388,6538726\n"    // η 1.001: just outside
            "Pilastro;P1;-143,96589;-240,1885312;-240,1885312\n"  // η 0.999 at 225°
            "Pilastro;P1;-5656,8260004;0;\n"                // η 0.97 near NRd,min, My empty
            "Pilastro;P1;0;429,61563;\n"                    // MRd along +Mx at N 0
            "Pilastro;P9;-100;0;0\n"
            "Pilastro;rotta;-100;10;0\n");
  BatchRun run = batch("--sezioni sezioni.txt --format jsonl azioni.csv");
  EXPECT_EQ(run.status, 2) << run.err;
  const std::vector<std::string> lines = linesOf(run.out);
  ASSERT_EQ(lines.size(), 6u) << run.out;
  EXPECT_NEAR(number(lines[0], "n_rd_min"), -5831.7794, 1e-6 * 7583.6);
  EXPECT_NEAR(number(lines[0], "n_rd_max"), 1751.7794, 1e-6 * 7583.6);
  EXPECT_NEAR(number(lines[0], "utilisation"), 1.001, 1e-6);
  EXPECT_EQ(jsonValue(lines[0], "exact_check"), "false");
  EXPECT_EQ(jsonValue(lines[0], "alpha_ed"), "90");
  EXPECT_NEAR(number(lines[1], "utilisation"), 0.999, 1e-6);
  EXPECT_EQ(jsonValue(lines[1], "exact_check"), "true");
  EXPECT_EQ(jsonValue(lines[1], "alpha_ed"), "225");
  EXPECT_NEAR(number(lines[2], "utilisation"), 0.97, 1e-6);
  EXPECT_EQ(jsonValue(lines[2], "alpha_ed"), "null");
  EXPECT_EQ(jsonValue(lines[2], "my_ed"), "0");
  EXPECT_NEAR(number(lines[3], "m_rd_max"), 429.61563, 1e-6 * 566);
  EXPECT_NEAR(number(lines[3], "m_rd_min"), -429.61563, 1e-6 * 566);
  EXPECT_NEAR(number(lines[3], "utilisation"), 1, 1e-7);
  for (const std::string& line : lines) {
    EXPECT_EQ(jsonValue(line, "nodes"), "null");
    EXPECT_EQ(jsonValue(line, "box_check"), "null");
    // The drawn sections' keys after today's, in order.
    EXPECT_LT(line.find("\"gamma_s\""), line.find("\"sezione\""));
    EXPECT_LT(line.find("\"sezione\""), line.find("\"my_ed\""));
    EXPECT_LT(line.find("\"my_ed\""), line.find("\"alpha_ed\""));
    EXPECT_EQ(line.rfind("\"alpha_ed\":"), line.rfind(',') + 1);
  }
  EXPECT_NE(lines[4].find("riga 5: sezione \\\"P9\\\" sconosciuta"), std::string::npos) << lines[4];
  EXPECT_NE(lines[5].find("sezione rotta: sezioni.txt, riga 22: barra in (400, 0) fuori dal calcestruzzo"),
            std::string::npos) << lines[5];

  // The worked example's rectangle drawn, the file's parameters in the rows:
  // today's rectangle's NRd, MRd± and η, mirrored for a negative Mx.
  writeFile(folder, "confronto.csv",
            "project;sezione;b;h;c_top;c_bot;A_top;A_bot;fyk;Rck;N_Ed;M_Ed;eps_cu;eps_su;kc\n"
            "A;T1;;;;;;;430;30;-1000;200;-0.0035;0.01;0.85\n"
            "A;;300;500;40;40;942;1256;430;30;-1000;200;-0.0035;0.01;0.85\n"
            "B;T1;;;;;;;430;30;500;-50;-0.0035;0.01;0.85\n"
            "B;;300;500;40;40;942;1256;430;30;500;-50;-0.0035;0.01;0.85\n");
  run = batch("--sezioni sezioni.txt --format jsonl confronto.csv");
  EXPECT_LE(run.status, 1) << run.err;
  const std::vector<std::string> pairs = linesOf(run.out);
  ASSERT_EQ(pairs.size(), 4u) << run.out;
  for (size_t k = 0; k < 4; k += 2) {
    const std::string &drawn = pairs[k], &rectangle = pairs[k + 1];
    const double scale = 3627.9;  // the domain's size
    for (const char* key : {"n_rd_min", "n_rd_max"})
      EXPECT_NEAR(number(drawn, key), number(rectangle, key), 1e-12 * scale) << key;
    const bool mirrored = number(drawn, "m_ed") < 0;
    EXPECT_NEAR(number(drawn, "m_rd_max"), mirrored ? -number(rectangle, "m_rd_min") : number(rectangle, "m_rd_max"), 1e-12 * scale);
    EXPECT_NEAR(number(drawn, "m_rd_min"), mirrored ? -number(rectangle, "m_rd_max") : number(rectangle, "m_rd_min"), 1e-12 * scale);
    EXPECT_NEAR(number(drawn, "utilisation"), number(rectangle, "utilisation"), 1e-12);
    EXPECT_EQ(jsonValue(drawn, "exact_check"), jsonValue(rectangle, "exact_check"));
  }
  // A moment read is a moment checked: My on a rectangle of the table (which
  // is checked under N and M alone) and an infinite My are the row's errors.
  writeFile(folder, "my.csv",
            "project;sezione;b;h;c_top;c_bot;A_top;A_bot;fyk;Rck;N_Ed;Mx_Ed;My_Ed;eps_cu;eps_su;kc\n"
            "T;;300;500;40;40;942;1256;430;30;-1000;200;5000;-0.0035;0.01;0.85\n"
            "T;;300;500;40;40;942;1256;430;30;-1000;200;0;-0.0035;0.01;0.85\n"
            "P;T1;;;;;;;430;30;-1000;200;1e999;-0.0035;0.01;0.85\n"
            "P;T1;;;;;;;430;30;-1000;200;-1e999;-0.0035;0.01;0.85\n");
  run = batch("--sezioni sezioni.txt --format jsonl my.csv");
  EXPECT_EQ(run.status, 2) << run.err;
  const std::vector<std::string> my = linesOf(run.out);
  ASSERT_EQ(my.size(), 4u) << run.out;
  EXPECT_NE(my[0].find("riga 1: colonna My_Ed: \\\"5000\\\" su una sezione rettangolare"), std::string::npos) << my[0];
  EXPECT_EQ(jsonValue(my[0], "exact_check"), "null");
  EXPECT_EQ(jsonValue(my[1], "exact_check"), "true");
  EXPECT_NE(my[2].find("riga 3: valore non finito: My_Ed = inf"), std::string::npos) << my[2];
  EXPECT_NE(my[3].find("riga 4: valore non finito: My_Ed = -inf"), std::string::npos) << my[3];
  // A material that the section file gives is its line's problem; the same
  // name in two section files names both places.
  writeFile(folder, "materiali.txt", "sezione M\nrettangolo 300 500\nbarra 0 -200 20\nnorma ntc2018\ncls C99/99\nacciaio B450C\n");
  writeFile(folder, "m.csv", "project;sezione;N_Ed;Mx_Ed;My_Ed;cls\nA;M;-100;10;0;\nB;M;-100;10;0;C25/30\n");
  run = batch("--sezioni materiali.txt --format jsonl m.csv");
  const std::vector<std::string> materials = linesOf(run.out);
  ASSERT_EQ(materials.size(), 2u) << run.out;
  EXPECT_NE(materials[0].find("m.csv, riga 1: sezione M: materiali.txt, riga 5: classe di calcestruzzo \\\"C99/99\\\" sconosciuta"),
            std::string::npos) << materials[0];
  EXPECT_EQ(jsonValue(materials[1], "exact_check"), "true");
  writeFile(folder, "ancora.txt", "# again\nsezione M\nrettangolo 300 500\n");
  run = batch("--sezioni materiali.txt --sezioni ancora.txt --format jsonl m.csv");
  EXPECT_NE(run.out.find("la sezione M \xc3\xa8 definita in materiali.txt, riga 1 e di nuovo in ancora.txt, riga 2"),
            std::string::npos) << run.out << run.err;
  // The report states the moment the resistances are along: |M| with its direction.
  EXPECT_EQ(batch("--sezioni sezioni.txt --report r.html azioni.csv").status, 2);
  const std::string report = readFile(folder + "/r.html");
  EXPECT_NE(report.find("<td class=\"n\">388,65 (lungo &alpha; 90,0&deg;)</td>"), std::string::npos);
  EXPECT_NE(report.find("<td class=\"n\">339,68 (lungo &alpha; 225,0&deg;)</td>"), std::string::npos);
  // A section file that does not open, and a run without one: unchanged keys.
  EXPECT_EQ(batch("--sezioni manca.txt trave.txt").status, 2);
  EXPECT_EQ(batch("--format jsonl trave.txt").out.find("\"sezione\""), std::string::npos);
}

// A section as drawn, or a rectangle under a code, gets a PNG: its picture,
// drawn by rsvg-convert at twice its size; no PNG at all when that cannot be
// drawn, and nothing left behind.
TEST_F(BatchTest, APngOfASectionAsDrawnOrUnderACodeIsItsPicture) {
  writeFile(folder, "sezioni.txt", drawnColumnFile);
  writeFile(folder, "azioni.csv",
            "project;sezione;N_Ed;Mx_Ed;My_Ed\n"
            "Pilastro;P1;-2421,597178;0;388,6538726\n"             // η 1.001: not verified
            "Pilastro;P1;-143,96589;-240,1885312;-240,1885312\n"   // η 0.999: verified
            "Pilastro;P9;-100;0;0\n");
  mkdir((folder + "/tmp").c_str(), 0755);
  const std::string scratch = "TMPDIR='" + folder + "/tmp'";
  if (std::system("command -v rsvg-convert > /dev/null") != 0) {
    GTEST_SKIP() << "rsvg-convert is not installed (./dev.sh installs librsvg2-bin)";
  }
  BatchRun run = batch("--sezioni sezioni.txt --png png azioni.csv", scratch);
  EXPECT_EQ(run.status, 2) << run.err;  // P9 is unknown
  EXPECT_EQ(run.err.find("PNG"), std::string::npos) << run.err;
  const RgbImage image = decodePngRgb(readFile(folder + "/png/azioni-1.png"));
  ASSERT_TRUE(image.decoded);
  EXPECT_EQ(image.width, 1600);
  EXPECT_EQ(image.height, 1560);
  std::map<uint32_t, int> colours;
  for (uint32_t pixel : image.pixels) ++colours[pixel];
  EXPECT_EQ(image.pixels[0], 0xffffffu);
  // Each combination's diamond in its verdict's colour, in both panels.
  EXPECT_GT(colours[0x2e7d32], 2 * 60) << "verified marks";
  EXPECT_GT(colours[0xc62828], 2 * 60) << "marks not verified";
  EXPECT_EQ(readFile(folder + "/png/azioni-3.png"), "");
  // A rectangle under a code, whose twelve-node plot would mean nothing: its exact domain's picture too.
  run = batch("--norma ntc2018 --png codice trave.txt", scratch);
  EXPECT_EQ(run.status, 0) << run.err;
  const RgbImage domain = decodePngRgb(readFile(folder + "/codice/trave.png"));
  ASSERT_TRUE(domain.decoded);
  EXPECT_EQ(domain.width, 1600);
  EXPECT_EQ(domain.height, 1200);
  EXPECT_GT(std::count(domain.pixels.begin(), domain.pixels.end(), 0x2e7d32u), 60) << "the verified action's mark";
  EXPECT_EQ(std::system(("test -z \"$(ls -A '" + folder + "/tmp')\"").c_str()), 0) << "scratch left in tmp/";
  // Without rsvg-convert, or with one that fails: each of the section's rows says so, and no file.
  mkdir((folder + "/bin").c_str(), 0755);
  writeFile(folder, "bin/rsvg-convert", "#!/bin/sh\nexit 3\n");
  chmod((folder + "/bin/rsvg-convert").c_str(), 0755);
  for (const auto& [path, said] : {std::pair<std::string, const char*>{"/nonexistent", "rsvg-convert non trovato"},
                                   std::pair{"'" + folder + "/bin'", "rsvg-convert non ha prodotto un PNG (stato 3)"}}) {
    run = batch("--sezioni sezioni.txt --png altri --format jsonl azioni.csv", scratch + " PATH=" + path);
    EXPECT_EQ(run.status, 2);
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    for (size_t k = 0; k < 2; ++k)
      EXPECT_NE(lines[k].find("azioni.csv, riga " + std::to_string(k + 1) + ": impossibile disegnare il PNG: " + said),
                std::string::npos) << lines[k];
    EXPECT_NE(std::system(("test -e '" + folder + "/altri/azioni-1.png'").c_str()), 0);
    EXPECT_EQ(std::system(("test -z \"$(ls -A '" + folder + "/tmp')\"").c_str()), 0) << "scratch left in tmp/";
  }
  // A converter whose PNG claims 100 000 × 100 000 pixels in 67 bytes: refused
  // from its header, never decoded (30 GB); one that hangs is waited for once.
  writeFile(folder, "bin/rsvg-convert",
            "#!/bin/sh\nwhile [ \"$1\" != --output ]; do shift; done\nprintf '"
            "\\211\\120\\116\\107\\015\\012\\032\\012\\000\\000\\000\\015\\111\\110\\104\\122\\000\\001\\206\\240"
            "\\000\\001\\206\\240\\010\\002\\000\\000\\000\\047\\060\\234\\237\\000\\000\\000\\000\\111\\104\\101\\124"
            "\\065\\257\\006\\036\\000\\000\\000\\000\\111\\105\\116\\104\\256\\102\\140\\202' > \"$2\"\n");
#ifdef DOMINIO_SANITIZE
  const std::string limit = "";
#else
  const std::string limit = "ulimit -v 400000;";
#endif
  run = batch("--sezioni sezioni.txt --png enorme --format jsonl azioni.csv", limit + scratch + " PATH='" + folder + "/bin'");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.out.find("il PNG di rsvg-convert dichiara 100000 \xc3\x97 100000 pixel invece di 1600 \xc3\x97 1560"),
            std::string::npos) << run.out << run.err;
  writeFile(folder, "bin/rsvg-convert", "#!/bin/sh\nexec /bin/sleep 30\n");
  writeFile(folder, "due.csv", "project;sezione;N_Ed;Mx_Ed;My_Ed;norma;cls;acciaio\nA;P1;-100;10;10;;;\n"
                                "B;T1;-100;10;0;ntc2018;C25/30;B450C\n");
  run = batch("--sezioni sezioni.txt --png lente --format jsonl due.csv",
              scratch + " DOMINIO_PDF_SECONDS=1 PATH='" + folder + "/bin'");
  EXPECT_EQ(run.status, 2);
  const std::vector<std::string> slow = linesOf(run.out);
  ASSERT_EQ(slow.size(), 2u) << run.out;
  EXPECT_NE(slow[0].find("rsvg-convert non ha finito in 1 s"), std::string::npos) << slow[0];
  EXPECT_NE(slow[1].find("rsvg-convert non ha finito in 1 s per un disegno precedente"), std::string::npos) << slow[1];
  EXPECT_EQ(std::system(("test -z \"$(ls -A '" + folder + "/tmp')\"").c_str()), 0) << "scratch left in tmp/";
}

}  // namespace

namespace {

// Sections as drawn where the search over the surface of ultimate planes
// met its edges (a crease of the pivots, a tip, plain concrete's apex, a
// crossing found twice): each row's η, MRd± and NRd against an independent
// strain-compatibility model, every disagreement settled by a third
// computation, to its stated digits.
const char* const edgeSections =
    "sezione A\nrettangolo 470.8 756.5\n"
    "sezione B\npoligono -371.3 -519.4 -204.2 -468.9 -28.3 446.6\n"
    "foro poligono -271.472 -320.467 -202.478 -299.616 -129.851 78.384\n"
    "barra -244.67766058002906 -372.60852699377534 16\nbarra -244.83250628880782 -435.29399152938504 16\n"
    "barra_area -306.87673103200996 -447.67524646122604 201.06\n"
    "sezione C\nrettangolo 298.4 379.7\nrettangolo 1312.9 147.5 0 -263.6\nbarre linea -102.9 143.55 102.9 143.55 4 16\n"
    "barre linea -610.15 -291.05 610.15 -291.05 8 16\nriferimento 0 -166.3006846307848\n"
    "sezione D\npoligono -464.55 -126.63 464.55 126.63 420.18 289.40 65.76 192.78 -216.94 1229.84 -59.24 1272.83 "
    "-111.18 1463.38 -646.84 1317.36 -594.89 1126.81 -437.20 1169.80 -154.50 132.74 -508.92 36.13\n"
    "barra -434.23 -73.59 25\nbarra -222.80 -15.96 25\nbarra -11.36 41.68 25\nbarra 200.07 99.32 25\nbarra 411.51 156.95 25\n"
    "barra -593.80 1287.04 20\nbarra -503.34 1311.70 20\nbarra -412.88 1336.36 20\nbarra -322.42 1361.02 20\n"
    "barra -231.96 1385.68 20\nbarra -141.50 1410.34 20\nriferimento -499.92 949.81\n"
    "sezione E\nrettangolo 148.2 2188.9\nbarre linea 0 -1064.45 0 1064.45 8 12\n"
    "sezione F\nrettangolo 107.1 6933.5\nbarre linea 26.775 -3439.975 26.775 3439.975 11 10\n"
    "barre linea -26.775 -3439.975 -26.775 3439.975 11 10\n"
    "sezione G\npoligono -33.1 2943.9 33.1 2943.9 33.1 -2943.9 -33.1 -2943.9\nbarra 0 0 12\nbarra 0 975.78 12\n"
    "barra 0 -975.78 12\nbarra 0 1951.57 12\nbarra 0 -1951.57 12\nbarra 0 2927.35 12\nbarra 0 -2927.35 12\n"
    "sezione H\npoligono -335.3097238430708 102.5589664353323 -308.01423472682103 -167.56546095675805 "
    "335.3097238430708 -102.5589664353323 387.39735887485347 -618.0339787073102 558.3269228747102 "
    "-600.7619159810793 426.85616369489514 700.312535954967 255.92659969503833 683.040473228736 "
    "308.01423472682103 167.56546095675805\n"
    "sezione I\ncerchio 1587.9 20\nforo cerchio 1194.3 24\nbarre cerchio 0 0 690.7 13 20 0\n";

}  // namespace

TEST_F(BatchTest, SectionsAsDrawnAtTheSearchesEdges) {
  writeFile(folder, "bordi.txt", edgeSections);
  writeFile(folder, "bordi.csv",
            "project;sezione;norma;cls;fck;alpha_cc;gamma_c;gamma_s;acciaio;legge_acciaio;fyk;Rck;eps_cu;eps_su;kc;N_Ed;Mx_Ed;My_Ed\n"
            "semplice;A;ec2;C32/40;;0.605;;;B450A;;;;;;;-4.6;1.7364224958182144;0\n"
            "foro;B;ec2;;;;1.758;;B450C;;;44;;;;0;55.51709871982901;-22.206839487931603\n"
            "T;C;ec2;C90/105;;;1.461;;B450A;c;;;;;;341.6282918541204;-6.408050325199954;0\n"
            "I;D;;;;;;;;;500;30;-0.002;0.0716;0.85;1257.3197902856416;128.21509728009516;109.87751961647734\n"
            "b;E;ntc2018;C25/30;;;;1.04;;b;450;;;;;391.49024193217906;0.00011809059468665835;3.959643303518995e-05\n"
            "c;F;ec2;;13.39;0.632;1.48;;;c;450;;;0.0847;;676.0693931403146;-0.007061509881017097;-0.002999875791732519\n"
            "muro;G;ec2;C80/95;;;;;B450A;c;;;;;;309.5742794818656;5.9e-13;-6.5e-13\n"
            "nudo;H;ntc2018;;77.62;;;;B450A;;;;;;;-0.17603312813599886;-0.0775973124024613;0.02596336859838195\n"
            "anello;I;;;;;;;;;500;30;-0.00507;0.01;1.07;-1000;0;0\n");
  const BatchRun run = batch("--sezioni bordi.txt --format jsonl bordi.csv");
  EXPECT_LE(run.status, 1) << run.err;
  const std::vector<std::string> lines = linesOf(run.out);
  ASSERT_EQ(lines.size(), 9u) << run.out;
  // η: a point within (0.999 of its MRd+; a hole's section at N 0), a first
  // exit taken for the first (unconservative and conservative), near NRd,max.
  const std::pair<int, double> utilisations[] = {{0, 0.507254828}, {1, 0.76257}, {2, 0.36331997},
                                                 {3, 0.99900094}, {4, 0.9999999986}, {5, 1.000000083}};
  for (const auto& [row, eta] : utilisations) {
    SCOPED_TRACE(lines[row]);
    // To the independent value's digits, at most 1e-6.
    EXPECT_NEAR(number(lines[row], "utilisation"), eta, std::max(1e-6 * eta, row == 1 ? 5e-6 : 0.0));
    EXPECT_EQ(jsonValue(lines[row], "exact_check"), eta <= 1 ? "true" : "false");
  }
  // The slender wall just below NRd,max: no piece of cut that is not there.
  EXPECT_NEAR(number(lines[6], "m_rd_min"), -0.0096, 1e-4);
  EXPECT_NEAR(number(lines[6], "m_rd_max"), 0.0096, 1e-4);
  EXPECT_EQ(jsonValue(lines[6], "exact_check"), "true");
  // Plain concrete near N = 0: MRd− within the stress block's reach, η finite and within.
  EXPECT_NEAR(number(lines[7], "m_rd_min"), -0.11365, 1e-5);
  EXPECT_LT(number(lines[7], "utilisation"), 1);
  EXPECT_EQ(jsonValue(lines[7], "exact_check"), "true");
  // NRd,min where the bars do not yield at εc2.
  EXPECT_NEAR(number(lines[8], "n_rd_min"), -15647.23722, 1e-5);
}

// The file's own parameters in a section file (any case): the section's
// defaults, the same record as the row's cells, a row's cell wins, and a
// value out of range names the file's line.
TEST_F(BatchTest, ASectionFileGivesTheFilesParameters) {
  writeFile(folder, "parametri.txt",
            "sezione P\nrettangolo 300 500\nbarre linea -100 -210 100 -210 3 20\nFYK 430\nRck 30\neps_cu -0.0035\n"
            "eps_su 0.01\nkc 0.85\nsezione Q\nrettangolo 300 500\nbarre linea -100 -210 100 -210 3 20\nfyk 6000\n");
  writeFile(folder, "parametri.csv",
            "project;sezione;fyk;Rck;eps_cu;eps_su;kc;N_Ed;Mx_Ed;My_Ed\n"
            "A;P;;;;;;-1000;100;20\n"
            "A;P;430;30;-0.0035;0.01;0.85;-1000;100;20\n"
            "A;P;500;;;;;-1000;100;20\n"
            "A;Q;;30;-0.0035;0.01;0.85;-1000;100;20\n");
  const BatchRun run = batch("--sezioni parametri.txt --format jsonl parametri.csv");
  EXPECT_EQ(run.status, 2) << run.err;
  const std::vector<std::string> lines = linesOf(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  auto withoutRow = [](const std::string& line) { return line.substr(line.find("\"project\"")); };
  EXPECT_EQ(withoutRow(lines[0]), withoutRow(lines[1]));
  // fyk 500 in the row, not the section's 430: more steel strength, more compression.
  EXPECT_LT(number(lines[2], "n_rd_min"), number(lines[0], "n_rd_min") - 10);
  EXPECT_NE(lines[3].find("riga 4: sezione Q: parametri.txt, riga 12: fyk = 6000 fuori"), std::string::npos) << lines[3];
}

// A section as drawn without bars has no steel: its numbers are not asked,
// and where they were left out no steel's value is stated anywhere.
TEST_F(BatchTest, ASectionWithoutBarsNeedsNoSteel) {
  writeFile(folder, "muri.txt",
            "sezione muro\nrettangolo 300 1000\nRck 30\neps_cu -0.0035\nkc 0.85\n"
            "sezione getto\nrettangolo 300 1000\nnorma ntc2018\ncls C25/30\n");
  writeFile(folder, "muri.csv",
            "project;sezione;acciaio;fyk;eps_su;elemento;N_Ed;Mx_Ed;My_Ed\n"
            "A;muro;;;;;-1000;50;0\n"
            "A;muro;;450;0.01;;-1000;50;0\n"
            "A;getto;;;;;-1000;50;0\n"
            "A;getto;B450C;;;;-1000;50;0\n"
            "A;getto;;;;pilastro;-1000;50;0\n");
  const BatchRun run = batch("--sezioni muri.txt --format jsonl --report muri.html muri.csv");
  EXPECT_EQ(run.status, 2) << run.err;
  const std::vector<std::string> lines = linesOf(run.out);
  ASSERT_EQ(lines.size(), 5u) << run.out;
  // Plain concrete under the file's model: NRd,min = −0.83·Rck·kc/1.6·b·h.
  EXPECT_NEAR(number(lines[0], "n_rd_min"), -0.83 * 30 * 0.85 / 1.6 * 300 * 1000 / 1000, 1e-9);
  for (const char* key : {"fyk", "fyd", "eps_yd", "k", "eps_ud", "gamma_s", "steel_law", "steel_grade"}) {
    EXPECT_NE(lines[0].find(std::string("\"") + key + "\":null"), std::string::npos) << key << lines[0];
    EXPECT_NE(lines[2].find(std::string("\"") + key + "\":null"), std::string::npos) << key << lines[2];
  }
  // Steel given is stated as ever, and changes nothing without bars.
  EXPECT_EQ(number(lines[1], "fyk"), 450);
  EXPECT_EQ(number(lines[3], "fyk"), 450);
  for (const char* key : {"utilisation", "n_rd_min", "m_rd_max"}) {
    EXPECT_EQ(number(lines[0], key), number(lines[1], key)) << key;
    EXPECT_EQ(number(lines[2], key), number(lines[3], key)) << key;
  }
  // The code's rules weigh the bars by fyk: asked.
  EXPECT_NE(lines[4].find("valore mancante per fyk"), std::string::npos) << lines[4];
  EXPECT_NE(readFile(folder + "/muri.html").find("nessuna armatura"), std::string::npos);
  EXPECT_NE(batch("--sezioni muri.txt muri.csv").out.find("[NTC 2018 C25/30 senza armatura]"), std::string::npos);
}

// The code's rules beside the ultimate verdict, named by the row or the
// section: the examples' column P1 and a rectangle beam, against values
// worked out by hand; a row is verified where its rules hold too.
TEST_F(BatchTest, TheCodesRulesBesideTheUltimateVerdict) {
  // The examples' P1: 400×600, 4Ø25 + 8Ø20, NTC 2018 C30/37, B450C (law a).
  const std::string p1 =
      "sezione P1\nrettangolo 400 600\nbarra -150 -250 25\nbarra 150 -250 25\nbarra -150 250 25\nbarra 150 250 25\n"
      "barre linea 0 -250 0 250 2 20\nbarre linea -150 -125 -150 125 3 20\nbarre linea 150 -125 150 125 3 20\n"
      "norma ntc2018\ncls C30/37\nacciaio B450C\n";
  writeFile(folder, "colonne.txt", p1);
  writeFile(folder, "regole.csv",
            "project;sezione;elemento;cd;N_Ed;Mx_Ed;My_Ed\n"
            "P;P1;pilastro;;-5700;0;0\n"
            "P;P1;pilastro;;-1500;0;0\n"
            "P;P1;pilastro;A;-2500;0;0\n"
            "P;P1;PILASTRO;b;-2500;0;0\n"
            "P;P1;trave;A;-2500;0;0\n"
            "P;P1;colonna;;-1500;0;0\n");
  BatchRun run = batch("--sezioni colonne.txt regole.csv");
  EXPECT_EQ(run.status, 2) << run.err;
  const std::vector<std::string> text = linesOf(run.out);
  ASSERT_GE(text.size(), 7u) << run.out;
  EXPECT_NE(text[1].find("NON verificata"), std::string::npos) << text[1];
  EXPECT_NE(text[1].find("(pilastro: e0 30,0 mm: M 171,0 > MRd 29,3)"), std::string::npos) << text[1];
  EXPECT_NE(text[2].find(" verificata"), std::string::npos) << text[2];
  EXPECT_NE(text[3].find("(pilastro: \xce\xbd" "d 0,613 > 0,55)"), std::string::npos) << text[3];
  EXPECT_EQ(text[4].find("NON"), std::string::npos) << text[4];
  EXPECT_NE(run.err.find("riga 5: cd A su una trave"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("riga 6: colonna elemento: \"colonna\" non \xc3\xa8 un elemento"), std::string::npos) << run.err;
  // The report: each failing rule in its verdict's cell, and the clauses on its cover.
  run = batch("--sezioni colonne.txt --report regole.html regole.csv");
  const std::string report = readFile(folder + "/regole.html");
  EXPECT_NE(report.find("verificata<br><small>pilastro: e0 30,0 mm: M 171,0 &gt; MRd 29,3</small>"), std::string::npos);
  EXPECT_NE(report.find("pilastro: \xce\xbd" "d 0,613 &gt; 0,55"), std::string::npos);
  for (const char* clause : {"4.1.2.3.4.2", "EC2 &sect;6.1(4)", "4.1.6.1.1", "4.1.6.1.2", "7.4.4.2.2.1", "7.4.6.2.2"})
    EXPECT_NE(report.find(clause), std::string::npos) << clause;
  run = batch("--sezioni colonne.txt --format jsonl regole.csv");
  const std::vector<std::string> lines = linesOf(run.out);
  ASSERT_EQ(lines.size(), 6u) << run.out;
  // The rules' keys after every key of today's, in order.
  EXPECT_LT(lines[0].find("\"alpha_ed\""), lines[0].find("\"elemento\""));
  EXPECT_EQ(lines[0].substr(lines[0].find("\"elemento\"")),
            "\"elemento\":\"pilastro\",\"as_prov\":" + jsonValue(lines[0], "as_prov") +
                ",\"as_comp\":null,\"as_min\":1456.6666666666665,\"as_max\":9600,\"as_check\":true,\"phi_min\":20,"
                "\"phi_check\":true,\"e0\":30,\"m_e0\":171,\"e0_check\":false,\"cd\":null,\"nu_d\":null,"
                "\"nu_d_check\":null,\"rho_l\":null,\"rho_check\":null,\"detailing_check\":false}");
  EXPECT_NEAR(number(lines[0], "as_prov"), 4476.8, 0.05);
  EXPECT_EQ(jsonValue(lines[0], "exact_check"), "true");  // the ultimate check alone
  EXPECT_EQ(jsonValue(lines[1], "detailing_check"), "true");
  EXPECT_NEAR(number(lines[2], "nu_d"), 0.613, 0.0005);
  EXPECT_EQ(jsonValue(lines[2], "nu_d_check"), "false");
  EXPECT_NEAR(number(lines[2], "rho_l"), 0.01865, 0.00001);
  EXPECT_EQ(jsonValue(lines[3], "cd"), "\"B\"");
  EXPECT_EQ(jsonValue(lines[3], "nu_d_check"), "true");
  EXPECT_EQ(jsonValue(lines[4], "elemento"), "null");
  // The section file's own element, a row's cell over it.
  writeFile(folder, "pilastri.txt", p1 + "elemento pilastro\ncd A\n");
  writeFile(folder, "pilastri.csv", "project;sezione;elemento;N_Ed;Mx_Ed;My_Ed\nP;P1;;-2500;0;0\nP;P1;trave;-2500;100;0\n");
  run = batch("--sezioni pilastri.txt --format jsonl pilastri.csv");
  const std::vector<std::string> drawn = linesOf(run.out);
  ASSERT_EQ(drawn.size(), 2u) << run.out << run.err;
  EXPECT_EQ(jsonValue(drawn[0], "nu_d_check"), "false");
  EXPECT_NE(drawn[1].find("cd A su una trave"), std::string::npos) << drawn[1];
  // A rectangle beam: 300×500, 2Ø16 top at 40, 4Ø20 bottom at 45, C30/37: As,min 228.4 mm², d 455, bt 300.
  writeFile(folder, "trave.csv",
            "project;b;h;c_top;c_bot;A_top;A_bot;N_Ed;M_Ed;norma;cls;acciaio;elemento\n"
            "T;300;500;40;45;402.1;1256.6;0;150;ntc2018;C30/37;B450C;trave\n"
            "T;300;500;40;45;0;1256.6;0;-50;ntc2018;C30/37;B450C;trave\n");
  run = batch("--format jsonl trave.csv");
  const std::vector<std::string> beam = linesOf(run.out);
  ASSERT_EQ(beam.size(), 2u) << run.out;
  EXPECT_NEAR(number(beam[0], "as_min"), 228.4, 0.05);
  EXPECT_EQ(jsonValue(beam[0], "as_prov"), "1256.6");
  EXPECT_EQ(jsonValue(beam[0], "as_comp"), "402.1");
  EXPECT_EQ(jsonValue(beam[0], "as_check"), "true");
  EXPECT_EQ(jsonValue(beam[0], "phi_check"), "null");
  // Hogging with no top bar: no stretched steel, the rule fails.
  EXPECT_EQ(jsonValue(beam[1], "as_check"), "false");
  EXPECT_EQ(jsonValue(beam[1], "as_prov"), "0");
}

// A run whose standard error is a pipe nobody reads (its writes blocked)
// ends on SIGTERM within a second, by the signal, as any run does.
TEST_F(BatchTest, ASignalEndsARunWhoseStandardErrorIsFull) {
  std::string table = tableHeader;
  for (int k = 0; k < 50000; ++k) table += "P" + std::to_string(k) + ";300;500;40;40;942;1256;430;30;x;200;-0.0035;0.01;0.85\n";
  writeFile(folder, "errori.csv", table);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int devNull = open("/dev/null", O_WRONLY);
    if (chdir(folder.c_str()) != 0 || devNull < 0 || dup2(devNull, 1) < 0 || dup2(pipeEnds[1], 2) < 0) _exit(127);
    close(pipeEnds[0]);
    execl(BATCH_PATH, "dominio-mn-batch", "errori.csv", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeEnds[1]);
  // 50 000 messages fill the pipe long before a second is out.
  usleep(1000000);
  ASSERT_EQ(kill(child, SIGTERM), 0);
  int status = 0;
  bool ended = false;
  for (int k = 0; k < 300 && !ended; ++k) {
    ended = waitpid(child, &status, WNOHANG) == child;
    if (!ended) usleep(10000);
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  close(pipeEnds[0]);
  ASSERT_TRUE(ended) << "still running 3 s after SIGTERM";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

// The prepared sections as drawn are kept for the whole run, whatever the
// rows' order, within the cache's budget: beyond it the least recently used
// goes, and a row's numbers never depend on what the cache held.
TEST(DrawnCacheTest, KeepsEachSectionWithinItsBudget) {
  const SectionFile file = readSectionFile(textSource(std::string(drawnColumnFile).substr(0, std::string(drawnColumnFile).find("\nsezione rotta")) +
                                                      "\nsezione palo\ncerchio 800 64\nforo cerchio 500 64\nbarre cerchio 0 0 325 16 20\n"),
                                           "sezioni.txt");
  ASSERT_EQ(file.sections.size(), 3u);
  MaterialChoice choice;
  choice.code = DesignCode::ntc2018;
  choice.concreteClass = "C30/37";
  choice.steelGrade = "B450C";
  unsigned actions = 0;
  for (int k = 0; k < sectionFieldCount; ++k)
    if (sectionFields[k].member == &SectionData::designAxialForce || sectionFields[k].member == &SectionData::designMoment)
      actions |= 1u << k;
  auto check = [&](DrawnCache& cache, size_t section, bool& fresh) {
    SectionData numbers;
    numbers.designAxialForce = -1000, numbers.designMoment = 80;
    BatchRecord r;
    fresh = checkDrawnRecord(r, numbers, file.sections[section], choice, cache, actions, 40).freshResistance;
    EXPECT_TRUE(r.error.empty()) << r.error;
    return r.check.exact.utilisation;
  };
  DrawnCache unbounded;
  bool fresh = false;
  const double expected[3] = {check(unbounded, 0, fresh), check(unbounded, 1, fresh), check(unbounded, 2, fresh)};
  // Rows in turn: each section prepared once.
  for (size_t section : {0, 1, 2, 0, 1, 2}) {
    EXPECT_EQ(check(unbounded, section, fresh), expected[section]);
    EXPECT_FALSE(fresh) << section;
  }
  // Room for two: the least recently used goes.
  DrawnCache small;
  small.budget = unbounded.entries[0].bytes + unbounded.entries[1].bytes + unbounded.entries[2].bytes - 1;
  for (size_t section : {0, 1, 0, 2}) check(small, section, fresh);
  ASSERT_EQ(small.entries.size(), 2u);
  EXPECT_LE(small.bytes, small.budget);
  std::vector<std::string> kept;
  for (const DrawnCache::Entry& e : small.entries) kept.push_back(e.name);
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"P1", "palo"}));
  EXPECT_EQ(check(small, 1, fresh), expected[1]);
  EXPECT_TRUE(fresh);
}

TEST(ResistanceCacheTest, KeepsRectanglesInTurnWithinItsBudget) {
  // Six rectangles (one only in its steel's yield strength, one in its εcu) under the file's parameters.
  std::vector<SectionData> sections(6, workedExample());
  sections[1].height += 100;
  sections[2].steelYieldStrength = 450;
  sections[3].concreteUltimateStrain = -0.003;
  sections[4].width += 50, sections[4].bottomSteelArea += 400;
  sections[5].topCover += 10;
  auto check = [&](ResistanceCache& cache, size_t section, double n, bool& fresh) {
    SectionData s = sections[section];
    s.designAxialForce = n;
    BatchRecord r;
    fresh = checkRecordSection(r, s, MaterialChoice{}, cache).freshResistance;
    EXPECT_TRUE(r.error.empty()) << r.error;
    return r.check.exact.utilisation;
  };
  // Each section's η at two axial forces, worked out alone.
  std::vector<std::array<double, 2>> alone;
  for (size_t k = 0; k < sections.size(); ++k) {
    bool fresh = false;
    ResistanceCache own;
    alone.push_back({check(own, k, -500, fresh), check(own, k, 200, fresh)});
    EXPECT_FALSE(fresh);
  }
  // Rows in turn: each section worked out once, then taken from the cache.
  ResistanceCache cache;
  bool fresh = false;
  for (int round = 0; round < 3; ++round)
    for (size_t k = 0; k < sections.size(); ++k) {
      EXPECT_EQ(check(cache, k, round % 2 ? 200 : -500, fresh), alone[k][round % 2]) << k;
      EXPECT_EQ(fresh, round == 0) << round << " " << k;
    }
  // Room for one set of four. Once it is full, a section is kept from its
  // second row, in place of the least recently used; every η stays its own.
  ResistanceCache small;
  small.budget = 1;
  auto expectFresh = [&](std::initializer_list<size_t> rows, bool expected) {
    for (size_t k : rows) {
      EXPECT_EQ(check(small, k, 200, fresh), alone[k][1]) << k;
      EXPECT_EQ(fresh, expected) << k;
    }
  };
  expectFresh({0, 1, 2, 3, 4, 5}, true);
  ASSERT_EQ(small.entries.size(), ResistanceCache::ways);
  expectFresh({5}, false);        // the last section worked out, kept or not
  expectFresh({4}, true);         // its second row: kept, in place of 0
  expectFresh({1, 2, 3, 4}, false);
  expectFresh({0}, true);
}

// A table's rows on one thread or several: the same bytes on standard output
// and error, the same exit status, the same tables, pictures and report,
// whatever the rows' mix (rectangles with nodes outside the exact domain,
// sections as drawn in turn, rows in error, materials of the codes).
/// Runs `names` (the mixed table, or its first hundred rows with PNG pictures)
/// on one thread, two and seven, and compares every output.
void expectTheSameBytesOnEveryNumberOfThreads(const BatchTest& test, const std::string& folder,
                                             std::initializer_list<const char*> names) {
  auto batch = [&](const std::string& arguments) { return test.batch(arguments); };
  writeFile(folder, "sezioni.txt", drawnColumnFile);
  std::string table = "project;label;sezione;b;h;c_top;c_bot;A_top;A_bot;fyk;Rck;N_Ed;M_Ed;eps_cu;eps_su;kc;My_Ed;norma;cls;acciaio\n";
  for (int k = 0; k < 400; ++k) {
    const std::string n = std::to_string(-3000 + 17 * k), m = std::to_string(k % 37 * 9 - 150);
    // Runs of seven rows of a section: a section's picture and report page group them.
    switch (k / 7 % 5) {
    case 0: table += "R" + std::to_string(k / 35 % 3) + ";c" + std::to_string(k) + ";;300;" + std::to_string(500 + k / 35 % 3 * 50) +
                     ";45;45;1257;1257;450;30;" + n + ";" + m + ";-0.003;0.01;0.85;;;;\n"; break;
    case 1: table += "P;c" + std::to_string(k) + ";P1;;;;;;;;;" + n + ";" + m + ";;;;" + std::to_string(k % 11 * 20 - 100) +
                     ";;;\n"; break;
    case 2: table += "T;c" + std::to_string(k) + ";T1;;;;;;;;;" + n + ";" + m + ";;;;0;ntc2018;C30/37;B450C\n"; break;
    case 3: table += "X;c" + std::to_string(k) + ";;300;500;40;40;942;1256;430;30;x;1;-0.0035;0.01;0.85;;;;\n"; break;
    default: table += "C;c" + std::to_string(k) + ";;400;400;50;50;1000;1000;450;30;" + n + ";" + m +
                      ";-0.0035;0.01;0.85;;ec2;C35/45;B450C\n"; break;
    }
  }
  writeFile(folder, "misto.csv", table);
  // The first hundred rows again with PNG pictures (drawn by rsvg-convert for the sections as drawn).
  size_t hundred = 0;
  for (int k = 0; k <= 100; ++k) hundred = table.find('\n', hundred) + 1;
  writeFile(folder, "cento.csv", table.substr(0, hundred));
  // Threads, and the rows in a window when not the run's own (windows of a few chunks: many turns of the pipeline).
  auto run = [&](const std::string& jobs, const std::string& name, const std::string& window = "") {
    const std::string out = "j" + jobs + "w" + window + name;
    const bool png = name == "cento.csv";
    const std::string environment = window.empty() ? "" : "DOMINIO_BATCH_WINDOW_ROWS=" + window;
    BatchRun r = test.batch("--jobs " + jobs + " --sezioni sezioni.txt --svg " + out + "-svg --tables " + out + "-tab " +
                       (png ? "--png " + out + "-png " : std::string()) + "--report " + out + ".html --format jsonl " + name, environment);
    std::string files;
    for (const char* kind : {"-svg", "-tab", "-png"}) {
      if (!png && std::string(kind) == "-png") continue;
      BatchRun list = batch("ls " + out + kind + " | head -1000 >/dev/null; cd " + out + kind + " && cat $(ls)");
      files += list.out;
    }
    // The report but for its date.
    std::string report = readFile(folder + "/" + out + ".html");
    const size_t date = report.find("Data: ");
    if (date != std::string::npos) report.erase(date, report.find("&middot;", date) - date);
    report.erase(0, report.find("</style>"));
    return std::tuple{r.status, r.out, r.err, files, report};
  };
  for (const char* name : names) {
    const auto one = run("1", name);
    EXPECT_EQ(std::get<0>(one), 2);
    EXPECT_EQ(linesOf(std::get<1>(one)).size(), name == std::string("misto.csv") ? 400u : 100u);
    EXPECT_NE(std::get<2>(one).find("fuori dal dominio esatto"), std::string::npos);  // nodes outside, said once a section
    for (auto [jobs, window] : {std::pair{"2", ""}, {"7", ""}, {"2", "40"}, {"3", "1"}}) {
      const auto many = run(jobs, name, window);
      EXPECT_EQ(std::get<0>(many), std::get<0>(one)) << jobs << name;
      EXPECT_EQ(std::get<1>(many), std::get<1>(one)) << jobs << name;
      EXPECT_EQ(std::get<2>(many), std::get<2>(one)) << jobs << name;
      EXPECT_EQ(std::get<3>(many), std::get<3>(one)) << jobs << name;
      EXPECT_EQ(std::get<4>(many), std::get<4>(one)) << jobs << name;
    }
  }
}

TEST_F(BatchTest, EveryNumberOfThreadsWritesTheSameBytes) {
  expectTheSameBytesOnEveryNumberOfThreads(*this, folder, {"misto.csv"});
  // Not a whole number from 1: a usage error, nothing written.
  for (const char* bad : {"0", "-1", "due", "1.5", "99999"}) {
    const BatchRun r = batch(std::string("--jobs ") + bad + " misto.csv");
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_EQ(r.out, "") << bad;
    EXPECT_NE(r.err.find("--jobs"), std::string::npos) << bad << r.err;
  }
}

TEST_F(BatchTest, EveryNumberOfThreadsDrawsTheSamePictures) {
  expectTheSameBytesOnEveryNumberOfThreads(*this, folder, {"cento.csv"});
}
