// vorn-editor: a small plain-text editor, shown through the GUI host; ends
// when the host ends (its window closed, or File > Quit).
#include "editor_window.h"
#include "vorn/vorn.h"

int main(int argc, char** argv) {
  try {
    (void)vorn::startApplication(argc, argv);
    (void)vorn::editor::EditorWindow::build();
  } catch (const vorn::OperationAbandoned&) {
    // Already reported; without a window there is nothing to wait for.
    return 1;
  }
  const vorn::Status end = vorn::runApplication();
  if (!end.ok()) vorn::printErr(end.message());
  return end.code() == vorn::Status::Code::Aborted ? 1 : 0;
}
