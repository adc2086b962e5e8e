// The editor's main window: a plain-text edit in the middle, File, Edit,
// Format and Help menus, a tool bar of the same actions and a status bar.
#pragma once

#include <memory>

#include "vorn/qt/QAction.h"
#include "vorn/qt/QMainWindow.h"
#include "vorn/qt/QPlainTextEdit.h"
#include "vorn/qt/QStatusBar.h"
#include "vorn/qt/QTextDocument.h"

namespace vorn::editor {

/// The host objects that the window's handlers use after it is built.
struct EditorWidgets {
  QMainWindow window;
  QPlainTextEdit edit;
  QTextDocument document;  // The edit's own document
  QStatusBar statusBar;
};

/// The window's actions, each shown in a menu, the editing ones in the tool
/// bar too.
struct EditorActions {
  QAction newFile;
  QAction quit;
  QAction undo;
  QAction redo;
  QAction cut;
  QAction copy;
  QAction paste;
  QAction goToLine;
  QAction font;
  QAction about;
};

/// What Qt would do with connections is done by connections inside the
/// host: the editing actions call the edit's slots, their enabled state
/// follows copyAvailable, undoAvailable and redoAvailable, the title's
/// modified mark follows the document's modificationChanged, and Quit closes
/// the window. Only what needs the program (New, Go to Line, Font, About)
/// runs as a handler here. Handlers run one at a time, so nothing is locked.
class EditorWindow : public std::enable_shared_from_this<EditorWindow> {
 public:
  /// Builds the window, connects its actions (the handlers keep it alive)
  /// and shows it. Throws OperationAbandoned when an answer breaks its
  /// operation's rule. Main thread, after startApplication.
  static std::shared_ptr<EditorWindow> build();

  /// Empties the document, which is then unmodified and has nothing to
  /// undo; a modified document is emptied only when the user agrees to
  /// discard the changes.
  void newFile() const;
  /// Asks for a line number (QInputDialog::getInt) and puts the cursor at
  /// the start of that line.
  void goToLine() const;
  /// Offers the edit's font in a QFontDialog and sets the chosen one.
  void chooseFont() const;
  /// Shows the About box (QMessageBox::about).
  void about() const;

  EditorWindow(EditorWidgets widgets, EditorActions actions)
      : widgets_(std::move(widgets)), actions_(std::move(actions)) {}

 private:
  void connectActions();
  /// True when the document is unmodified, or the user answers Yes to
  /// discarding its changes.
  bool mayDiscard() const;

  const EditorWidgets widgets_;
  const EditorActions actions_;
};

}  // namespace vorn::editor
