#include "todo_window.h"

#include <string>

#include "vorn/vorn.h"
#include "todo_texts.h"
#include "vorn/qt/QCheckBox.h"
#include "vorn/qt/QComboBox.h"
#include "vorn/qt/QFont.h"
#include "vorn/qt/QHBoxLayout.h"
#include "vorn/qt/QKeySequence.h"
#include "vorn/qt/QMenu.h"
#include "vorn/qt/QMenuBar.h"
#include "vorn/qt/QMessageBox.h"
#include "vorn/qt/QScrollArea.h"
#include "vorn/qt/QSlider.h"
#include "vorn/qt/QStatusBar.h"

namespace vorn::todo {
namespace {

constexpr int kStretch = 1;
constexpr int kSmallestText = 8;
constexpr int kLargestText = 24;
constexpr int kFirstTextSize = 11;
constexpr std::string_view kClearDoneKeys = "Ctrl+Shift+D";

std::string pointsText(int points) { return std::to_string(points) + " pt"; }

QCheckBox itemCheckBox(ItemKey key) { return QCheckBox(makeProxy<qt::QCheckBox>(key)); }
QVBoxLayout blockLayout(BlockKey key) { return QVBoxLayout(makeProxy<qt::QVBoxLayout>(key)); }

/// A new, empty block at the end of `column`; gives its layout. Inside a
/// vorn::Batch it travels with the caller's other calls.
QVBoxLayout addBlock(const QVBoxLayout& column) {
  auto block = QWidget::create();
  auto layout = QVBoxLayout::create(&block);
  // Zero margins keep a block from drawing a border of empty space around its group, so the blocks
  // read as one list.
  layout.setContentsMargins(0, 0, 0, 0);
  column.addWidget(&block);
  return layout;
}

}  // namespace

std::shared_ptr<TodoWindow> TodoWindow::build() {
  auto window = QMainWindow::create();
  window.resize(480, 520);
  auto central = QWidget::create();
  window.setCentralWidget(&central);
  auto column = QVBoxLayout::create(&central);

  auto inputRow = QHBoxLayout::create();
  column.addLayout(&inputRow);
  auto input = QLineEdit::create();
  input.setPlaceholderText("What needs doing?");
  inputRow.addWidget(&input, kStretch);
  auto addButton = QPushButton::create("Add");
  // The line edit starts empty; the text handler connected below enables the button once the
  // trimmed text is not empty.
  addButton.setEnabled(false);
  inputRow.addWidget(&addButton);

  auto optionsRow = QHBoxLayout::create();
  column.addLayout(&optionsRow);
  auto filter = QComboBox::create();
  // The order must match filterAt, which turns the chosen index into a Filter.
  filter.addItems({"All", "Open", "Done"});
  optionsRow.addWidget(&filter);
  optionsRow.addStretch(kStretch);
  auto textSize = QSlider::create(Qt::Horizontal);
  textSize.setRange(kSmallestText, kLargestText);
  textSize.setValue(kFirstTextSize);
  optionsRow.addWidget(&textSize);
  auto textSizeLabel = QLabel::create(pointsText(kFirstTextSize));
  optionsRow.addWidget(&textSizeLabel);

  // The items stack at the top of the scroll area: their panel sits above a
  // stretch inside a page that the scroll area sizes.
  auto scroll = QScrollArea::create();
  scroll.setWidgetResizable(true);
  column.addWidget(&scroll, kStretch);
  auto page = QWidget::create();
  auto pageLayout = QVBoxLayout::create(&page);
  auto itemsPanel = QWidget::create();
  auto itemsLayout = QVBoxLayout::create(&itemsPanel);
  pageLayout.addWidget(&itemsPanel);
  pageLayout.addStretch(kStretch);
  scroll.setWidget(&page);

  auto itemButtons = QButtonGroup::create(&window);
  // A button group is exclusive by default, which would let only one item be checked at a time.
  itemButtons.setExclusive(false);

  auto statusLabel = QLabel::create("");
  window.statusBar().addWidget(&statusLabel, kStretch);

  auto tasks = window.menuBar().addMenu("&Tasks");
  auto clearDone = tasks.addAction("Clear &done");
  {
    // SetShortcut is the meta-object property, which wants a text; the list
    // form takes the key sequence itself, released in the host as it goes.
    const auto keys = QKeySequence::create(kClearDoneKeys, QKeySequence::PortableText);
    clearDone.setShortcuts(Array{Value(keys.remoteProxy())});
  }

  // The key is the handle of the block's layout, not of its widget; blockLayout and removeDone
  // rely on that.
  const BlockKey firstBlock = addBlock(itemsLayout).remoteHandle();
  // A shared_ptr must own the window, because askToClearDone calls shared_from_this.
  auto self = std::make_shared<TodoWindow>(
      TodoWidgets{window, input, addButton, itemsPanel, itemsLayout, itemButtons, textSizeLabel,
                  statusLabel, clearDone},
      firstBlock);
  input.connectTextChanged(
      [addButton](std::string text) { addButton.setEnabled(!trimmed(text).empty()); });
  input.connectReturnPressed([self] { self->addFromInput(); });
  addButton.connectClicked([self](bool /*checked*/) { self->addFromInput(); });
  filter.connectCurrentIndexChanged([self](std::int64_t index) { self->setFilter(filterAt(index)); });
  textSize.connectValueChanged(
      [self](std::int64_t points) { self->setTextSize(static_cast<int>(points)); });
  // The check box's handle is its ItemKey, so this one connection serves every item, including
  // those added later.
  itemButtons.connectButtonToggled([self](Proxy<qt::QAbstractButton> item, bool checked) {
    self->list_.setDone(item.handle(), checked);
    self->syncView();
  });
  clearDone.connectTriggered([self](bool /*checked*/) { self->askToClearDone(); });

  // The slider got its value before its handler was connected, so the first size is applied here.
  self->setTextSize(kFirstTextSize);
  // No counts have been shown yet, so this first turn sets the title and status text and disables
  // "Clear done".
  self->syncView();
  window.show();
  return self;
}

ItemKey TodoWindow::addItem(std::string_view text) {
  // With 64 items per block and none removed, the 65th item added singly gets no place here and
  // brings its own block.
  const auto place = list_.reserve();
  ItemKey item = 0;
  BlockKey block = 0;
  {
    // A new block, the check box and their joining go to the host as one
    // request, sent when the handles are read.
    const Batch batch;
    const QVBoxLayout layout = place ? blockLayout(*place) : addBlock(widgets_.itemsLayout);
    // No parent: AddWidget makes the block its parent and shows it.
    auto box = QCheckBox::create(text);
    layout.addWidget(&box);
    widgets_.itemButtons.addButton(&box);
    item = box.remoteHandle();
    block = layout.remoteHandle();
  }
  // The list can take the item only now, since its key is the handle the host has just given.
  list_.add(item, block);
  // Besides updating the counts, this hides the new check box when the filter is Done, as new
  // items are open.
  syncView();
  return item;
}

void TodoWindow::addFromInput() {
  const std::string text = widgets_.input.text();
  // A view into text, so text must live until addItem has returned.
  const std::string_view name = trimmed(text);
  if (name.empty()) return;
  widgets_.input.clear();
  (void)addItem(name);
}

void TodoWindow::askToClearDone() {
  const std::size_t done = list_.counts().done;
  // The action may be triggered before it is disabled, or another handler may have removed the
  // done items first.
  if (done == 0) return;
  // The number is a snapshot for the question; removeDone takes whatever is done when Yes arrives.
  auto box = QMessageBox::create(QMessageBox::Question, "Clear done", clearQuestion(done), QMessageBox::Yes | QMessageBox::No,
                                 &widgets_.window, Qt::Widget);
  box.setDefaultButton(QMessageBox::Yes);
  // Must come before show, as a change of modality has no effect on a window already visible.
  box.setWindowModality(Qt::ApplicationModal);
  auto self = shared_from_this();
  // show does not wait for the answer, so the handler holds the window and the box itself, and
  // releases the box whichever button was pressed.
  box.connectFinished([self, box](std::int64_t answer) {
    if (answer == QMessageBox::Yes) self->removeDone();
    box.deleteLater();
  });
  box.show();
}

void TodoWindow::removeDone() {
  const Removal removal = list_.takeDone();
  for (const ItemKey key : removal.items) itemCheckBox(key).deleteLater();
  // The key names the layout, so the block is its parent widget; deleting that takes the layout
  // with it.
  for (const BlockKey key : removal.blocks) blockLayout(key).parentWidget().deleteLater();
  syncView();
}

void TodoWindow::setFilter(Filter filter) {
  list_.setFilter(filter);
  syncView();
}

void TodoWindow::setTextSize(int points) {
  {
    // The host's font is released as the wrapper goes.
    const auto font = QFont::create();
    font.setPointSize(points);
    // Child widgets inherit the panel's font, so one call resizes all items and later ones follow.
    widgets_.itemsPanel.setFont(font);
  }
  widgets_.textSizeLabel.setText(pointsText(points));
}

void TodoWindow::syncView() {
  if (!list_.beginSync()) return;
  try {
    while (auto changes = list_.nextChanges()) show(*changes);
  } catch (...) {
    // Without this the turn would stay open, beginSync would refuse every later caller and the
    // window would stop updating.
    list_.abandonSync();
    throw;
  }
}

void TodoWindow::show(const ViewChanges& changes) const {
  for (const auto& [key, visible] : changes.visibility) itemCheckBox(key).setVisible(visible);
  // Absent counts mean the title, status text and action are already right. Counts of 2 open and 1
  // done give "To-do (2 open)", "2 open, 1 done" and an enabled action.
  if (const auto& counts = changes.counts) {
    widgets_.window.setWindowTitle(windowTitle(*counts));
    widgets_.statusLabel.setText(statusText(*counts));
    widgets_.clearDoneAction.setEnabled(counts->done > 0);
  }
}

}  // namespace vorn::todo
