// Benchmarks: the computations in process, and whole-process figures of the
// real program (Enter to question, peak memory) measured through a
// pseudo-terminal, with no display and under Xvfb.
#include "check/record_check.h"
#include "domain/biaxial_domain.h"
#include "input/section_file.h"
#include "domain/domain_nodes.h"
#include "domain/exact_domain.h"
#include "domain/materials.h"
#include "domain/section_assessment.h"
#include "output/domain_svg.h"
#include "output/drawn_svg.h"
#include "domain/biaxial_slice.h"
#include "png/png_image.h"
#include "output/domain_plot.h"
#include "base/canvas.h"
#include "output/node_value_format.h"
#include "tests/pty_session.h"
#include "tests/worked_example.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <spawn.h>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <numbers>
#include <random>
#include <thread>

namespace {

void BM_ComputeDomainNodes(benchmark::State& state) {
  SectionData section = workedExample();
  for (auto _ : state) {
    benchmark::DoNotOptimize(section);
    benchmark::DoNotOptimize(computeDomainNodes(section));
  }
}
BENCHMARK(BM_ComputeDomainNodes);

// The exact check of one section: NRd limits, MRd± at NEd and η.
void BM_ExactCheck(benchmark::State& state) {
  SectionData section = workedExample();
  for (auto _ : state) {
    benchmark::DoNotOptimize(section);
    ExactDomain domain = prepareExactDomain(section);
    benchmark::DoNotOptimize(checkExactly(domain, section.designAxialForce, section.designMoment));
  }
}
BENCHMARK(BM_ExactCheck)->Unit(benchmark::kMicrosecond);

// The same under EC2 in class C70/85 (a non-integer n) with B450C on the inclined branch.
void BM_ExactCheckCodeMaterials(benchmark::State& state) {
  SectionData section = workedExample();
  MaterialChoice choice;
  choice.code = DesignCode::ec2;
  choice.concreteClass = "C70/85";
  choice.steelGrade = "B450C";
  const MaterialModel material = resolveMaterials(section, choice).used.model;
  for (auto _ : state) {
    benchmark::DoNotOptimize(section);
    ExactDomain domain = prepareExactDomain(section, material);
    benchmark::DoNotOptimize(checkExactly(domain, section.designAxialForce, section.designMoment));
  }
}
BENCHMARK(BM_ExactCheckCodeMaterials)->Unit(benchmark::kMicrosecond);

/// A section as drawn, read from its file, NTC 2018 C30/37 and B450C law c.
NamedSection drawnSection(const char* text) { return readSectionFile(textSource(text), "bench.txt").sections.at(0); }

MaterialModel c30B450C() {
  MaterialModel m;
  m.fcd = 17;
  m.ultimateStrain = 0.0035;
  m.fyd = 450 / 1.15;
  m.steelLimit = 0.0675;
  return m;
}

const char* const columnFile =
    "sezione P1\nrettangolo 400 600\nbarra -150 -250 25\nbarra 150 -250 25\nbarra -150 250 25\n"
    "barra 150 250 25\nbarre linea 0 -250 0 250 2 20\nbarre linea -150 -125 -150 125 3 20\n"
    "barre linea 150 -125 150 125 3 20\n";
const char* const hollowPileFile = "sezione palo\ncerchio 800 64\nforo cerchio 500 64\nbarre cerchio 0 0 325 16 20\n";

/// The whole check of one biaxial action on a drawn section: its preparation
/// (NRd limits), MRd± in the action's direction, η and the verdict.
void biaxialCheck(benchmark::State& state, const char* text) {
  const NamedSection section = drawnSection(text);
  for (auto _ : state) {
    const BiaxialDomain d = prepareBiaxialDomain(section.geometry, section.reference, c30B450C());
    benchmark::DoNotOptimize(checkDrawnActions(d, -1500, 180, 150));
  }
}
void BM_BiaxialCheckColumn(benchmark::State& state) { biaxialCheck(state, columnFile); }
BENCHMARK(BM_BiaxialCheckColumn)->Unit(benchmark::kMicrosecond);
void BM_BiaxialCheckHollowPile(benchmark::State& state) { biaxialCheck(state, hollowPileFile); }
BENCHMARK(BM_BiaxialCheckHollowPile)->Unit(benchmark::kMicrosecond);

/// The largest section the file admits at its worst: a square drawn with
/// 3960 vertices on its sides, 99 lines of 100 bars of Ø 0.01, B450C
/// hardening: a small tension beyond NRd,max, where the search over the
/// surface cannot settle a crossing and the ray is followed against the cuts
/// at its N (the check's slowest road), and a column's compression.
std::string tinyBarsFile() {
  std::string text = "sezione tiny\npoligono";
  auto side = [&](int x0, int y0, int dx, int dy) {
    for (int i = 0; i < 990; ++i) text += " " + std::to_string(x0 + i * dx) + " " + std::to_string(y0 + i * dy);
  };
  side(-500, -500, 1, 0), side(490, -500, 0, 1), side(490, 490, -1, 0), side(-500, 490, 0, -1);
  text += "\n";
  for (int x = -490; x <= 490; x += 10) text += "barre linea " + std::to_string(x) + " -490 " + std::to_string(x) + " 490 100 0.01\n";
  return text;
}
void BM_BiaxialCheckTinyBars(benchmark::State& state) {
  const std::string text = tinyBarsFile();
  const NamedSection section = drawnSection(text.c_str());
  MaterialModel hardening = c30B450C();
  hardening.hardening = (1.15 - 1) * hardening.fyd / (0.0675 - hardening.fyd / 200000);
  const double actions[][3] = {{3.66562, -1.97426, 0.01113}, {-13371.738, -223.942, -701.162}};
  const auto& [n, mx, my] = actions[state.range(0)];
  for (auto _ : state) {
    const BiaxialDomain d = prepareBiaxialDomain(section.geometry, section.reference, hardening);
    benchmark::DoNotOptimize(checkDrawnActions(d, n, mx, my));
  }
}
BENCHMARK(BM_BiaxialCheckTinyBars)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

/// 3000 biaxial rows on three sections as drawn, as a FEM export lists them
/// (every element, then the next combination: the sections in turn, Arg 0)
/// and sorted by section (Arg 1): each section prepared once either way.
void BM_BatchRowsInTurnOrSorted(benchmark::State& state) {
  const SectionFile file = readSectionFile(
      textSource(std::string(columnFile) + hollowPileFile +
                 "sezione L\npoligono 0 0 600 0 600 250 250 250 250 600 0 600\nbarre linea 50 50 550 50 5 16\n"
                 "barre linea 50 200 550 200 5 16\nbarre linea 50 300 50 550 3 16\nbarre linea 200 300 200 550 3 16\n"),
      "bench.txt");
  MaterialChoice choice;
  choice.code = DesignCode::ntc2018;
  choice.concreteClass = "C30/37";
  choice.steelGrade = "B450C";
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> axial(-3000, -100), moment(-200, 200);
  struct Row {
    size_t section;
    SectionData actions;
    double my;
  };
  // The row's numbers: its actions alone.
  unsigned actionNumbers = 0;
  for (int k = 0; k < sectionFieldCount; ++k)
    if (sectionFields[k].member == &SectionData::designAxialForce || sectionFields[k].member == &SectionData::designMoment)
      actionNumbers |= 1u << k;
  std::vector<Row> rows(3000);
  for (size_t k = 0; k < rows.size(); ++k) {
    rows[k].section = k % 3;
    rows[k].actions.designAxialForce = axial(random);
    rows[k].actions.designMoment = moment(random);
    rows[k].my = moment(random);
  }
  if (state.range(0) == 1)
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.section < b.section; });
  for (auto _ : state) {
    DrawnCache cache;
    for (const Row& row : rows) {
      BatchRecord r;
      checkDrawnRecord(r, row.actions, file.sections[row.section], choice, cache, actionNumbers, row.my);
      if (!r.error.empty()) state.SkipWithError(r.error.c_str());
      benchmark::DoNotOptimize(r.check.exact.utilisation);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows.size()));
}
BENCHMARK(BM_BatchRowsInTurnOrSorted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

/// Many actions on one prepared section, in every direction and over the N range.
void biaxialActions(benchmark::State& state, const char* text) {
  const NamedSection section = drawnSection(text);
  const BiaxialDomain d = prepareBiaxialDomain(section.geometry, section.reference, c30B450C());
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> axial(d.axialMin, d.axialMax), moment(-400, 400);
  std::vector<std::array<double, 3>> actions(256);
  for (auto& a : actions) a = {axial(random), moment(random), moment(random)};
  for (auto _ : state)
    for (const auto& [n, mx, my] : actions) benchmark::DoNotOptimize(checkDrawnActions(d, n, mx, my));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(actions.size()));
}
void BM_BiaxialActionsColumn(benchmark::State& state) { biaxialActions(state, columnFile); }
BENCHMARK(BM_BiaxialActionsColumn)->Unit(benchmark::kMillisecond);
void BM_BiaxialActionsHollowPile(benchmark::State& state) { biaxialActions(state, hollowPileFile); }
BENCHMARK(BM_BiaxialActionsHollowPile)->Unit(benchmark::kMillisecond);

/// One Mx-My contour at one N: MRd along 360 directions, the section prepared once.
void BM_BiaxialContourColumn(benchmark::State& state) {
  const NamedSection section = drawnSection(columnFile);
  for (auto _ : state) {
    const BiaxialDomain d = prepareBiaxialDomain(section.geometry, section.reference, c30B450C());
    for (int k = 0; k < 360; ++k) benchmark::DoNotOptimize(momentsAlong(d, -1500, k * std::numbers::pi / 180));
  }
}
BENCHMARK(BM_BiaxialContourColumn)->Unit(benchmark::kMillisecond);

/// The exact Mx-My cut at one N, its chords within 1e-3 of its largest |M| (the pictures' outline).
void BM_BiaxialCutOutlineColumn(benchmark::State& state) {
  const NamedSection section = drawnSection(columnFile);
  const BiaxialDomain d = prepareBiaxialDomain(section.geometry, section.reference, c30B450C());
  for (auto _ : state) benchmark::DoNotOptimize(cutOutline(d, -1500, 0, 1e-3));
}
BENCHMARK(BM_BiaxialCutOutlineColumn)->Unit(benchmark::kMillisecond);

/// The picture of the 12-bar column with 10 biaxial combinations: their checks and states at
/// failure, six cuts and six N-M curves (what the page draws again on every edit).
void BM_DrawnPictureColumn(benchmark::State& state) {
  const NamedSection section = drawnSection(columnFile);
  const BiaxialDomain d = prepareBiaxialDomain(section.geometry, section.reference, c30B450C());
  std::vector<DrawnActionPoint> actions;
  for (int k = 0; k < 10; ++k) actions.push_back({-3000.0 + 300 * k, 40.0 * k - 200, 150.0 - 30 * k, true, std::to_string(k + 1)});
  for (auto _ : state) benchmark::DoNotOptimize(drawnSectionSvg("P1", d, actions));
}
BENCHMARK(BM_DrawnPictureColumn)->Unit(benchmark::kMillisecond);

// What the batch works out once per section: nodes, exact domain, the nodes' η.
void BM_AssessResistance(benchmark::State& state) {
  SectionData section = workedExample();
  for (auto _ : state) {
    benchmark::DoNotOptimize(section);
    benchmark::DoNotOptimize(assessResistance(section));
  }
}
BENCHMARK(BM_AssessResistance)->Unit(benchmark::kMicrosecond);

void BM_ExactBoundary360(benchmark::State& state) {
  SectionData section = workedExample();
  ExactDomain domain = prepareExactDomain(section);
  for (auto _ : state) benchmark::DoNotOptimize(exactBoundary(domain, 360));
}
BENCHMARK(BM_ExactBoundary360)->Unit(benchmark::kMicrosecond);

void BM_FormatNodeValue(benchmark::State& state) {
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> values(-1e5, 1e5);
  std::vector<double> doubles(1000000);
  for (double& d : doubles) d = values(random);
  for (auto _ : state)
    for (double d : doubles) benchmark::DoNotOptimize(formatNodeValue(d));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(doubles.size()));
}
BENCHMARK(BM_FormatNodeValue)->Unit(benchmark::kMillisecond);

void BM_DrawDomainPlot(benchmark::State& state) {
  SectionData section = workedExample();
  DomainNodes nodes = computeDomainNodes(section);
  for (auto _ : state) {
    Canvas canvas = makeCanvas(1920, 1017);
    drawDomainPlot(canvas, section, nodes);
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
}
BENCHMARK(BM_DrawDomainPlot)->Unit(benchmark::kMicrosecond);

// --- whole process -----------------------------------------------------------

/// Time from the Enter after the file name to the question on screen, one
/// cycle per iteration in one running program.
void enterToQuestion(benchmark::State& state, const std::vector<std::string>& env) {
  std::string folder = makeTempFolder();
  writeFile(folder, "trave.txt", workedExampleFile);
  ProgramRun run = startProgram(folder, env);
  for (auto _ : state) {
    if (!waitForOutput(run, " Nome file dei dati di input = ")) {
      state.SkipWithError("no prompt");
      break;
    }
    auto start = std::chrono::steady_clock::now();
    typeKeys(run, "trave.txt\r");
    if (!waitForOutput(run, "(Y/N) :")) {
      state.SkipWithError("no question");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // A user reads the question before answering; typed back to back, the
    // next window would also wait for this one's first repaint (~50 ms).
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    typeKeys(run, "y\r");
  }
  kill(run.pid, SIGTERM);
  waitForExit(run);
  std::system(("rm -rf '" + folder + "'").c_str());
}

void BM_EnterToQuestionWithoutDisplay(benchmark::State& state) { enterToQuestion(state, {}); }
BENCHMARK(BM_EnterToQuestionWithoutDisplay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

VirtualDisplay& sharedXvfb() {
  static VirtualDisplay x = startVirtualDisplay();
  return x;
}

void BM_EnterToQuestionWithWindow(benchmark::State& state) {
  if (sharedXvfb().name.empty()) {
    state.SkipWithError("no Xvfb");
    return;
  }
  enterToQuestion(state, {"DISPLAY=" + sharedXvfb().name});
}
BENCHMARK(BM_EnterToQuestionWithWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

/// Peak resident memory of a whole run with `windows` cycles, in MB.
void BM_PeakMemory(benchmark::State& state) {
  int windows = static_cast<int>(state.range(0));
  std::vector<std::string> env;
  if (windows > 0) {
    if (sharedXvfb().name.empty()) {
      state.SkipWithError("no Xvfb");
      return;
    }
    env.push_back("DISPLAY=" + sharedXvfb().name);
  }
  std::string folder = makeTempFolder();
  writeFile(folder, "trave.txt", workedExampleFile);
  std::string input;
  int count = std::max(windows, 1);
  for (int i = 1; i <= count; ++i) input += i < count ? "trave.txt\ny\n" : "trave.txt\nn\n";
  PipedRun run;
  for (auto _ : state) run = runPiped(folder, windows > 0 ? input : "", env);
  state.counters["peak_MB"] = static_cast<double>(run.peakMemoryKb) / 1024.0;
  std::system(("rm -rf '" + folder + "'").c_str());
}
// 0: no window, the file-name prompt only (memory before the first window).
BENCHMARK(BM_PeakMemory)->Arg(0)->Arg(1)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  stopVirtualDisplay(sharedXvfb());
}

// --- the batch check -----------------------------------------------------------

struct CommandRun {
  int status = -1;
  double seconds = 0;
  long peakMemoryKb = 0;
};

/// Runs the batch in `folder` with its output to /dev/null; with
/// `measureMemory`, under /usr/bin/time for its peak memory (a child spawned
/// straight from this process counts this process's pages as its own), which
/// adds time's own start to the time.
CommandRun runBatchCommand(const std::string& folder, const std::vector<std::string>& arguments,
                           bool measureMemory = true) {
  const std::string peakFile = folder + "/.peak";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  const bool timed = measureMemory && access("/usr/bin/time", X_OK) == 0;
  std::string format = "%M", output = peakFile;
  if (timed) {
    for (const char* a : {"/usr/bin/time", "-f"}) argv.push_back(const_cast<char*>(a));
    argv.push_back(format.data());
    argv.push_back(const_cast<char*>("-o"));
    argv.push_back(output.data());
  }
  argv.push_back(const_cast<char*>(BATCH_PATH));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  char* noEnvironment[] = {nullptr};
  CommandRun run;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), noEnvironment) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return run;
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peakMemoryKb = usage.ru_maxrss;
  if (timed) {
    // time reports the command's status as its own; the last line is the peak.
    std::string text = readFile(peakFile);
    size_t line = text.find_last_of('\n', text.size() > 1 ? text.size() - 2 : 0);
    run.peakMemoryKb = std::atol(text.c_str() + (line == std::string::npos ? 0 : line + 1));
  }
  return run;
}

/// A section table of `rows` rows: every `combinations` rows a new section
/// (other sizes, bars and materials), each with its own actions.
void writeSectionTable(const std::string& path, long rows, int combinations) {
  std::mt19937_64 random(3);
  auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
  std::ofstream out(path, std::ios::binary);
  out << "project;b;h;c_top;c_bot;A_top;A_bot;fyk;Rck;N_Ed;M_Ed;eps_cu;eps_su;kc;label\n";
  char line[400];
  double b = 0, h = 0, c = 0, aTop = 0, aBot = 0, fyk = 0, rck = 0;
  for (long i = 0; i < rows; ++i) {
    if (i % combinations == 0) {
      b = std::round(uniform(250, 600)), h = std::round(uniform(300, 900)), c = std::round(uniform(30, 60));
      aTop = std::round(uniform(400, 3000)), aBot = std::round(uniform(400, 3000));
      fyk = uniform(0, 1) < 0.5 ? 450 : 430, rck = std::round(uniform(25, 45));
    }
    std::snprintf(line, sizeof line, "Edificio A;%g;%g;%g;%g;%g;%g;%g;%g;%.1f;%.1f;-0.0035;0.01;0.85;S%ld/C%ld\n", b, h,
                  c, c, aTop, aBot, fyk, rck, uniform(-3000, 500), uniform(-300, 300), i / combinations,
                  i % combinations);
    out << line;
  }
}

/// The batch as a whole process in `folder`, once an iteration, with
/// `--jobs` Arg 1 (0: the default, the processors the run may use): rows a
/// second and peak memory; the folder removed.
void measureBatchRun(benchmark::State& state, const std::string& folder, std::vector<std::string> arguments, double rows) {
  if (state.range(1) > 0) arguments.insert(arguments.begin(), {"--jobs", std::to_string(state.range(1))});
  CommandRun run;
  for (auto _ : state) {
    run = runBatchCommand(folder, arguments);
    state.SetIterationTime(run.seconds);
  }
  if (run.status > 1) state.SkipWithError("the batch failed");
  state.counters["rows_per_s"] = rows / run.seconds;
  state.counters["peak_MB"] = static_cast<double>(run.peakMemoryKb) / 1024.0;
  std::system(("rm -rf '" + folder + "'").c_str());
}

/// A million rows through --format csv: rows per second and peak memory.
void BM_BatchTableOfAMillionRows(benchmark::State& state) {
  const long rows = 1000000;
  const int combinations = static_cast<int>(state.range(0));
  std::string folder = makeTempFolder();
  writeSectionTable(folder + "/sezioni.csv", rows, combinations);
  measureBatchRun(state, folder, {"--format", "csv", "sezioni.csv"}, static_cast<double>(rows));
}

/// 200 000 rectangle rows, 2000 sections under the file's own parameters and
/// 100 combinations each, as a whole process: Arg 0, the sections in turn
/// (every element, then the next combination) or sorted (1); Arg 1, --jobs N.
void BM_BatchRectanglesInTurnOrSorted(benchmark::State& state) {
  std::string folder = makeTempFolder();
  {
    std::mt19937_64 random(5);
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
    std::vector<std::string> sections(2000);
    char line[400];
    for (std::string& section : sections) {
      std::snprintf(line, sizeof line, "%g;%g;%g;%g;%g;%g;%g;%g", std::round(uniform(250, 600)),
                    std::round(uniform(300, 900)), 40.0, 40.0, std::round(uniform(400, 3000)),
                    std::round(uniform(400, 3000)), uniform(0, 1) < 0.5 ? 450.0 : 430.0, std::round(uniform(25, 45)));
      section = line;
    }
    std::ofstream table(folder + "/sezioni.csv", std::ios::binary);
    table << "project;b;h;c_top;c_bot;A_top;A_bot;fyk;Rck;N_Ed;M_Ed;eps_cu;eps_su;kc;label\n";
    const bool sorted = state.range(0) == 1;
    for (size_t outer = 0; outer < (sorted ? sections.size() : 100); ++outer)
      for (size_t inner = 0; inner < (sorted ? 100 : sections.size()); ++inner) {
        const size_t section = sorted ? outer : inner;
        std::snprintf(line, sizeof line, "A;%s;%.1f;%.1f;-0.0035;0.01;0.85;S%zu\n", sections[section].c_str(),
                      uniform(-3000, 500), uniform(-300, 300), section);
        table << line;
      }
  }
  measureBatchRun(state, folder, {"--format", "csv", "sezioni.csv"}, 200000);
}
BENCHMARK(BM_BatchRectanglesInTurnOrSorted)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 2})
    ->Args({1, 2})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

/// 200 000 biaxial actions on three sections as drawn (the 12-bar column,
/// the hollow pile, an L wall end) as a whole process: Arg 0, the rows in
/// turn (as a FEM export lists them) or sorted by section (1); Arg 1,
/// --jobs N, or 0 for the default.
void BM_BatchBiaxialActions(benchmark::State& state) {
  std::string folder = makeTempFolder();
  {
    std::ofstream sections(folder + "/sezioni.txt", std::ios::binary);
    sections << columnFile << hollowPileFile
             << "sezione L\npoligono 0 0 600 0 600 250 250 250 250 600 0 600\nbarre linea 50 50 550 50 5 16\n"
                "barre linea 50 200 550 200 5 16\nbarre linea 50 300 50 550 3 16\nbarre linea 200 300 200 550 3 16\n";
    std::mt19937_64 random(3);
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
    const char* names[] = {"P1", "palo", "L"};
    std::vector<std::string> rows;
    char line[200];
    for (int i = 0; i < 200000; ++i) {
      std::snprintf(line, sizeof line, "A;%s;ntc2018;C30/37;B450C;%.3f;%.3f;%.3f\n", names[i % 3], uniform(-3000, -100),
                    uniform(-200, 200), uniform(-200, 200));
      rows.push_back(line);
    }
    if (state.range(0) == 1) std::stable_sort(rows.begin(), rows.end(), [](const std::string& a, const std::string& b) {
      return a.substr(0, a.find(';', 2)) < b.substr(0, b.find(';', 2));
    });
    std::ofstream table(folder + "/azioni.csv", std::ios::binary);
    table << "project;sezione;norma;cls;acciaio;N_Ed;Mx_Ed;My_Ed\n";
    for (const std::string& row : rows) table << row;
  }
  measureBatchRun(state, folder, {"--sezioni", "sezioni.txt", "--format", "csv", "azioni.csv"}, 200000);
}
BENCHMARK(BM_BatchBiaxialActions)
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// 1: a new section every row; 4: four load combinations per section; on one thread and on the default.
BENCHMARK(BM_BatchTableOfAMillionRows)
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({4, 1})
    ->Args({4, 0})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

/// One data file, the whole process, as a table for people.
void BM_BatchOneDataFile(benchmark::State& state) {
  std::string folder = makeTempFolder();
  writeFile(folder, "trave.txt", workedExampleFile);
  for (auto _ : state) {
    CommandRun run = runBatchCommand(folder, {"trave.txt"}, false);
    if (run.status != 0) state.SkipWithError("the batch failed");
    state.SetIterationTime(run.seconds);
  }
  std::system(("rm -rf '" + folder + "'").c_str());
}
BENCHMARK(BM_BatchOneDataFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

// --- pictures and the report ---------------------------------------------------

/// One section's SVG: its boundary and the picture's text.
void BM_SectionSvg(benchmark::State& state) {
  SectionResistance resistance = assessResistance(workedExample());
  std::vector<ActionPoint> actions{{-1000, 200, true, {}}};
  for (auto _ : state) {
    std::vector<DomainNode> boundary = exactBoundary(resistance.domain);
    benchmark::DoNotOptimize(domainSvg("Trave T1 - sezione in campata", boundary, &resistance.nodes, actions));
  }
}
BENCHMARK(BM_SectionSvg)->Unit(benchmark::kMicrosecond);

/// One section's PNG: the plot on a 1920 × 1080 canvas and its encoding.
void BM_SectionPng(benchmark::State& state) {
  SectionData section = workedExample();
  DomainNodes nodes = computeDomainNodes(section);
  for (auto _ : state) {
    Canvas canvas = makeCanvas(1920, 1080);
    drawDomainPlot(canvas, section, nodes);
    benchmark::DoNotOptimize(encodeCanvasPng(canvas));
  }
}
BENCHMARK(BM_SectionPng)->Unit(benchmark::kMillisecond);

/// A report of 1000 sections (a table of 250 sections with four actions each), whole process.
void BM_ReportOfAThousandSections(benchmark::State& state) {
  std::string folder = makeTempFolder();
  writeSectionTable(folder + "/sezioni.csv", 1000, 4);
  CommandRun run;
  for (auto _ : state) {
    run = runBatchCommand(folder, {"--force", "--format", "csv", "--report", "relazione.html", "sezioni.csv"});
    state.SetIterationTime(run.seconds);
  }
  if (run.status > 1) state.SkipWithError("the batch failed");
  state.counters["peak_MB"] = static_cast<double>(run.peakMemoryKb) / 1024.0;
  state.counters["report_MB"] = static_cast<double>(readFile(folder + "/relazione.html").size()) / 1e6;
  std::system(("rm -rf '" + folder + "'").c_str());
}
BENCHMARK(BM_ReportOfAThousandSections)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
