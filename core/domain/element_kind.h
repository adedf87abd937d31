#pragma once
// What a row's section is in the building, for the code's rules beside the
// ultimate verdict: a beam or a column, and a column's ductility class.

#include "base/text_encoding.h"

#include <string_view>

enum class ElementKind { none, beam, column };  ///< "", trave, pilastro
enum class DuctilityClass { none, a, b };       ///< "", A (high), B (low)

/// The table's columns and the section file's keywords that give them.
inline constexpr const char* elementColumn = "elemento";
inline constexpr const char* ductilityColumn = "cd";
/// What a bad value is not, in the readers' messages ("\"x\" non è …").
inline constexpr const char* elementWords = "un elemento (ammessi trave, pilastro)";
inline constexpr const char* ductilityWords = "una classe di duttilit\xc3\xa0 (ammesse A, B)";

/// Reads "trave" or "pilastro" (any case); false for anything else.
inline bool parseElementKind(std::string_view text, ElementKind& kind) {
  if (equalsIgnoringCase(text, "trave")) kind = ElementKind::beam;
  else if (equalsIgnoringCase(text, "pilastro")) kind = ElementKind::column;
  else return false;
  return true;
}

/// Reads "A" or "B" (any case); false for anything else.
inline bool parseDuctilityClass(std::string_view text, DuctilityClass& ductility) {
  if (equalsIgnoringCase(text, "a")) ductility = DuctilityClass::a;
  else if (equalsIgnoringCase(text, "b")) ductility = DuctilityClass::b;
  else return false;
  return true;
}

inline const char* elementKindKey(ElementKind kind) {
  return kind == ElementKind::beam ? "trave" : kind == ElementKind::column ? "pilastro" : nullptr;
}

inline const char* ductilityClassKey(DuctilityClass cd) {
  return cd == DuctilityClass::a ? "A" : cd == DuctilityClass::b ? "B" : nullptr;
}
