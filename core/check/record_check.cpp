#include "check/record_check.h"

#include "input/section_file.h"
#include "input/section_table.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

Verdict verdictOf(const BatchRecord& r) {
  if (!r.resistance || !r.error.empty()) return Verdict::error;
  // Verified where the ultimate check and the code's rules for its element hold.
  return r.check.verified && detailingHolds(r.detailing) ? Verdict::verified : Verdict::notVerified;
}

std::string recordPlace(const BatchRecord& r) {
  return isTableRow(r) ? r.source + ", riga " + std::to_string(r.row) : r.source;
}

namespace {

/// What stops a record's materials, with its columns: a number they need
/// that the row lacks, a number out of its range, or the materials
/// themselves; else nothing, and `materials` resolved. `read` are the
/// numbers read, `needed` those the materials need of them.
SectionOutcome materialsProblem(const SectionData& section, const MaterialChoice& choice, unsigned needed,
                                unsigned read, MaterialsResult& materials) {
  SectionOutcome outcome;
  for (int k = 0; k < sectionFieldCount; ++k)
    if ((needed >> k & 1u) && !(read >> k & 1u) && sectionFields[k].column)
      outcome.columns.push_back(sectionFields[k].column);
  if (!outcome.columns.empty()) {
    outcome.problem = "valore mancante per ";
    for (size_t k = 0; k < outcome.columns.size(); ++k) outcome.problem += (k ? ", " : "") + outcome.columns[k];
    outcome.problem += choice.code == DesignCode::file ? ": richiesto dai parametri del file (senza norma)"
                                                       : ": richiesto dai materiali della riga";
    return outcome;
  }
  if (SectionCheck soundness = checkSectionSoundness(section, read); soundness.soundness == SectionSoundness::unsound)
    return {soundness.problem, soundness.columns};
  materials = resolveMaterials(section, choice);
  if (!materials.resolved) return {materials.problem, materials.columns};
  return {};
}

/// The line of the section file that gave the first of `columns` when the
/// row left it to the section; 0 when none did.
long long sectionMaterialLine(const NamedSection& drawn, const TableRow& row, const std::vector<std::string>& columns) {
  for (const std::string& name : columns) {
    const MaterialColumn* column = nullptr;
    for (const MaterialColumn& c : materialColumns)
      if (name == c.name) column = &c;
    const int parameter = parameterField(name);
    const bool rowGives = column ? givesMaterial(row.materials, row.codeGiven, *column)
                          : parameter >= 0 ? (row.readNumbers >> parameter & 1u) != 0
                                           : true;
    if (rowGives) continue;
    long long line = 0;
    for (const auto& [given, at] : drawn.materialLines)
      if (given == name) line = at;  // the last one given is the one in force
    if (line > 0) return line;
  }
  return 0;
}

/// The section's prepared domain under those materials: from the cache, else
/// prepared and kept, the least recently used going beyond the budget.
std::shared_ptr<const SectionResistance> preparedDomain(DrawnCache& cache, const NamedSection& drawn,
                                                        const MaterialModel& material, bool& fresh) {
  ++cache.clock;
  // The last row's section first: rows of one section mostly come together.
  auto matches = [&](const DrawnCache::Entry& e) { return e.name == drawn.name && haveSameMaterials(e.material, material); };
  if (cache.last < cache.entries.size() && matches(cache.entries[cache.last])) {
    cache.entries[cache.last].used = cache.clock;
    return cache.entries[cache.last].resistance;
  }
  for (size_t k = 0; k < cache.entries.size(); ++k)
    if (matches(cache.entries[k])) {
      cache.entries[k].used = cache.clock;
      cache.last = k;
      return cache.entries[k].resistance;
    }
  auto resistance = std::make_shared<SectionResistance>();
  resistance->sound = true;
  resistance->hasNodes = false;
  resistance->drawn = std::make_shared<const BiaxialDomain>(prepareBiaxialDomain(drawn.geometry, drawn.reference, material));
  resistance->drawnConcrete = drawn.typedConcrete;
  resistance->drawnReferenceGiven = drawn.referenceGiven;
  fresh = true;
  const BiaxialDomain& d = *resistance->drawn;
  size_t vertices = 0;
  for (const ConcreteShape& shape : d.geometry.shapes) {
    vertices += shape.outline.size();
    for (const Ring& hole : shape.holes) vertices += hole.size();
  }
  const size_t bytes = sizeof(SectionResistance) + sizeof(BiaxialDomain) + d.grid.size() * sizeof(SectionForces) +
                       d.meridians.size() * sizeof(double) + vertices * sizeof(Point) + d.geometry.bars.size() * sizeof(Bar);
  while (!cache.entries.empty() && cache.bytes + bytes > cache.budget) {
    auto oldest = std::min_element(cache.entries.begin(), cache.entries.end(),
                                   [](const DrawnCache::Entry& a, const DrawnCache::Entry& b) { return a.used < b.used; });
    cache.bytes -= oldest->bytes;
    cache.entries.erase(oldest);
  }
  cache.entries.push_back({drawn.name, material, resistance, bytes, cache.clock});
  cache.last = cache.entries.size() - 1;
  cache.bytes += bytes;
  return resistance;
}

/// A column's ductility class belongs to columns: on a beam it is the row's error.
SectionOutcome ruleProblem(BatchRecord& r, ElementKind element, DuctilityClass ductility) {
  SectionOutcome outcome;
  if (element == ElementKind::beam && ductility != DuctilityClass::none) {
    outcome.problem = std::string(ductilityColumn) + " " + ductilityClassKey(ductility) +
                      " su una trave: la classe di duttilit\xc3\xa0 vale per i pilastri";
    outcome.columns = {ductilityColumn};
    r.error = recordPlace(r) + ": " + outcome.problem;
  }
  return outcome;
}

/// What a rectangle's resistance depends on, as bytes: equal bytes, the same
/// resistance (a -0 for a 0 is only a second entry).
std::string resistanceKey(const SectionData& section, const MaterialModel& material, bool withNodes) {
  static_assert(std::is_trivially_copyable_v<MaterialModel> && sizeof(MaterialModel) % sizeof(double) == 0);
  std::string key(1, withNodes ? 'n' : '-');
  for (const SectionField& field : sectionFields)
    if (field.resistance) key.append(reinterpret_cast<const char*>(&(section.*field.member)), sizeof(double));
  key.append(reinterpret_cast<const char*>(&material), sizeof material);
  return key;
}

/// A rectangle's resistance from the cache, or worked out and kept there.
std::shared_ptr<const SectionResistance> preparedRectangle(ResistanceCache& cache, const SectionData& section,
                                                           const MaterialModel& material, bool withNodes, bool& fresh) {
  using Entry = ResistanceCache::Entry;
  constexpr size_t ways = ResistanceCache::ways;
  ++cache.clock;
  std::string key = resistanceKey(section, material, withNodes);
  const size_t hash = std::hash<std::string>{}(key);
  if (cache.last.hash == hash && cache.last.key == key) return cache.last.resistance;
  // The sets are made when a second section comes, the first kept in them:
  // a check of one section (the page's form) never needs them.
  if (cache.entries.empty() && !cache.last.key.empty()) {
    // A place holds a resistance, its key and its bookkeeping, estimated.
    constexpr size_t placeBytes = sizeof(SectionResistance) + sizeof(Entry) + 256;
    cache.entries.resize(std::max<size_t>(1, cache.budget / placeBytes / ways) * ways);
    cache.seen.resize(cache.entries.size() * 4);
    cache.entries[cache.last.hash % (cache.entries.size() / ways) * ways] = cache.last;
  }
  Entry* oldest = nullptr;
  if (!cache.entries.empty()) {
    Entry* set = &cache.entries[hash % (cache.entries.size() / ways) * ways];
    oldest = set;
    for (Entry* e = set; e != set + ways; ++e) {
      if (e->hash == hash && e->key == key) {
        e->used = cache.clock;
        return e->resistance;
      }
      if (e->used < oldest->used) oldest = e;
    }
  }
  fresh = true;
  auto resistance = std::make_shared<const SectionResistance>(assessResistance(section, material, withNodes));
  if (oldest) {
    // A full set takes a section from its second row (the first marks its hash in `seen`).
    size_t& seen = cache.seen[hash % cache.seen.size()];
    if (!oldest->key.empty() && seen != hash) seen = hash;
    else *oldest = Entry{hash, key, resistance, cache.clock};
  }
  cache.last = Entry{hash, std::move(key), resistance, cache.clock};
  return resistance;
}

/// The rules' input common to both kinds of section: the element, the materials, N.
DetailingInput rulesInput(const BatchRecord& r, ElementKind element, DuctilityClass ductility) {
  DetailingInput in;
  in.element = element;
  in.ductility = ductility;
  in.code = r.materials->code;
  in.fck = r.materials->fck, in.fyk = r.materials->fyk, in.fyd = r.materials->fyd, in.fcd = r.materials->fcd;
  in.nEd = r.nEd;
  return in;
}

}  // namespace

SectionOutcome checkRecordSection(BatchRecord& r, const SectionData& section, const MaterialChoice& choice,
                                  ResistanceCache& cache, unsigned readNumbers, ElementKind element,
                                  DuctilityClass ductility) {
  r.nEd = section.designAxialForce;
  r.mEd = section.designMoment;
  r.hasActions = true;
  if (SectionOutcome problem = ruleProblem(r, element, ductility); !problem.problem.empty()) return problem;
  // What the row's materials need and the table left out: named, never taken as 0.
  MaterialsResult materials;
  SectionOutcome outcome = materialsProblem(section, choice, neededSectionNumbers(choice), readNumbers, materials);
  if (!outcome.problem.empty()) {
    r.error = recordPlace(r) + ": " + outcome.problem;
    return outcome;
  }
  r.materials = std::make_shared<const MaterialsUsed>(materials.used);
  // The twelve nodes are the file's own model's: a code's section has none.
  const bool withNodes = materials.used.code == DesignCode::file;
  r.resistance = preparedRectangle(cache, section, materials.used.model, withNodes, outcome.freshResistance);
  r.check = checkActions(*r.resistance, r.nEd, r.mEd);
  if (element != ElementKind::none) {
    // The rectangle as its four vertices and two lumped layers, about its centre.
    const double b = section.width / 2, h = section.height / 2;
    SectionGeometry geometry;
    geometry.shapes.push_back({{{-b, -h}, {b, -h}, {b, h}, {-b, h}}, {}});
    if (section.topSteelArea > 0) geometry.bars.push_back({{0, h - section.topCover}, section.topSteelArea, 0});
    if (section.bottomSteelArea > 0) geometry.bars.push_back({{0, -h + section.bottomCover}, section.bottomSteelArea, 0});
    DetailingInput in = rulesInput(r, element, ductility);
    in.geometry = &geometry;
    in.area = section.width * section.height;
    in.zeroMoment = r.mEd == 0;
    // Hogging: along the moment vector −x, the resistances are those of −M.
    const MomentRange& m = r.check.exact.moments;
    in.alpha = r.mEd < 0 ? std::numbers::pi : 0;
    in.along = r.mEd < 0 ? MomentRange{m.exists, -m.highest, -m.lowest} : m;
    r.detailing = checkDetailing(in);
  }
  return outcome;
}

SectionOutcome checkDrawnRecord(BatchRecord& r, const SectionData& section, const NamedSection& drawn,
                                MaterialChoice choice, DrawnCache& cache, unsigned readNumbers, double myEd,
                                bool rulesAsked) {
  r.nEd = section.designAxialForce;
  r.mEd = section.designMoment;
  r.myEd = myEd;
  r.hasActions = true;
  r.drawnSection = drawn.name;
  // The geometry is the file's: of the row's numbers, the materials' alone.
  unsigned needed = neededSectionNumbers(choice) & ~rectangleNumbers();
  const unsigned read = readNumbers & ~rectangleNumbers();
  // A section without bars has no steel: the steel's numbers left out are not
  // asked (but by the code's rules, which weigh the bars by fyk), and the
  // stand-ins that take their place are stated nowhere.
  SectionData numbers = section;
  const bool steelLeftOut = drawn.geometry.bars.empty() && !rulesAsked && (needed & steelNumbers() & ~read) != 0;
  if (steelLeftOut) {
    needed &= ~steelNumbers();
    numbers.steelYieldStrength = 450;
    numbers.steelUltimateStrain = 0.01;
  }
  MaterialsResult materials;
  SectionOutcome outcome = !drawn.problem.empty()
                               ? SectionOutcome{"sezione " + drawn.name + ": " + drawn.problem, {}}
                               : materialsProblem(numbers, choice, needed, read, materials);
  if (!outcome.problem.empty()) {
    r.error = recordPlace(r) + ": " + outcome.problem;
    return outcome;
  }
  materials.used.steel = !steelLeftOut;
  r.materials = std::make_shared<const MaterialsUsed>(materials.used);
  r.resistance = preparedDomain(cache, drawn, materials.used.model, outcome.freshResistance);
  const DrawnCheck check = checkDrawnActions(*r.resistance->drawn, r.nEd, r.mEd, r.myEd);
  r.check.exact = check.exact;
  r.check.verified = check.verified;
  r.alphaEd = r.mEd == 0 && r.myEd == 0 ? std::numeric_limits<double>::quiet_NaN() : check.alpha * 180 / std::numbers::pi;
  return outcome;
}

SectionOutcome checkDrawnTableRow(BatchRecord& r, const TableRow& row, const std::vector<NamedSection>& sections,
                                  DesignCode runCode, DrawnCache& cache) {
  r.drawnSection = row.drawnSection;
  r.myEd = row.momentY;
  const NamedSection* drawn = findSection(sections, row.drawnSection);
  if (!drawn) {
    r.nEd = row.section.designAxialForce;
    r.mEd = row.section.designMoment;
    r.hasActions = true;
    SectionOutcome outcome;
    outcome.problem = "sezione \"" + row.drawnSection + "\" sconosciuta: nessun file --sezioni la definisce";
    outcome.columns = {drawnSectionColumn};
    r.error = recordPlace(r) + ": " + outcome.problem;
    return outcome;
  }
  MaterialChoice choice;
  choice.code = runCode;
  overlayMaterials(choice, drawn->materials, drawn->codeGiven);
  overlayMaterials(choice, row.materials, row.codeGiven);
  // The file's parameters the section gives, where the row leaves them empty.
  SectionData section = row.section;
  unsigned read = row.readNumbers;
  for (int k = 0; k < sectionFieldCount; ++k)
    if ((drawn->numbersGiven >> k & 1u) && !(read >> k & 1u)) {
      section.*sectionFields[k].member = drawn->numbers.*sectionFields[k].member;
      read |= 1u << k;
    }
  const ElementKind element = row.element != ElementKind::none ? row.element : drawn->element;
  const DuctilityClass ductility = row.ductility != DuctilityClass::none ? row.ductility : drawn->ductility;
  if (SectionOutcome problem = ruleProblem(r, element, ductility); !problem.problem.empty()) {
    r.nEd = section.designAxialForce, r.mEd = section.designMoment, r.hasActions = true;
    return problem;
  }
  SectionOutcome outcome =
      checkDrawnRecord(r, section, *drawn, choice, cache, read, row.momentY, element != ElementKind::none);
  if (outcome.problem.empty() && element != ElementKind::none) {
    DetailingInput in = rulesInput(r, element, ductility);
    in.geometry = &drawn->geometry;
    in.centroid = drawn->centroid;
    in.area = drawn->area;
    in.diametersKnown = true;
    in.zeroMoment = r.mEd == 0 && r.myEd == 0;
    in.alpha = in.zeroMoment ? 0 : r.alphaEd * std::numbers::pi / 180;
    in.along = r.check.exact.moments;
    // A column at zero moment: its minimum eccentricity about y too.
    if (in.zeroMoment && element == ElementKind::column && r.nEd < 0) {
      const DirectionalMoments across = momentsAlong(*r.resistance->drawn, r.nEd, std::numbers::pi / 2);
      in.across = {across.exists, across.lowest, across.highest};
      in.bothAxes = true;
    }
    r.detailing = checkDetailing(in);
  }
  // A material the section file gave and the row did not: the problem is the file's line.
  if (const long long line = sectionMaterialLine(*drawn, row, outcome.columns); line > 0 && !outcome.problem.empty())
    r.error = recordPlace(r) + ": sezione " + drawn->name + ": " + drawn->source + ", riga " + std::to_string(line) +
              ": " + outcome.problem;
  return outcome;
}
