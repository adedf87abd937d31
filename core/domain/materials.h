#pragma once
// Which materials a section is checked with: the data file's own parameters,
// or a code's models (NTC 2018, Eurocode 2) chosen by class, grade and law.

#include "domain/exact_domain.h"

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

struct SectionData;

enum class DesignCode { file, ntc2018, ec2 };

/// The steel's law beyond yield (EC2 Fig. 3.8): (a) inclined to k·fyd at εuk,
/// strained to εud; (b) horizontal with no strain limit; (c) horizontal to εud.
enum class SteelLaw { inclined, horizontal, limited };

/// What the user asked for a section: the run's option, or a table row's own
/// cells. Texts as typed; numbers NaN when not given.
struct MaterialChoice {
  DesignCode code = DesignCode::file;
  std::string concreteClass;  ///< "C25/30"
  double fck = std::numeric_limits<double>::quiet_NaN();
  std::string steelGrade;     ///< "B450C", "B450A"
  std::string steelLaw;       ///< "a", "b", "c"
  double alphaCc = std::numeric_limits<double>::quiet_NaN();
  double gammaC = std::numeric_limits<double>::quiet_NaN();
  double gammaS = std::numeric_limits<double>::quiet_NaN();
  double epsUd = std::numeric_limits<double>::quiet_NaN();
};

/// The optional columns that choose a row's materials (and the cells that
/// name them in messages): the code (no member), texts, or numbers of
/// `MaterialChoice`; an override's stated range; and how a form shows them:
/// its label (HTML), unit, a note beside the label, and what an empty cell means.
struct MaterialColumn {
  const char* name;
  const char* label, *unit, *note, *whenEmpty;
  std::string MaterialChoice::*text;
  double MaterialChoice::*number;
  double lowest = 0, highest = 0;  ///< the range of an override's number; 0, 0 for none
};
inline const MaterialColumn materialColumns[] = {
    // name, label, unit, note, whenEmpty, text, number, lowest, highest
    {"norma", "Norma", "", "", "parametri del file di dati", nullptr, nullptr},
    {"cls", "Classe del calcestruzzo", "", "", "", &MaterialChoice::concreteClass, nullptr},
    {"fck", "f<sub>ck</sub>", "MPa", "senza classe", "", nullptr, &MaterialChoice::fck},
    {"acciaio", "Acciaio", "", "", "(fyk della sezione)", &MaterialChoice::steelGrade, nullptr},
    {"legge_acciaio", "Legge dell'acciaio", "", "", "(predefinita)", &MaterialChoice::steelLaw, nullptr},
    {"alpha_cc", "\xce\xb1<sub>cc</sub>", "", "", "", nullptr, &MaterialChoice::alphaCc, 0.5, 1.0},
    {"gamma_c", "\xce\xb3<sub>c</sub>", "", "", "", nullptr, &MaterialChoice::gammaC, 1.0, 2.0},
    {"gamma_s", "\xce\xb3<sub>s</sub>", "", "", "", nullptr, &MaterialChoice::gammaS, 1.0, 1.5},
    {"eps_ud", "\xce\xb5<sub>ud</sub>", "", "", "", nullptr, &MaterialChoice::epsUd},
};
constexpr size_t materialColumnCount = std::size(materialColumns);

/// The largest εud an override may give: the codes' steels stop well before.
constexpr double largestSteelLimit = 0.1;

/// The materials a record was checked with, and every derived value it prints.
struct MaterialsUsed {
  DesignCode code = DesignCode::file;
  std::string concreteClass, steelGrade;  ///< empty when none was named
  SteelLaw steelLaw = SteelLaw::limited;
  double fck = 0, fcd = 0, alphaCc = 0, gammaC = 0;
  double fyk = 0, fyd = 0, yieldStrain = 0, k = 1, gammaS = 0;
  MaterialModel model;  ///< εc2, εcu2, n, the steel's hardening and εud (infinite for law b)
  /// False for a section without bars whose steel was left out: the steel's
  /// values are stand-ins no plane feels, and none is stated.
  bool steel = true;
};

struct MaterialsResult {
  bool resolved = false;
  std::string problem;  ///< Italian, naming the text and what is accepted
  std::vector<std::string> columns;  ///< the table's columns the problem concerns
  MaterialsUsed used;
};

/// The materials for the section: the file's own model for DesignCode::file
/// (fcd = 0.83·Rck·kc/1.6, εcu and εsu as typed), else the code's with its
/// partial factors and any override. Under a code: fck from the class, else
/// the given fck, else 0.83·Rck; fyk from the grade (law a by default), else
/// the section's fyk with law c and εud = εsu (law a without a grade: k 1.15
/// and εuk 7.5 %, B450C's ductility). A material cell without a code, an
/// override outside its range, or εud beyond the grade's εuk is a problem
/// naming the cell.
MaterialsResult resolveMaterials(const SectionData& section, const MaterialChoice& choice);

/// The section's numbers the choice needs, a bit for each of `sectionFields`:
/// all of them for the file's own model; under a code the geometry and the
/// actions, fyk without a grade, Rck without a class or fck, eps_su for law c
/// without a grade or eps_ud.
unsigned neededSectionNumbers(const MaterialChoice& choice);

/// The numbers only some materials use (fyk, Rck, eps_cu, eps_su, kc): the
/// file's own model all of them. A bit for each of `sectionFields`.
unsigned materialNumbers();

/// The file's parameter a name gives (fyk, Rck, eps_cu, eps_su, kc, in any
/// case): its index in `sectionFields`, or -1.
int parameterField(std::string_view name);

/// The numbers every choice needs: a table's header must name their columns.
unsigned alwaysNeededSectionNumbers();

/// The rectangle's own numbers (b, h, covers, areas): a drawn section has its file's geometry instead.
unsigned rectangleNumbers();

/// The steel's own numbers (fyk, eps_su): a section without bars needs neither.
unsigned steelNumbers();

/// "ntc2018", "ec2"; false for anything else (case and blanks aside).
bool parseDesignCode(std::string_view text, DesignCode& code);

/// "NTC 2018", "EC2", or empty for the file's own parameters.
const char* designCodeName(DesignCode code);
const char* designCodeKey(DesignCode code);  ///< "ntc2018", "ec2", or null for the file's
const char* steelLawKey(SteelLaw law);       ///< "a", "b", "c"
const char* steelLawDescription(SteelLaw law);  ///< Italian, with its key: "a: inclinata fino a εud"

/// The concrete classes and steel grades the codes name, in order (a form's lists).
std::vector<std::string_view> concreteClassNames();
std::vector<std::string_view> steelGradeNames();

/// Whether two sections' materials give the same resistance.
bool haveSameMaterials(const MaterialModel& a, const MaterialModel& b);
