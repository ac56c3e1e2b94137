#include "cli/picture/offscreen_application.h"

#include <cstdlib>

namespace kelvane::cli {
namespace {

// Runs before the application's construction (a member initialiser): the platform is chosen there.
int chooseOffscreen() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return 1;
}

}  // namespace

OffscreenApplication::OffscreenApplication() : m_argc(chooseOffscreen()), m_application(m_argc, m_argv) {}

}  // namespace kelvane::cli
