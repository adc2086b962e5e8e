#include "host/operations/scroll_area_viewports.h"

#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

namespace vorn::uihost {
namespace {

/// The layout of the document that `area` shows, when it is a text edit.
QAbstractTextDocumentLayout* textLayoutOf(QAbstractScrollArea* area) {
  QTextDocument* document = nullptr;
  if (auto* edit = qobject_cast<QTextEdit*>(area)) document = edit->document();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(area)) document = plain->document();
  return document != nullptr ? document->documentLayout() : nullptr;
}

}  // namespace

void setViewportKeepingTextLayout(QAbstractScrollArea* area, QWidget* viewport) {
  QWidget* old = area->viewport();
  QAbstractTextDocumentLayout* layout = textLayoutOf(area);
  const bool measuresOnViewport = layout != nullptr && old != nullptr && layout->paintDevice() == old;
  // Before the call too: setViewport lays the new viewport out while the
  // old one still lives, and the layout measures on the new one from then on.
  if (measuresOnViewport && viewport != nullptr) layout->setPaintDevice(viewport);
  area->setViewport(viewport);
  // A null viewport is replaced by one Qt makes.
  if (measuresOnViewport) layout->setPaintDevice(area->viewport());
}

}  // namespace vorn::uihost
