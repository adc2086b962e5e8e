// A window of four value widgets wired in a ring, each valueChanged to the
// next one's setValue: slider -> scroll bar -> dial -> spin box -> slider.
// "host" (the default) wires them with connections inside the host, as a Qt
// program connects them; "handlers" with program-side handlers that call
// setValue; "concurrent" with the same handlers delivered concurrently
// (HostSettings::concurrentHandlers), the old way, for comparison. Driven by
// tests/e2e/chained_widgets.py.
#include <cstdint>
#include <string>

#include "vorn/vorn.h"
#include "vorn/qt/QDial.h"
#include "vorn/qt/QScrollBar.h"
#include "vorn/qt/QSlider.h"
#include "vorn/qt/QSpinBox.h"
#include "vorn/qt/QVBoxLayout.h"
#include "vorn/qt/QWidget.h"

namespace {

/// Each valueChanged(int) of `from` sets the value of `to`.
template <class From, class To>
void chain(const From& from, void (From::*valueChanged)(int) const, const To& to, bool inHost) {
  if (inHost) {
    vorn::connect(from, valueChanged, to, &To::setValue);
  } else {
    from.connectValueChanged([to](std::int64_t value) { to.setValue(static_cast<int>(value)); });
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string wiring = argc < 2 ? "host" : argv[1];
  const bool inHost = wiring == "host";
  vorn::hostSettings().concurrentHandlers = wiring == "concurrent";
  try {
    (void)vorn::startApplication(argc, argv);
    auto window = vorn::QWidget::create(nullptr, vorn::Qt::Widget);
    window.setWindowTitle(inHost ? "Chained in the host" : "Chained by handlers");
    auto column = vorn::QVBoxLayout::create(&window);
    auto slider = vorn::QSlider::create(vorn::Qt::Horizontal, nullptr);
    auto scrollBar = vorn::QScrollBar::create(vorn::Qt::Horizontal, nullptr);
    auto dial = vorn::QDial::create(nullptr);
    auto spinBox = vorn::QSpinBox::create(nullptr);
    for (const vorn::QWidget* widget : {static_cast<const vorn::QWidget*>(&slider),
                                        static_cast<const vorn::QWidget*>(&scrollBar),
                                        static_cast<const vorn::QWidget*>(&dial),
                                        static_cast<const vorn::QWidget*>(&spinBox)}) {
      column.addWidget(widget);
    }
    // The abstract slider's signal, and the spin box's int overload, as
    // QOverload<int>::of picks it in Qt.
    chain<vorn::QAbstractSlider>(slider, &vorn::QAbstractSlider::valueChanged, scrollBar, inHost);
    chain<vorn::QAbstractSlider>(scrollBar, &vorn::QAbstractSlider::valueChanged, dial, inHost);
    chain<vorn::QAbstractSlider>(dial, &vorn::QAbstractSlider::valueChanged, spinBox, inHost);
    chain<vorn::QSpinBox>(spinBox, &vorn::QSpinBox::valueChanged, slider, inHost);
    window.resize(480, 320);
    window.show();
  } catch (const vorn::OperationAbandoned&) {
    return 1;  // the reason has been printed
  }
  const vorn::Status end = vorn::runApplication();
  if (!end.ok()) vorn::printErr(end.message());
  return end.code() == vorn::Status::Code::Aborted ? 1 : 0;
}
