// The to-do window: its widgets, and what its handlers do.
#pragma once

#include <memory>
#include <string_view>

#include "todo_list.h"
#include "vorn/qt/QAction.h"
#include "vorn/qt/QButtonGroup.h"
#include "vorn/qt/QLabel.h"
#include "vorn/qt/QLineEdit.h"
#include "vorn/qt/QMainWindow.h"
#include "vorn/qt/QPushButton.h"
#include "vorn/qt/QVBoxLayout.h"
#include "vorn/qt/QWidget.h"

namespace vorn::todo {

/// The host objects that the handlers use after the window is built.
struct TodoWidgets {
  QMainWindow window;
  QLineEdit input;
  QPushButton addButton;
  QWidget itemsPanel;        // Holds the items; its font is the list's text size
  QVBoxLayout itemsLayout;   // The blocks of check boxes (todo_list.h), in order
  QButtonGroup itemButtons;  // Every item's check box, for one toggle signal
  QLabel textSizeLabel;
  QLabel statusLabel;
  QAction clearDoneAction;
};

/// The window: a line edit with an "Add" button (Return adds too), a filter
/// (All, Open, Done) and a text size slider, the items as check boxes in a
/// scroll area, the counts in the status bar and the title, and
/// "Tasks > Clear done" (Ctrl+Shift+D), which asks before removing the done
/// items.
///
/// Handlers run on threads of their own, several at once; the list's lock
/// is never held across a call to the host (todo_list.h). Handlers of events
/// that come close together (keys, slider steps) may run out of order; each
/// shows what its own event carried.
class TodoWindow : public std::enable_shared_from_this<TodoWindow> {
 public:
  /// Builds the window, connects its handlers (which keep it alive) and shows
  /// it; "Show" is the last message. Throws OperationAbandoned when an answer
  /// breaks its operation's rule. Main thread, after startApplication.
  static std::shared_ptr<TodoWindow> build();

  /// Adds an open item named `text` at the end of the list; gives its key
  /// (its check box's handle).
  ItemKey addItem(std::string_view text);
  /// Adds the line edit's text, trimmed, and empties the line edit; blank
  /// text adds nothing.
  void addFromInput();
  /// Asks "Remove N done items?" in a modal message box; Yes removes them.
  /// Does nothing when no item is done.
  void askToClearDone();
  /// Removes the done items and releases their check boxes, and the blocks
  /// left empty (DeleteLater).
  void removeDone();
  void setFilter(Filter filter);
  /// Sets the items' font size and the label beside the slider.
  void setTextSize(int points);
  /// The item list; for measuring programs.
  const TodoList& list() const { return list_; }

  TodoWindow(TodoWidgets widgets, BlockKey firstBlock)
      : widgets_(std::move(widgets)), list_(firstBlock) {}

 private:
  /// Sends the window what changed in the list (see TodoList::beginSync).
  void syncView();
  void show(const ViewChanges& changes) const;

  const TodoWidgets widgets_;
  TodoList list_;
};

}  // namespace vorn::todo
