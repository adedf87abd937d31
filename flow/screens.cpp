/*
 * Writes the text screens of the dialogue and asks whether to go on. Colours are console state
 * that outlasts each call, so every screen sets its own before writing, and the title screen
 * leaves background 0 and text colour 7 to whatever is written next.
 */
#include "flow/screens.h"

#include "platform/console.h"

#include <string>

namespace {

constexpr const char* boxLines[7] = {
    " *-----------------------------------*",
    " | VERIFICA A PRESSO-FLESSIONE RETTA |",
    " |    SEZIONE RETTANGOLARE IN C.A.   |",
    " |        Stato Limite Ultimo        |",
    " |          - Dominio M-N -          |",
    " |             [KN-KN*m]             |",
    " *-----------------------------------*",
};

void writeLine(const std::string& text) {
  writeText(text);
  endLine();
}

void writeEmptyLines(int count) {
  for (int i = 0; i < count; ++i) endLine();
}

/// The red-on-brown box; `trailer` closes each line (a blank on the title screen).
void writeBox(const char* trailer) {
  // Both colours stay set on return; callers put the background back to 0 themselves.
  setBackgroundColor(14);
  setTextColor(4);
  for (const char* line : boxLines) writeLine(std::string(line) + trailer);
}

}  // namespace

void showTitleScreen() {
  clearScreen();
  writeBox(" ");
  setBackgroundColor(0);
  writeEmptyLines(1);
  setBackgroundColor(63);
  setTextColor(0);
  writeLine(" *-----------------------------------* ");
  writeLine("  ");
  writeLine(" *-----------------------------------* ");
  setBackgroundColor(0);
  setTextColor(7);
  writeEmptyLines(3);
}

// Only the first character decides: "yes" is accepted, while " y" clears the screen and asks
// again. Ended input is tested before the text, so it counts as a no.
bool askAnotherSection() {
  for (;;) {
    writeText(" Desideri verificare un'altra sezione? (Y/N) :");
    TypedLine answer = readLine();
    if (answer.inputEnded) return false;
    // The '\r' matches no answer, so an empty line repeats the question without indexing an empty
    // string.
    char first = answer.text.empty() ? '\r' : answer.text[0];
    if (first == 'Y' || first == 'y') return true;
    if (first == 'N' || first == 'n') return false;
    clearScreen();
  }
}

void showClosingScreen() {
  clearScreen();
  writeBox("");
  setBackgroundColor(0);
  setTextColor(9);
  writeEmptyLines(2);
  writeLine(" Programma realizzato da:");
  writeLine(" ");
  writeEmptyLines(2);
  setTextColor(4);
  writeLine(" ***** ATTENZIONE *****");
  writeLine(" ");
  writeLine(" ");
  writeEmptyLines(2);
  setTextColor(7);
  writeText(" Premi INVIO per chiudere il programma.");
  waitKey();
}
