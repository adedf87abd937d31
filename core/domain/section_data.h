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

/// One number of a section: where it lives, how tables, messages and the
/// report name it, its unit, its physically meaningful range and whether the
/// section's resistance depends on it. A new field is one line here.
struct SectionField {
  double SectionData::*member;
  const char* column;  ///< the section table's column and the name in messages; null: no table has it
  const char* description;  ///< what the data file's line holds, in its messages (ASCII)
  const char* label;   ///< as the report prints it (HTML)
  const char* unit;    ///< UTF-8, empty for a pure number
  double lowest, highest;
  bool resistance;     ///< false for the actions and the plot's scales
};

inline constexpr double anyFiniteValue = 1.7976931348623157e308;

/// The fifteen numbers in the order of the data file's lines 2 to 16.
inline constexpr SectionField sectionFields[] = {
    // member, column, description, label, unit, lowest, highest, resistance
    {&SectionData::width, "b", "larghezza della sezione b", "b", "mm", 1, 100000, true},
    {&SectionData::height, "h", "altezza della sezione h", "h", "mm", 1, 100000, true},
    {&SectionData::topCover, "c_top", "copriferro superiore", "c sup.", "mm", 0, 100000, true},
    {&SectionData::bottomCover, "c_bot", "copriferro inferiore", "c inf.", "mm", 0, 100000, true},
    {&SectionData::topSteelArea, "A_top", "area dell'armatura superiore", "A sup.", "mm\xc2\xb2", 0, 1e10, true},
    {&SectionData::bottomSteelArea, "A_bot", "area dell'armatura inferiore", "A inf.", "mm\xc2\xb2", 0, 1e10, true},
    {&SectionData::steelYieldStrength, "fyk", "tensione di snervamento fyk", "f<sub>yk</sub>", "MPa", 1, 5000, true},
    {&SectionData::concreteCubeStrength, "Rck", "resistenza cubica Rck", "R<sub>ck</sub>", "MPa", 1, 1000, true},
    {&SectionData::designAxialForce, "N_Ed", "sforzo normale di progetto Nsd", "N<sub>Ed</sub>", "kN", -anyFiniteValue, anyFiniteValue, false},
    {&SectionData::designMoment, "M_Ed", "momento flettente di progetto Msd", "M<sub>Ed</sub>", "kN\xc2\xb7m", -anyFiniteValue, anyFiniteValue, false},
    {&SectionData::axialScale, nullptr, "scala delle N", "scala N", "kN/pixel", -anyFiniteValue, anyFiniteValue, false},
    {&SectionData::momentScale, nullptr, "scala dei momenti M", "scala M", "kN\xc2\xb7m/pixel", -anyFiniteValue, anyFiniteValue, false},
    // |εcu| at least the parabola's peak strain 0.002.
    {&SectionData::concreteUltimateStrain, "eps_cu", "deformazione ultima del calcestruzzo", "\xce\xb5<sub>cu</sub>", "", -0.01, -0.002, true},
    {&SectionData::steelUltimateStrain, "eps_su", "deformazione ultima dell'acciaio", "\xce\xb5<sub>su</sub>", "", 0.0001, 0.1, true},
    {&SectionData::concreteStrengthFactor, "kc", "coefficiente di riduzione kc", "k<sub>c</sub>", "", 0.01, 2, true},
};
inline constexpr int sectionFieldCount = sizeof sectionFields / sizeof sectionFields[0];

/// Every number read: a mask with a bit per `sectionFields` entry.
constexpr unsigned allSectionNumbers = (1u << sectionFieldCount) - 1;
