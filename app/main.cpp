// vorn-qt-example: shows its main window through the GUI host and ends when
// the host ends.
#include "main_window.h"
#include "vorn/application.h"
#include "vorn/console.h"
#include "vorn/error.h"

int main(int argc, char** argv) {
  try {
    (void)vorn::startApplication(argc, argv);
    vorn::buildMainWindow();
  } catch (const vorn::OperationAbandoned&) {
    // The host cannot serve, or gave no usable answer before the window was
    // up (the reason is already printed); without a window there is nothing
    // to wait for.
    return 1;
  }
  const vorn::Status end = vorn::runApplication();
  // However the host ended, the user learns of an abnormal end; only a crash
  // of the host is a failure of the program.
  if (!end.ok()) vorn::printErr(end.message());
  return end.code() == vorn::Status::Code::Aborted ? 1 : 0;
}
