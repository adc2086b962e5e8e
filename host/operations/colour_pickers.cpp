/*
 * Finds the colour field of a dialog, or takes the field itself, and puts an event filter on it
 * that swallows each resize leaving no room inside the frame. The filter is a named child of its
 * field, which ties their lifetimes and marks the field as guarded.
 */
#include "host/operations/colour_pickers.h"

#include <QColorDialog>
#include <QEvent>
#include <QFrame>
#include <QObject>
#include <QString>
#include <cstring>

namespace vorn::uihost {
namespace {

const QString kFilterName = QStringLiteral("uihost-empty-resize-filter");

/// Drops the resizes that leave its frame, its parent, no contents.
class EmptyResizeFilter final : public QObject {
 public:
  explicit EmptyResizeFilter(QFrame* frame) : QObject(frame), frame_(frame) { setObjectName(kFilterName); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // Returning true stops delivery. The widget already has its new size here: a 2 pixel frame on
    // a field 4 wide leaves contents 0 wide.
    return watched == frame_ && event->type() == QEvent::Resize && frame_->contentsRect().isEmpty();
  }

 private:
  QFrame* frame_;
};

/// Qt's own class, private to the dialog: known by its meta-object's name.
bool isColourField(const QObject* object) {
  return std::strcmp(object->metaObject()->className(), "QColorPicker") == 0;
}

void guard(QFrame* field) {
  // Finding the named child keeps a second call from stacking another filter.
  if (field->findChild<QObject*>(kFilterName, Qt::FindDirectChildrenOnly) != nullptr) return;
  field->installEventFilter(new EmptyResizeFilter(field));
}

}  // namespace

void guardColourField(QObject* object) {
  if (auto* dialog = qobject_cast<QColorDialog*>(object)) {
    for (QFrame* frame : dialog->findChildren<QFrame*>()) {
      if (isColourField(frame)) guard(frame);
    }
  } else if (auto* frame = qobject_cast<QFrame*>(object); frame != nullptr && isColourField(frame)) {
    guard(frame);
  }
}

}  // namespace vorn::uihost
