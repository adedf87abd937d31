#pragma once
// One rectangular section: the input of the domain, the checks and the plot.

#include <string>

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

/// The fifteen numbers in the order of the data file's lines 2 to 16.
inline constexpr double SectionData::*sectionNumberFields[15] = {
    &SectionData::width,
    &SectionData::height,
    &SectionData::topCover,
    &SectionData::bottomCover,
    &SectionData::topSteelArea,
    &SectionData::bottomSteelArea,
    &SectionData::steelYieldStrength,
    &SectionData::concreteCubeStrength,
    &SectionData::designAxialForce,
    &SectionData::designMoment,
    &SectionData::axialScale,
    &SectionData::momentScale,
    &SectionData::concreteUltimateStrain,
    &SectionData::steelUltimateStrain,
    &SectionData::concreteStrengthFactor,
};

/// The place of a field in `sectionNumberFields`, -1 for none.
constexpr int sectionNumberIndex(double SectionData::*field) {
  for (int i = 0; i < 15; ++i)
    if (sectionNumberFields[i] == field) return i;
  return -1;
}

/// Every number read: a mask with a bit per `sectionNumberFields` entry.
constexpr unsigned allSectionNumbers = (1u << 15) - 1;
