/*
 * Builds a semicolon-separated table of the domain's nodes and writes it to disk when the section
 * data ask for it. exportDomainTable settles the choice once, tells the user on the console either
 * way, and then hands over to writeDomainTableFile, which takes the text from domainTableText and
 * passes a failed write to reportFailure.
 */
#include "output/domain_table.h"

#include "input/section_data.h"
#include "output/node_value_format.h"
#include "platform/console.h"
#include "platform/error_report.h"
#include "platform/text_file.h"

bool isDomainTableAsked(std::string_view exportChoice) {
  return exportChoice == "CSV" || exportChoice == "csv";
}

std::string domainTableText(std::string_view projectName, const DomainNodes& nodes) {
  std::string text = "Dominio N-M per il progetto: ";
  text += projectName;
  text += "\r\n\r\nNODO;Nrd [KN];Mrd [KN*m]\r\n";
  for (size_t k = 0; k < nodes.size(); ++k) {
    // Nodes are numbered from 1, so nodes[0] gives the line starting "1;".
    text += std::to_string(k + 1);
    text += ';';
    text += formatNodeValue(nodes[k].axialForce);
    text += ';';
    text += formatNodeValue(nodes[k].moment);
    text += "\r\n";
  }
  return text;
}

void exportDomainTable(const SectionData& section, const DomainNodes& nodes) {
  bool asked = isDomainTableAsked(section.exportChoice);
  setTextColor(9);
  // The message is shown before the file is attempted, so it appears even when the write then
  // fails.
  writeText(asked ? " E' stato scelto di creare il file " : " Non e' stato scelto di creare il file ");
  setTextColor(14);
  writeText(domainTableFileName);
  setTextColor(9);
  writeText(" su disco.");
  endLine();
  endLine();
  setTextColor(7);
  if (asked) writeDomainTableFile(section, nodes);
}

void writeDomainTableFile(const SectionData& section, const DomainNodes& nodes) {
  std::string failure = writeWholeFile(domainTableFileName, domainTableText(section.projectName, nodes));
  if (!failure.empty())
    reportFailure(failure, std::string("Impossibile scrivere il file \"") + domainTableFileName + "\".");
}
