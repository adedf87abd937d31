#pragma once
// The batch check: every file named, each data file or table row one record.

#include "domain/materials.h"

#include <string>
#include <vector>

enum class OutputFormat { text, csv, jsonl };

struct BatchOptions {
  OutputFormat format = OutputFormat::text;
  std::string tablesFolder;  ///< empty: no table files
  std::string pngFolder;
  std::string svgFolder;
  std::string reportFile;
  std::string pdfFile;       ///< the report printed to PDF by Chromium
  bool force = false;        ///< overwrite files that exist
  DesignCode code = DesignCode::file;  ///< the run's materials; a table row may choose its own
  std::string version;       ///< the program's name and version, for the report
  std::vector<std::string> files;
  std::vector<std::string> sectionFiles;  ///< section files: the sections a table's `sezione` names
  int jobs = 1;  ///< threads that check a table's rows; the output is the same bytes whatever their number
};

/// Exit statuses: all verified, some not verified, some input or usage error.
constexpr int batchAllVerified = 0;
constexpr int batchSomeNotVerified = 1;
constexpr int batchTrouble = 2;

/// Checks every file in order, writes the records to standard output and the
/// errors and warnings to standard error; returns the exit status.
int runBatch(const BatchOptions& options);
