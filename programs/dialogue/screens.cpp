/*
 * Draws the title and closing screens and asks whether to go on. Both screens share one box,
 * written line by line in the colours currently set, so each function sets its colours before the
 * text they apply to. Where the user must answer or press a key, the console is checked for failed
 * writes straight afterwards.
 */
#include "dialogue/screens.h"

#include "dialogue/section_messages.h"
#include "terminal/console.h"
#include "base/pc_colours.h"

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
  setBackgroundColor(pcColour::brown);
  setTextColor(pcColour::red);
  for (const char* line : boxLines) writeLine(std::string(line) + trailer);
}

}  // namespace

void showTitleScreen() {
  clearScreen();
  writeBox(" ");
  // writeBox leaves red on brown set, so black must come back before the empty lines.
  setBackgroundColor(pcColour::black);
  writeEmptyLines(1);
  setBackgroundColor(pcColour::lightGrey);
  setTextColor(pcColour::black);
  writeLine(" *-----------------------------------* ");
  writeLine("  ");
  writeLine(" *-----------------------------------* ");
  setBackgroundColor(pcColour::black);
  setTextColor(pcColour::lightGrey);
  writeEmptyLines(3);
}

bool askAnotherSection() {
  for (;;) {
    writeText(" Desideri verificare un'altra sezione? (Y/N) :");
    TypedLine answer = readLine();
    // Comes before the answer is used: with a broken console the question may never have been
    // seen.
    endRunIfConsoleBroken();
    if (answer.inputEnded) return false;
    // An empty answer becomes '\r', which matches neither letter, so it asks again and `text[0]`
    // is not read from an empty string. Only the first character counts: "yes" goes on, " y" asks
    // again.
    char first = answer.text.empty() ? '\r' : answer.text[0];
    if (first == 'Y' || first == 'y') return true;
    if (first == 'N' || first == 'n') return false;
    clearScreen();
  }
}

void showClosingScreen() {
  clearScreen();
  writeBox("");
  setBackgroundColor(pcColour::black);
  setTextColor(pcColour::lightBlue);
  writeEmptyLines(2);
  writeLine(" Programma realizzato da:");
  writeLine(" ");
  writeEmptyLines(2);
  setTextColor(pcColour::red);
  writeLine(" ***** ATTENZIONE *****");
  writeLine(" ");
  writeLine(" ");
  writeEmptyLines(2);
  setTextColor(pcColour::lightGrey);
  writeText(" Premi INVIO per chiudere il programma.");
  waitKey();
  endRunIfConsoleBroken();
}
