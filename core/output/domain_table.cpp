/*
 * Builds the node table as semicolon-separated text in memory and returns it, touching no file; a
 * separate test matches the export choice.
 */
#include "output/domain_table.h"

#include "domain/section_data.h"
#include "output/node_value_format.h"

bool isDomainTableAsked(std::string_view exportChoice) {
  return exportChoice == "CSV" || exportChoice == "csv";
}

std::string domainTableText(std::string_view projectName, const DomainNodes& nodes) {
  std::string text = "Dominio N-M per il progetto: ";
  text += projectName;
  text += "\r\n\r\nNODO;Nrd [KN];Mrd [KN*m]\r\n";
  for (size_t k = 0; k < nodes.size(); ++k) {
    // Rows count from 1 while the index counts from 0: nodes[0] gives the row "1;".
    text += std::to_string(k + 1);
    text += ';';
    text += formatNodeValue(nodes[k].axialForce);
    text += ';';
    text += formatNodeValue(nodes[k].moment);
    text += "\r\n";
  }
  return text;
}
