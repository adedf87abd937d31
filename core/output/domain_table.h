#pragma once
// The domain table file "Dati Dominio N-M.csv".

#include "domain/domain_nodes.h"

#include <string>
#include <string_view>

struct SectionData;

constexpr const char* domainTableFileName = "Dati Dominio N-M.csv";

/// True for an export choice of exactly "CSV" or "csv".
bool isDomainTableAsked(std::string_view exportChoice);

/// The file's fifteen CR LF lines: title with the project name, an empty
/// line, the header and one line per node.
std::string domainTableText(std::string_view projectName, const DomainNodes& nodes);
