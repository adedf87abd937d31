#pragma once
// The section data file: seventeen lines read into SectionData.

#include "platform/text_file.h"

#include <functional>
#include <string>
#include <string_view>

/// One section, in the order of the data file's lines. Lengths in mm, areas
/// in mm2, strengths in MPa, actions in kN and kN*m, scales per pixel.
struct SectionData {
  std::string projectName;  ///< at most 35 bytes, ISO 8859-1 as read
  double width = 0;
  double height = 0;
  double topCover = 0;
  double bottomCover = 0;
  double topSteelArea = 0;
  double bottomSteelArea = 0;
  double steelYieldStrength = 0;
  double concreteCubeStrength = 0;
  double designAxialForce = 0;
  double designMoment = 0;
  double axialScale = 0;
  double momentScale = 0;
  double concreteUltimateStrain = 0;
  double steelUltimateStrain = 0;
  double concreteStrengthFactor = 0;
  std::string exportChoice;  ///< at most 3 bytes
};

/// Supplies the file's bytes a chunk at a time; a count of 0 is the end.
using ChunkSource = std::function<ChunkRead(char* buffer, size_t size)>;

struct SectionReadResult {
  std::string failure;  ///< empty on success, else "Invalid input" or the read's cause
  std::string detail;   ///< where, in Italian, for the error report
};

/// Reads the seventeen lines into `data`, field by field. On a failure the
/// fields read so far are already overwritten; the caller ends the run.
SectionReadResult parseSectionData(const ChunkSource& source, std::string_view fileName,
                                   SectionData& data);

/// Converts a run of the number syntax ([+-] digits with at most one ".",
/// optional exponent) to the nearest double; a value beyond the double range
/// becomes an infinity, one too small a zero. False for any other run.
bool parseDecimalNumber(std::string_view run, double& value);
