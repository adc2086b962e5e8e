/*
 * Builds the editor window from objects that live in the host and wires up its actions. build()
 * makes the widgets and actions, puts the same actions into menus and tool bar, hands the proxies
 * to an EditorWindow, and shows the window only after connectActions() has run. Plain editing goes
 * from object to object; the four handlers ask the host for the current state on each call instead
 * of keeping a copy. Short-lived host objects such as cursors, fonts and text blocks are destroyed
 * by hand after the last call that needs them.
 */
#include "editor_window.h"

#include <initializer_list>
#include <string_view>

#include "editor_texts.h"
#include "vorn/connect.h"
#include "vorn/qt/QFont.h"
#include "vorn/qt/QFontDialog.h"
#include "vorn/qt/QInputDialog.h"
#include "vorn/qt/QKeySequence.h"
#include "vorn/qt/QMenu.h"
#include "vorn/qt/QMenuBar.h"
#include "vorn/qt/QMessageBox.h"
#include "vorn/qt/QTextBlock.h"
#include "vorn/qt/QTextCursor.h"
#include "vorn/qt/QToolBar.h"

namespace vorn::editor {
namespace {

constexpr std::string_view kGoToLineKeys = "Ctrl+G";

// A standard key can stand for several key sequences, which differ by platform, so setShortcuts()
// is used rather than setShortcut().
QAction newAction(const QMainWindow& window, std::string_view text, QKeySequence::StandardKey standardKeys) {
  auto action = QAction::create(text, &window);
  action.setShortcuts(standardKeys);
  return action;
}

/// Adds `actions` to a menu or tool bar, in order; nullptr adds a
/// separator. Through QWidget::addActions: the host serves the name
/// "AddAction" of a QMenu or QToolBar as their addAction(text), so the
/// QAction* form does not reach it.
template <class MenuOrToolBar>
void addActions(const MenuOrToolBar& to, std::initializer_list<const QAction*> actions) {
  // Gathers neighbouring actions so that each group takes one call. The Edit menu's list gives
  // groups of 2, 3 and 1 actions with two separators between them.
  Array run;
  const auto addRun = [&] {
    // An empty group sends nothing, so a nullptr at the start or after another one adds just its
    // separator.
    if (!run.empty()) to.addActions(run);
    run.clear();
  };
  for (const QAction* action : actions) {
    if (action == nullptr) {
      addRun();
      (void)to.addSeparator();
    } else {
      run.push_back(Value(action->remoteProxy()));
    }
  }
  // The last group has no nullptr after it and is sent here.
  addRun();
}

/// The line (from 1) that the edit's cursor is on.
int cursorLine(const QPlainTextEdit& edit) {
  // textCursor() gives a copy, so destroying it leaves the edit's own cursor alone.
  const auto cursor = edit.textCursor();
  // Qt counts blocks from 0, so the first line gives 1. A block is a paragraph: a long line that
  // wraps on screen counts once.
  const int line = cursor.blockNumber() + 1;
  cursor.destroy();
  return line;
}

}  // namespace

std::shared_ptr<EditorWindow> EditorWindow::build() {
  auto window = QMainWindow::create();
  window.setWindowTitle(kWindowTitle);
  window.resize(640, 420);
  auto edit = QPlainTextEdit::create();
  window.setCentralWidget(&edit);

  EditorActions actions{
      .newFile = newAction(window, "&New", QKeySequence::New),
      .quit = newAction(window, "&Quit", QKeySequence::Quit),
      .undo = newAction(window, "&Undo", QKeySequence::Undo),
      .redo = newAction(window, "&Redo", QKeySequence::Redo),
      .cut = newAction(window, "Cu&t", QKeySequence::Cut),
      .copy = newAction(window, "&Copy", QKeySequence::Copy),
      .paste = newAction(window, "&Paste", QKeySequence::Paste),
      .goToLine = QAction::create("&Go to Line...", &window),
      .font = QAction::create("&Font...", &window),
      .about = QAction::create("&About", &window),
  };
  const auto goToLineKeys = QKeySequence::create(kGoToLineKeys);
  actions.goToLine.setShortcut(goToLineKeys);
  // The action holds its own copy of the key sequence, so this one can go.
  goToLineKeys.destroy();
  // Nothing to undo, redo or copy yet; the edit's signals enable them.
  for (const QAction* action : {&actions.undo, &actions.redo, &actions.cut, &actions.copy}) {
    // The availability signals tell of changes only, so the starting state has to be set by hand.
    action->setEnabled(false);
  }

  const auto menuBar = window.menuBar();
  addActions(menuBar.addMenu("&File"), {&actions.newFile, nullptr, &actions.quit});
  addActions(menuBar.addMenu("&Edit"), {&actions.undo, &actions.redo, nullptr, &actions.cut,
                                        &actions.copy, &actions.paste, nullptr, &actions.goToLine});
  addActions(menuBar.addMenu("F&ormat"), {&actions.font});
  addActions(menuBar.addMenu("&Help"), {&actions.about});
  // These are the same QAction objects as in the menus, so one setEnabled() changes the menu entry
  // and the button together.
  addActions(window.addToolBar("Edit"), {&actions.newFile, nullptr, &actions.undo, &actions.redo,
                                         nullptr, &actions.cut, &actions.copy, &actions.paste});

  const auto statusBar = window.statusBar();
  statusBar.showMessage(kReady);

  // The object must belong to a shared_ptr before connectActions() calls shared_from_this(), which
  // is why the constructor does not connect anything itself.
  auto self = std::make_shared<EditorWindow>(EditorWidgets{window, edit, edit.document(), statusBar},
                                             std::move(actions));
  self->connectActions();
  window.show();
  return self;
}

void EditorWindow::connectActions() {
  const auto& [window, edit, document, statusBar] = widgets_;
  const EditorActions& a = actions_;

  // As Qt's own connections would: inside the host, no handler.
  connect(a.undo, &QAction::triggered, edit, &QPlainTextEdit::undo);
  connect(a.redo, &QAction::triggered, edit, &QPlainTextEdit::redo);
  connect(a.cut, &QAction::triggered, edit, &QPlainTextEdit::cut);
  connect(a.copy, &QAction::triggered, edit, &QPlainTextEdit::copy);
  connect(a.paste, &QAction::triggered, edit, &QPlainTextEdit::paste);
  // The signal's bool becomes the argument of setEnabled(), so the action follows the undo stack
  // in both directions.
  connect(edit, &QPlainTextEdit::undoAvailable, a.undo, &QAction::setEnabled);
  connect(edit, &QPlainTextEdit::redoAvailable, a.redo, &QAction::setEnabled);
  // copyAvailable tells whether text is selected, which Cut needs as much as Copy.
  connect(edit, &QPlainTextEdit::copyAvailable, a.cut, &QAction::setEnabled);
  connect(edit, &QPlainTextEdit::copyAvailable, a.copy, &QAction::setEnabled);
  connect(document, &QTextDocument::modificationChanged, window, &QMainWindow::setWindowModified);
  connect(a.quit, &QAction::triggered, window, &QMainWindow::close);

  // What needs the program: handlers, one at a time.
  auto self = shared_from_this();
  a.newFile.connectTriggered([self](bool /*checked*/) { self->newFile(); });
  a.goToLine.connectTriggered([self](bool /*checked*/) { self->goToLine(); });
  a.font.connectTriggered([self](bool /*checked*/) { self->chooseFont(); });
  a.about.connectTriggered([self](bool /*checked*/) { self->about(); });
}

bool EditorWindow::mayDiscard() const {
  if (!widgets_.document.isModified()) return true;
  // No is the default button, and any answer other than Yes keeps the document.
  return QMessageBox::question(&widgets_.window, kDiscardTitle, kDiscardQuestion, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

void EditorWindow::newFile() const {
  if (!mayDiscard()) return;
  widgets_.edit.clear();
  // Qt's clear() signals modificationChanged(true) and then leaves the
  // document unmodified without a modificationChanged(false), so the title
  // is told here, as Qt's own examples do after clearing.
  widgets_.document.setModified(false);
  widgets_.window.setWindowModified(false);
  widgets_.statusBar.showMessage(kNewDocument);
}

void EditorWindow::goToLine() const {
  const auto& [window, edit, document, statusBar] = widgets_;
  // An empty document still has one block, so the range offered is never smaller than 1 to 1.
  const int lineCount = document.blockCount();
  const int current = cursorLine(edit);
  // Cancel gives back the value offered, the current line: nothing moves.
  const int line =
      QInputDialog::getInt(&window, kGoToLineTitle, goToLineLabel(lineCount), current, 1, lineCount);
  // Confirming the offered line ends here too: the cursor keeps its column and the status bar its
  // text.
  if (line == current) return;
  const auto block = document.findBlockByNumber(line - 1);
  // A cursor made from a block stands at the block's start.
  const auto cursor = QTextCursor::create(block);
  edit.setTextCursor(cursor);
  cursor.destroy();
  block.destroy();
  statusBar.showMessage(lineMessage(line, lineCount));
}

void EditorWindow::chooseFont() const {
  const auto& [window, edit, document, statusBar] = widgets_;
  const auto current = edit.font();
  const auto dialog = QFontDialog::create(current, &window);
  // The dialog has taken its starting font by now, so the proxy is not needed while it is open.
  current.destroy();
  if (dialog.exec() == QDialog::Accepted) {
    const auto chosen = dialog.selectedFont();
    edit.setFont(chosen);
    // Family and size are read from the host object, so this must come before chosen is destroyed.
    statusBar.showMessage(fontMessage(chosen.family(), chosen.pointSize()));
    chosen.destroy();
  } else {
    statusBar.showMessage(kFontUnchanged);
  }
  // Needed on both paths: the window is the dialog's parent, so each dialog would otherwise stay
  // until the window goes.
  dialog.deleteLater();
}

void EditorWindow::about() const {
  QMessageBox::about(&widgets_.window, kAboutTitle, kAboutText);
}

}  // namespace vorn::editor
