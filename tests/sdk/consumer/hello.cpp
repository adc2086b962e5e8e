// The smallest program: a window with a button, and a handler for its clicks.
#include <atomic>
#include <memory>
#include <string>

#include <vorn/vorn.h>

int main(int argc, char** argv) {
  try {
    vorn::startApplication(argc, argv);
    auto window = vorn::QMainWindow::create();
    window.setWindowTitle("Hello");
    auto button = vorn::QPushButton::create("Say hello");
    window.setCentralWidget(&button);
    // Handlers run one at a time, in the order of the clicks.
    auto clicks = std::make_shared<std::atomic<int>>(0);
    button.connectClicked([clicks](bool /*checked*/) {
      vorn::printOut("hello, click " + std::to_string(++*clicks));
    });
    window.show();
  } catch (const vorn::OperationAbandoned&) {
    return 1;  // the reason has been printed
  }
  const vorn::Status end = vorn::runApplication();  // until the window closes
  if (!end.ok()) vorn::printErr(end.message());
  return end.code() == vorn::Status::Code::Aborted ? 1 : 0;
}
