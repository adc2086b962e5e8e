// Text editors show a document they were given (QTextEdit::setDocument,
// QPlainTextEdit::setDocument) through a plain pointer, which Qt does not
// clear when the document goes: the editor's next change or paint used the
// deleted document. Before Qt's event loop deletes an object (DeleteLater,
// and the deletions Qt defers itself), every editor outside it that shows a
// document inside it is given a document of its own. GUI thread only;
// installed on the application for as long as it lives.
#pragma once

#include <QObject>

namespace vorn::uihost {

class ShownDocumentRelease final : public QObject {
 public:
  ShownDocumentRelease();
  ~ShownDocumentRelease() override;
  ShownDocumentRelease(const ShownDocumentRelease&) = delete;
  ShownDocumentRelease& operator=(const ShownDocumentRelease&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

/// Gives each text editor outside `dying` that shows a document inside it
/// (or `dying` itself) an empty document of its own.
void letGoOfShownDocuments(const QObject* dying);

}  // namespace vorn::uihost
