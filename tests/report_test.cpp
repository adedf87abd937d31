// The batch's pictures and report as their readers meet them: the SVG through a
// validating XML parser, the report in a real browser (headless Chromium).
#include "png/png_image.h"
#include "tests/pty_session.h"
#include "tests/worked_example.h"

#include <gtest/gtest.h>

#include <ctime>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <sys/stat.h>

namespace {

constexpr const char* svgDtd = "/usr/share/xml/w3c-sgml-lib/schema/dtd/REC-SVG11-20110816/svg11.dtd";

/// What a shell command prints on standard output, and its status.
std::pair<std::string, int> run(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {"", -1};
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  int status = pclose(pipe);
  return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

bool isInstalled(const std::string& program) { return run("command -v " + program + " >/dev/null 2>&1").second == 0; }

struct PicturesTest : ::testing::Test {
  std::string folder = makeTempFolder();
  void SetUp() override {
    writeFile(folder, "trave.txt", workedExampleFile);
    writeFile(folder, "debole.txt", replaceLine(workedExampleFile, 11, "290"));  // not verified
    writeFile(folder, "rotto.txt", replaceLine(workedExampleFile, 5, "600"));    // covers deeper than h
  }
  void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

  int batch(const std::string& arguments) const {
    return run("cd '" + folder + "' && '" BATCH_PATH "' " + arguments + " > /dev/null 2>&1").second;
  }

  /// An XPath string expression evaluated on a file of the folder.
  std::string xpath(const std::string& file, const std::string& expression) const {
    std::string value = run("xmllint --nonet --xpath \"" + expression + "\" '" + folder + "/" + file + "' 2>/dev/null").first;
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }
};

/// Parses "x,y x,y ..." into pairs.
std::vector<std::pair<double, double>> pointsOf(const std::string& text) {
  std::vector<std::pair<double, double>> points;
  std::istringstream in(text);
  std::string pair;
  while (in >> pair) {
    size_t comma = pair.find(',');
    points.emplace_back(std::stod(pair.substr(0, comma)), std::stod(pair.substr(comma + 1)));
  }
  return points;
}

/// A tick's label as a number: the minus sign is U+2212.
double labelValue(std::string text) {
  size_t minus = text.find("\xe2\x88\x92");
  if (minus != std::string::npos) text.replace(minus, 3, "-");
  return std::stod(text);
}

/// The straight line through (value, position) pairs: position = a + b × value.
std::pair<double, double> fitLine(const std::vector<std::pair<double, double>>& ticks) {
  double n = static_cast<double>(ticks.size()), sv = 0, sp = 0, svv = 0, svp = 0;
  for (auto [v, p] : ticks) sv += v, sp += p, svv += v * v, svp += v * p;
  double b = (n * svp - sv * sp) / (n * svv - sv * sv);
  return {(sp - b * sv) / n, b};
}

TEST_F(PicturesTest, TheSvgIsValidAndPutsTheDomainWhereItIs) {
  if (!isInstalled("xmllint")) GTEST_SKIP() << "xmllint is not installed (./dev.sh installs libxml2-utils)";
  ASSERT_EQ(mkdir((folder + "/svg").c_str(), 0755), 0);
  ASSERT_EQ(batch("--svg svg trave.txt"), 0);
  auto [message, valid] =
      run(std::string("xmllint --noout --nonet --dtdvalid ") + svgDtd + " '" + folder + "/svg/trave.svg' 2>&1");
  EXPECT_EQ(valid, 0) << message;

  // The axes' ticks give the scale: read them back, as a reader of the picture would.
  const std::string ticks = "//*[local-name()='g'][@id='assi']/*[local-name()='text']";
  int count = std::stoi(xpath("svg/trave.svg", "count(" + ticks + ")"));
  std::vector<std::pair<double, double>> nTicks, mTicks;
  for (int i = 1; i <= count; ++i) {
    std::string tick = "(" + ticks + ")[" + std::to_string(i) + "]";
    std::string label = xpath("svg/trave.svg", "string(" + tick + ")");
    std::string anchor = xpath("svg/trave.svg", "string(" + tick + "/@text-anchor)");
    if (label == "0" || label.find('[') != std::string::npos) continue;  // the origin and the axis titles
    double x = std::stod(xpath("svg/trave.svg", "string(" + tick + "/@x)"));
    double y = std::stod(xpath("svg/trave.svg", "string(" + tick + "/@y)"));
    if (anchor == "middle") nTicks.emplace_back(labelValue(label), x);
    else mTicks.emplace_back(labelValue(label), y - 4);
  }
  ASSERT_GE(nTicks.size(), 4u);
  ASSERT_GE(mTicks.size(), 4u);
  auto [nOrigin, nScale] = fitLine(nTicks);
  auto [mOrigin, mScale] = fitLine(mTicks);
  auto toN = [&](double x) { return (x - nOrigin) / nScale; };
  auto toM = [&](double y) { return (y - mOrigin) / mScale; };

  // The twelve nodes of the worked example (three decimals).
  const double nodes[12][2] = {{821.861, 24.656},    {633.461, 64.220},     {-265.717, 249.366},
                               {-845.834, 293.263},  {-1829.997, 160.647},  {-2028.834, 126.687},
                               {-2806.080, -24.656}, {-2128.659, -155.036}, {-1947.405, -185.303},
                               {-1080.652, -293.263}, {-500.534, -249.366}, {570.661, -28.096}};
  auto polygon = pointsOf(xpath("svg/trave.svg", "string(//*[local-name()='polygon'][@id='nodi']/@points)"));
  ASSERT_EQ(polygon.size(), 12u);
  for (size_t k = 0; k < 12; ++k) {
    EXPECT_NEAR(toN(polygon[k].first), nodes[k][0], 0.02) << "node " << k + 1;
    EXPECT_NEAR(toM(polygon[k].second), nodes[k][1], 0.02) << "node " << k + 1;
  }
  // The boundary: its N range, and its highest and lowest M at N = −1000 (independent values).
  auto boundary = pointsOf(xpath("svg/trave.svg", "string(//*[local-name()='polygon'][@id='dominio-esatto']/@points)"));
  ASSERT_GE(boundary.size(), 300u);  // distinct points, dense enough to read MRd off
  double nMin = 1e9, nMax = -1e9, mHigh = -1e9, mLow = 1e9;
  for (size_t i = 0; i < boundary.size(); ++i) {
    double n = toN(boundary[i].first), m = toM(boundary[i].second);
    nMin = std::min(nMin, n), nMax = std::max(nMax, n);
    auto [x2, y2] = boundary[(i + 1) % boundary.size()];
    double n2 = toN(x2), m2 = toM(y2);
    if ((n - -1000) * (n2 - -1000) <= 0 && n != n2) {
      double at = m + (m2 - m) * (-1000 - n) / (n2 - n);
      mHigh = std::max(mHigh, at), mLow = std::min(mLow, at);
    }
  }
  EXPECT_NEAR(nMin, -2806.0796196, 0.02);
  EXPECT_NEAR(nMax, 821.8608696, 0.02);
  EXPECT_NEAR(mHigh, 274.3665103, 0.5);
  EXPECT_NEAR(mLow, -292.3764278, 0.5);
}

// Sections as drawn at their edges: plain concrete, one bar, bars on one
// line, a kilometre-wide section under actions of 1e300, a section of a
// hundredth of a millimetre, a row that names no section. The batch ends
// (errors named), and each picture is valid SVG 1.1 with finite numbers.
TEST_F(PicturesTest, DrawnPicturesOfSectionsAtTheirEdgesAreValid) {
  if (!isInstalled("xmllint")) GTEST_SKIP() << "xmllint is not installed (./dev.sh installs libxml2-utils)";
  writeFile(folder, "sezioni.txt",
            "sezione nuda\nrettangolo 300 500\nnorma ntc2018\ncls C25/30\nacciaio B450C\n\n"
            "sezione una\nrettangolo 300 500\nbarra 0 -200 20\nnorma ntc2018\ncls C25/30\nacciaio B450C\n\n"
            "sezione enorme\nrettangolo 1e6 1e6\nbarra 0 0 1000\nnorma ntc2018\ncls C25/30\nacciaio B450C\n\n"
            "sezione minuscola\nrettangolo 0.01 0.01\nbarra 0 0 0.001\nnorma ntc2018\ncls C25/30\nacciaio B450C\n\n"
            "sezione riga\nrettangolo 300 300\nbarre linea -100 0 100 0 5 20\nnorma ntc2018\ncls C25/30\nacciaio B450C\n");
  writeFile(folder, "azioni.csv",
            "project;sezione;N_Ed;Mx_Ed;My_Ed\nA;nuda;-100;10;5\nA;nuda;0;0;0\nB;una;-200;30;-20\nB;una;50;0;0\n"
            "C;enorme;-1e9;1e9;1e9\nC;enorme;1e300;1e300;-1e300\nD;minuscola;-0.0001;0.000001;0\nE;riga;-500;0;40\n"
            "E;riga;400;0;0\nE;riga;-2000;20;20\nF;nessuna;1;1;1\n");
  EXPECT_EQ(batch("--sezioni sezioni.txt --svg svg --report r.html azioni.csv"), 2);  // the unknown section's row
  int pictures = 0;
  for (const char* name : {"azioni-1", "azioni-3", "azioni-5", "azioni-7", "azioni-8"}) {
    const std::string path = folder + "/svg/" + name + ".svg";
    const std::string svg = readFile(path);
    ASSERT_FALSE(svg.empty()) << name;
    ++pictures;
    auto [message, valid] = run(std::string("xmllint --noout --nonet --dtdvalid ") + svgDtd + " '" + path + "' 2>&1");
    EXPECT_EQ(valid, 0) << name << ": " << message;
    for (const char* word : {"nan", "inf", "NaN", "Inf"}) EXPECT_EQ(svg.find(word), std::string::npos) << name << ": " << word;
  }
  EXPECT_EQ(pictures, 5);
  EXPECT_NE(readFile(folder + "/r.html").find("nessuna"), std::string::npos);
}

/// Headless Chromium, as the machine's probe runs it: no sandbox for root, no network chatter.
std::string chromium(const std::string& profile, const std::string& arguments) {
  return "HOME='" + profile + "' timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic "
         "--no-first-run --disable-background-networking --disable-component-update --disable-sync "
         "--disable-dev-shm-usage --user-data-dir='" + profile + "/profilo' " + arguments + " 2>/dev/null";
}

/// Every word box of a PDF (pdftotext -bbox) inside its page and on no
/// other word (text drawn over a number hides its sign); the count of words.
int expectWordsOnTheirPages(const std::string& bboxes, const std::string& pdf) {
  auto attribute = [](const std::string& tag, const char* name) {
    const size_t at = tag.find(std::string(" ") + name + "=\"");
    return at == std::string::npos ? NAN : std::stod(tag.substr(at + std::strlen(name) + 3));
  };
  struct Word {
    double x0, y0, x1, y1;
    std::string text;
  };
  std::vector<Word> page;
  // Boxes of neighbouring glyphs may touch and a subscript tuck under its letter: a point of overlap is allowed.
  auto expectApart = [&] {
    for (size_t i = 0; i < page.size(); ++i)
      for (size_t k = i + 1; k < page.size(); ++k) {
        const Word &a = page[i], &b = page[k];
        const double across = std::min(a.x1, b.x1) - std::max(a.x0, b.x0), down = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
        EXPECT_FALSE(across > 1 && down > 1) << pdf << ": \"" << a.text << "\" drawn over \"" << b.text << "\"";
      }
    page.clear();
  };
  double pageWidth = 0, pageHeight = 0;
  int words = 0;
  for (size_t at = 0; (at = bboxes.find('<', at)) != std::string::npos; ++at) {
    const std::string tag = bboxes.substr(at, bboxes.find('>', at) - at);
    if (tag.rfind("<page ", 0) == 0) {
      expectApart();
      pageWidth = attribute(tag, "width"), pageHeight = attribute(tag, "height");
    } else if (tag.rfind("<word ", 0) == 0) {
      ++words;
      EXPECT_TRUE(attribute(tag, "xMin") >= 0 && attribute(tag, "yMin") >= 0 && attribute(tag, "xMax") <= pageWidth &&
                  attribute(tag, "yMax") <= pageHeight)
          << pdf << ": " << tag << " on a page of " << pageWidth << " x " << pageHeight;
      const size_t close = bboxes.find('<', at + tag.size());
      page.push_back({attribute(tag, "xMin"), attribute(tag, "yMin"), attribute(tag, "xMax"), attribute(tag, "yMax"),
                      bboxes.substr(at + tag.size() + 1, close - at - tag.size() - 1)});
    }
  }
  expectApart();
  return words;
}

struct BrowserTest : PicturesTest {
  void SetUp() override {
    if (!isInstalled("chromium")) GTEST_SKIP() << "Chromium is not installed (./dev.sh installs it)";
    PicturesTest::SetUp();
  }
};

/// What Chromium finds as it lays out the report's pictures (`pictures`):
/// a text outside its picture, or a label (`labels`) on another or on one of
/// `others`; `more` adds checks of its own. "esito[]" when nothing is wrong.
std::string labelProblems(std::string html, const std::string& pictures, const std::string& labels,
                          const std::string& others, const std::string& more) {
  html.insert(html.rfind("</body>"), R"(<pre id="esito"></pre><script>
const found = [];
const boxOf = (e) => { const b = e.getBBox(); return [b.x, b.y, b.x + b.width, b.y + b.height]; };
const meets = (a, b) => a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
for (const svg of document.querySelectorAll(')" + pictures + R"(')) {
  const v = svg.viewBox.baseVal;
  for (const t of svg.querySelectorAll('text')) {
    const [l, top, r, bottom] = boxOf(t);
    if (l < v.x - 0.5 || top < v.y - 0.5 || r > v.x + v.width + 0.5 || bottom > v.y + v.height + 0.5)
      found.push('clipped: ' + t.textContent);
  }
  const labels = [...svg.querySelectorAll(')" + labels + R"(')];
  const others = [...svg.querySelectorAll(')" + others + R"(')];
  labels.forEach((t, k) => {
    for (const o of [...others, ...labels.slice(k + 1)]) if (meets(boxOf(t), boxOf(o))) found.push('overprinted: ' + t.textContent + ' on ' + (o.textContent || o.tagName));
  });
  )" + more + R"(
}
document.getElementById('esito').textContent = 'esito[' + found.join('; ') + ']';
</script>)");
  const std::string folder = makeTempFolder();
  writeFile(folder, "misura.html", html);
  const std::string dom = run(chromium(folder, "--dump-dom 'file://" + folder + "/misura.html'")).first;
  std::system(("rm -rf '" + folder + "'").c_str());
  const size_t at = dom.find("esito[");
  return at == std::string::npos ? "the page's script did not run" : dom.substr(at, dom.find(']', at) - at + 1);
}

TEST_F(BrowserTest, TheReportPrintsAPageForTheSummaryAndOnePerSection) {
  if (!isInstalled("pdfinfo")) GTEST_SKIP() << "pdfinfo is not installed (./dev.sh installs poppler-utils)";
  ASSERT_EQ(batch("--report relazione.html trave.txt debole.txt rotto.txt"), 2);
  run(chromium(folder, "--no-pdf-header-footer --print-to-pdf='" + folder + "/relazione.pdf' 'file://" + folder +
                           "/relazione.html'"));
  auto [info, status] = run("pdfinfo '" + folder + "/relazione.pdf'");
  ASSERT_EQ(status, 0) << "no PDF";
  EXPECT_NE(info.find("Pages:           4\n"), std::string::npos) << info;
}

// --pdf prints the report itself: the front page and one page per section;
// without Chromium a clear error and no file.
TEST_F(BrowserTest, ThePdfIsPrintedByTheBatch) {
  if (!isInstalled("pdftotext")) GTEST_SKIP() << "pdftotext is not installed (./dev.sh installs poppler-utils)";
  ASSERT_EQ(batch("--pdf relazione.pdf trave.txt debole.txt"), 1);
  auto [info, status] = run("pdfinfo '" + folder + "/relazione.pdf'");
  ASSERT_EQ(status, 0) << "no PDF";
  EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
  const std::string text = run("pdftotext '" + folder + "/relazione.pdf' -").first;
  for (const char* words : {"Progettista", "Stato di deformazione", "Materiali: file di dati", "Verifica ai 12 nodi",
                            "Pagina 1 di 3", "Pagina 2 di 3", "Pagina 3 di 3"})
    EXPECT_NE(text.find(words), std::string::npos) << words;
  // Every page's header: the project and the date, in the Italian form.
  size_t headers = 0;
  for (size_t at = 0; (at = text.find("Trave T1 - sezione in campata", at)) != std::string::npos; ++at) ++headers;
  EXPECT_GE(headers, 3u) << text;
  char today[16];
  const std::time_t now = std::time(nullptr);
  std::strftime(today, sizeof today, "%d/%m/%Y", std::localtime(&now));
  EXPECT_NE(text.find(today), std::string::npos) << today;
  EXPECT_EQ(run("ls -A '" + folder + "' | grep -c '^\\.'").first, "0\n") << "a temporary file left behind";
  // The strain state at failure of the worked example, as printed.
  for (const char* value : {"320,6", "0,697", "-3,06", "1,52", "304,3", "-373,9"})
    EXPECT_NE(text.find(value), std::string::npos) << value;
  // No word runs outside its page, not even a name of 150 letters without a
  // blank: every text box lies within its page's.
  const std::string longName(150, 'X');
  writeFile(folder, "lungo.csv", "project;label;b;h;c_top;c_bot;A_top;A_bot;fyk;Rck;N_Ed;M_Ed;eps_cu;eps_su;kc\n"
                                 "P" + longName + ";C" + longName + ";300;500;40;40;942;1256;430;30;-1000;200;-0.0035;0.01;0.85\n");
  ASSERT_EQ(batch("--pdf lungo.pdf lungo.csv"), 0);
  for (const char* pdf : {"relazione.pdf", "lungo.pdf"})
    EXPECT_GT(expectWordsOnTheirPages(run("pdftotext -bbox '" + folder + "/" + pdf + "' -").first, pdf), 200) << pdf;

  const std::string message =
      run("cd '" + folder + "' && PATH=/nonexistent '" BATCH_PATH "' --pdf altro.pdf trave.txt 2>&1 >/dev/null; echo $?").first;
  EXPECT_NE(message.find("Chromium non trovato"), std::string::npos) << message;
  EXPECT_NE(message.find("\n2\n"), std::string::npos) << message;
  EXPECT_NE(run("test -e '" + folder + "/altro.pdf'").second, 0);
}

// A table of several sections, per-row codes and labels, as a checker reads it
// printed: the materials the records used on the front page, the project in
// every page's header, sections titled by their project and labels naming
// only combinations, the moments' reference point, no twelve-node construct
// under a code, and a long label that keeps the verdicts on the page.
TEST_F(BrowserTest, ThePrintedReportStatesWhatWasComputed) {
  if (!isInstalled("pdftotext")) GTEST_SKIP() << "pdftotext is not installed (./dev.sh installs poppler-utils)";
  const std::string longLabel(90, 'L');
  writeFile(folder, "scuola.csv",
            "project;label;b;h;c_top;c_bot;A_top;A_bot;fyk;Rck;N_Ed;M_Ed;eps_cu;eps_su;kc;norma;cls;acciaio\n"
            "Scuola via Roma - corpo B;T12 campata - SLU1;300;500;40;40;942;1256;;;-1000;200;;;;ntc2018;C25/30;B450C\n"
            "Scuola via Roma - corpo B;" + longLabel + ";300;500;40;40;942;1256;;;-800;150;;;;ntc2018;C25/30;B450C\n"
            "Scuola via Roma - pilastro P3;P3 - SLU2;300;500;45;45;1257;1257;;;-1200;150;;;;ec2;C30/37;B450C\n"
            "Scuola via Roma - trave T7;T7 - SLU1;300;500;40;40;942;1256;430;30;-1000;200;-0.0035;0.01;0.85;;;\n");
  ASSERT_EQ(batch("--report scuola.html --pdf scuola.pdf scuola.csv"), 0);
  const std::string html = readFile(folder + "/scuola.html");
  for (size_t at = 0; (at = html.find("<h2>", at)) != std::string::npos; ++at) {
    const std::string title = html.substr(at, html.find("</h2>", at) - at);
    EXPECT_EQ(title.find("SLU"), std::string::npos) << "a label titles a section: " << title;
    EXPECT_NE(title.find("Scuola via Roma"), std::string::npos) << title;
  }
  auto [info, status] = run("pdfinfo '" + folder + "/scuola.pdf'");
  ASSERT_EQ(status, 0) << "no PDF";
  const int pages = std::stoi(info.substr(info.find("Pages:") + 6));
  EXPECT_EQ(pages, 4) << info;
  // A page's words in reading order, line ends as blanks: a phrase may wrap.
  auto pageText = [&](int page) {
    std::string text = run("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + folder +
                           "/scuola.pdf' -").first;
    for (char& c : text)
      if (c == '\n') c = ' ';
    return text;
  };
  const std::string front = pageText(1);
  for (const char* words : {"NTC 2018: C25/30", "EC2: C30/37", "parametri del file di dati",
                            "M riferito al baricentro geometrico della sezione di calcestruzzo", "10"})
    EXPECT_NE(front.find(words), std::string::npos) << words << "\n" << front;
  EXPECT_EQ(front.find("16 unit"), std::string::npos);
  for (int page = 1; page <= pages; ++page) {
    const std::string text = pageText(page);
    SCOPED_TRACE(page);
    // The header: the project (the first section's), never a combination's label.
    EXPECT_EQ(text.find("Scuola via Roma - corpo B"), 0u) << text.substr(0, 200);
    if (page == 1) continue;
    EXPECT_NE(text.find("M riferito al baricentro geometrico"), std::string::npos);
    // The twelve nodes only on the page of the data file's own model.
    EXPECT_EQ(text.find("12 nodi") != std::string::npos, page == 4) << text;
  }
  // The combinations' page: the long label wraps, both verdicts stay on it.
  const std::string combinations = pageText(2);
  EXPECT_NE(combinations.find("SLU1"), std::string::npos) << "the combination's label";
  EXPECT_NE(combinations.find("2 di 2 combinazioni verificate"), std::string::npos) << combinations;
  size_t verdicts = 0;
  for (size_t at = 0; (at = combinations.find("verificata", at)) != std::string::npos; ++at) ++verdicts;
  EXPECT_GE(verdicts, 2u) << combinations;
  EXPECT_GT(expectWordsOnTheirPages(run("pdftotext -bbox '" + folder + "/scuola.pdf' -").first, "scuola.pdf"), 300);
}

// The pictures as a browser lays their text out: in the sketch of a 400-mm
// section no label runs past the picture's edge; in the domain no label of a
// combination lies on a node's number, a tick's label or another mark, and
// the combinations' marks are drawn unlike the nodes'.
TEST_F(BrowserTest, PictureLabelsAreNeitherClippedNorOverprinted) {
  std::string rows = "project;label;b;h;c_top;c_bot;A_top;A_bot;fyk;Rck;N_Ed;M_Ed;eps_cu;eps_su;kc\n";
  // Actions on and around the nodes of a column, where the marks crowd.
  const double actions[][2] = {{-1200, 150}, {-1210, 152}, {-1190, 148}, {-2000, 160}, {-600, 200}, {0, 100},
                               {-3000, 100}, {-3100, 90}, {400, 20}, {-1500, -150}, {-1520, -150}, {-200, -190}};
  for (const auto& a : actions)
    rows += "Pilastro 400;;400;500;45;45;1257;1257;450;30;" + std::to_string(a[0]) + ";" + std::to_string(a[1]) +
            ";-0.003;0.01;0.85\n";
  writeFile(folder, "pilastro.csv", rows);
  ASSERT_LE(batch("--report p.html pilastro.csv"), 1);
  // A script measures every text as laid out and writes what it found into the page.
  std::string html = readFile(folder + "/p.html");
  EXPECT_EQ(labelProblems(html, "svg", "#azioni text", "#assi text, #numeri-nodi text, #numeri-nodi circle, #azioni path",
                          "if (svg.querySelector('#azioni circle')) found.push('a combination drawn as a node');"),
            "esito[]");
  EXPECT_NE(html.find("<path d=\"M"), std::string::npos);
}

// A drawn section's page: a 400-mm square column with a long name and twelve
// combinations crowding its cuts (several N, every direction, some outside).
// In Chromium no label leaves its picture or lies on another, on a tick's
// text, a combination's mark or a bar; the page prints on one sheet with
// every word inside it; the picture has a cut for each distinct N and a
// combination's diamond in both panels that show actions.
TEST_F(BrowserTest, ADrawnSectionsPictureAndPage) {
  writeFile(folder, "sezioni.txt",
            "sezione Q\nrettangolo 400 400\nbarre linea -150 -150 150 -150 3 20\nbarre linea -150 150 150 150 3 20\n"
            "barre linea -150 0 150 0 2 16\nnorma ntc2018\ncls C30/37\nacciaio B450C\n");
  std::string rows = "project;label;sezione;N_Ed;Mx_Ed;My_Ed\n";
  const double actions[][3] = {{-1000, 150, 0}, {-1000, 140, 40}, {-1000, -100, 100}, {-1000, 0, -160},
                               {-2500, 120, 120}, {-2500, 125, 118}, {-2500, -200, -20}, {-300, 60, 60},
                               {-300, 200, 0}, {-300, -10, 230}, {200, 40, -40}, {-3700, 10, 10}};
  // A long name before a negative N: the name wraps, never over the number's sign.
  for (const auto& a : actions)
    rows += "Pilastro quadrato del piano terra, fila A, campata tra gli assi 3 e 4 del progetto esecutivo;"
            "P12 piede - SLV1 +Ex+0,3Ey;Q;" + std::to_string(a[0]) + ";" + std::to_string(a[1]) + ";" + std::to_string(a[2]) + "\n";
  writeFile(folder, "azioni.csv", rows);
  ASSERT_LE(batch("--sezioni sezioni.txt --svg svg --report p.html --pdf p.pdf azioni.csv"), 1);
  const std::string svg = readFile(folder + "/svg/azioni-1.svg");
  auto count = [&](const std::string& text) {
    size_t n = 0;
    for (size_t at = 0; (at = svg.find(text, at)) != std::string::npos; at += text.size()) ++n;
    return n;
  };
  EXPECT_EQ(count("class=\"contorno\""), 4u);     // N −1000, −2500, −300, 200 (−3700 lies beyond NRd,min)
  EXPECT_EQ(count("class=\"combinazione\""), 26u);  // twelve in each panel, two in the legend
  EXPECT_EQ(count("class=\"meridiano\""), 6u);     // the first six directions
  EXPECT_EQ(count("<circle cx"), 8u + 2u);         // the bars, the reference point's ring and its legend's
  // Labels measured as laid out.
  EXPECT_EQ(labelProblems(readFile(folder + "/p.html"), ".figura-sezione svg", "text.etichetta",
                          ".assi text:not(.etichetta), path.combinazione, .barre circle",
                          "if (labels.length < 20) found.push('only ' + labels.length + ' labels');"),
            "esito[]");
  // The summary's page, then the section's, on one sheet; every word inside it.
  if (!isInstalled("pdftotext")) GTEST_SKIP() << "pdftotext is not installed (./dev.sh installs poppler-utils)";
  const std::string bboxes = run("pdftotext -bbox '" + folder + "/p.pdf' -").first;
  EXPECT_GT(expectWordsOnTheirPages(bboxes, "p.pdf"), 100);
  int pages = 0;
  for (size_t k = 0; (k = bboxes.find("<page ", k)) != std::string::npos; ++k) ++pages;
  // The section's pages are the last two sheets: the picture the page's full
  // width (its 10-unit text at 6 pt at least), then its data and all twelve rows.
  auto pageText = [&](int page) {
    return run("pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + folder + "/p.pdf' -").first;
  };
  ASSERT_GE(pages, 3);
  const std::string last = pageText(pages - 1) + pageText(pages), before = pageText(pages - 2);
  for (const char* words : {"Geometria della sezione", "rettangolo 400 400", "NTC 2018", "pivot", "asse", "Barre",
                            "Combinazioni: M", "315,0", "Q \xe2\x80\x93 Pilastro quadrato"})
    EXPECT_NE(last.find(words), std::string::npos) << words;
  EXPECT_EQ(before.find("Geometria della sezione"), std::string::npos);
  EXPECT_EQ(before.find("Combinazioni: M"), std::string::npos);
  // The picture's "Mx-My a NEd" (12 units high in 800) measured on paper: 12/800 of 180 mm is 7.7 pt.
  for (size_t at = bboxes.find(">Mx-My<"); at != std::string::npos; at = std::string::npos) {
    const size_t open = bboxes.rfind("<word ", at);
    const std::string tag = bboxes.substr(open, at - open);
    auto value = [&](const char* name) { return std::stod(tag.substr(tag.find(std::string(name) + "=\"") + std::strlen(name) + 2)); };
    EXPECT_GT(value("yMax") - value("yMin"), 7.0) << tag;
  }
}

/// How many pixels of the screenshot are within `tolerance` of the colour.
long countColour(const RgbImage& image, uint32_t colour, int tolerance, int top = 0, int bottom = 1 << 30) {
  long count = 0;
  for (int y = top; y < std::min(bottom, image.height); ++y)
    for (int x = 0; x < image.width; ++x) {
      uint32_t p = image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)];
      int dr = std::abs(static_cast<int>(p >> 16) - static_cast<int>(colour >> 16));
      int dg = std::abs(static_cast<int>((p >> 8) & 0xff) - static_cast<int>((colour >> 8) & 0xff));
      int db = std::abs(static_cast<int>(p & 0xff) - static_cast<int>(colour & 0xff));
      count += dr <= tolerance && dg <= tolerance && db <= tolerance;
    }
  return count;
}

TEST_F(BrowserTest, TheScreenShowsTheVerdictsAndTheDomainLine) {
  ASSERT_EQ(mkdir((folder + "/svg").c_str(), 0755), 0);
  ASSERT_EQ(batch("--svg svg --report relazione.html trave.txt debole.txt rotto.txt"), 2);
  // The summary at the top of the page: one verdict colour for each section.
  run(chromium(folder, "--hide-scrollbars --window-size=1200,1600 --screenshot='" + folder + "/pagina.png' 'file://" +
                           folder + "/relazione.html'"));
  RgbImage page = decodePngRgb(readFile(folder + "/pagina.png"));
  ASSERT_TRUE(page.decoded) << "no screenshot";
  const int summaryBottom = 300;
  EXPECT_GT(countColour(page, 0xc8e6c9, 2, 0, summaryBottom), 500) << "verified, green";
  EXPECT_GT(countColour(page, 0xffcdd2, 2, 0, summaryBottom), 500) << "not verified, red";
  EXPECT_GT(countColour(page, 0xffe0b2, 2, 0, summaryBottom), 500) << "error, orange";
  EXPECT_GT(countColour(page, 0x1565c0, 40, summaryBottom), 500) << "the first section's domain line";

  // The picture alone, at its own size: the line lies where the SVG's points put it.
  run(chromium(folder, "--hide-scrollbars --window-size=800,600 --screenshot='" + folder + "/figura.png' 'file://" +
                           folder + "/svg/trave.svg'"));
  RgbImage picture = decodePngRgb(readFile(folder + "/figura.png"));
  ASSERT_TRUE(picture.decoded) << "no screenshot";
  auto boundary = pointsOf(xpath("svg/trave.svg", "string(//*[local-name()='polygon'][@id='dominio-esatto']/@points)"));
  ASSERT_FALSE(boundary.empty());
  auto isDomainBlue = [&](int px, int py) {
    uint32_t p = picture.pixels[static_cast<size_t>(py) * 800 + static_cast<size_t>(px)];
    return std::abs(static_cast<int>(p >> 16) - 0x15) < 40 && std::abs(static_cast<int>((p >> 8) & 0xff) - 0x65) < 40 &&
           std::abs(static_cast<int>(p & 0xff) - 0xc0) < 40;
  };
  auto blueNear = [&](double x, double y) {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if (isDomainBlue(static_cast<int>(x) + dx, static_cast<int>(y) + dy)) return true;
    return false;
  };
  // The 2.5-pixel line shows at its points, beside the dashed node polygon that
  // lies over it (but where a node or its number does); 8 pixels outside it,
  // nothing is blue.
  double cx = 0, cy = 0;
  for (auto [x, y] : boundary) cx += x / static_cast<double>(boundary.size()), cy += y / static_cast<double>(boundary.size());
  int onLine = 0, offLine = 0, checked = 0;
  for (size_t i = 0; i < boundary.size(); i += 9) {
    auto [x, y] = boundary[i];
    double dx = x - cx, dy = y - cy, length = std::hypot(dx, dy);
    ++checked;
    onLine += blueNear(x, y);
    offLine += blueNear(x + 8 * dx / length, y + 8 * dy / length);
  }
  EXPECT_GE(onLine, checked * 9 / 10) << onLine << " of " << checked;
  EXPECT_EQ(offLine, 0);
}

TEST_F(BrowserTest, AProjectNameWithMarkupShowsAsTyped) {
  const std::string name = "<script>alert(1)</script> & <b>";  // 31 of the 35 characters a title keeps
  writeFile(folder, "markup.txt", replaceLine(workedExampleFile, 1, name));
  ASSERT_EQ(batch("--report relazione.html markup.txt"), 0);
  std::string dom = run(chromium(folder, "--dump-dom 'file://" + folder + "/relazione.html'")).first;
  ASSERT_FALSE(dom.empty()) << "no page";
  EXPECT_EQ(dom.find("<script"), std::string::npos);
  EXPECT_EQ(dom.find("<b>"), std::string::npos);
  // Serialised again by the browser: the text as typed.
  EXPECT_NE(dom.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; &lt;b&gt;"), std::string::npos) << dom;
}

}  // namespace
