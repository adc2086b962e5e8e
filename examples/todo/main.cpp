// vorn-todo: a small to-do list, shown through the GUI host; ends when the
// host ends (its window closed).
#include "vorn/vorn.h"
#include "todo_window.h"

int main(int argc, char** argv) {
  try {
    (void)vorn::startApplication(argc, argv);
    (void)vorn::todo::TodoWindow::build();
  } catch (const vorn::OperationAbandoned&) {
    // Already reported; without a window there is nothing to wait for.
    return 1;
  }
  vorn::runApplication();
  return 0;
}
