#pragma once
// The section file: sections as engineers draw them, one thing per line.
//
//   sezione P1
//   rettangolo 400 600              # b h, centred on the origin; or: b h x y (centre)
//   cerchio 800 64                  # D sides [x y]: the inscribed regular polygon, first vertex on +x
//   poligono 0 0 600 0 600 250 ...  # vertices in order, either orientation
//   foro cerchio 500 64             # a hole: cerchio, poligono or rettangolo
//   barra -150 -250 25              # x y Ø
//   barra_area 0 -150 201           # x y A [mm²]
//   barre linea 0 -250 0 250 2 20   # x1 y1 x2 y2 n Ø: n bars from end to end, ends included
//   barre cerchio 0 0 325 16 20     # cx cy r n Ø [start angle in degrees, from +x, counterclockwise]
//   riferimento 235.5 235.5         # the point moments are taken about (the centroid when absent)
//   norma ntc2018                   # any material column of the table: the section's default
//   fyk 450                         # and the file's parameters (fyk, Rck, eps_cu, eps_su, kc)
//   elemento pilastro               # trave or pilastro, and a column's cd A or B: the code's rules
//
// `#` starts a remark; keywords in any case; numbers with a decimal point.

#include "domain/element_kind.h"
#include "domain/materials.h"
#include "domain/section_geometry.h"
#include "input/section_reader.h"

#include <string>
#include <string_view>
#include <vector>

struct NamedSection {
  std::string name;
  std::string source;  ///< the file it was read from, as named
  long long line = 0;  ///< where its "sezione" stands
  SectionGeometry geometry;
  std::vector<std::string> typedConcrete;  ///< its shapes' and holes' lines as typed (the first 64)
  Point reference;     ///< the point moments are taken about
  bool referenceGiven = false;
  double area = 0;     ///< the gross concrete's [mm²]
  Point centroid;
  MaterialChoice materials;  ///< the section's own cells; `code` only when `codeGiven`
  bool codeGiven = false;
  ElementKind element = ElementKind::none;          ///< `elemento`: the rows' default
  DuctilityClass ductility = DuctilityClass::none;  ///< `cd`: the rows' default
  SectionData numbers;       ///< the file's parameters it gives (fyk, Rck, eps_cu, eps_su, kc)
  unsigned numbersGiven = 0;  ///< which: a bit for each of `sectionFields`
  std::vector<std::pair<std::string, long long>> materialLines;  ///< each material column given, and its line
  /// "file, riga N: what is wrong" (Italian); every row that uses the section is an error.
  std::string problem;
};

struct SectionFile {
  std::vector<NamedSection> sections;
  std::string problem;  ///< the file's own: unreadable, or text before its first section
};

/// How much one section may hold: the checks of its rings compare every edge
/// with every other, and a file must never hang the batch.
constexpr size_t mostSectionVertices = 4096;
constexpr size_t mostSectionBars = 10000;
constexpr int mostCircleSides = 1024;
constexpr size_t mostFileVertices = 1 << 16;
/// A line of "barre" makes up to a thousand bars of 30 bytes: a file's bars
/// are bounded, or a megabyte of text would take gigabytes.
constexpr size_t mostFileBars = 1 << 17;
/// How far from the centroid the reference point may lie, in the section's
/// own size (its farthest vertex from the centroid): farther, the moments'
/// own digits would drown in N times the distance.
constexpr double farthestReference = 1000;

/// Reads every section of the file. Texts that are not valid UTF-8 are taken
/// as Windows-1252.
SectionFile readSectionFile(ChunkSource source, std::string_view fileName);

/// The section of that name, or null.
const NamedSection* findSection(const std::vector<NamedSection>& sections, std::string_view name);
