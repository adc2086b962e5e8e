/*
 * Watches the application's events for deferred deletions and, before the object goes, detaches
 * its documents from editors that will outlive it.
 */
#include "host/operations/shown_documents.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>

#include "host/operations/parent_cycles.h"

namespace vorn::uihost {

ShownDocumentRelease::ShownDocumentRelease() {
  if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

ShownDocumentRelease::~ShownDocumentRelease() {
  if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

bool ShownDocumentRelease::eventFilter(QObject* watched, QEvent* event) {
  // An application filter sees the event before its receiver does, so the dying tree is still
  // whole and its parent chains can be walked.
  if (event->type() == QEvent::DeferredDelete) [[unlikely]]
    letGoOfShownDocuments(watched);
  // False lets the deletion go ahead.
  return false;
}

void letGoOfShownDocuments(const QObject* dying) {
  // Without a QApplication there are no widgets to search.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  for (QWidget* widget : QApplication::allWidgets()) {
    if (isSelfOrAncestor(dying, widget)) continue;  // goes with it
    if (auto* edit = qobject_cast<QTextEdit*>(widget)) {
      // Passing null makes the editor create a new, empty document.
      if (isSelfOrAncestor(dying, edit->document())) edit->setDocument(nullptr);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
      if (isSelfOrAncestor(dying, plain->document())) plain->setDocument(nullptr);
    }
  }
}

}  // namespace vorn::uihost
