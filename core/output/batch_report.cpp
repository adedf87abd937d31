/*
 * Builds an HTML report in Italian from checked records, as strings for the caller to join in
 * order. noteMaterials and noteScope gather, in the caller's list and scope, what the opening must
 * say about the records, so they run before reportBeginning. That leaves the summary table open;
 * reportSummaryRow fills it and reportSummaryEnd closes it. The sections follow, from
 * reportSection for one record or reportSectionOfCombinations for several on one section; both
 * hand a drawn section to drawnReportSection. reportEnd closes the document. Printed values take
 * their Italian form through number and exact, while the drawing's coordinates keep a decimal
 * point.
 */
#include "output/batch_report.h"

#include "base/portable_math.h"

#include "domain/section_data.h"
#include "domain/biaxial_domain.h"
#include "domain/section_assessment.h"
#include "output/domain_svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace {

// The class names are tied to the markup further down: the opening's counts use verificata,
// non-verificata and errore, and the verdict cells take theirs from VerdictWords::cssClass, so a
// rename must reach both sides. The raw literal ends at the first closing parenthesis followed by
// a double quote, so no rule may contain that pair. reportBeginning adds the @page rule after this
// text, inside the same style element.
constexpr const char* styleSheet = R"(
body { font-family: sans-serif; font-size: 10.5pt; color: #111; margin: 1.5em; }
h1 { font-size: 17pt; margin: 0 0 .2em; }
h2 { font-size: 13pt; margin: 0 0 .4em; }
table { border-collapse: collapse; }
th, td { padding: .15em .5em; text-align: left; border-bottom: 1px solid #ddd; }
h2 { overflow-wrap: anywhere; }
/* A name without blanks wraps within its column: never the verdicts off the page. */
td.nome { overflow-wrap: anywhere; max-width: 12em; }
td.n { text-align: right; font-variant-numeric: tabular-nums; }
.meta { color: #444; margin: 0 0 1em; }
.verificata { background: #c8e6c9; color: #1b5e20; font-weight: bold; }
.non-verificata { background: #ffcdd2; color: #b71c1c; font-weight: bold; }
.errore { background: #ffe0b2; color: #e65100; font-weight: bold; }
.section { margin-top: 2em; }
.columns { display: flex; gap: 2em; align-items: flex-start; }
.avvisi { color: #8d4a00; margin: .4em 0; max-width: 24em; }
.formule { font-size: 85%; margin: .2em 0 .6em; max-width: 24em; }
.firme { margin: .6em 0 1em; }
.firme th { width: 7em; }
.firme td { width: 14em; border-bottom: 1px solid #888; height: 1.8em; }
.criteri { font-size: 95%; max-width: 60em; }
table.combinazioni { font-size: 90%; margin-top: .6em; }
table.combinazioni th, table.combinazioni td { padding: .1em .3em; }
.nota { font-size: 85%; color: #444; margin: .2em 0; }
.figura { display: flex; gap: 1em; align-items: center; }
.figura svg { width: 100%; height: auto; max-width: 190mm; min-width: 0; flex: 1; }
.figura svg.sezione { flex: 0 0 auto; width: 48mm; }
.vertici { display: block; min-width: 12em; max-width: 28em; text-align: left; font-size: 90%; overflow-wrap: anywhere; }
.figura-sezione svg { max-width: 150mm; }
.barre { font-size: 85%; margin: .4em 0; }
@media print {
  body { margin: 0; font-size: 8pt; }
  .columns { gap: 1em; }
  .section { break-before: page; page-break-before: always; margin-top: 0; }
  .figura svg { max-height: 112mm; }
  /* A drawn section's picture the page's full width, its smallest text 6 pt
     on paper; its tables after it, the numbers on one line, a long name wrapped. */
  .sezione-da-file { font-size: 7.5pt; }
  .sezione-da-file .figura-sezione svg { max-height: none; max-width: none; width: 180mm; flex: 0 0 auto; }
  .sezione-da-file .figura-sezione { break-inside: avoid; }
  .sezione-da-file table.combinazioni td { white-space: nowrap; padding: 0 .3em; }
  .sezione-da-file table.combinazioni td.nome { white-space: normal; min-width: 8em; }
  .sezione-da-file th, .sezione-da-file td { padding-top: 0; padding-bottom: 0; }
}
)";

/// What stands for a value that is not there.
const char* const none = "\xe2\x80\x93";

/// A number as Italian print has it: a decimal comma and the thousands of
/// its whole part set apart by a narrow no-break space ("-2 938,36"); an
/// exponent form keeps its digits as they are.
std::string italianForm(std::string text) {
  // The comma replaces the point one for one, so the position found here still marks the end of
  // the whole part when the digits are grouped below.
  const size_t point = text.find('.');
  if (point != std::string::npos) text[point] = ',';
  if (text.find_first_of("eE") != std::string::npos) return text;
  // Skips a leading sign, so that it is neither counted nor followed by a separator. Fewer than
  // four whole digits need no grouping: 938,36 returns as it is.
  const size_t digits = text.find_first_of("0123456789");
  const size_t end = point == std::string::npos ? text.size() : point;
  if (digits == std::string::npos || end - digits < 4) return text;
  std::string out = text.substr(0, digits);
  // A separator goes before a digit when the digits left up to the decimal mark are a multiple of
  // three, except before the first. In -2938,36 the digits start at 1 and end at 5: at k = 2 three
  // digits are left, so the space falls before the 9 and gives -2 938,36.
  for (size_t k = digits; k < end; ++k) {
    if (k > digits && (end - k) % 3 == 0) out += "\xe2\x80\xaf";
    out += text[k];
  }
  return out + text.substr(end);
}

// Infinity is caught first because fixedNumber returns an empty text for it as for NaN; a NaN, or
// a value with too many digits, then prints as the dash. Since the dash is itself a text, callers
// can put the result in a cell without testing the value.
std::string number(double v, int decimals) {
  if (std::isinf(v)) return v > 0 ? "+\xe2\x88\x9e" : "\xe2\x88\x92\xe2\x88\x9e";
  std::string text = fixedNumber(v, decimals);
  return text.empty() ? none : italianForm(std::move(text));
}

/// All the digits of a value as read: the data as the engineer typed it.
std::string exact(double v) { return std::isfinite(v) ? italianForm(shortestNumber(v)) : number(v, 0); }

// The formula test comes before the escaping, so it looks at the first character of the text as
// given: a place starting with = gets the apostrophe, and only then are the markup characters
// replaced.
std::string place(const BatchRecord& r) { return escapedForMarkup(neutralisedFormula(recordPlace(r))); }

/// A text the file gave: copied from the report into a spreadsheet, never a formula.
std::string typed(std::string_view text) { return escapedForMarkup(neutralisedFormula(text)); }

// Label, value and unit are written as they come, because many of them carry sub tags or entities.
// Text that came from the input must therefore be escaped by the caller, through typed or
// escapedForMarkup, before it is passed here.
void appendRow(std::string& out, std::string_view label, std::string_view value, std::string_view unit) {
  out += "<tr><th>";
  out += label;
  out += "</th><td class=\"n\">";
  out += value;
  out += "</td><td>";
  out += unit;
  out += "</td></tr>\n";
}

/// MEd as the printed MRd± are: a rectangle's M, a drawn section's signed Mx
/// where it has no My, else |M| along its direction α.
std::string designMoment(const BatchRecord& r) {
  // The direction is added only where the moment is measured along it and alphaEd is a number; a
  // NaN would otherwise print a dash followed by the degree sign.
  const ShownMoments shown = shownMomentsOf(r);
  return number(shown.design, 2) +
         (shown.alongAlpha && !std::isnan(r.alphaEd) ? " (lungo &alpha; " + number(r.alphaEd, 1) + "&deg;)" : "");
}

/// Where a moment is taken about, said wherever moments are.
const char* const momentReference = "M riferito al baricentro geometrico della sezione di calcestruzzo";

// Needs e.section set, as it is dereferenced at once. With withLabel false the combination's name
// is left out, for a page that lists several combinations in a table of their own.
std::string dataTable(const ReportEntry& e, bool withLabel = true) {
  const SectionData& s = *e.section;
  std::string out = "<table class=\"dati\"><caption>Dati della sezione</caption>\n";
  appendRow(out, "Progetto", typed(sectionNameOf(*e.record)), "");
  if (!e.record->drawnSection.empty()) appendRow(out, "Sezione da file", typed(e.record->drawnSection), "");
  if (withLabel && !e.record->label.empty()) appendRow(out, "Combinazione", typed(e.record->label), "");
  for (int k = 0; k < sectionFieldCount; ++k) {
    // Bit k of readNumbers stands for sectionFields[k], so the index ties the two together: the
    // bit says whether the input gave the number, and the member pointer fetches it from the
    // section.
    const SectionField& field = sectionFields[k];
    // What the row did not give stays blank, never a 0 that was not typed; a
    // table has no plot scales, and a code's section no fyk, Rck, εcu, εsu, kc.
    const bool shown = (e.readNumbers >> k & 1u) && !(isTableRow(*e.record) && !field.column);
    // A field that is not shown has two outcomes. It keeps its row with a dash when the materials
    // are the data file's own and the field is not a plot scale of a table row; with a code's
    // materials, or for such a plot scale, the row is dropped altogether.
    const bool codes = e.record->materials && e.record->materials->code != DesignCode::file;
    if (shown || !(codes || (isTableRow(*e.record) && !field.column)))
      appendRow(out, field.label, shown ? exact(s.*field.member) : none, field.unit);
  }
  // A drawn section's second moment, where the actions are shown.
  const bool actionsShown = std::any_of(std::begin(sectionFields), std::end(sectionFields), [&](const SectionField& f) {
    // The pointer difference turns the field back into its index, hence into its bit of
    // readNumbers. Clearing the design moment's bit, as reportSectionOfCombinations does, thus
    // hides the second moment too.
    return f.member == &SectionData::designMoment && (e.readNumbers >> (&f - sectionFields) & 1u);
  });
  // Reached for a drawn section whose record has no drawn resistance, for instance one that ended
  // in an error; the others go to drawnReportSection, which prints the geometry instead.
  if (!e.record->drawnSection.empty() && actionsShown)
    appendRow(out, "M<sub>y,Ed</sub>", exact(e.record->myEd), "kN\xc2\xb7m");
  // The export choice is printed only for a record that is not a table row; a table row gets the
  // dash.
  appendRow(out, "Esportazione", isTableRow(*e.record) ? none : escapedForMarkup(s.exportChoice), "");
  out += "</table>\n";
  return out;
}

/// The strain state at failure on the side of MEd: the pivot, the neutral
/// axis from the compressed edge, the edges' and bars' strains and the bars'
/// stresses, tension positive.
struct StrainState {
  // While false, the values below hold only their defaults, and the tables print a dash or nothing
  // instead of zeros that would look like results.
  bool exists = false;
  bool highest = true;       ///< the side of MRd+
  bool topCompressed = true;
  char pivot = 0;
  bool crossed = false;      ///< the neutral axis lies in the section
  // Both stay 0 when the neutral axis is outside the section, so the printers test crossed, not
  // exists, before showing them.
  double x = 0, xOverD = 0;  ///< from the compressed edge [mm]
  double top = 0, topBar = 0, bottomBar = 0, bottom = 0;  ///< strains
  // Read from the domain's steel law at the two bar strains above, so strains and stresses in one
  // table always belong to the same plane.
  double topStress = 0, bottomStress = 0;                 ///< [MPa]
};

// Takes the failure plane from the domain at the record's axial force and derives the rest from
// its two edge strains. Needs r.resistance set. The height and the covers come from s, so it must
// be the section that the domain was built for.
StrainState strainStateOf(const BatchRecord& r, const SectionData& s) {
  StrainState state;
  if (r.resistance->drawn) return state;  // a drawn section's state at failure is not printed yet
  // A moment of exactly zero counts as positive and takes the MRd+ side, so a record in pure axial
  // force still gets one definite state.
  state.highest = r.mEd >= 0;
  const StrainPlane plane = failurePlaneAt(r.resistance->domain, r.nEd, state.highest);
  // No plane at this axial force on the chosen side: the state returns with exists false, and
  // nothing derived from the plane is computed.
  if (!plane.exists) return state;
  state.exists = true;
  state.pivot = plane.pivot;
  const double h = s.height;
  // Plane sections stay plane, so the strain is linear in y, the depth below the top edge. With h
  // = 500, -0.0035 at the top and 0.0065 at the bottom, a top bar at y = 40 has -0.0035 + 0.01 x
  // 40 / 500 = -0.0027, and a bottom bar at y = 460 has 0.0057.
  auto at = [&](double y) { return plane.topStrain + (plane.bottomStrain - plane.topStrain) * y / h; };
  state.top = plane.topStrain;
  state.bottom = plane.bottomStrain;
  state.topBar = at(s.topCover);
  // The bottom cover is measured from the bottom edge, while the function above wants a depth from
  // the top.
  state.bottomBar = at(h - s.bottomCover);
  state.topStress = barStress(r.resistance->domain, state.topBar);
  state.bottomStress = barStress(r.resistance->domain, state.bottomBar);
  // Tension is positive, so the smaller strain marks the more compressed edge; equal strains count
  // as compressed at the top.
  state.topCompressed = plane.topStrain <= plane.bottomStrain;
  const double compressed = state.topCompressed ? plane.topStrain : plane.bottomStrain;
  const double other = state.topCompressed ? plane.bottomStrain : plane.topStrain;
  // The effective depth reaches the layer farther from the compressed edge, so it uses the cover
  // on the opposite side: with the top compressed, h = 500 and a bottom cover of 40, d is 460.
  const double depth = h - (state.topCompressed ? s.bottomCover : s.topCover);  // d from the compressed edge
  // Both signs are strict, so a section wholly compressed or wholly stretched has no axis inside
  // it. The test also keeps the division below away from a zero denominator.
  state.crossed = compressed < 0 && other > 0;
  // Similar triangles between the edge strains: with h = 500, -0.0035 on the compressed edge and
  // 0.0065 on the other, x = 500 x -0.0035 / -0.01 = 175 mm, and with d = 460 the next line gives
  // x/d = 0.380.
  state.x = state.crossed ? h * compressed / (compressed - other) : 0;
  state.xOverD = state.x / depth;
  return state;
}

// Strains are kept as plain ratios and scaled only for print: 0.0035 becomes 3,50. The caller puts
// the per mille sign in the unit or the heading, not here.
std::string perMille(double strain) { return number(strain * 1000, 2); }

std::string strainStateTable(const BatchRecord& r, const SectionData& s) {
  // Without a failure plane the whole table is left out: the empty text joins the page without a
  // trace, so callers need no test of their own.
  const StrainState state = strainStateOf(r, s);
  if (!state.exists) return {};
  std::string out = std::string("<table class=\"deformazioni\"><caption>Stato di deformazione a rottura (M<sub>Rd") +
                    (state.highest ? "+" : "\xe2\x88\x92") + "</sub>, trazione positiva)</caption>\n";
  appendRow(out, "Pivot", std::string(1, state.pivot), "");
  // The depth is measured from whichever edge is compressed, so the label has to name that edge;
  // the same number means another place in the section when the moment changes sign.
  appendRow(out, std::string("x dal bordo ") + (state.topCompressed ? "superiore" : "inferiore"),
            state.crossed ? number(state.x, 1) : none, "mm");
  appendRow(out, "x/d", state.crossed ? number(state.xOverD, 3) : none, "");
  appendRow(out, "\xce\xb5 bordo sup.", perMille(state.top), "\xe2\x80\xb0");
  appendRow(out, "\xce\xb5 armatura sup.", perMille(state.topBar), "\xe2\x80\xb0");
  appendRow(out, "\xce\xb5 armatura inf.", perMille(state.bottomBar), "\xe2\x80\xb0");
  appendRow(out, "\xce\xb5 bordo inf.", perMille(state.bottom), "\xe2\x80\xb0");
  appendRow(out, "\xcf\x83 armatura sup.", number(state.topStress, 1), "MPa");
  appendRow(out, "\xcf\x83 armatura inf.", number(state.bottomStress, 1), "MPa");
  out += "</table>\n";
  return out;
}

/// The materials the section was checked with: the values in a table, the
/// design strengths' formulas with the numbers substituted below it, and the
/// code's clauses (the data file's own formula otherwise).
std::string materialsTable(const MaterialsUsed& m) {
  const bool code = m.code != DesignCode::file;
  // The section sign is split from the digits after it because a hexadecimal escape takes in every
  // hexadecimal digit that follows; joined, the 4 would become part of the escape. The same split
  // is needed below before the f of a strength and before the zeros of 200 000.
  const std::string clauses = !code ? "parametri del file di dati: f<sub>ck</sub> = 0,83\xc2\xb7R<sub>ck</sub>"
                              : m.code == DesignCode::ec2 ? "EC2 3.1.6, 3.1.7, 3.2.7"
                                                          : "NTC 2018 \xc2\xa7" "4.1.2.1.1, \xc2\xa7" "4.1.2.1.2";
  std::string out = std::string("<table class=\"materiali\"><caption>Materiali: ") +
                    (code ? designCodeName(m.code) : "file di dati") + "</caption>\n";
  // Class and grade are optional: when a name is empty its row is dropped, and the strengths that
  // follow still describe the material.
  if (!m.concreteClass.empty()) appendRow(out, "Classe", escapedForMarkup(m.concreteClass), "");
  appendRow(out, "f<sub>ck</sub>", number(m.fck, 2), "MPa");
  appendRow(out, "f<sub>cd</sub>", number(m.fcd, 2), "MPa");
  appendRow(out, "\xce\xb5<sub>c2</sub>", number(m.model.peakStrain * 1000, 2), "\xe2\x80\xb0");
  appendRow(out, "\xce\xb5<sub>cu2</sub>", number(m.model.ultimateStrain * 1000, 2), "\xe2\x80\xb0");
  appendRow(out, "n", number(m.model.exponent, 3), "");
  // Plain concrete: the steel's strengths, law and limit are not printed, and the formula line
  // below leaves out its steel part by the same test.
  if (!m.steel) {
    appendRow(out, "Acciaio", "nessuna armatura", "");
  } else {
    if (!m.steelGrade.empty()) appendRow(out, "Acciaio", escapedForMarkup(m.steelGrade), "");
    appendRow(out, "f<sub>yk</sub>", number(m.fyk, 1), "MPa");
    appendRow(out, "f<sub>yd</sub>", number(m.fyd, 2), "MPa");
    appendRow(out, "\xce\xb5<sub>yd</sub>", number(m.yieldStrain * 1000, 2), "\xe2\x80\xb0");
    // The horizontal law has no ultimate strain, so the next row says so in words, drops its unit
    // and leaves steelLimit unread.
    appendRow(out, "legge, k", std::string(steelLawKey(m.steelLaw)) + ", " + number(m.k, 2), "");
    appendRow(out, "\xce\xb5<sub>ud</sub>",
              m.steelLaw == SteelLaw::horizontal ? std::string("nessun limite") : number(m.model.steelLimit * 1000, 2),
              m.steelLaw == SteelLaw::horizontal ? "" : "\xe2\x80\xb0");
  }
  // The formula repeats the same rounded values as the table, so a reader can follow the product
  // by hand; the result shown is the stored fcd, not one computed here.
  out += "</table>\n<p class=\"formule\">f<sub>cd</sub> = \xce\xb1<sub>cc</sub>\xc2\xb7" "f<sub>ck</sub>/\xce\xb3<sub>c</sub> = " +
         number(m.alphaCc, 3) + "\xc2\xb7" + number(m.fck, 2) + "/" + number(m.gammaC, 2) + " = " + number(m.fcd, 2) +
         " MPa<br>";
  if (m.steel)
    out += "f<sub>yd</sub> = f<sub>yk</sub>/\xce\xb3<sub>s</sub> = " + number(m.fyk, 1) + "/" + number(m.gammaS, 2) + " = " +
           number(m.fyd, 2) + " MPa; \xce\xb5<sub>yd</sub> = f<sub>yd</sub>/E<sub>s</sub>, E<sub>s</sub> = 200\xe2\x80\xaf" "000 MPa<br>";
  out += clauses + "</p>\n";
  return out;
}

std::string resultsTable(const BatchRecord& r) {
  const ExactCheck& x = r.check.exact;
  // The axial limits belong to the section and are printed in any case, while the two moments
  // depend on the design axial force and are read only when the check says that they exist.
  const bool moments = x.moments.exists;
  std::string out = "<table class=\"risultati\"><caption>Resistenza (dominio esatto)</caption>\n";
  appendRow(out, "N<sub>Rd,min</sub>", number(x.axialMin, 2), "kN");
  appendRow(out, "N<sub>Rd,max</sub>", number(x.axialMax, 2), "kN");
  appendRow(out, "M<sub>Rd\xe2\x88\x92</sub>(N<sub>Ed</sub>)", moments ? number(x.moments.lowest, 2) : none, "kN\xc2\xb7m");
  appendRow(out, "M<sub>Rd+</sub>(N<sub>Ed</sub>)", moments ? number(x.moments.highest, 2) : none, "kN\xc2\xb7m");
  appendRow(out, "\xce\xb7", number(x.utilisation, 3), "");
  out += "</table>\n<p class=\"nota\">" + std::string(momentReference) + ".</p>\n";
  return out;
}

/// The cross-section to scale: its outline, each layer of bars at its cover
/// with its area, the dimensions, the top and bottom named.
std::string sectionDrawing(const SectionData& s) {
  // A zero dimension would divide the scale by zero, and a NaN fails the comparisons too. The
  // empty result leaves the figure with the domain's picture alone.
  if (!(s.width > 0 && s.height > 0 && std::isfinite(s.width) && std::isfinite(s.height))) return {};
  constexpr double room = 150, left = 40, top = 20;  // the drawing's box [px] and its place
  // The layers' labels stand right of the outline: the outline leaves them
  // room within the picture's 240 px, at the font's widest (0.68 em a character).
  const std::string labels[] = {"A sup. " + number(s.topSteelArea, 0) + " mm\xc2\xb2, c " + number(s.topCover, 0),
                                "A inf. " + number(s.bottomSteelArea, 0) + " mm\xc2\xb2, c " + number(s.bottomCover, 0)};
  double widest = 0;
  for (const std::string& label : labels) {
    double characters = 0;
    // Counts characters, not bytes: in UTF-8 the bytes after a character's first have 10 as their
    // top bits and are skipped, so the superscript two and the narrow space count once each.
    for (char c : label) characters += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    widest = std::max(widest, 0.68 * 9 * characters);
  }
  // What is left of 240 px after the left margin, the 6 px gap, the widest label and 2 px to
  // spare. A label of 22 characters takes 0.68 x 9 x 22 = 134.64 px, which leaves 57.36 px for the
  // outline. The minimum of 30 keeps the width positive beside a very long label.
  const double roomAcross = std::max(30.0, 240 - left - 6 - widest - 2);
  // One scale for both directions keeps the proportions; the tighter limit wins. For 300 x 500 mm
  // with 57.36 px across, the height allows 150 / 500 = 0.3 and the width 57.36 / 300 = 0.191, so
  // the outline is about 57 x 96 px.
  const double scale = std::min(room / s.height, std::min(room, roomAcross) / s.width);
  const double w = s.width * scale, h = s.height * scale;
  // number would write a decimal comma and group the thousands, and SVG takes a comma as a
  // separator between values; it serves only for the visible labels.
  auto fixed1 = [](double v) { return fixedNumber(v, 1); };  // coordinates: the SVG's own form
  std::string out = "<svg class=\"sezione\" xmlns=\"http://www.w3.org/2000/svg\" width=\"240\" height=\"200\" "
                    "viewBox=\"0 0 240 200\" font-family=\"sans-serif\" font-size=\"9\">\n";
  out += "<rect id=\"contorno\" x=\"" + fixed1(left) + "\" y=\"" + fixed1(top) + "\" width=\"" + fixed1(w) +
         "\" height=\"" + fixed1(h) + "\" fill=\"#eeeeee\" stroke=\"#000000\"/>\n";
  // Depths are counted from the top edge, downwards as the SVG's y axis runs, so the bottom
  // layer's cover is subtracted from the height. Each label is a reference into the array above,
  // which must stay alive through the loop.
  const struct {
    const char* id;
    double depth, area;
    const std::string& label;
  } layers[] = {{"armatura-sup", s.topCover, s.topSteelArea, labels[0]},
                {"armatura-inf", s.height - s.bottomCover, s.bottomSteelArea, labels[1]}};
  for (const auto& layer : layers) {
    // The dot and the dashed line are drawn only for a layer with area, while the label is written
    // in either case, so an empty layer still shows its zero.
    const double y = top + layer.depth * scale;
    if (layer.area > 0)
      out += std::string("<circle id=\"") + layer.id + "\" cx=\"" + fixed1(left + w / 2) + "\" cy=\"" + fixed1(y) +
             "\" r=\"3\" fill=\"#000000\"/>\n<line x1=\"" + fixed1(left + 4) + "\" y1=\"" + fixed1(y) + "\" x2=\"" +
             fixed1(left + w - 4) + "\" y2=\"" + fixed1(y) + "\" stroke=\"#000000\" stroke-dasharray=\"2 2\"/>\n";
    out += "<text x=\"" + fixed1(left + w + 6) + "\" y=\"" + fixed1(y + 3) + "\">" + layer.label +
           "</text>\n";
  }
  out += "<text x=\"" + fixed1(left + w / 2) + "\" y=\"" + fixed1(top + h + 12) + "\" text-anchor=\"middle\">b = " +
         number(s.width, 0) + " mm</text>\n";
  out += "<text x=\"" + fixed1(left - 4) + "\" y=\"" + fixed1(top + h / 2) + "\" text-anchor=\"end\">h = " +
         number(s.height, 0) + "</text>\n";
  out += "<text x=\"" + fixed1(left) + "\" y=\"" + fixed1(top - 6) + "\">sup.</text>\n";
  out += "</svg>\n";
  return out;
}

/// The twelve-node check as the secondary result it is: its verdicts (for one
/// design point; a section's combinations have theirs in their table), the
/// nodes outside the exact domain, and a sentence saying what governs.
std::string nodesCheckTable(const SectionResistance& resistance, const BatchRecord* single) {
  if (!resistance.hasNodes) return {};  // a code's section: the nodes mean nothing beside its domain
  std::string out = "<table class=\"nodi\"><caption>Verifica ai 12 nodi (secondaria)</caption>\n";
  // Null when the table serves several combinations: the two verdicts belong to one design point,
  // whereas the list of nodes outside depends on the resistance alone and is always printed.
  if (single) {
    appendRow(out, "nei limiti dei nodi 1, 4, 7, 10", single->check.boxCheck ? "s\xc3\xac" : "no", "");
    appendRow(out, "nel poligono dei 12 nodi", single->check.nodesCheck ? "s\xc3\xac" : "no", "");
  }
  std::string outside;
  for (const UnsafeNode& node : resistance.unsafeNodes)
    outside += (outside.empty() ? "" : ", ") + std::to_string(node.node) + " (&eta; " + number(node.utilisation, 3) + ")";
  appendRow(out, "nodi fuori dal dominio esatto", outside.empty() ? "nessuno" : outside, "");
  out += "</table>\n<p class=\"nota\">I nodi sono quelli del programma interattivo; governa la verifica sul dominio "
         "esatto.</p>\n";
  return out;
}

}  // namespace

namespace {

/// Text as a CSS string: quotes, backslashes and line ends escaped, and "<"
/// too, which could end the style element.
/// The project as a page's header can hold it on one line: a long name
/// keeps its first 70 characters and an ellipsis.
std::string headerText(std::string_view text) {
  // The cut comes where the 71st character starts, so a character of several bytes is never split;
  // a name of exactly 70 is returned whole. It has to come before cssString, whose escapes could
  // otherwise be cut in half.
  constexpr int longest = 70;
  int characters = 0;
  for (size_t k = 0; k < text.size(); ++k)
    if ((static_cast<unsigned char>(text[k]) & 0xc0) != 0x80 && ++characters > longest)
      return std::string(text.substr(0, k)) + "\xe2\x80\xa6";
  return std::string(text);
}

std::string cssString(std::string_view text) {
  std::string out = "\"";
  // The blank that ends the two numeric escapes is part of them: it closes the hexadecimal number,
  // so that a following letter such as b is not read as another digit. Control characters, line
  // ends included, become a space, which keeps the string on one line.
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\', out += c;
    else if (c == '<') out += "\\3C ";
    else if (static_cast<unsigned char>(c) < 0x20) out += "\\20 ";
    else out += c;
  }
  return out + "\"";
}

}  // namespace

namespace {

/// A model in one line: the code, the concrete with its factors, the steel with its law.
std::string materialsDescription(const MaterialsUsed& m) {
  // This text holds formulas and no values, so all sections with the data file's parameters share
  // one line in the report's list, or two when some of them have no reinforcement.
  if (m.code == DesignCode::file)
    return std::string("parametri del file di dati (f<sub>cd</sub> = 0,83&middot;R<sub>ck</sub>&middot;k<sub>c</sub>/1,6, ") +
           (m.steel ? "f<sub>yd</sub> = f<sub>yk</sub>/1,15, &epsilon;<sub>cu</sub> e &epsilon;<sub>su</sub> del file)"
                    : "&epsilon;<sub>cu</sub> del file), senza armatura");
  std::string out = std::string(designCodeName(m.code)) + ": ";
  // The class name stands for the strength when there is one; otherwise the strength itself is
  // written, so the line still tells two concretes apart. The steel below does the same with its
  // grade.
  out += m.concreteClass.empty() ? "f<sub>ck</sub> " + number(m.fck, 2) + " MPa" : escapedForMarkup(m.concreteClass);
  out += " (&alpha;<sub>cc</sub> " + number(m.alphaCc, 2) + ", &gamma;<sub>c</sub> " + number(m.gammaC, 2) +
         ", f<sub>cd</sub> " + number(m.fcd, 2) + " MPa); ";
  // Ends here for plain concrete, before any of the steel's values is read.
  if (!m.steel) return out + "senza armatura";
  out += m.steelGrade.empty() ? "acciaio f<sub>yk</sub> " + number(m.fyk, 1) + " MPa" : escapedForMarkup(m.steelGrade);
  out += std::string(" legge ") + steelLawKey(m.steelLaw) + " (&gamma;<sub>s</sub> " + number(m.gammaS, 2) +
         ", f<sub>yd</sub> " + number(m.fyd, 2) + " MPa, k " + number(m.k, 2) + ", &epsilon;<sub>ud</sub> " +
         (m.steelLaw == SteelLaw::horizontal ? std::string("senza limite") : number(m.model.steelLimit * 1000, 2) + " &permil;") +
         ")";
  return out;
}

}  // namespace

// Collects each different description once, in the order of first appearance. The lines are
// finished markup with their names already escaped, and reportBeginning writes them as they are.
// Two models whose printed values agree after rounding count as one.
void noteMaterials(std::vector<std::string>& described, const BatchRecord& r) {
  if (!r.materials) return;
  std::string line = materialsDescription(*r.materials);
  for (const std::string& known : described)
    if (known == line) return;
  // The list grows to mostMaterialModels lines and then takes one closing line in place of all
  // further models. After that its size matches neither test, so the closing line is added once
  // and the list stays at mostMaterialModels + 1.
  if (described.size() < mostMaterialModels) described.push_back(std::move(line));
  else if (described.size() == mostMaterialModels)
    described.push_back("e altri modelli: i materiali di ogni sezione nella sua pagina");
}

/// The code's rules, with their clauses, for a report whose rows name their elements.
constexpr const char* detailingRules =
    "<br><strong>Regole dell'elemento</strong> (colonna o parola chiave <em>elemento</em>): una combinazione &egrave; "
    "verificata se valgono anche queste. <em>Pilastro</em> compresso: eccentricit&agrave; minima, il punto "
    "(N<sub>Ed</sub>, |N<sub>Ed</sub>|&middot;e<sub>0</sub>) nella direzione del momento (a momento nullo in entrambi i "
    "versi, per una sezione da file attorno a entrambi gli assi) &egrave; nel dominio, con e<sub>0</sub> = 0,05 h &ge; "
    "20 mm (NTC 2018 &sect;4.1.2.3.4.2; senza norma, la stessa) o h/30 &ge; 20 mm (EC2 &sect;6.1(4)), h l'altezza della "
    "sezione normale all'asse del momento; A<sub>s,tot</sub> &ge; max(0,10 N<sub>Ed</sub>/f<sub>yd</sub>; 0,003 "
    "A<sub>c</sub>) e &le; 0,04 A<sub>c</sub>, ogni barra &Oslash; &ge; 12 mm (&sect;4.1.6.1.2; una barra data per area "
    "con il suo &Oslash; equivalente, non verificato per gli strati di una sezione rettangolare); con la classe di "
    "duttilit&agrave; <em>cd</em>: &nu;<sub>d</sub> = N<sub>Ed</sub>/(A<sub>c</sub> f<sub>cd</sub>) &le; 0,55 (CD A) "
    "o 0,65 (CD B) (&sect;7.4.4.2.2.1), 1 % &le; A<sub>s,tot</sub>/A<sub>c</sub> &le; 4 % (&sect;7.4.6.2.2). "
    "<em>Trave</em>: l'asse per il baricentro lungo il vettore momento (a momento nullo, M<sub>x</sub> positivo) divide "
    "le barre in tese A<sub>s</sub> e compresse A'<sub>s</sub>; A<sub>s</sub> &ge; max(0,26 f<sub>ctm</sub>/f<sub>yk</sub>; "
    "0,0013) b<sub>t</sub> d, A<sub>s</sub> e A'<sub>s</sub> &le; 0,04 A<sub>c</sub> (&sect;4.1.6.1.1), b<sub>t</sub> "
    "l'area del calcestruzzo teso diviso la sua altezza, d l'altezza utile; f<sub>ctm</sub> da EC2 Tab. 3.1.";

/// A verdict's cell: its words and, where the element's rules fail, which and by how much.
std::string verdictCell(const BatchRecord& r, Verdict v) {
  // The reason is set inside the verdict's own cell, so a combination that passes the domain check
  // and fails a rule of its element explains itself. Summary and combination tables both use this
  // cell and stay alike.
  std::string out = std::string("<td class=\"") + verdictWords(v).cssClass + "\">" + verdictWords(v).text;
  if (const std::string rules = failedRulesOf(r); !rules.empty())
    out += "<br><small>" + escapedForMarkup(rules) + "</small>";
  return out + "</td>";
}

// Flags are only ever switched on, so the order of the records does not matter, but each record
// must have passed through here before reportBeginning chooses the title, the conventions and the
// rules to print. A record without resistance or materials leaves the flags that depend on them
// alone.
void noteScope(ReportScope& scope, const BatchRecord& r) {
  scope.drawn |= !r.drawnSection.empty();
  scope.references |= r.resistance && r.resistance->drawnReferenceGiven;
  scope.fileParameters |= r.materials && r.materials->code == DesignCode::file;
  scope.detailing |= r.detailing.element != ElementKind::none;
}

// Writes the head, the header, the signature table and the criteria, then opens the summary table
// and leaves its body open for reportSummaryRow. The counts and the scope must already be
// complete, as they are printed here, ahead of the rows they describe.
std::string reportBeginning(std::string_view date, std::string_view version, const BatchCounts& c,
                            const std::vector<std::string>& materials, std::string_view project,
                            const ReportScope& scope) {
  const std::string title = scope.drawn ? "Verifica a presso-flessione deviata (N, Mx, My)" : "Verifica a presso-flessione retta";
  std::string out = "<!DOCTYPE html>\n<html lang=\"it\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
                    (scope.drawn ? " - dominio esatto" : " - dominio N-M") + "</title>\n<style>";
  out += styleSheet;
  // The printed page's own header and footer: the browser's are not needed.
  const std::string day(date.substr(0, date.find(' ')));
  // These values sit in a style element, where HTML entities are not decoded, so they go through
  // cssString and not through the markup escaping used in the body.
  out += "@page { size: A4; margin: 14mm 12mm 13mm 18mm;\n"
         "  @top-left { content: " + cssString(headerText(project)) + "; font: 8pt sans-serif; color: #444; }\n"
         "  @top-right { content: " + cssString(day) + "; font: 8pt sans-serif; color: #444; }\n"
         "  @bottom-center { content: \"Pagina \" counter(page) \" di \" counter(pages); font: 8pt sans-serif; }\n}\n";
  out += "</style>\n</head>\n<body>\n<header>\n<h1>" + title +
         (scope.drawn ? " &ndash; dominio esatto N-M<sub>x</sub>-M<sub>y</sub>" : " &ndash; dominio N-M esatto") + "</h1>\n";
  // The number of sections is the sum of the three counts, so it agrees with the figures beside it
  // whatever records were counted.
  out += "<p class=\"meta\">Data: " + escapedForMarkup(date) + " &middot; Programma: " + escapedForMarkup(version) +
         "<br>Sezioni: " + std::to_string(c.verified + c.notVerified + c.errors) +
         " &middot; <span class=\"verificata\">verificate " + std::to_string(c.verified) +
         "</span> &middot; <span class=\"non-verificata\">non verificate " + std::to_string(c.notVerified) +
         "</span> &middot; <span class=\"errore\">con errori " + std::to_string(c.errors) + "</span></p>\n</header>\n";
  // Who signs, what the check assumes, and how the verdict is reached.
  out += "<table class=\"firme\">\n<tr><th>Progettista</th><td></td><th>Verificatore</th><td></td></tr>\n"
         "<tr><th>Data</th><td></td><th>Firma</th><td></td></tr>\n</table>\n";
  out += "<div class=\"criteri\"><strong>Materiali</strong> (quelli con cui ogni sezione \xc3\xa8 stata verificata):<ul>\n";
  // The descriptions carry tags and entities of their own; escaping them here would print those as
  // text. They must come as noteMaterials leaves them.
  for (const std::string& m : materials) out += "<li>" + m + "</li>\n";
  if (materials.empty()) out += "<li>" + std::string(none) + "</li>\n";
  out += "</ul>\n<strong>Ipotesi:</strong> stato limite ultimo per presso-flessione (NTC 2018 \xc2\xa7" "4.1.2.3.4.2, EC2 6.1): "
         "sezioni piane, calcestruzzo non reagente a trazione, aderenza perfetta; calcestruzzo lordo (le barre non sono "
         "dedotte)" +
         std::string(scope.drawn ? "; un cerchio di una sezione da file &egrave; il poligono regolare inscritto con i lati indicati" : "") +
         ".<br><strong>Convenzioni:</strong> N positivo di trazione, M positivo con le fibre inferiori tese" +
         (scope.drawn ? "; nelle sezioni da file M<sub>x</sub> positivo comprime le fibre a y positiva (come M: fibre "
                        "inferiori tese), M<sub>y</sub> positivo tende le fibre a x positiva, &alpha; &egrave; la direzione "
                        "del momento (M<sub>x</sub>, M<sub>y</sub>) da +M<sub>x</sub> verso +M<sub>y</sub>; con M<sub>y,Ed</sub> = 0 "
                        "M<sub>Ed</sub> e M<sub>Rd&plusmn;</sub> sono valori di M<sub>x</sub> con il loro segno, con M<sub>y,Ed</sub> "
                        "&ne; 0 sono |M| e le resistenze lungo &alpha;"
                      : "") +
         "; " + (scope.references ? std::string(momentReference) + ", o al punto di riferimento che una sezione da file indica "
                                    "(nella sua pagina)"
                                  : std::string(momentReference)) +
         "; N in kN, M in kN&middot;m, lunghezze in mm, tensioni in MPa.<br><strong>Verifica:</strong> &eta; &egrave; il "
         "rapporto fra la distanza dall'origine del punto (N<sub>Ed</sub>, M<sub>Ed</sub>" +
         (scope.drawn ? "; per le sezioni da file N<sub>Ed</sub>, M<sub>x,Ed</sub>, M<sub>y,Ed</sub>" : "") +
         ") e quella del punto in cui la "
         "semiretta dall'origine esce per la prima volta dal dominio esatto; la sezione &egrave; verificata se &eta; &le; 1, "
         "N<sub>Rd,min</sub> &le; N<sub>Ed</sub> &le; N<sub>Rd,max</sub> e M<sub>Rd&minus;</sub> &le; M<sub>Ed</sub> &le; "
         "M<sub>Rd+</sub>. Un punto che dista dal contorno meno di 10<sup>&minus;12</sup> del massimo |N| e del massimo |M| "
         "del dominio conta come sul contorno (la precisione del calcolo del contorno)." +
         (scope.fileParameters ? " La verifica ai 12 nodi (solo con i parametri del file di dati) &egrave; secondaria: governa "
                                 "il dominio esatto."
                               : "") +
         (scope.detailing ? std::string(detailingRules) : std::string()) + "</div>\n";
  // Nine columns, in the order in which reportSummaryRow writes its cells; a column added to one
  // must be added to the other.
  out += "<table class=\"riepilogo\">\n<thead><tr><th>#</th><th>Sorgente</th><th>Progetto</th>"
         "<th>N<sub>Ed</sub> [kN]</th><th>M<sub>Ed</sub> [kN&middot;m]</th><th>M<sub>Rd&minus;</sub> [kN&middot;m]</th>"
         "<th>M<sub>Rd+</sub> [kN&middot;m]</th><th>&eta;</th><th>Esito</th></tr></thead>\n<tbody>\n";
  return out;
}

std::string reportSummaryRow(const ReportEntry& e, long long index) {
  const BatchRecord& r = *e.record;
  const Verdict v = verdictOf(r);
  // The resistance tells whether there is a check to read at all, and hasActions whether the
  // forces were given. They are tested apart, so a record in error still shows the actions that
  // were read, with dashes for the results.
  const bool checked = r.resistance != nullptr;
  const bool moments = checked && r.check.exact.moments.exists;
  std::string out = "<tr><td class=\"n\">" + std::to_string(index) + "</td><td class=\"nome\">" + place(r) +
                    "</td><td class=\"nome\">" +
                    typed(sectionNameOf(r)) + (r.label.empty() ? "" : "<br><small>" + typed(r.label) + "</small>") +
                    "</td>";
  // The shown moments are used for both limits, so that they follow the same convention as the
  // design moment two cells before; the raw ones of a drawn section could be measured another way.
  const ShownMoments shown = shownMomentsOf(r);
  out += "<td class=\"n\">" + (r.hasActions ? number(r.nEd, 2) : none) + "</td>";
  out += "<td class=\"n\">" + (r.hasActions ? designMoment(r) : none) + "</td>";
  out += "<td class=\"n\">" + (moments ? number(shown.lowest, 2) : none) + "</td>";
  out += "<td class=\"n\">" + (moments ? number(shown.highest, 2) : none) + "</td>";
  out += "<td class=\"n\">" + (checked ? number(r.check.exact.utilisation, 3) : none) + "</td>";
  out += verdictCell(r, v) + "</tr>\n";
  return out;
}

std::string reportSummaryEnd() { return "</tbody>\n</table>\n"; }

namespace {

/// A section's combinations as a page's heading: their numbers, the
/// section's name, where their rows are, and how many are verified.
std::string combinationsHeading(const std::vector<ReportEntry>& entries, long long firstIndex) {
  // Needs at least one entry. The first and last rows give the printed range, so the entries must
  // stand in the order of their rows; name and source come from the first and hold for the whole
  // group.
  const BatchRecord& first = *entries.front().record;
  const BatchRecord& last = *entries.back().record;
  const long long count = static_cast<long long>(entries.size());
  long long verified = 0;
  for (const ReportEntry& e : entries) verified += verdictOf(*e.record) == Verdict::verified;
  // A section from a file by its own name, the project beside it.
  const std::string name = first.drawnSection.empty() ? typed(sectionNameOf(first))
                           : typed(first.drawnSection) + (sectionNameOf(first).empty() || sectionNameOf(first) == first.drawnSection
                                                              ? std::string()
                                                              : " &ndash; " + typed(sectionNameOf(first)));
  // With firstIndex 5 and three entries the heading starts with 5–7, with one entry just 5. The
  // coloured label is green only when every combination is verified; otherwise it takes the colour
  // of a failure and says how many pass.
  return "<h2>" + std::to_string(firstIndex) + (count > 1 ? "&ndash;" + std::to_string(firstIndex + count - 1) : "") +
         ". " + name + " <small>(" + escapedForMarkup(neutralisedFormula(first.source)) +
         ", righe " + std::to_string(first.row) + "&ndash;" + std::to_string(last.row) + ")</small> <span class=\"" +
         (verified == count ? "verificata" : "non-verificata") + "\">" + std::to_string(verified) + " di " +
         std::to_string(count) + (count == 1 ? " combinazione verificata" : " combinazioni verificate") + "</span></h2>\n";
}

// A semicolon separates the coordinates because the comma is already the decimal mark, as in
// (12,5; 40,0).
std::string pointText(Point p) { return "(" + number(p.x, 1) + "; " + number(p.y, 1) + ")"; }

/// A section from a file: its concrete (vertices in the file's coordinates),
/// its bars, the gross area and centroid, and the point moments are taken about.
std::string drawnGeometryTable(const BatchRecord& r) {
  // Needs a record whose resistance has its drawn domain, as both are dereferenced without a test.
  const BiaxialDomain& d = *r.resistance->drawn;
  const Point ref = d.reference;
  // The domain keeps its geometry relative to the reference point, so adding that point gives back
  // the file's coordinates: with the reference at (150; 250), a point at (-110; -210) is printed
  // as (40; 40). The reference itself is already in the file's coordinates and must not be
  // shifted.
  auto placed = [&](Point p) { return Point{p.x + ref.x, p.y + ref.y}; };
  std::string out = "<table class=\"dati geometria\"><caption>Geometria della sezione (mm)</caption>\n";
  appendRow(out, "Sezione da file", typed(r.drawnSection), "");
  // The concrete as typed (a circle's line says more than its vertices).
  std::string concrete;
  for (const std::string& line : r.resistance->drawnConcrete) concrete += (concrete.empty() ? "" : "<br>") + typed(line);
  appendRow(out, "Calcestruzzo", "<span class=\"vertici\">" + concrete + "</span>", "");
  const AreaAndCentroid gross = concreteAreaAndCentroid(d.geometry);
  appendRow(out, "Area lorda", number(gross.area, 0), "mm\xc2\xb2");
  appendRow(out, "Baricentro", pointText(placed(gross.centroid)), "mm");
  appendRow(out, "Riferimento dei momenti", pointText(ref), "mm");
  double steel = 0;
  for (const Bar& bar : d.geometry.bars) steel += bar.area;
  appendRow(out, "Barre", std::to_string(d.geometry.bars.size()), "");
  appendRow(out, "Area delle barre", number(steel, 0), "mm\xc2\xb2");
  out += "</table>\n";
  return out;
}

/// Every bar at its place (the file's coordinates) with its diameter or area, in one paragraph.
std::string drawnBarsList(const BatchRecord& r) {
  const BiaxialDomain& d = *r.resistance->drawn;
  if (d.geometry.bars.empty()) return "<p class=\"barre\">Nessuna barra: calcestruzzo non armato.</p>\n";
  std::string out = "<p class=\"barre\"><strong>Barre</strong> (x; y) [mm], &Oslash; [mm] o area [mm\xc2\xb2]:";
  for (size_t k = 0; k < d.geometry.bars.size(); ++k) {
    const Bar& bar = d.geometry.bars[k];
    // Bars are numbered from 1 in the domain's order and shifted back to the file's coordinates. A
    // bar with no diameter was given by its area, which is printed with its own unit in place of
    // the diameter.
    out += (k ? ", " : " ") + std::to_string(k + 1) + "&nbsp;" +
           pointText({bar.at.x + d.reference.x, bar.at.y + d.reference.y}) +
           (bar.diameter > 0 ? "&nbsp;&Oslash;" + number(bar.diameter, 0) : "&nbsp;" + number(bar.area, 0) + "&nbsp;mm\xc2\xb2");
  }
  return out + ".</p>\n";
}

/// A section from a file and its combinations: the picture above, the
/// geometry, resistance and materials, then each combination with its
/// moments about both axes, MRd along its direction, η, the verdict, and
/// the state at failure there.
std::string drawnReportSection(const std::vector<ReportEntry>& entries, long long firstIndex) {
  // Geometry, materials and axial limits are taken from the first entry and printed once, so all
  // the entries must share one section. The list must not be empty, and the first record must hold
  // a drawn resistance.
  const BatchRecord& first = *entries.front().record;
  std::string out = "<section class=\"section sezione-da-file\">\n" + combinationsHeading(entries, firstIndex);
  for (const ReportEntry& e : entries)
    if (!e.record->error.empty()) out += "<p class=\"errore\">" + typed(e.record->error) + "</p>\n";
  if (!entries.front().svg.empty()) out += "<div class=\"figura figura-sezione\">\n" + entries.front().svg + "</div>\n";
  out += "<div class=\"columns\">\n<div>\n" + drawnGeometryTable(first) + "</div>\n<div>\n";
  const ExactCheck& x = first.check.exact;
  out += "<table class=\"risultati\"><caption>Resistenza (dominio esatto N-Mx-My)</caption>\n";
  appendRow(out, "N<sub>Rd,min</sub>", number(x.axialMin, 2), "kN");
  appendRow(out, "N<sub>Rd,max</sub>", number(x.axialMax, 2), "kN");
  out += "</table>\n<p class=\"nota\">Momenti riferiti al punto di riferimento; M<sub>x</sub> &gt; 0 comprime le fibre "
         "a y positiva, M<sub>y</sub> &gt; 0 tende quelle a x positiva; &alpha; &egrave; la direzione del momento "
         "(M<sub>x</sub>, M<sub>y</sub>) da +M<sub>x</sub>, il lato compresso a sinistra.</p>\n";
  out += "</div>\n<div>\n";
  if (first.materials) out += materialsTable(*first.materials);
  out += "</div>\n</div>\n" + drawnBarsList(first);
  out += "<table class=\"combinazioni\"><caption>Combinazioni: M<sub>Rd&plusmn;</sub> valori di M<sub>x</sub> con segno se "
         "M<sub>y,Ed</sub> = 0, altrimenti lungo &alpha;; stato di deformazione a rottura nel verso di M<sub>Ed</sub>, "
         "trazione positiva, in &permil;</caption>\n<thead><tr>"
         "<th>riga</th><th>combinazione</th><th>N<sub>Ed</sub> [kN]</th><th>M<sub>x,Ed</sub> [kN&middot;m]</th>"
         "<th>M<sub>y,Ed</sub> [kN&middot;m]</th><th>&alpha; [&deg;]</th><th>M<sub>Rd&minus;</sub> [kN&middot;m]</th>"
         "<th>M<sub>Rd+</sub> [kN&middot;m]</th><th>&eta; [&ndash;]</th><th>esito</th><th>pivot</th><th>asse neutro [&deg;]</th><th>x [mm]</th>"
         "<th>&epsilon;<sub>c,max</sub> [&permil;]</th><th>&epsilon; barra pi&ugrave; tesa [&permil;]</th>"
         "<th>&sigma; barra pi&ugrave; tesa [MPa]</th></tr></thead>\n<tbody>\n";
  std::vector<long long> unmet;  // rows with no MRd along their direction
  for (const ReportEntry& e : entries) {
    const BatchRecord& r = *e.record;
    const Verdict v = verdictOf(r);
    const bool moments = r.check.exact.moments.exists;
    DrawnFailureState state;
    // The state is computed only for a row with a drawn resistance and actions; the cells further
    // on test state.exists before they read anything from it.
    if (r.resistance && r.resistance->drawn && r.hasActions) {
      state = failureStateAlong(*r.resistance->drawn, r.nEd, momentDirection(r.mEd, r.myEd), true);
    }
    // Adds one right-aligned cell. The order of the calls is the order of the columns in the
    // heading above, sixteen in all with the name and the verdict, so the two must change
    // together.
    auto cell = [&](const std::string& text) { out += "<td class=\"n\">" + text + "</td>"; };
    out += "<tr>";
    cell(std::to_string(r.row));
    out += "<td class=\"nome\">" + (r.label.empty() ? std::string(none) : typed(r.label)) + "</td>";
    cell(number(r.nEd, 2));
    cell(number(r.mEd, 2));
    cell(number(r.myEd, 2));
    cell(std::isnan(r.alphaEd) ? std::string(none) : number(r.alphaEd, 1));
    const ShownMoments shown = shownMomentsOf(r);
    cell(moments ? number(shown.lowest, 2) : none);
    cell(moments ? number(shown.highest, 2) : none);
    cell(number(r.check.exact.utilisation, 3));
    out += verdictCell(r, v);
    cell(state.exists ? std::string(1, state.pivot) : none);
    // The engine gives the axis direction in radians, and the column is in degrees: pi / 2 is
    // printed as 90,0.
    cell(state.exists ? number(state.axisDirection * 180 / std::numbers::pi, 1) : none);
    // A state can exist with a depth that is not finite. number would print an infinite one as the
    // infinity sign, so the test turns it into a dash; the stretched bar's strain and stress are
    // tested in the same way.
    cell(state.exists && std::isfinite(state.depth) ? number(state.depth, 1) : none);
    // The engine's strains are compression positive; the report's, as every rectangle's, tension positive.
    cell(state.exists ? perMille(-state.compressedStrain) : none);
    cell(state.exists && std::isfinite(state.stretchedBarStrain) ? perMille(-state.stretchedBarStrain) : none);
    cell(state.exists && std::isfinite(state.stretchedBarStress) ? number(-state.stretchedBarStress, 1) : none);
    out += "</tr>\n";
    // Only rows that were checked and had actions are listed: in a row without a resistance the
    // dash has another cause, and the note below would give the wrong reason for it.
    if (r.resistance && r.hasActions && !moments) unmet.push_back(r.row);
  }
  out += "</tbody>\n</table>\n";
  // A row without MRd says why: no resistance is a finding, not a gap.
  if (!unmet.empty()) {
    std::string rows;
    for (long long row : unmet) rows += (rows.empty() ? "" : ", ") + std::to_string(row);
    out += "<p class=\"nota\">Righe " + rows + ": a N<sub>Ed</sub> la retta lungo &alpha; non incontra il dominio "
           "(N<sub>Ed</sub> fuori da N<sub>Rd,min</sub>&ndash;N<sub>Rd,max</sub>, o nessuna resistenza in quella direzione): "
           "M<sub>Rd</sub> non esiste e la combinazione non &egrave; verificata.</p>\n";
  }
  out += "</section>\n";
  return out;
}

}  // namespace

std::string reportSection(const ReportEntry& e, long long index) {
  const BatchRecord& r = *e.record;
  // A single drawn record is treated as a group of one, so drawn sections have one layout whether
  // they come alone or with other combinations.
  if (r.resistance && r.resistance->drawn) return drawnReportSection({e}, index);
  const Verdict v = verdictOf(r);
  std::string out = "<section class=\"section\">\n<h2>" + std::to_string(index) + ". " + typed(sectionNameOf(r)) +
                    " <small>(" + place(r) + ")</small> <span class=\"" + verdictWords(v).cssClass + "\">" +
                    verdictWords(v).text + "</span></h2>\n";
  if (!r.error.empty()) out += "<p class=\"errore\">" + typed(r.error) + "</p>\n";
  // Three columns: what was read and the materials, the results and the
  // strain state, the twelve nodes: a section with its picture fits a page.
  out += "<div class=\"columns\">\n<div>\n";
  // A record in error may come without its section or its resistance; each part is tested on its
  // own, and the page prints what there is.
  if (e.section) out += dataTable(e);
  out += "</div>\n";
  if (r.resistance) {
    out += "<div>\n" + resultsTable(r);
    // The state at failure needs three things together: the resistance tested above, the section
    // for its height and covers, and the actions for the axial force and the side.
    if (e.section && r.hasActions) out += strainStateTable(r, *e.section);
    out += "</div>\n<div>\n";
    if (r.materials) out += materialsTable(*r.materials);
    out += nodesCheckTable(*r.resistance, &r) + "</div>\n";
  }
  out += "</div>\n";
  // The cross-section accompanies the domain's picture and is not drawn alone: an entry with no
  // picture has no figure at all.
  if (!e.svg.empty()) out += "<div class=\"figura\">\n" + (e.section ? sectionDrawing(*e.section) : "") + e.svg + "</div>\n";
  out += "</section>\n";
  return out;
}

// Prints the section's data, resistance and materials once and then a row for each combination.
// Unless the section is drawn, all the entries need their section and resistance set, as they are
// dereferenced without a test; the list must not be empty.
std::string reportSectionOfCombinations(const std::vector<ReportEntry>& entries, long long firstIndex) {
  const BatchRecord& first = *entries.front().record;
  if (first.resistance && first.resistance->drawn) return drawnReportSection(entries, firstIndex);
  std::string out = "<section class=\"section\">\n" + combinationsHeading(entries, firstIndex);
  // The section's data once; the actions are the combinations' own, below.
  ReportEntry section = entries.front();
  // Works on a copy, so the caller's entry keeps its bits. With the two action bits cleared,
  // dataTable treats the first combination's forces as not given and does not print them as if
  // they were the section's own.
  for (int k = 0; k < sectionFieldCount; ++k)
    if (sectionFields[k].member == &SectionData::designAxialForce || sectionFields[k].member == &SectionData::designMoment)
      section.readNumbers &= ~(1u << k);
  out += "<div class=\"columns\">\n<div>\n" + dataTable(section, false) + "</div>\n<div>\n";
  const ExactCheck& x = first.check.exact;
  out += "<table class=\"risultati\"><caption>Resistenza (dominio esatto)</caption>\n";
  appendRow(out, "N<sub>Rd,min</sub>", number(x.axialMin, 2), "kN");
  appendRow(out, "N<sub>Rd,max</sub>", number(x.axialMax, 2), "kN");
  out += "</table>\n<p class=\"nota\">" + std::string(momentReference) + ".</p>\n";
  if (first.materials) out += materialsTable(*first.materials);
  out += "</div>\n<div>\n";
  out += nodesCheckTable(*first.resistance, nullptr) + "</div>\n</div>\n";
  // Every combination: its verdict and, on its governing side, the plane at failure.
  out += "<table class=\"combinazioni\"><caption>Combinazioni (stato di deformazione a rottura sul lato di "
         "M<sub>Ed</sub>, trazione positiva; deformazioni in &permil;, tensioni in MPa)</caption>\n<thead><tr>"
         "<th>riga</th><th>combinazione</th><th>N<sub>Ed</sub> [kN]</th><th>M<sub>Ed</sub> [kN&middot;m]</th>"
         "<th>M<sub>Rd&minus;</sub> [kN&middot;m]</th><th>M<sub>Rd+</sub> [kN&middot;m]</th><th>&eta;</th><th>esito</th>" +
         std::string(first.resistance->hasNodes ? "<th>nodi</th>" : "") +
         "<th>pivot</th><th>x [mm]</th><th>x/d</th><th>&epsilon; sup. [&permil;]</th><th>&epsilon; arm. sup. [&permil;]</th>"
         "<th>&sigma; arm. sup. [MPa]</th><th>&epsilon; arm. inf. [&permil;]</th><th>&sigma; arm. inf. [MPa]</th>"
         "<th>&epsilon; inf. [&permil;]</th></tr></thead>\n<tbody>\n";
  for (const ReportEntry& e : entries) {
    const BatchRecord& r = *e.record;
    const Verdict v = verdictOf(r);
    const bool moments = r.check.exact.moments.exists;
    // Computed anew for each row, because the plane at failure depends on the row's axial force
    // and on the sign of its moment, even though the section is the same.
    const StrainState state = strainStateOf(r, *e.section);
    auto cell = [&](const std::string& text) { out += "<td class=\"n\">" + text + "</td>"; };
    out += "<tr>";
    cell(std::to_string(r.row));
    out += "<td class=\"nome\">" + (r.label.empty() ? std::string(none) : typed(r.label)) + "</td>";
    cell(number(r.nEd, 2));
    cell(designMoment(r));
    // The domain's moments can be read directly here: drawn sections have left the function above,
    // and a rectangle's need no turning to another direction.
    cell(moments ? number(r.check.exact.moments.lowest, 2) : none);
    cell(moments ? number(r.check.exact.moments.highest, 2) : none);
    cell(number(r.check.exact.utilisation, 3));
    out += verdictCell(r, v);
    // The heading took this column from the first record and the cell follows the row's own, so
    // both must agree or the later cells would slide under the wrong headings. It holds the two
    // secondary checks as one pair, limits first and polygon second.
    if (r.resistance->hasNodes)
      cell(std::string(r.check.boxCheck ? "s\xc3\xac" : "no") + "/" + (r.check.nodesCheck ? "s\xc3\xac" : "no"));
    cell(state.exists ? std::string(1, state.pivot) : none);
    // These two depend on crossed and not on exists: a wholly compressed section has strains to
    // show but no neutral axis within its height.
    cell(state.crossed ? number(state.x, 1) : none);
    cell(state.crossed ? number(state.xOverD, 3) : none);
    // From here the cells run from the top edge to the bottom one, each bar's stress right after
    // its strain, as in the heading.
    for (double strain : {state.top, state.topBar}) cell(state.exists ? perMille(strain) : none);
    cell(state.exists ? number(state.topStress, 1) : none);
    cell(state.exists ? perMille(state.bottomBar) : none);
    cell(state.exists ? number(state.bottomStress, 1) : none);
    cell(state.exists ? perMille(state.bottom) : none);
    out += "</tr>\n";
  }
  out += "</tbody>\n</table>\n";
  if (first.resistance->hasNodes)
    out += "<p class=\"nota\">nodi: verifica nei limiti dei nodi 1, 4, 7, 10 / nel poligono dei 12 nodi, secondaria.</p>\n";
  if (!entries.front().svg.empty())
    out += "<div class=\"figura\">\n" + sectionDrawing(*entries.front().section) + entries.front().svg + "</div>\n";
  out += "</section>\n";
  return out;
}

// Closes the body and the document that reportBeginning opened, so it must come last and once.
std::string reportEnd() { return "</body>\n</html>\n"; }
