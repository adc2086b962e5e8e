// vorn-qt-example: shows its main window through the GUI host and ends when
// the host ends.
#include "main_window.h"
#include "vorn/application.h"
#include "vorn/error.h"

int main(int argc, char** argv) {
  try {
    (void)vorn::startApplication(argc, argv);
    vorn::buildMainWindow();
  } catch (const vorn::OperationAbandoned&) {
    // The host gave no usable answer before the window was up (the reason is
    // already printed); without a window there is nothing to wait for.
    return 1;
  }
  vorn::runApplication();
  return 0;
}
