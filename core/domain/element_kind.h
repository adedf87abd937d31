#pragma once
// What a row's section is in the building, for the code's rules beside the
// ultimate verdict: a beam or a column, and a column's ductility class.

#include <string_view>

enum class ElementKind { none, beam, column };  ///< "", trave, pilastro
enum class DuctilityClass { none, a, b };       ///< "", A (high), B (low)

/// The table's columns and the section file's keywords that give them.
inline constexpr const char* elementColumn = "elemento";
inline constexpr const char* ductilityColumn = "cd";

namespace element_kind_detail {
inline bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}
}  // namespace element_kind_detail

/// Reads "trave" or "pilastro" (any case); false for anything else.
inline bool parseElementKind(std::string_view text, ElementKind& kind) {
  using element_kind_detail::sameIgnoringCase;
  if (sameIgnoringCase(text, "trave")) kind = ElementKind::beam;
  else if (sameIgnoringCase(text, "pilastro")) kind = ElementKind::column;
  else return false;
  return true;
}

/// Reads "A" or "B" (any case); false for anything else.
inline bool parseDuctilityClass(std::string_view text, DuctilityClass& ductility) {
  using element_kind_detail::sameIgnoringCase;
  if (sameIgnoringCase(text, "a")) ductility = DuctilityClass::a;
  else if (sameIgnoringCase(text, "b")) ductility = DuctilityClass::b;
  else return false;
  return true;
}

inline const char* elementKindKey(ElementKind kind) {
  return kind == ElementKind::beam ? "trave" : kind == ElementKind::column ? "pilastro" : nullptr;
}

inline const char* ductilityClassKey(DuctilityClass cd) {
  return cd == DuctilityClass::a ? "A" : cd == DuctilityClass::b ? "B" : nullptr;
}
