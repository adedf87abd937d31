#include "flow/main_loop.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/graphics_window.h"

int main() {
  startConsole();
  // Keys typed in a plot window (which takes the focus) answer the dialogue.
  forwardWindowKeys(typeIntoConsole);
  startGraphicsInBackground();
  endProcess(runMainLoop());
}
