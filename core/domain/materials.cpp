#include "domain/materials.h"

#include "domain/domain_nodes.h"
#include "domain/section_data.h"

#include "base/text_encoding.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Law (b) has no strain limit: a strain this large stands for it (the
// concrete zone it leaves is below a part in 1e9 of the section).
constexpr double unlimitedStrain = 1e6;

struct ConcreteClassEntry {
  const char* name;
  double fck;
};
// The standard classes of NTC 2018 and EC2, by cylinder and cube strength.
constexpr ConcreteClassEntry concreteClasses[] = {
    {"C12/15", 12}, {"C16/20", 16}, {"C20/25", 20}, {"C25/30", 25}, {"C28/35", 28}, {"C30/37", 30},
    {"C32/40", 32}, {"C35/45", 35}, {"C40/50", 40}, {"C45/55", 45}, {"C50/60", 50}, {"C55/67", 55},
    {"C60/75", 60}, {"C70/85", 70}, {"C80/95", 80}, {"C90/105", 90},
};

struct SteelGradeEntry {
  const char* name;
  double fyk, k, ultimateStrain;  // εuk
};
constexpr SteelGradeEntry steelGrades[] = {
    {"B450C", 450, 1.15, 0.075},
    {"B450A", 450, 1.05, 0.025},
};
// Law a with the section's own fyk and no grade: B450C's hardening and ductility.
constexpr SteelGradeEntry ungradedInclined = {"", 0, 1.15, 0.075};

std::string upper(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

template <typename Entry, size_t count>
std::string namesOf(const Entry (&entries)[count]) {
  std::string names;
  for (const Entry& e : entries) names += std::string(names.empty() ? "" : ", ") + e.name;
  return names;
}

bool given(double v) { return !std::isnan(v); }

/// The shortest text that reads back to the value, as the user typed it.
std::string shown(double v) {
  char buffer[64];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

/// "gamma_s = 0 fuori dall'intervallo ammesso: da 1 a 1.5", or empty when inside.
std::string outsideRange(const char* name, double v, double lowest, double highest) {
  if (v >= lowest && v <= highest) return {};
  return std::string(name) + " = " + shown(v) + " fuori dall'intervallo ammesso: da " + shown(lowest) + " a " +
         shown(highest);
}

/// The first material column given, or null; its cell as "cls = C12/15" in `cell`.
const MaterialColumn* firstMaterialCell(const MaterialChoice& choice, std::string& cell) {
  for (const MaterialColumn& column : materialColumns) {
    if (column.text && !(choice.*column.text).empty()) cell = std::string(column.name) + " = " + choice.*column.text;
    else if (column.number && given(choice.*column.number)) cell = std::string(column.name) + " = " + shown(choice.*column.number);
    else continue;
    return &column;
  }
  return nullptr;
}

}  // namespace

namespace {

unsigned bitOf(double SectionData::*member) {
  for (int k = 0; k < sectionFieldCount; ++k)
    if (sectionFields[k].member == member) return 1u << k;
  return 0;
}

}  // namespace

int parameterField(std::string_view name) {
  for (int k = 0; k < sectionFieldCount; ++k)
    if ((materialNumbers() >> k & 1u) && equalsIgnoringCase(name, sectionFields[k].column)) return k;
  return -1;
}

unsigned materialNumbers() {
  return bitOf(&SectionData::steelYieldStrength) | bitOf(&SectionData::concreteCubeStrength) |
         bitOf(&SectionData::concreteUltimateStrain) | bitOf(&SectionData::steelUltimateStrain) |
         bitOf(&SectionData::concreteStrengthFactor);
}

unsigned steelNumbers() {
  return bitOf(&SectionData::steelYieldStrength) | bitOf(&SectionData::steelUltimateStrain);
}

unsigned alwaysNeededSectionNumbers() { return allSectionNumbers & ~materialNumbers(); }

unsigned rectangleNumbers() {
  unsigned numbers = 0;
  for (int k = 0; k < sectionFieldCount; ++k)
    if (sectionFields[k].resistance) numbers |= 1u << k;
  return numbers & ~materialNumbers();
}

unsigned neededSectionNumbers(const MaterialChoice& choice) {
  if (choice.code == DesignCode::file) return allSectionNumbers;
  unsigned needed = alwaysNeededSectionNumbers();
  const bool grade = !choice.steelGrade.empty();
  if (!grade) needed |= bitOf(&SectionData::steelYieldStrength);
  if (choice.concreteClass.empty() && !given(choice.fck)) needed |= bitOf(&SectionData::concreteCubeStrength);
  const std::string law = upper(choice.steelLaw);
  if (!grade && (law.empty() || law == "C") && !given(choice.epsUd)) needed |= bitOf(&SectionData::steelUltimateStrain);
  return needed;
}

bool parseDesignCode(std::string_view text, DesignCode& code) {
  const std::string name = upper(text);
  if (name == "NTC2018") code = DesignCode::ntc2018;
  else if (name == "EC2") code = DesignCode::ec2;
  else return false;
  return true;
}

const char* designCodeName(DesignCode code) {
  return code == DesignCode::ntc2018 ? "NTC 2018" : code == DesignCode::ec2 ? "EC2" : "";
}

const char* designCodeKey(DesignCode code) {
  return code == DesignCode::ntc2018 ? "ntc2018" : code == DesignCode::ec2 ? "ec2" : nullptr;
}

const char* steelLawKey(SteelLaw law) {
  return law == SteelLaw::inclined ? "a" : law == SteelLaw::horizontal ? "b" : "c";
}

const char* steelLawDescription(SteelLaw law) {
  return law == SteelLaw::inclined     ? "a: inclinata fino a \xce\xb5ud"
         : law == SteelLaw::horizontal ? "b: orizzontale senza limite"
                                       : "c: orizzontale fino a \xce\xb5ud";
}

std::vector<std::string_view> concreteClassNames() {
  std::vector<std::string_view> names;
  for (const ConcreteClassEntry& c : concreteClasses) names.push_back(c.name);
  return names;
}

std::vector<std::string_view> steelGradeNames() {
  std::vector<std::string_view> names;
  for (const SteelGradeEntry& g : steelGrades) names.push_back(g.name);
  return names;
}

bool haveSameMaterials(const MaterialModel& a, const MaterialModel& b) {
  return a.fcd == b.fcd && a.peakStrain == b.peakStrain && a.ultimateStrain == b.ultimateStrain &&
         a.exponent == b.exponent && a.fyd == b.fyd && a.hardening == b.hardening && a.steelLimit == b.steelLimit;
}

MaterialsResult resolveMaterials(const SectionData& s, const MaterialChoice& choice) {
  MaterialsResult result;
  MaterialsUsed& used = result.used;
  used.code = choice.code;
  if (choice.code == DesignCode::file) {
    // A class, grade, law or factor names a code's model: without the code it
    // would be dropped in silence and the file's parameters checked instead.
    std::string cell;
    if (const MaterialColumn* column = firstMaterialCell(choice, cell)) {
      result.problem = cell + " senza norma: indicare la colonna norma (ntc2018, ec2) o --norma";
      result.columns = {column->name};
      return result;
    }
    // The file's own model, in the code's terms: αcc is kc, γc 1.6.
    used.model = fileMaterial(s);
    used.fck = 0.83 * s.concreteCubeStrength;
    used.fcd = used.model.fcd;
    used.alphaCc = s.concreteStrengthFactor;
    used.gammaC = 1.6;
    used.fyk = s.steelYieldStrength;
    used.fyd = used.model.fyd;
    used.gammaS = 1.15;
    used.yieldStrain = used.fyd / steelModulus;
    result.resolved = true;
    return result;
  }
  // Concrete: the class, else fck, else the cube strength converted.
  const bool ntc = choice.code == DesignCode::ntc2018;
  if (!choice.concreteClass.empty()) {
    const std::string name = upper(choice.concreteClass);
    const ConcreteClassEntry* found = nullptr;
    for (const ConcreteClassEntry& c : concreteClasses)
      if (name == c.name) found = &c;
    if (!found) {
      result.problem = "classe di calcestruzzo \"" + choice.concreteClass + "\" sconosciuta: ammesse " +
                       namesOf(concreteClasses);
      result.columns = {"cls"};
      return result;
    }
    used.concreteClass = found->name;
    used.fck = found->fck;
  } else {
    used.fck = given(choice.fck) ? choice.fck : 0.83 * s.concreteCubeStrength;
  }
  if (!(used.fck > 0 && used.fck <= 90)) {
    result.problem = "fck = " + std::to_string(used.fck) + " MPa fuori dalle classi dei codici (fino a 90 MPa)";
    // Where fck came from: the class, the fck cell, or Rck.
    result.columns = {!choice.concreteClass.empty() ? "cls" : given(choice.fck) ? "fck" : "Rck"};
    return result;
  }
  // Each override within its stated range: outside it a factor makes no design
  // (γs 0 gives an infinite fyd and any section verified).
  for (const MaterialColumn& column : materialColumns) {
    if (!column.number || !(column.highest > 0) || !given(choice.*column.number)) continue;
    result.problem = outsideRange(column.name, choice.*column.number, column.lowest, column.highest);
    if (!result.problem.empty()) {
      result.columns = {column.name};
      return result;
    }
  }
  used.alphaCc = given(choice.alphaCc) ? choice.alphaCc : ntc ? 0.85 : 1.0;
  used.gammaC = given(choice.gammaC) ? choice.gammaC : 1.5;
  used.gammaS = given(choice.gammaS) ? choice.gammaS : 1.15;
  const ConcreteLaw law = concreteLawOf(used.fck);
  used.fcd = used.alphaCc * used.fck / used.gammaC;
  used.model.fcd = used.fcd;
  used.model.peakStrain = law.peakStrain;
  used.model.ultimateStrain = law.ultimateStrain;
  used.model.exponent = law.exponent;
  // Steel: the grade, else the section's fyk.
  const SteelGradeEntry* grade = nullptr;
  if (!choice.steelGrade.empty()) {
    const std::string name = upper(choice.steelGrade);
    for (const SteelGradeEntry& g : steelGrades)
      if (name == g.name) grade = &g;
    if (!grade) {
      result.problem = "acciaio \"" + choice.steelGrade + "\" sconosciuto: ammessi " + namesOf(steelGrades);
      result.columns = {"acciaio"};
      return result;
    }
    used.steelGrade = grade->name;
  }
  used.fyk = grade ? grade->fyk : s.steelYieldStrength;
  used.fyd = used.fyk / used.gammaS;
  used.yieldStrain = used.fyd / steelModulus;
  used.model.fyd = used.fyd;
  used.steelLaw = grade ? SteelLaw::inclined : SteelLaw::limited;
  if (!choice.steelLaw.empty()) {
    const std::string name = upper(choice.steelLaw);
    if (name == "A") used.steelLaw = SteelLaw::inclined;
    else if (name == "B") used.steelLaw = SteelLaw::horizontal;
    else if (name == "C") used.steelLaw = SteelLaw::limited;
    else {
      result.problem = "legge dell'acciaio \"" + choice.steelLaw + "\" sconosciuta: ammesse a, b, c";
      result.columns = {"legge_acciaio"};
      return result;
    }
  }
  // Law a without a grade: the section's fyk with B450C's hardening and ductility.
  const SteelGradeEntry* ductility = grade ? grade : used.steelLaw == SteelLaw::inclined ? &ungradedInclined : nullptr;
  if (given(choice.epsUd)) {
    if (used.steelLaw == SteelLaw::horizontal) {
      result.problem = "eps_ud = " + shown(choice.epsUd) +
                       " non si applica alla legge b dell'acciaio, che non ha limite di deformazione";
      result.columns = {"eps_ud"};
      return result;
    }
    // Above yield (below it the steel never reaches fyd) and within the steel's own ductility.
    const double limit = ductility ? ductility->ultimateStrain : largestSteelLimit;
    if (!(choice.epsUd > used.yieldStrain && choice.epsUd <= limit)) {
      result.problem = "eps_ud = " + shown(choice.epsUd) + " fuori dall'intervallo ammesso: oltre eps_yd = " +
                       shown(used.yieldStrain) + " fino a " + shown(limit) +
                       (ductility ? std::string(" (eps_uk") + (grade ? " di " + used.steelGrade : "") + ")" : "");
      result.columns = {"eps_ud"};
      return result;
    }
  }
  switch (used.steelLaw) {
  case SteelLaw::inclined:
    used.k = ductility->k;
    used.model.steelLimit = given(choice.epsUd) ? choice.epsUd : 0.9 * ductility->ultimateStrain;
    used.model.hardening = (used.k - 1) * used.fyd / (ductility->ultimateStrain - used.yieldStrain);
    break;
  case SteelLaw::horizontal: used.model.steelLimit = unlimitedStrain; break;
  case SteelLaw::limited:
    used.model.steelLimit = given(choice.epsUd) ? choice.epsUd
                            : grade            ? 0.9 * grade->ultimateStrain
                                               : s.steelUltimateStrain;
    break;
  }
  if (!(used.model.steelLimit > 0 && used.model.steelLimit <= unlimitedStrain)) {
    result.problem = "eps_ud deve essere positivo";
    // The limit taken: the eps_ud cell, else the section's eps_su.
    result.columns = {given(choice.epsUd) ? "eps_ud" : "eps_su"};
    return result;
  }
  result.resolved = true;
  return result;
}
