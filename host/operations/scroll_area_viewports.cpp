#include "host/operations/scroll_area_viewports.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>
#include <QTextEdit>
#include <QVector>

namespace vorn::uihost {
namespace {

/// The layout of the document that `area` shows, when it is a text edit.
QAbstractTextDocumentLayout* textLayoutOf(QAbstractScrollArea* area) {
  QTextDocument* document = nullptr;
  if (auto* edit = qobject_cast<QTextEdit*>(area)) document = edit->document();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(area)) document = plain->document();
  return document != nullptr ? document->documentLayout() : nullptr;
}

/// True when `widget` is `inner` or holds it, across windows too.
bool holds(const QWidget* widget, const QWidget* inner) {
  for (const QWidget* w = inner; w != nullptr; w = w->parentWidget()) {
    if (w == widget) return true;
  }
  return false;
}

/// Moves the widgets in `from` into `to`, each shown or hidden as it was.
void moveChildWidgets(QWidget* from, QWidget* to) {
  QVector<QPointer<QWidget>> moving;
  for (QObject* child : from->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget != nullptr && !holds(widget, to)) moving.append(widget);
  }
  for (const QPointer<QWidget>& widget : moving) {
    if (widget.isNull() || widget->parent() != from) continue;  // moved away meanwhile
    const bool shown = !widget->isHidden();
    widget->setParent(to, widget->windowFlags());  // setParent alone would drop a window's type
    if (shown) widget->show();
  }
}

}  // namespace

void replaceViewport(QAbstractScrollArea* area, QWidget* viewport) {
  QWidget* old = area->viewport();
  if (viewport == nullptr || viewport == old) {
    area->setViewport(viewport);  // Qt makes a viewport of its own, or changes nothing
    return;
  }
  QAbstractTextDocumentLayout* layout = textLayoutOf(area);
  const bool measuresOnViewport = layout != nullptr && old != nullptr && layout->paintDevice() == old;
  // Before the call: setViewport lays the new viewport out while the old
  // one still lives, and deletes the old one before it returns.
  if (measuresOnViewport) layout->setPaintDevice(viewport);
  if (old != nullptr && qobject_cast<QAbstractItemView*>(area) != nullptr) moveChildWidgets(old, viewport);
  area->setViewport(viewport);
}

}  // namespace vorn::uihost
