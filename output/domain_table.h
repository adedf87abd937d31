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

/// Writes the message line about the table file and an empty line, then the
/// file when it is asked for. Leaves text colour 7.
void exportDomainTable(const SectionData& section, const DomainNodes& nodes);

/// Replaces the table file in the working directory; a failure ends the run
/// with "Access denied", "Disk Full" or its own message.
void writeDomainTableFile(const SectionData& section, const DomainNodes& nodes);
