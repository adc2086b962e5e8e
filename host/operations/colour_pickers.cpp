#include "host/operations/colour_pickers.h"

#include <QColorDialog>
#include <QEvent>
#include <QFrame>
#include <QObject>
#include <cstring>

namespace vorn::uihost {
namespace {

/// Drops the resizes that leave a frame no contents, on the frame it is a
/// child of.
class EmptyResizeFilter final : public QObject {
 public:
  explicit EmptyResizeFilter(QFrame* frame) : QObject(frame), frame_(frame) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    return watched == frame_ && event->type() == QEvent::Resize && frame_->contentsRect().isEmpty();
  }

 private:
  QFrame* frame_;
};

}  // namespace

void guardColourField(QColorDialog* dialog) {
  // Qt's own class, private to the dialog: known by its meta-object's name.
  for (QFrame* frame : dialog->findChildren<QFrame*>()) {
    if (std::strcmp(frame->metaObject()->className(), "QColorPicker") != 0) continue;
    frame->installEventFilter(new EmptyResizeFilter(frame));
  }
}

}  // namespace vorn::uihost
