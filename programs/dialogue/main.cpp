#include "dialogue/main_loop.h"
#include "terminal/console.h"
#include "windows/graphics_window.h"

int main() {
  startConsole();
  // Keys typed in a plot window (which takes the focus) answer the dialogue.
  forwardWindowKeys(typeIntoConsole);
  // The display is reached while the user types: the first window opens at once.
  startGraphicsThread();
  endProcess(runMainLoop());
}
