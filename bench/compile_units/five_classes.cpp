// A program's unit that uses five classes of the typed API as a program
// would: constructors, setters, connects with lambdas, a list argument.
#include <string>

#include "vorn/qt/QComboBox.h"
#include "vorn/qt/QLabel.h"
#include "vorn/qt/QLineEdit.h"
#include "vorn/qt/QMainWindow.h"
#include "vorn/qt/QPushButton.h"

int main() {
  using namespace vorn;
  auto window = QMainWindow::create(nullptr, Qt::Widget);
  auto label = QLabel::create("Clicked: 0", &window, Qt::Widget);
  auto button = QPushButton::create("Click Me!", &window);
  auto edit = QLineEdit::create(&window);
  auto combo = QComboBox::create(&window);
  button.connectClicked([label](bool) { label.setText("clicked"); });
  edit.connectTextChanged([label](std::string text) { label.setText(text); });
  combo.addItems({"a", "b"});
  window.setWindowTitle("five classes");
  window.show();
  return static_cast<int>(std::string("x").size()) - 1;
}
