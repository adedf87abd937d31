#include "flow/main_loop.h"
#include "platform/console.h"
#include "platform/graphics.h"

int main() {
  startConsole();
  startGraphicsInBackground();
  endProcess(runMainLoop());
}
