/*
 * Loops over title screen, prompt and open attempt until a file opens or the input ends. The
 * opened file is then parsed and closed in one step, and any failure there ends the run, so the
 * loop retries only names that are empty or do not open.
 */
#include "dialogue/section_prompt.h"

#include "posix/file_source.h"
#include "dialogue/screens.h"
#include "dialogue/section_messages.h"
#include "base/text_encoding.h"
#include "input/section_reader.h"
#include "terminal/console.h"
#include "terminal/error_report.h"
#include "base/pc_colours.h"
#include "posix/text_file.h"

namespace {

// Longer names are cut, not refused: "sezione_lunga_1.txt" is looked up as "sezione_lunga_1".
constexpr size_t fileNameLength = 15;

void readOpenFile(InputFile& file, const std::string& name, SectionData& data) {
  SectionReadResult read = parseSectionData(chunkSourceOf(file), name, data);
  // Closed before either failure is reported, because reportFailure ends the run. When both
  // reading and closing fail, the read failure is the one told.
  std::string closeFailure = closeInputFile(file);
  if (read.status != SectionReadStatus::read) reportFailure(read.failure, utf8ToLatin1(read.detail));  // the console speaks ISO 8859-1
  if (!closeFailure.empty())
    reportFailure(closeFailure, "Errore nella chiusura del file \"" + name + "\".");
}

}  // namespace

bool readSectionData(SectionData& data) {
  // Names typed on a UTF-8 console are looked up in UTF-8 first.
  const NameEncoding names = consoleUsesUtf8() ? NameEncoding::utf8FirstThenLatin1 : NameEncoding::latin1;
  for (;;) {
    showTitleScreen();
    setTextColor(pcColour::lightGrey);
    writeText(" Nome file dei dati di input = ");
    setTextColor(pcColour::yellow);
    TypedLine typed = readLine();
    endRunIfConsoleBroken();
    if (typed.inputEnded) {
      setTextColor(pcColour::lightGrey);
      return false;
    }
    std::string name = typed.text.substr(0, fileNameLength);
    setTextColor(pcColour::lightGrey);
    endLine();
    endRunIfConsoleBroken();

    InputFile file;
    // The empty name is ruled out first, so openInputFile is not called for it and the message
    // below can tell the two cases apart.
    if (!name.empty() && openInputFile(name, names, file)) {
      readOpenFile(file, name, data);
      return true;
    }
    setTextColor(pcColour::lightMagenta);
    writeText(name.empty() ? " Scrivere il nome del file di input corretto (NOME.ESTENSIONE)."
                           : " Il file indicato non esiste, controllare e riprovare.");
    endLine();
    setTextColor(pcColour::lightBlue);
    endLine();
    writeText(" Premi INVIO per proseguire.");
    waitKey();
    endRunIfConsoleBroken();
    setTextColor(pcColour::lightGrey);
  }
}
