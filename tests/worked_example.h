#pragma once
// The worked example section, as its data file and as its record.

#include "input/section_reader.h"

#include <string>

inline constexpr const char* workedExampleFile =
    "Trave T1 - sezione in campata\r\n300\r\n500\r\n40\r\n40\r\n942\r\n1256\r\n430\r\n30\r\n"
    "-1000\r\n200\r\n2.5\r\n1.0\r\n-0.0035\r\n0.01\r\n0.85\r\nCSV\r\n";

inline SectionData workedExample() {
  SectionData s;
  s.projectName = "Trave T1 - sezione in campata";
  s.width = 300;
  s.height = 500;
  s.topCover = 40;
  s.bottomCover = 40;
  s.topSteelArea = 942;
  s.bottomSteelArea = 1256;
  s.steelYieldStrength = 430;
  s.concreteCubeStrength = 30;
  s.designAxialForce = -1000;
  s.designMoment = 200;
  s.axialScale = 2.5;
  s.momentScale = 1.0;
  s.concreteUltimateStrain = -0.0035;
  s.steelUltimateStrain = 0.01;
  s.concreteStrengthFactor = 0.85;
  s.exportChoice = "CSV";
  return s;
}

/// The column of the batch examples: equal bars, εcu = −0.003; nodes 3 to 6
/// and 8 to 11 lie outside its exact domain.
inline constexpr const char* columnExampleFile =
    "Pilastro P3 - piano terra\r\n300\r\n500\r\n45\r\n45\r\n1257\r\n1257\r\n450\r\n30\r\n"
    "-1200\r\n150\r\n10\r\n1\r\n-0.003\r\n0.01\r\n0.85\r\nCSV\r\n";

inline SectionData columnExample() {
  SectionData s = workedExample();
  s.projectName = "Pilastro P3 - piano terra";
  s.topCover = s.bottomCover = 45;
  s.topSteelArea = s.bottomSteelArea = 1257;
  s.steelYieldStrength = 450;
  s.designAxialForce = -1200;
  s.designMoment = 150;
  s.axialScale = 10;
  s.concreteUltimateStrain = -0.003;
  return s;
}

/// A data file with its line `line` (1 to 17) replaced by `text`.
inline std::string replaceLine(std::string file, int line, const std::string& text) {
  size_t start = 0;
  for (int k = 1; k < line; ++k) start = file.find("\r\n", start) + 2;
  file.replace(start, file.find("\r\n", start) - start, text);
  return file;
}
