/*
 * Asks for a file name until one opens, then parses that file into the caller's section. False
 * means only that keyboard input ended; read and close failures go to `reportFailure` instead.
 */
#include "input/section_prompt.h"

#include "flow/screens.h"
#include "input/section_data.h"
#include "platform/console.h"
#include "platform/error_report.h"
#include "platform/text_file.h"

namespace {

constexpr size_t fileNameLength = 15;

void readOpenFile(InputFile& file, const std::string& name, SectionData& data) {
  ChunkSource source = [&file](char* buffer, size_t size) { return readInputChunk(file, buffer, size); };
  SectionReadResult read = parseSectionData(source, name, data);
  // Closing precedes both reports, so it happens whatever `reportFailure` does, and a read failure
  // is reported before a close failure.
  std::string closeFailure = closeInputFile(file);
  if (!read.failure.empty()) reportFailure(read.failure, read.detail);
  if (!closeFailure.empty())
    reportFailure(closeFailure, "Errore nella chiusura del file \"" + name + "\".");
}

}  // namespace

bool readSectionData(SectionData& data) {
  for (;;) {
    showTitleScreen();
    setTextColor(7);
    writeText(" Nome file dei dati di input = ");
    setTextColor(14);
    TypedLine typed = readLine();
    if (typed.inputEnded) {
      setTextColor(7);
      return false;
    }
    // Bytes past the fifteenth are dropped before opening: "sezione_numero_1.txt" becomes
    // "sezione_numero_".
    std::string name = typed.text.substr(0, fileNameLength);
    setTextColor(7);
    endLine();

    InputFile file;
    // An empty name never reaches `openInputFile`; it falls through to its own message below.
    if (!name.empty() && openInputFile(name, file)) {
      readOpenFile(file, name, data);
      return true;
    }
    setTextColor(13);
    writeText(name.empty() ? " Scrivere il nome del file di input corretto (NOME.ESTENSIONE)."
                           : " Il file indicato non esiste, controllare e riprovare.");
    endLine();
    setTextColor(9);
    endLine();
    writeText(" Premi INVIO per proseguire.");
    waitKey();
    setTextColor(7);
  }
}
