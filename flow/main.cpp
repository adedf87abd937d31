#include "flow/main_loop.h"
#include "platform/console.h"

#include <cstdlib>

int main() {
  startConsole();
  std::exit(runMainLoop());
}
