// The floor for the host's idle cost: a plain Qt Widgets program that shows
// one main window and does nothing else. bench_uihost_idle measures it beside
// the host.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle("idle");
  window.show();
  return app.exec();
}
