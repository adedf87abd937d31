#include "batch/batch_run.h"
#include "batch/thread_crew.h"

#include "domain/section_assessment.h"
#include "domain/section_data.h"
#include "posix/file_source.h"
#include "input/section_reader.h"
#include "input/section_file.h"
#include "input/section_table.h"
#include "output/batch_record.h"
#include "output/batch_report.h"
#include "output/domain_plot.h"
#include "output/domain_svg.h"
#include "output/drawn_svg.h"
#include "output/domain_table.h"
#include "base/canvas.h"
#include "png/png_image.h"
#include "posix/output_stream.h"
#include "posix/process.h"
#include "base/text_encoding.h"
#include "posix/text_file.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <set>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

/// The signal that asked the run to stop (SIGTERM, SIGINT, SIGHUP), or 0: the
/// run stops between records, ends Chromium's group, removes its scratch
/// files, and then ends by the same signal.
volatile std::sig_atomic_t stopSignal = 0;
/// The same for the checking threads (a lock-free atomic: safe to set in a handler).
std::atomic<bool> stopAsked{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void requestStop(int signal) {
  stopSignal = signal;
  stopAsked.store(true, std::memory_order_relaxed);
}

/// How long Chromium may take to print the report, in seconds.
int printSeconds() {
  // For the tests: a hanging browser without a five-minute wait.
  if (const char* seconds = std::getenv("DOMINIO_PDF_SECONDS")) return std::max(1, std::atoi(seconds));
  return 300;
}

/// A progress line on a terminal, once the batch has run for a second.
struct Progress {
  bool shown = false;
  bool enabled = false;
  std::chrono::milliseconds delay{1000};  ///< shown only for batches longer than this
  Clock::time_point start = Clock::now();
  Clock::time_point last = start;
};

/// The canvas of the interactive program's window on a 1920 × 1080 screen
/// without a window manager.
constexpr int pictureWidth = 1920, pictureHeight = 1080;

/// A record that waits for the other rows of its section: the section's one
/// picture shows every action point, and the records are put out after it,
/// so that a picture that fails to write is in their records.
struct PendingRecord {
  BatchRecord record;
  SectionData section;
  unsigned readNumbers = allSectionNumbers;
};


/// A checking thread's own caches: the threads share nothing but the read-only sections as drawn.
struct CheckCaches {
  ResistanceCache resistances;
  DrawnCache drawn;
};

/// The report is written in pieces to two scratch files, then put together.
struct ReportFiles {
  bool active = false;
  OutputStream summary{-1, {}, false, {}};
  OutputStream sections{-1, {}, false, {}};
  long long count = 0;
  std::string project;  ///< the first section's, for the printed pages' header
  std::vector<std::string> materials;  ///< the models the records used, for the front page
  ReportScope scope;                   ///< what the records hold that the front page speaks of
};

struct BatchState {
  explicit BatchState(const BatchOptions& o) : options(o) {}
  const BatchOptions& options;
  OutputStream out{1, {}, false, {}};
  OutputStream err{2, {}, false, {}};
  bool errIsTerminal = false;
  BatchCounts counts;
  bool trouble = false;
  std::set<std::string> writtenNames;
  std::set<std::pair<unsigned long long, unsigned long long>> inputs;  ///< device and inode of the run's inputs
  Progress progress;
  ResistanceCache resistances;  ///< the data files' rectangles: rows with other actions reuse them
  bool materialsShown = false;  ///< a code is in use somewhere: the records print their materials
  bool labelShown = false;      ///< a table has a label column: the records carry it
  bool detailingShown = false;  ///< a table or a section names elements: the records carry the code's rules
  std::string reportPath;       ///< where the HTML report goes: --report's file, or a scratch one for --pdf
  std::string scratchFolder;    ///< made for --pdf without --report and for PNG pictures, removed at the end
  std::vector<PendingRecord> group;
  ReportFiles report;
  std::vector<NamedSection> drawnSections;  ///< from the --sezioni files
  bool converterTimedOut = false;           ///< rsvg-convert ran out of its time once
  /// The last rectangle's section and materials, in the records' order: its
  /// warnings are said once, where the section first differs from the one before.
  struct LastRectangle {
    bool known = false;
    SectionData section;
    MaterialModel material;
    bool hasNodes = false;
  } lastRectangle;
  std::vector<CheckCaches> caches;  ///< one for each checking thread, kept for the whole run
};

std::string utf8Name(const std::string& bytes) { return isValidUtf8(bytes) ? bytes : windows1252ToUtf8(bytes); }

void clearProgress(BatchState& s) {
  if (!s.progress.shown) return;
  writeOutput(s.err, "\r\x1b[K");
  flushOutput(s.err);
  s.progress.shown = false;
}

/// One line on standard error: "dominio-mn-batch: <kind>: <message>".
void say(BatchState& s, const char* kind, const std::string& message) {
  clearProgress(s);
  writeOutput(s.err, std::string("dominio-mn-batch: ") + kind + ": " + printableText(message) + "\n");
  // At a terminal each line at once; into a file or a pipe, in blocks (a
  // table can warn about most of its rows).
  if (s.errIsTerminal) flushOutput(s.err);
}

void fail(BatchRecord& r, const std::string& message) { r.error = recordPlace(r) + ": " + message; }

/// "file 2/5  40%  1200 sezioni  9000 sezioni/s  mancano 3 s": done over
/// total by files, and by bytes within a table.
void showProgress(BatchState& s, size_t fileIndex, double fractionOfFile) {
  Progress& p = s.progress;
  if (!p.enabled) return;
  Clock::time_point now = Clock::now();
  if (now - p.start < p.delay || now - p.last < std::chrono::milliseconds(200)) return;
  p.last = now;
  const double elapsed = std::chrono::duration<double>(now - p.start).count();
  const size_t total = s.options.files.size();
  const double done = (static_cast<double>(fileIndex) + fractionOfFile) / static_cast<double>(total);
  const double left = done > 0 ? elapsed * (1 - done) / done : 0;
  const long long sections = s.counts.verified + s.counts.notVerified + s.counts.errors;
  char line[200];
  std::snprintf(line, sizeof line, "\r\x1b[Kfile %zu/%zu  %3.0f%%  %lld sezioni  %.0f sezioni/s  mancano %.0f s",
                fileIndex + 1, total, fractionOfFile * 100, sections, static_cast<double>(sections) / elapsed, left);
  writeOutput(s.err, line);
  flushOutput(s.err);
  p.shown = true;
}

/// The stem of a file name: without its folders and its last extension.
std::string stemOf(const std::string& name) {
  std::string base = name.substr(name.find_last_of('/') + 1);
  size_t dot = base.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

std::string outputPath(const std::string& folder, const BatchRecord& r, const char* extension) {
  std::string name = stemOf(r.source);
  if (isTableRow(r)) name += "-" + std::to_string(r.row);
  return folder + "/" + name + extension;
}

/// Claims a path for this run; false when another source took it already.
/// Whether putting a file in place at `path` (which replaces the name, never
/// a link's target) would replace one of the run's inputs.
bool replacesAnInput(const BatchState& s, const std::string& path) {
  unsigned long long device = 0, inode = 0;
  return identifyFile(path, false, device, inode) && s.inputs.count({device, inode});
}

/// The file a path names, whatever way it is written: its folder resolved
/// ("./a", "d/../a" and "a" are one), its last name as it is.
std::string pathKey(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  char* resolved = realpath(folder.c_str(), nullptr);
  std::string key = resolved ? std::string(resolved) + "/" + path.substr(slash + 1) : path;
  std::free(resolved);
  return key;
}

bool claimPath(BatchState& s, const std::string& path, BatchRecord& r) {
  if (replacesAnInput(s, path)) {
    fail(r, path + " \xc3\xa8 uno dei file da verificare: non viene sovrascritto");
    return false;
  }
  if (s.writtenNames.insert(pathKey(path)).second) return true;
  fail(r, path + " \xc3\xa8 gi\xc3\xa0 scritto da un'altra sorgente con lo stesso nome");
  return false;
}

/// Writes one of a record's files under the run's rule: never over a file,
/// unless --force; never twice to one name in a run. A failure is the record's error.
void writeRecordFile(BatchState& s, BatchRecord& r, const std::string& path, std::string_view bytes) {
  if (!claimPath(s, path, r)) return;
  WriteResult written = writeFileWhole(path, bytes, s.options.force ? WriteMode::replace : WriteMode::createNew);
  if (written.status == WriteStatus::written) return;
  fail(r, written.status == WriteStatus::alreadyExists ? path + " esiste gi\xc3\xa0 (--force per sovrascriverlo)"
                                                       : "impossibile scrivere " + path + ": " + written.message);
}

void writeTableFile(BatchState& s, BatchRecord& r, const SectionData& section) {
  if (!r.resistance->hasNodes) {  // the twelve nodes are the file's own model's
    say(s, "nota", recordPlace(r) + ": con la norma i 12 nodi non si applicano: nessuna tabella dei nodi");
    return;
  }
  // The interactive program's bytes: a single-byte title.
  const std::string title = isTableRow(r) ? utf8ToLatin1(section.projectName) : section.projectName;
  writeRecordFile(s, r, outputPath(s.options.tablesFolder, r, ".csv"), domainTableText(title, r.resistance->nodes));
}

/// Whether a record's PNG is its section's picture (drawn once for its
/// combinations), not the interactive program's window: a section as drawn,
/// and a rectangle under a code, whose twelve-node plot would mean nothing.
bool pngIsPicture(const SectionResistance& resistance) { return resistance.drawn || !resistance.hasNodes; }

void writePng(BatchState& s, BatchRecord& r, const SectionData& section) {
  if (pngIsPicture(*r.resistance)) return;
  SectionData drawn = section;
  // A table gives no scales: fit the picture to the canvas.
  if (isTableRow(r)) {
    PlotScales scales = fitPlotScales(section, r.resistance->nodes, pictureWidth, pictureHeight);
    drawn.axialScale = scales.axial;
    drawn.momentScale = scales.moment;
  }
  // The window's bytes are ISO 8859-1: so is the picture's title.
  if (isTableRow(r)) drawn.projectName = utf8ToLatin1(drawn.projectName);
  Canvas canvas = makeCanvas(pictureWidth, pictureHeight);
  drawDomainPlot(canvas, drawn, r.resistance->nodes);
  PngResult png = encodeCanvasPng(canvas);
  if (!png.encoded) {
    fail(r, "impossibile codificare il PNG: " + png.failure);
    return;
  }
  writeRecordFile(s, r, outputPath(s.options.pngFolder, r, ".png"), png.bytes);
}

/// The whole file's bytes; empty when it cannot be read or holds more than `mostBytes`.
std::string readWholeFile(const std::string& name, size_t mostBytes) {
  InputFile file;
  if (!openInputFile(name, NameEncoding::latin1, file)) return {};
  std::string bytes, failure;
  char buffer[65536];
  for (size_t n; bytes.size() <= mostBytes && (n = readInputChunk(file, buffer, sizeof buffer, failure)) > 0;)
    bytes.append(buffer, n);
  closeInputFile(file);
  return failure.empty() && bytes.size() <= mostBytes ? bytes : std::string();
}

/// The most a PNG of the picture at twice its size can take: every pixel's
/// RGBA bytes and a filter byte a row, uncompressed, with room for its chunks.
size_t mostPngBytes(int width, int height) {
  return (static_cast<size_t>(8 * width) + 1) * static_cast<size_t>(2 * height) * 2 + (1 << 20);
}

/// The SVG picture (`width` × `height`) as a PNG at twice its size, drawn by
/// rsvg-convert (the SVG renderer of GNOME's librsvg) in the run's scratch
/// folder; empty with the cause in `failure` when it cannot be drawn.
std::string rasterizedSvg(BatchState& s, const std::string& svg, int width, int height, std::string& failure) {
  // A converter that hung once would hang again: the run's other pictures are not waited for.
  if (s.converterTimedOut) {
    failure = "rsvg-convert non ha finito in " + std::to_string(printSeconds()) +
              " s per un disegno precedente: i disegni seguenti non vengono tentati";
    return {};
  }
  if (s.scratchFolder.empty()) s.scratchFolder = makeScratchFolder();
  if (s.scratchFolder.empty()) {
    failure = "cartella temporanea non creata";
    return {};
  }
  const std::string input = s.scratchFolder + "/disegno.svg", output = s.scratchFolder + "/disegno.png";
  unlink(output.c_str());
  const WriteResult written = writeFileWhole(input, svg, WriteMode::replace);
  if (written.status != WriteStatus::written) {
    failure = "impossibile scrivere " + input + ": " + written.message;
    return {};
  }
  const ProgramRun run = runProgram({"rsvg-convert", "--zoom", "2", "--format", "png", "--output", output, input},
                                    s.scratchFolder, printSeconds(), &stopSignal);
  std::string bytes = run.started && !run.timedOut && !run.interrupted && run.status == 0 ? readWholeFile(output, mostPngBytes(width, height))
                                                                                       : std::string();
  unlink(output.c_str());
  s.converterTimedOut = run.timedOut;
  // rsvg-convert says little of its failures: the picture read back tells,
  // decoded only when its header claims the size asked for.
  const RgbImage image = decodePngRgb(bytes, static_cast<uint64_t>(2 * width) * static_cast<uint64_t>(2 * height));
  if (image.tooLarge) {
    failure = "il PNG di rsvg-convert dichiara " + std::to_string(image.width) + " \xc3\x97 " + std::to_string(image.height) +
              " pixel invece di " + std::to_string(2 * width) + " \xc3\x97 " + std::to_string(2 * height);
    return {};
  }
  if (!image.decoded || image.width != 2 * width || image.height != 2 * height) {
    failure = !run.started      ? std::string("rsvg-convert non trovato (installare il pacchetto librsvg2-bin)")
              : run.interrupted ? std::string("interrotto")
              : run.timedOut    ? "rsvg-convert non ha finito in " + std::to_string(printSeconds()) + " s"
              : run.status != 0 ? "rsvg-convert non ha prodotto un PNG (stato " + std::to_string(run.status) + ")"
                                : std::string("il PNG di rsvg-convert manca o \xc3\xa8 incompleto");
    return {};
  }
  return bytes;
}

/// Records into the report: a row each in the summary, one section for them
/// all (a page for one section's combinations).
void addToReport(BatchState& s, const std::vector<ReportEntry>& entries) {
  ReportFiles& report = s.report;
  if (!report.active || entries.empty()) return;
  const long long first = report.count + 1;
  if (report.count == 0) report.project = entries.front().record->sectionName;
  for (const ReportEntry& entry : entries) {
    writeOutput(report.summary, reportSummaryRow(entry, ++report.count));
    noteMaterials(report.materials, *entry.record);
    noteScope(report.scope, *entry.record);
  }
  writeOutput(report.sections, entries.size() == 1 ? reportSection(entries.front(), first)
                                                   : reportSectionOfCombinations(entries, first));
}

/// The record's line, its error said, its count.
/// The record's line in the run's format.
std::string formattedLine(OutputFormat format, const BatchRecord& r) {
  switch (format) {
  case OutputFormat::text: return textLine(r);
  case OutputFormat::csv: return csvLine(r);
  case OutputFormat::jsonl: return jsonLine(r);
  }
  return {};
}

/// Puts a record out; `line`, where a checking thread already wrote it, is its line.
void putOut(BatchState& s, const ReportEntry& entry, bool intoReport = true, const std::string* line = nullptr) {
  const BatchRecord& r = *entry.record;
  if (!r.error.empty()) {
    say(s, "errore", r.error);
    s.trouble = true;
  }
  countRecord(s.counts, r);
  if (intoReport) addToReport(s, {entry});
  clearProgress(s);
  writeOutput(s.out, line ? *line : formattedLine(s.options.format, r));
}

/// Draws the waiting section's one picture with all its action points, then
/// puts its records out: the report's first entry of the section carries it.
void flushGroup(BatchState& s) {
  if (s.group.empty()) return;
  const SectionResistance& resistance = *s.group.front().record.resistance;
  BatchRecord& first = s.group.front().record;
  std::string svg;
  if (resistance.drawn) {
    std::vector<DrawnActionPoint> actions;
    for (const PendingRecord& p : s.group) actions.push_back(drawnActionPointOf(p.record));
    svg = drawnSectionSvg(sectionNameOf(first), *resistance.drawn, actions);
  } else {
    std::vector<ActionPoint> actions;
    for (const PendingRecord& p : s.group) actions.push_back(actionPointOf(p.record, s.group.size() > 1));
    svg = domainSvg(sectionNameOf(first), exactBoundary(resistance.domain),
                    resistance.hasNodes ? &resistance.nodes : nullptr, actions);
  }
  // The picture is every row's: a failure is in each of their records, each at its own row.
  auto failAll = [&](const std::string& error) {
    const std::string place = recordPlace(first) + ": ";
    const std::string what = error.rfind(place, 0) == 0 ? error.substr(place.size()) : error;
    for (PendingRecord& p : s.group)
      if (p.record.error.empty()) fail(p.record, what);
  };
  if (!s.options.svgFolder.empty()) {
    BatchRecord written = first;
    writeRecordFile(s, written, outputPath(s.options.svgFolder, first, ".svg"), svg);
    if (!written.error.empty()) failAll(written.error);
  }
  // A section as drawn, or under a code: its PNG is the same picture (else the interactive program's window).
  if (pngIsPicture(resistance) && !s.options.pngFolder.empty()) {
    BatchRecord written = first;
    std::string failure;
    const std::string png = resistance.drawn ? rasterizedSvg(s, svg, drawnSvgWidth, drawnSvgHeight, failure)
                                             : rasterizedSvg(s, svg, svgWidth, svgHeight, failure);
    if (png.empty()) fail(written, "impossibile disegnare il PNG: " + failure);
    else writeRecordFile(s, written, outputPath(s.options.pngFolder, first, ".png"), png);
    if (!written.error.empty()) failAll(written.error);
  }
  std::vector<ReportEntry> entries;
  for (PendingRecord& p : s.group) entries.push_back(ReportEntry{&p.record, &p.section, {}, p.readNumbers});
  entries.front().svg = std::move(svg);
  for (const ReportEntry& entry : entries) putOut(s, entry, false);
  addToReport(s, entries);
  s.group.clear();
}

/// Whether a record's resistance is the group's: the same object, or the same
/// section under the same materials worked out by another thread.
bool sameResistance(const PendingRecord& group, const BatchRecord& r, const SectionData* section) {
  const BatchRecord& g = group.record;
  if (g.resistance == r.resistance) return true;
  if (!g.materials || !r.materials || !haveSameMaterials(g.materials->model, r.materials->model)) return false;
  if (g.resistance->drawn || r.resistance->drawn)
    return g.resistance->drawn && r.resistance->drawn && g.drawnSection == r.drawnSection;
  return section && g.resistance->hasNodes == r.resistance->hasNodes && haveSameResistance(group.section, *section);
}

/// The keys the run's records carry, known before any row is read.
void markShown(const BatchState& s, BatchRecord& r) {
  r.materialsShown = s.materialsShown;
  r.drawnShown = !s.options.sectionFiles.empty();
  r.labelShown = s.labelShown;
  r.detailingShown = s.detailingShown;
}

void emit(BatchState& s, BatchRecord& r, const SectionData* section, unsigned readNumbers = allSectionNumbers,
          const std::string* line = nullptr) {
  markShown(s, r);
  if (r.resistance && !s.options.tablesFolder.empty()) writeTableFile(s, r, *section);
  if (r.resistance && r.error.empty() && !s.options.pngFolder.empty()) writePng(s, r, *section);
  const bool pictured = !s.options.svgFolder.empty() || !s.reportPath.empty() ||
                        (!s.options.pngFolder.empty() && r.resistance && pngIsPicture(*r.resistance));
  const bool sameGroup = !s.group.empty() && r.resistance && r.error.empty() &&
                         sameResistance(s.group.front(), r, section) &&
                         s.group.front().record.source == r.source && s.group.size() < largestPictureGroup;
  if (!sameGroup) flushGroup(s);
  if (pictured && r.resistance && r.error.empty()) {
    s.group.push_back({r, *section, readNumbers});
    return;
  }
  putOut(s, ReportEntry{&r, section, {}, readNumbers}, true, line);
}

/// A rectangle's record as it is put out, in order: where its section differs
/// from the last rectangle's, the nodes outside its exact domain are said.
void noteRectangle(BatchState& s, const BatchRecord& r, const SectionData& section) {
  BatchState::LastRectangle& last = s.lastRectangle;
  const bool fresh = !last.known || last.hasNodes != r.resistance->hasNodes || !haveSameResistance(last.section, section) ||
                     !haveSameMaterials(last.material, r.materials->model);
  last = {true, section, r.materials->model, r.resistance->hasNodes};
  if (fresh)
    for (const UnsafeNode& node : r.resistance->unsafeNodes)
      say(s, "avviso", recordPlace(r) + ": " + unsafeNodeWarning(node));
}

void checkSection(BatchState& s, BatchRecord& r, const SectionData& section) {
  const SectionOutcome outcome = checkRecordSection(r, section, materialChoiceOf(s.options.code, nullptr), s.resistances);
  if (!outcome.problem.empty()) return;
  // A data file under a code: its εcu and kc give way to the code's.
  if (r.materials->code != DesignCode::file)
    say(s, "nota",
        recordPlace(r) + ": con la norma eps_cu e kc del file non sono usati, eps_su \xc3\xa8 eps_ud per la legge c");
  noteRectangle(s, r, section);
}

/// A table row read, then checked on any thread, then put out in order.
struct CheckedRow {
  TableRow row;
  const std::string* source = nullptr;  ///< the table's name
  BatchRecord record;
  std::string line;        ///< its line in the run's format, written on the checking thread
};

void checkRow(const BatchState& s, CheckCaches& caches, CheckedRow& c) {
  const BatchOptions& options = s.options;
  const std::vector<NamedSection>& drawnSections = s.drawnSections;
  const TableRow& row = c.row;
  // The record is made (and the last one freed) here: memory stays with the thread that made it.
  BatchRecord& r = c.record = BatchRecord{};
  r.source = *c.source;
  r.kind = SourceKind::tableRow;
  r.row = row.number;
  r.project = row.section.projectName;
  r.sectionName = row.project;
  r.label = row.label;
  if (!row.error.empty()) {
    fail(r, row.error);
  } else if (row.drawnSection.empty()) {
    checkRecordSection(r, row.section, materialChoiceOf(options.code, &row), caches.resistances, row.readNumbers,
                       row.element, row.ductility);
  } else {
    checkDrawnTableRow(r, row, drawnSections, options.code, caches.drawn);
  }
  // Formatting is the core's too, and pure: on this thread.
  markShown(s, r);
  c.line = formattedLine(options.format, r);
}

/// Opens the file named on the command line; a failure is the record's error, emitted.
bool openNamedFile(BatchState& s, const std::string& name, BatchRecord& r, InputFile& file) {
  r.source = utf8Name(name);
  if (openInputFile(name, NameEncoding::latin1, file)) return true;
  fail(r, "impossibile aprire il file (non esiste, non \xc3\xa8 un file regolare o non \xc3\xa8 leggibile)");
  emit(s, r, nullptr);
  return false;
}

void checkDataFile(BatchState& s, const std::string& name) {
  BatchRecord r;
  InputFile file;
  if (!openNamedFile(s, name, r, file)) return;
  SectionData section;
  SectionReadResult read = parseSectionData(chunkSourceOf(file), name, section);
  std::string closeFailure = closeInputFile(file);
  if (read.status != SectionReadStatus::read || !closeFailure.empty()) {
    fail(r, read.status != SectionReadStatus::read ? read.failure + ": " + read.detail
                                                   : "errore nella chiusura: " + closeFailure);
    emit(s, r, nullptr);
    return;
  }
  r.project = r.sectionName = latin1ToUtf8(section.projectName);
  checkSection(s, r, section);
  emit(s, r, &section);
}

void checkTable(BatchState& s, size_t fileIndex, const std::string& name) {
  BatchRecord fileRecord;
  fileRecord.kind = SourceKind::table;
  InputFile file;
  if (!openNamedFile(s, name, fileRecord, file)) return;
  const long long size = fileSize(name);
  // The decimal mark is the file's own: read through once for its evidence
  // (a read that fails then fails again below, and says so).
  DecimalEvidence evidence;
  InputFile scanned;
  if (openInputFile(name, NameEncoding::latin1, scanned)) {
    evidence = scanDecimalMarks(chunkSourceOf(scanned));
    closeInputFile(scanned);
  }
  SectionTableReader reader;
  TableStatus status = startSectionTable(reader, chunkSourceOf(file), evidence);
  long long rows = 0;
  // A window of rows at a time: read in order, checked on the run's threads
  // (each with its own caches), put out in order: the same bytes as one
  // thread. With several, while the threads check a window this thread reads
  // the next and puts out the one before.
  const size_t jobs = static_cast<size_t>(std::max(1, s.options.jobs));
  // Rows go to the threads sixteen at a time: a section's rows, mostly together, share a thread's cache.
  constexpr size_t chunk = 16;
  struct Window {
    std::vector<CheckedRow> rows;
    size_t count = 0;
    std::vector<double> progressAt;
  };
  auto readWindow = [&](Window& w) {
    w.count = 0;
    w.progressAt.clear();
    while (status == TableStatus::row && !stopSignal && w.count < w.rows.size() &&
           (status = readSectionTableRow(reader, w.rows[w.count].row)) == TableStatus::row) {
      w.rows[w.count++].source = &fileRecord.source;
      w.progressAt.push_back(size > 0 ? static_cast<double>(reader.bytes.bytesRead) / static_cast<double>(size) : 0);
    }
  };
  auto putOutWindow = [&](Window& w) {
    for (size_t k = 0; k < w.count && !stopSignal; ++k) {
      CheckedRow& c = w.rows[k];
      ++rows;
      // A rectangle checked (its materials resolved): its warnings, said as it is put out.
      if (c.record.drawnSection.empty() && c.record.error.empty() && c.record.resistance)
        noteRectangle(s, c.record, c.row.section);
      emit(s, c.record, &c.row.section, c.row.readNumbers, &c.line);
      if (size > 0) showProgress(s, fileIndex, w.progressAt[k]);
    }
    w.count = 0;
  };
  std::vector<CheckCaches>& caches = s.caches;
  if (jobs == 1) {
    Window w{std::vector<CheckedRow>(1), 0, {}};
    for (readWindow(w); w.count > 0 && !stopSignal; readWindow(w)) {
      checkRow(s, caches[0], w.rows[0]);
      putOutWindow(w);
    }
  } else {
    size_t windowRows = std::min<size_t>(512 * jobs, 8192);
    // For the tests: many windows from a short table.
    if (const char* rows = std::getenv("DOMINIO_BATCH_WINDOW_ROWS")) windowRows = std::clamp<size_t>(std::strtoul(rows, nullptr, 10), 1, 8192);
    std::array<Window, 3> windows;
    for (Window& w : windows) w.rows.resize(windowRows);
    Window* checking = &windows[0];
    Window* reading = &windows[1];
    Window* checked = &windows[2];
    ThreadCrew crew;
    startCrew(crew, jobs);
    // Each thread owns every jobs-th chunk of a window: a window's place is
    // mostly checked by the same thread, which frees what it made there
    // before (a thread freeing another's memory waits on its allocator's
    // lock). A thread done with its own chunks takes the others' remaining ones.
    std::vector<std::atomic<size_t>> taken(jobs);
    auto checkChunks = [&](Window& w, size_t owner, CheckCaches& own) {
      for (;;) {
        const size_t from = (owner + jobs * taken[owner].fetch_add(1, std::memory_order_relaxed)) * chunk;
        if (from >= w.count || stopAsked.load(std::memory_order_relaxed)) return;
        for (size_t k = from; k < std::min(from + chunk, w.count) && !stopAsked.load(std::memory_order_relaxed); ++k)
          checkRow(s, own, w.rows[k]);
      }
    };
    for (readWindow(*checking); checking->count > 0 && !stopSignal;) {
      for (std::atomic<size_t>& t : taken) t.store(0, std::memory_order_relaxed);
      startTask(crew, [&, w = checking](size_t thread) {
        for (size_t k = 0; k < jobs; ++k) checkChunks(*w, (thread + k) % jobs, caches[thread]);
      });
      readWindow(*reading);
      putOutWindow(*checked);
      waitForTask(crew);
      std::swap(checked, checking);
      std::swap(checking, reading);
    }
    stopCrew(crew);
    if (!stopSignal) putOutWindow(*checked);
  }
  closeInputFile(file);
  if (status == TableStatus::badHeader || status == TableStatus::readFailed) {
    fail(fileRecord, reader.problem);
    emit(s, fileRecord, nullptr);
  } else if (rows == 0) {
    fail(fileRecord, noRowsProblem);
    emit(s, fileRecord, nullptr);
  }
}

/// Whether a table's header names a column of the materials (read again
/// when its turn comes; one that does not open says so then).
/// A table's header as read, for what the run's records carry; empty when the file does not open.
SectionTableReader tableHeaderOf(const std::string& name) {
  SectionTableReader reader;
  InputFile file;
  if (!openInputFile(name, NameEncoding::latin1, file)) return reader;
  startSectionTable(reader, chunkSourceOf(file));
  closeInputFile(file);
  return reader;
}

bool endsWithCsv(const std::string& name) {
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return end == ".csv";
}

/// Opens the report's two scratch files; false, with the reason said, when they cannot be made.
bool startReport(BatchState& s) {
  if (s.reportPath.empty()) return true;
  std::string failure;
  int summary = createScratchFile(s.reportPath, failure);
  int sections = summary >= 0 ? createScratchFile(s.reportPath, failure) : -1;
  if (sections < 0) {
    if (summary >= 0) close(summary);
    say(s, "errore", s.reportPath + ": impossibile preparare la relazione: " + failure);
    return false;
  }
  s.report.summary.fd = summary;
  s.report.sections.fd = sections;
  s.report.active = true;
  return true;
}

std::string today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[32] = "";
  if (localtime_r(&now, &local)) std::strftime(text, sizeof text, "%d/%m/%Y %H:%M", &local);
  return text;
}

/// Puts the report together: the counts on top, the summary, the sections.
bool finishReport(BatchState& s) {
  ReportFiles& report = s.report;
  if (!report.active) return true;
  std::string failure;
  bool written = flushOutput(report.summary) && flushOutput(report.sections);
  failure = report.summary.failed ? report.summary.failure : report.sections.failure;
  if (written) {
    // Whole or not at all: a temporary file beside it, then put in place.
    std::string temporaryName;
    OutputStream out{createTemporaryBeside(s.reportPath, temporaryName, failure), {}, false, {}};
    written = out.fd >= 0;
    if (written) {
      writeOutput(out, reportBeginning(today(), s.options.version, s.counts, report.materials, report.project, report.scope));
      written = appendScratchFile(out, report.summary.fd);
      writeOutput(out, reportSummaryEnd());
      written = written && appendScratchFile(out, report.sections.fd);
      writeOutput(out, reportEnd());
      written = closeOutput(out) && written;
      if (!written) {
        failure = out.failure;
        unlink(temporaryName.c_str());
      }
    }
    if (written) {
      WriteResult placed = placeTemporary(temporaryName, s.reportPath,
                                          s.options.force || !s.scratchFolder.empty() ? WriteMode::replace
                                                                                      : WriteMode::createNew);
      written = placed.status == WriteStatus::written;
      if (placed.status == WriteStatus::alreadyExists) failure = "esiste gi\xc3\xa0 (--force per sovrascriverlo)";
      else if (!written) failure = placed.message;
    }
  }
  closeOutput(report.summary);
  closeOutput(report.sections);
  if (!written) say(s, "errore", s.reportPath + ": impossibile scrivere la relazione: " + failure);
  return written;
}

/// A path as a file:// address: every byte but the unreserved ones and "/"
/// percent-encoded, so that "%41", "#", "?", a tab or a line feed in a name
/// name that file and no other.
std::string fileAddress(std::string_view path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (char c : path) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == '/')
      out += c;
    else
      out += '%', out += hex[u >> 4], out += hex[u & 15];
  }
  return out;
}

/// Whether the file is a whole PDF: it starts with "%PDF" and its last
/// kilobyte holds the "%%EOF" that ends one (a full disk leaves a PDF cut short).
bool isWholePdf(const std::string& name) {
  InputFile file;
  if (!openInputFile(name, NameEncoding::latin1, file)) return false;
  std::string bytes, failure;
  char buffer[1 << 16];
  bool head = false;
  for (size_t n; (n = readInputChunk(file, buffer, sizeof buffer, failure)) > 0;) {
    if (bytes.empty() && !head) head = n >= 4 && std::string_view(buffer, 4) == "%PDF";
    bytes.append(buffer, n);
    if (bytes.size() > 4096) bytes.erase(0, bytes.size() - 1024);
  }
  closeInputFile(file);
  if (bytes.size() > 1024) bytes.erase(0, bytes.size() - 1024);
  return head && failure.empty() && bytes.find("%%EOF") != std::string::npos;
}

/// Prints the written report to --pdf's file with Chromium, headless and
/// without the browser's own header and footer; whole or not at all.
bool printPdf(BatchState& s) {
  const std::string& pdf = s.options.pdfFile;
  std::string failure, temporaryName;
  const int fd = createTemporaryBeside(pdf, temporaryName, failure);
  if (fd < 0) {
    say(s, "errore", pdf + ": impossibile scrivere il PDF: " + failure);
    return false;
  }
  close(fd);
  char* absolute = realpath(s.reportPath.c_str(), nullptr);
  const std::string page = absolute ? fileAddress(absolute) : std::string();
  std::free(absolute);
  // Chromium keeps a profile: in a scratch folder of ours, removed after.
  const std::string profile = makeScratchFolder();
  ProgramRun run;
  for (const char* browser : {"chromium", "chromium-browser"}) {
    if (page.empty() || profile.empty()) break;
    run = runProgram({browser, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                      "--disable-background-networking", "--disable-component-update", "--disable-sync",
                      "--disable-dev-shm-usage", "--user-data-dir=" + profile + "/profilo", "--no-pdf-header-footer",
                      // A tagged PDF takes a thousand sections' printing from one minute to two.
                      "--disable-pdf-tagging",
                      "--print-to-pdf=" + temporaryName, page},
                     profile, printSeconds(), &stopSignal);
    if (run.started) break;
  }
  if (!profile.empty()) removeFolder(profile);
  // Chromium says little of its failures: the file tells.
  const bool isPdf = run.started && !run.timedOut && !run.interrupted && run.status == 0 && isWholePdf(temporaryName);
  if (!isPdf) {
    unlink(temporaryName.c_str());
    say(s, "errore",
        pdf + ": impossibile stampare il PDF: " +
            (!run.started      ? std::string("Chromium non trovato (installare il pacchetto chromium)")
             : run.interrupted ? std::string("interrotto")
             : run.timedOut    ? "Chromium non ha finito in " + std::to_string(printSeconds()) + " s"
             : run.status != 0 ? "Chromium non ha prodotto un PDF (stato " + std::to_string(run.status) + ")"
                               : std::string("il PDF di Chromium \xc3\xa8 incompleto (disco pieno?)")));
    return false;
  }
  WriteResult placed = placeTemporary(temporaryName, pdf, s.options.force ? WriteMode::replace : WriteMode::createNew);
  if (placed.status == WriteStatus::written) return true;
  say(s, "errore",
      pdf + ": impossibile scrivere il PDF: " +
          (placed.status == WriteStatus::alreadyExists ? std::string("esiste gi\xc3\xa0 (--force per sovrascriverlo)")
                                                       : placed.message));
  return false;
}

}  // namespace

int runBatch(const BatchOptions& options) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction action{};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
  BatchState s(options);
  s.out.stop = s.err.stop = &stopSignal;
  s.caches.resize(static_cast<size_t>(std::max(1, options.jobs)));
  // The run's budgets, shared out.
  for (CheckCaches& c : s.caches) {
    c.drawn.budget /= s.caches.size();
    c.resistances.budget /= s.caches.size();
  }
  s.errIsTerminal = isTerminal(2);
  s.progress.enabled = s.errIsTerminal;
  // For the tests: how long a batch runs before its progress shows, in ms.
  if (const char* delay = std::getenv("DOMINIO_BATCH_PROGRESS_DELAY_MS"))
    s.progress.delay = std::chrono::milliseconds(std::atol(delay));
  // An input is its name and, through a link, the file the link leads to:
  // the tables and data files, and the section files the tables name.
  for (const std::vector<std::string>* names : {&options.files, &options.sectionFiles})
    for (const std::string& name : *names)
      for (bool followLink : {false, true}) {
        unsigned long long device = 0, inode = 0;
        if (identifyFile(name, followLink, device, inode)) s.inputs.insert({device, inode});
      }
  // The report and its PDF checked before the work: a run must not spend
  // itself on a file that would replace one of its inputs.
  for (const std::string* file : {&options.reportFile, &options.pdfFile}) {
    if (file->empty() || !replacesAnInput(s, *file)) continue;
    say(s, "errore", *file + ": \xc3\xa8 uno dei file da verificare: la relazione non lo sovrascrive");
    flushOutput(s.err);
    return batchTrouble;
  }
  // One output per path: with --force one would silently replace another.
  if (!options.reportFile.empty() && !options.pdfFile.empty() &&
      pathKey(options.reportFile) == pathKey(options.pdfFile)) {
    say(s, "errore", options.pdfFile + ": --report e --pdf indicano lo stesso file");
    flushOutput(s.err);
    return batchTrouble;
  }
  // Nor may a record's own file (a table, a picture) take the report's name:
  // "<folder>/<stem>.<ext>", with "-<row>" for a table's rows.
  const struct {
    const std::string* folder;
    const char* extension;
  } recordFiles[] = {{&options.tablesFolder, ".csv"}, {&options.pngFolder, ".png"}, {&options.svgFolder, ".svg"}};
  for (const std::string* file : {&options.reportFile, &options.pdfFile}) {
    if (file->empty()) continue;
    const std::string key = pathKey(*file);
    for (const auto& kind : recordFiles) {
      if (kind.folder->empty()) continue;
      for (const std::string& input : options.files) {
        const std::string stem = pathKey(*kind.folder + "/" + stemOf(input));
        const std::string end = kind.extension;
        bool clash = key == stem + end;
        if (endsWithCsv(input) && key.size() > stem.size() + 1 + end.size() && key.compare(0, stem.size() + 1, stem + "-") == 0 &&
            key.compare(key.size() - end.size(), end.size(), end) == 0) {
          const std::string row = key.substr(stem.size() + 1, key.size() - stem.size() - 1 - end.size());
          clash = row.find_first_not_of("0123456789") == std::string::npos;
        }
        if (!clash) continue;
        say(s, "errore", *file + ": \xc3\xa8 anche il nome di un file di " + *kind.folder + " per " + input);
        flushOutput(s.err);
        return batchTrouble;
      }
    }
  }
  // The report and its PDF are claimed first: no record's file takes their name.
  for (const std::string* file : {&options.reportFile, &options.pdfFile})
    if (!file->empty()) s.writtenNames.insert(pathKey(*file));
  s.reportPath = options.reportFile;
  if (!options.pdfFile.empty() && s.reportPath.empty()) {
    s.scratchFolder = makeScratchFolder();
    if (s.scratchFolder.empty()) {
      say(s, "errore", options.pdfFile + ": impossibile preparare la relazione: cartella temporanea non creata");
      flushOutput(s.err);
      return batchTrouble;
    }
    s.reportPath = s.scratchFolder + "/relazione.html";
  }
  // Output folders are made as mkdir -p would: the pictures' and tables', and the report's and PDF's own.
  auto folderOf = [](const std::string& file) {
    const size_t slash = file.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : file.substr(0, slash);
  };
  const std::string reportFolder = folderOf(options.reportFile), pdfFolder = folderOf(options.pdfFile);
  for (const std::string* folder : {&options.tablesFolder, &options.pngFolder, &options.svgFolder, &reportFolder, &pdfFolder}) {
    if (folder->empty()) continue;
    std::string failure = makeFolders(*folder);
    if (failure.empty()) continue;
    say(s, "errore", *folder + ": impossibile creare la cartella: " + failure);
    flushOutput(s.err);
    return batchTrouble;
  }
  // The drawn sections, before the tables that name them. A file that fails
  // is said once; the rows that name its sections get their own error.
  std::map<std::string, size_t> drawnNames;
  for (const std::string& name : options.sectionFiles) {
    InputFile file;
    if (!openInputFile(name, NameEncoding::latin1, file)) {
      say(s, "errore", utf8Name(name) + ": impossibile aprire il file delle sezioni");
      s.trouble = true;
      continue;
    }
    SectionFile read = readSectionFile(chunkSourceOf(file), utf8Name(name));
    closeInputFile(file);
    if (!read.problem.empty()) {
      say(s, "errore", read.problem);
      s.trouble = true;
    }
    for (NamedSection& section : read.sections) {
      const auto [earlier, fresh] = drawnNames.insert({section.name, s.drawnSections.size()});
      if (!fresh) {
        const NamedSection& first = s.drawnSections[earlier->second];
        const std::string again = "la sezione " + section.name + " \xc3\xa8 definita in " + first.source + ", riga " +
                                  std::to_string(first.line) + " e di nuovo in " + section.source + ", riga " +
                                  std::to_string(section.line);
        s.drawnSections[earlier->second].problem = section.problem = again;
      }
      s.drawnSections.push_back(std::move(section));
    }
  }
  if (!startReport(s)) s.trouble = true;
  // The materials' columns when a code is in use: the run's, or a table's own.
  s.materialsShown = options.code != DesignCode::file;
  for (const NamedSection& section : s.drawnSections) {
    s.materialsShown |= section.codeGiven;
    s.detailingShown |= section.element != ElementKind::none || section.ductility != DuctilityClass::none;
  }
  for (const std::string& name : options.files) {
    if (!endsWithCsv(name)) continue;
    const SectionTableReader header = tableHeaderOf(name);
    s.materialsShown |= header.hasMaterialColumns;
    s.labelShown |= header.labelAt >= 0;
    s.detailingShown |= header.elementAt >= 0 || header.ductilityAt >= 0;
  }
  if (options.format == OutputFormat::text) writeOutput(s.out, textHeader());
  if (options.format == OutputFormat::csv) writeOutput(s.out, csvHeader(s.materialsShown, !options.sectionFiles.empty(), s.labelShown,
                                                                          s.detailingShown));
  for (size_t i = 0; i < options.files.size() && !stopSignal; ++i) {
    if (endsWithCsv(options.files[i])) checkTable(s, i, options.files[i]);
    else checkDataFile(s, options.files[i]);
    // Between files: the next one at its start (the last one done).
    const bool last = i + 1 == options.files.size();
    showProgress(s, last ? i : i + 1, last ? 1 : 0);
  }
  if (!stopSignal) flushGroup(s);
  if (stopSignal) {
    closeOutput(s.report.summary);
    closeOutput(s.report.sections);
  } else if (!finishReport(s)) {
    s.trouble = true;
  } else if (!options.pdfFile.empty() && !printPdf(s)) {
    s.trouble = true;
  }
  if (!s.scratchFolder.empty()) removeFolder(s.scratchFolder);
  if (stopSignal) {
    // Nothing half-done is left: the run ends as the signal asked.
    clearProgress(s);
    say(s, "errore", "interrotto dal segnale " + std::to_string(stopSignal) + ": nessuna relazione scritta");
    flushOutput(s.out);
    flushOutput(s.err);
    const int signal = stopSignal;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return batchTrouble;
  }
  clearProgress(s);
  if (options.format == OutputFormat::text) writeOutput(s.out, textSummary(s.counts));
  if (!flushOutput(s.out)) {
    say(s, "errore", "scrittura dei risultati non riuscita: " + s.out.failure);
    flushOutput(s.err);
    return batchTrouble;
  }
  flushOutput(s.err);
  if (s.trouble || s.counts.errors > 0) return batchTrouble;
  return s.counts.notVerified > 0 ? batchSomeNotVerified : batchAllVerified;
}
