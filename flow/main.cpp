#include "flow/main_loop.h"
#include "platform/console.h"
#include "platform/graphics.h"

#include <cstdlib>

int main() {
  startConsole();
  startGraphicsInBackground();
  std::exit(runMainLoop());
}
