// Benchmarks: the computations in process, and whole-process figures of the
// real program (Enter to question, peak memory) measured through a
// pseudo-terminal, with no display and under Xvfb.
#include "domain/domain_nodes.h"
#include "domain/exact_domain.h"
#include "output/domain_plot.h"
#include "platform/canvas.h"
#include "output/node_value_format.h"
#include "platform/graphics.h"
#include "tests/pty_session.h"
#include "tests/worked_example.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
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
