#pragma once
// The twelve nodes of the N-M resistance domain of a rectangular section.

#include "domain/material_model.h"

#include <array>
#include <cstddef>

struct SectionData;

/// One node: axial force [kN], tension positive, and moment [kN*m],
/// positive with the bottom fibre in tension.
struct DomainNode {
  double axialForce = 0;
  double moment = 0;
};

/// Node 1 (uniform tension) at index 0 to node 12 at index 11.
using DomainNodes = std::array<DomainNode, 12>;

/// The index of node `number` (1 to 12).
constexpr size_t nodeIndex(int number) { return static_cast<size_t>(number - 1); }

/// The design strengths of the data file's material model [MPa]:
/// fcd = 0.83·Rck·kc/1.6 and fyd = fyk/1.15, each written as a product (by
/// 0.625 and by 1/1.15 rounded), as the nodes have always been computed.
struct DesignStrengths {
  double concrete = 0, steel = 0;
};
DesignStrengths designStrengths(const SectionData& section);

/// Evaluates the nodes from the section, every formula in the order written
/// (build without contraction of multiply-add). Inputs are not checked: a zero
/// divisor or a positive concrete strain gives NaN or infinite nodes.
DomainNodes computeDomainNodes(const SectionData& section);
