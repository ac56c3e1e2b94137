// kelvane-cli: Kelvane's commissioning and tuning steps without a display, for scripts, production lines and
// work over a remote shell. It loads the same driver library as the program and runs the same cores.
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_session.h"
#include "cli/run_cli.h"
#include "link/driver_binding.h"

int main(int argc, char* argv[]) {
  // From the first moment: a signal that comes while the driver loads must not end the program unsafely.
  kelvane::cli::watchInterrupts();
  std::vector<std::string> words(argv + 1, argv + argc);
  auto loaded = kelvane::link::DriverBinding::loadDefault();
  return kelvane::cli::runCli(words, loaded.driver.get(), loaded.error,
                              kelvane::link::DriverBinding::programFolder(), std::cin, std::cout, std::cerr);
}
