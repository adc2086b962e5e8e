#include "host/operations/scroll_area_viewports.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>
#include <QTextEdit>
#include <QVector>

#include "host/operations/generated_call.h"

namespace vorn::uihost {
namespace {

/// The layout of the document that `area` shows, when it is a text edit.
QAbstractTextDocumentLayout* textLayoutOf(QAbstractScrollArea* area) {
  QTextDocument* document = nullptr;
  if (auto* edit = qobject_cast<QTextEdit*>(area)) document = edit->document();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(area)) document = plain->document();
  return document != nullptr ? document->documentLayout() : nullptr;
}

/// Moves the widgets in `from` into `to`, each shown or hidden as it was.
void moveChildWidgets(QWidget* from, QWidget* to) {
  QVector<QPointer<QWidget>> moving;
  for (QObject* child : from->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    // Not one that holds the new viewport: it would become its own child.
    if (widget != nullptr && !isOnParentChain<QWidget>(to, widget)) moving.append(widget);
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
