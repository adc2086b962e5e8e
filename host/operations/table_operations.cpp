/*
 * Runs operations by name: constructors and static functions from one table, methods of QObjects
 * from another, and methods of stored icons and pixmaps by direct tests. An entry checks its
 * argument count first, reads the arguments into Qt types, refuses what would close a cycle of
 * parents, then calls Qt and answers null, plain JSON or an object reference. Each of the three
 * runners returns an empty optional for a name it does not know, while a bad argument throws
 * CallRefused, so the caller can tell the two apart. What entries share between calls they reach
 * through OperationContext: the object table, the signal connections and the running dialogs.
 */
#include "host/operations/table_operations.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <map>
#include <string_view>

#include "host/operations/call_arguments.h"
#include "host/operations/layout_widgets.h"
#include "host/operations/parent_cycles.h"
#include "host/operations/text_bounds.h"
#include "host/operations/value_conversion.h"

namespace vorn::uihost {

namespace {

using json = nlohmann::json;

// The answer of operations that have nothing to tell. False marks it as final; Exec sets true,
// because its real answer comes later.
OperationAnswer none() { return {json(nullptr), false}; }

// Largest icon rendering answered; far above any icon, far below a size whose
// pixel buffer could exhaust memory.
constexpr std::int64_t kMaxPixmapSide = 4096;
// Limits the whole key that callbackKeyOf returns, not the marker alone, and counts bytes, not
// characters.
constexpr std::size_t kMaxCallbackKeyBytes = 256;

int intArg(const json& value, std::string_view what) {
  return static_cast<int>(integerArg(value, what));
}

QWidget* parentArg(const json& value, OperationContext& context) {
  return objectArgAs<QWidget>(value, context.table, true, "parent");
}

/// Window flags for a constructor. Their type part must be one of Qt's window
/// types: a type such as 2 or 0x10 without the Window bit makes Qt treat a
/// widget without parent as a child and crash in its constructor.
Qt::WindowFlags flagsArg(const json& value) {
  // The mask keeps only the type part for the test, while the full value is returned with its hint
  // bits. 0x803 masks to 3, which is Qt::Dialog, and passes as 0x803; 0x802 masks to 2, which is
  // no window type, and is refused.
  const Qt::WindowFlags flags(static_cast<int>(integerArg(value, "window flags")));
  switch (static_cast<Qt::WindowType>(static_cast<int>(flags & Qt::WindowType_Mask))) {
    case Qt::Widget: case Qt::Window: case Qt::Dialog: case Qt::Sheet: case Qt::Drawer:
    case Qt::Popup: case Qt::Tool: case Qt::ToolTip: case Qt::SplashScreen: case Qt::Desktop:
    case Qt::SubWindow: case Qt::ForeignWindow: case Qt::CoverWindow:
      return flags;
    default:
      throw CallRefused("window flags: " + std::to_string(static_cast<int>(flags & Qt::WindowType_Mask)) +
                        " is not a window type");
  }
}

// The wire class is written by hand at each call and is not derived from T, so it has to be kept
// in step with the class that the new expression makes.
template <class T>
json created(T* object, OperationContext& context, const char* wireClass) {
  return answerNewObject(object, context.table, wireClass);
}

// ---- Table 1: constructors and static functions ------------------------

using StaticFn = OperationAnswer (*)(const json& args, OperationContext& context);

// The map is built on the first call and kept from then on. Its keys are views of string literals,
// which live as long as the program; a key taken from a temporary string would dangle.
const std::map<std::string_view, StaticFn>& staticOperations() {
  static const std::map<std::string_view, StaticFn> operations = {
      {"core.QCoreApplication_Instance",
       [](const json& args, OperationContext& c) -> OperationAnswer {
         expectArgCount(args, 0);
         // The application already exists, so it is answered with answerObject and not as a new
         // object.
         return {answerObject(QCoreApplication::instance(), c.table, "core.QCoreApplication")};
       }},
      {"widgets.NewQMainWindow",
       [](const json& args, OperationContext& c) -> OperationAnswer {
         expectArgCount(args, 2);
         // Parent and flags are both read before the widget is made. A refused argument therefore
         // leaves no half-wanted widget behind, neither on its own nor as a child of the parent.
         // The other widget constructors below keep the same order.
         QWidget* parent = parentArg(args[0], c);
         const Qt::WindowFlags flags = flagsArg(args[1]);
         return {created(new QMainWindow(parent, flags), c, "widgets.QMainWindow")};
       }},
      {"widgets.NewQWidget",
       [](const json& args, OperationContext& c) -> OperationAnswer {
         expectArgCount(args, 2);
         QWidget* parent = parentArg(args[0], c);
         const Qt::WindowFlags flags = flagsArg(args[1]);
         return {created(new QWidget(parent, flags), c, "widgets.QWidget")};
       }},
      {"widgets.NewQVBoxLayout",
       [](const json& args, OperationContext& c) -> OperationAnswer {
         expectArgCount(args, 0);
         // Made without a parent, so the layout has no widget until SetLayout installs it or
         // AddLayout nests it in a layout that has one. Until then AddWidget and AddLayout find no
         // host to test against.
         return {created(new QVBoxLayout(), c, "widgets.QVBoxLayout")};
       }},
      {"widgets.NewQHBoxLayout",
       [](const json& args, OperationContext& c) -> OperationAnswer {
         expectArgCount(args, 0);
         return {created(new QHBoxLayout(), c, "widgets.QHBoxLayout")};
       }},
      {"widgets.NewQLabel",
       [](const json& args, OperationContext& c) -> OperationAnswer {
         expectArgCount(args, 2);
         QWidget* parent = parentArg(args[0], c);
         const Qt::WindowFlags flags = flagsArg(args[1]);
         return {created(new QLabel(parent, flags), c, "widgets.QLabel")};
       }},
      {"widgets.NewQLabel2",
       [](const json& args, OperationContext& c) -> OperationAnswer {
         expectArgCount(args, 3);
         // Separate locals fix the order in which arguments are read, and so which bad one is
         // reported first. C++ leaves the order open for arguments written inside the constructor
         // call.
         const QString text = textArg(args[0], "text");
         QWidget* parent = parentArg(args[1], c);
         const Qt::WindowFlags flags = flagsArg(args[2]);
         return {created(new QLabel(text, parent, flags), c, "widgets.QLabel")};
       }},
      {"widgets.NewQPushButton2",
       [](const json& args, OperationContext& c) -> OperationAnswer {
         expectArgCount(args, 2);
         const QString text = textArg(args[0], "text");
         QWidget* parent = parentArg(args[1], c);
         return {created(new QPushButton(text, parent), c, "widgets.QPushButton")};
       }},
      {"widgets.NewQDialog",
       [](const json& args, OperationContext& c) -> OperationAnswer {
         expectArgCount(args, 2);
         QWidget* parent = parentArg(args[0], c);
         const Qt::WindowFlags flags = flagsArg(args[1]);
         return {created(new QDialog(parent, flags), c, "widgets.QDialog")};
       }},
      {"gui.NewQIcon5",
       [](const json& args, OperationContext& c) -> OperationAnswer {
         expectArgCount(args, 1);
         // An icon is a value, not a QObject: it has no parent, and the table keeps it under a
         // handle. The handle comes back empty when none are left, which is refused before
         // anything is answered.
         auto handle = c.table.addValue(QIcon(textArg(args[0], "file name")));
         if (!handle) throw CallRefused("no handles left");
         return {objectReference(*handle, "gui.QIcon")};
       }},
  };
  return operations;
}

// ---- Table 2: methods ---------------------------------------------------

using MethodFn = OperationAnswer (*)(QObject* receiver, const CallMessage& message,
                                     OperationContext& context);

// One row of the method table. The run function casts its receiver without a check and relies on
// runTableMethod having matched declaredBy first, so declaredBy must be the class that run casts
// to, or one derived from it.
struct MethodOperation {
  std::string_view name;
  const QMetaObject* declaredBy;
  MethodFn run;
};

// An unchecked cast, fit only for rows declared by QWidget.
QWidget* widget(QObject* o) { return static_cast<QWidget*>(o); }

// Shared by ConnectClicked and ConnectTriggered. The key comes from the operation name and the
// program's marker, and its length is tested before any connection is made, so a refusal leaves no
// connection behind.
OperationAnswer connectOperation(QObject* receiver, const CallMessage& m, OperationContext& c,
                                 bool clicked) {
  expectArgCount(m.args, 1);
  const std::string marker = textArg(m.args[0], "callback marker").toStdString();
  const std::string key = callbackKeyOf(m.operation, marker);
  if (key.size() > kMaxCallbackKeyBytes) throw CallRefused("callback key too long");
  // The flag also chooses the cast, so it must agree with the class of the row that passes it:
  // true for the QAbstractButton row, false for the QAction one.
  if (clicked) {
    c.signalConnections.connectClicked(static_cast<QAbstractButton*>(receiver), m.handle, key);
  } else {
    c.signalConnections.connectTriggered(static_cast<QAction*>(receiver), m.handle, key);
  }
  return none();
}

// Searched from the top, and the first row whose name and class both fit is run. If two rows ever
// shared a name for related classes, the derived class would have to come first, or its row would
// not be reached.
const std::vector<MethodOperation>& methodOperations() {
  static const std::vector<MethodOperation> operations = {
      {"SetWindowTitle", &QWidget::staticMetaObject,
       [](QObject* r, const CallMessage& m, OperationContext&) {
         expectArgCount(m.args, 1);
         widget(r)->setWindowTitle(textArg(m.args[0], "title"));
         return none();
       }},
      {"SetMinimumSize2", &QWidget::staticMetaObject,
       [](QObject* r, const CallMessage& m, OperationContext&) {
         expectArgCount(m.args, 2);
         const int w = intArg(m.args[0], "width"), h = intArg(m.args[1], "height");
         // The size is passed on as given. A window that grows past the paintable bound through it
         // is dealt with by OversizedWindowGate when it is to be painted, not here.
         widget(r)->setMinimumSize(w, h);
         return none();
       }},
      {"SetFixedSize2", &QWidget::staticMetaObject,
       [](QObject* r, const CallMessage& m, OperationContext&) {
         expectArgCount(m.args, 2);
         const int w = intArg(m.args[0], "width"), h = intArg(m.args[1], "height");
         widget(r)->setFixedSize(w, h);
         return none();
       }},
      {"SetFixedWidth", &QWidget::staticMetaObject,
       [](QObject* r, const CallMessage& m, OperationContext&) {
         expectArgCount(m.args, 1);
         widget(r)->setFixedWidth(intArg(m.args[0], "width"));
         return none();
       }},
      {"SetFixedHeight", &QWidget::staticMetaObject,
       [](QObject* r, const CallMessage& m, OperationContext&) {
         expectArgCount(m.args, 1);
         widget(r)->setFixedHeight(intArg(m.args[0], "height"));
         return none();
       }},
      {"SetLayout", &QWidget::staticMetaObject,
       [](QObject* r, const CallMessage& m, OperationContext& c) {
         expectArgCount(m.args, 1);
         QLayout* layout = objectArgAs<QLayout>(m.args[0], c.table, false, "layout");
         // Tested before the call because setLayout moves the layout's widgets under this one.
         // Installing a layout that holds a window on a child of that window would make the window
         // a child of its own child.
         if (layoutHoldsAncestorOf(layout, widget(r))) {
           throw CallRefused("the layout holds the widget itself or one of its ancestors");
         }
         widget(r)->setLayout(layout);
         return none();
       }},
      {"SetStyleSheet", &QWidget::staticMetaObject,
       [](QObject* r, const CallMessage& m, OperationContext&) {
         expectArgCount(m.args, 1);
         // Read under the style sheet bound, where a window title goes through textArg alone.
         // SetText on a label uses the rich text bound in the same way.
         widget(r)->setStyleSheet(boundedTextArg(m.args[0], "style sheet", TextBound::StyleSheet));
         return none();
       }},
      {"Show", &QWidget::staticMetaObject,
       [](QObject* r, const CallMessage& m, OperationContext&) {
         expectArgCount(m.args, 0);
         widget(r)->show();
         return none();
       }},
      {"SetCentralWidget", &QMainWindow::staticMetaObject,
       [](QObject* r, const CallMessage& m, OperationContext& c) {
         expectArgCount(m.args, 1);
         auto* window = static_cast<QMainWindow*>(r);
         QWidget* central = objectArgAs<QWidget>(m.args[0], c.table, false, "widget");
         // The central widget becomes a descendant of the window, so neither the window nor
         // anything above it can take that place.
         if (isSelfOrAncestor(central, window)) {
           throw CallRefused("the widget is the window itself or one of its ancestors");
         }
         // QMainWindow deletes a replaced central widget; take it out first
         // so that the program's handle to it stays good.
         if (window->centralWidget() != nullptr && window->centralWidget() != central) {
           window->takeCentralWidget();
         }
         window->setCentralWidget(central);
         return none();
       }},
      {"MenuBar", &QMainWindow::staticMetaObject,
       [](QObject* r, const CallMessage& m, OperationContext& c) -> OperationAnswer {
         expectArgCount(m.args, 0);
         // Qt creates the menu bar on the first request if the window has none, so this getter can
         // change the window. Later calls answer the same bar, which is why it is not answered as
         // a new object.
         return {answerObject(static_cast<QMainWindow*>(r)->menuBar(), c.table, "widgets.QMenuBar")};
       }},
      {"AddMenu2", &QMenuBar::staticMetaObject,
       [](QObject* r, const CallMessage& m, OperationContext& c) -> OperationAnswer {
         expectArgCount(m.args, 1);
         // Each call makes another menu, owned by the menu bar, even when the title repeats. It
         // goes away with the bar.
         QMenu* menu = static_cast<QMenuBar*>(r)->addMenu(textArg(m.args[0], "title"));
         return {answerNewObject(menu, c.table, "widgets.QMenu")};
       }},
      {"AddAction", &QMenu::staticMetaObject,
       [](QObject* r, const CallMessage& m, OperationContext& c) -> OperationAnswer {
         expectArgCount(m.args, 1);
         // Likewise a new action on each call, owned by the menu.
         QAction* action = static_cast<QMenu*>(r)->addAction(textArg(m.args[0], "text"));
         return {answerNewObject(action, c.table, "widgets.QAction")};
       }},
      {"AddWidget", &QBoxLayout::staticMetaObject,
       [](QObject* r, const CallMessage& m, OperationContext& c) {
         expectArgCount(m.args, 3);
         auto* layout = static_cast<QBoxLayout*>(r);
         QWidget* added = objectArgAs<QWidget>(m.args[0], c.table, false, "widget");
         const int stretch = intArg(m.args[1], "stretch");
         const int alignment = intArg(m.args[2], "alignment");
         // For a nested layout, parentWidget looks up through the outer layouts to the widget they
         // are installed on. Adding a widget makes it a child of that host, so the host and its
         // ancestors are refused. With no host yet, SetLayout makes the test later.
         if (QWidget* host = layout->parentWidget(); host != nullptr && isSelfOrAncestor(added, host)) {
           throw CallRefused("the widget is the layout's own widget or one of its ancestors");
         }
         layout->addWidget(added, stretch, Qt::Alignment(alignment));
         followLayoutWidget(layout, added);
         return none();
       }},
      {"AddLayout", &QBoxLayout::staticMetaObject,
       [](QObject* r, const CallMessage& m, OperationContext& c) {
         expectArgCount(m.args, 2);
         auto* layout = static_cast<QBoxLayout*>(r);
         QLayout* added = objectArgAs<QLayout>(m.args[0], c.table, false, "layout");
         const int stretch = intArg(m.args[1], "stretch");
         // A cycle can close in two ways. This test covers the chain of layouts, such as adding an
         // outer layout to one nested inside it; the next covers the widgets that the added layout
         // would bring under the receiver's host.
         if (isSelfOrAncestor(added, layout)) {
           throw CallRefused("the layout is the receiver itself or one of its ancestors");
         }
         if (QWidget* host = layout->parentWidget();
             host != nullptr && layoutHoldsAncestorOf(added, host)) {
           throw CallRefused("the layout holds the receiver's widget or one of its ancestors");
         }
         layout->addLayout(added, stretch);
         return none();
       }},
      {"ContentsMargins", &QLayout::staticMetaObject,
       [](QObject* r, const CallMessage& m, OperationContext&) -> OperationAnswer {
         // Not a property: the style's margins once the layout is a widget's
         // own, the margins set on it, or 0 for a layout nested in another.
         expectArgCount(m.args, 0);
         const QMargins margins = static_cast<QLayout*>(r)->contentsMargins();
         // The order is left, top, right, bottom, the same as answerPlain gives for QMargins.
         return {json::array({margins.left(), margins.top(), margins.right(), margins.bottom()})};
       }},
      {"SetText", &QLabel::staticMetaObject,
       [](QObject* r, const CallMessage& m, OperationContext&) {
         expectArgCount(m.args, 1);
         static_cast<QLabel*>(r)->setText(boundedTextArg(m.args[0], "text", TextBound::RichText));
         return none();
       }},
      {"SetAlignment", &QLabel::staticMetaObject,
       [](QObject* r, const CallMessage& m, OperationContext&) {
         expectArgCount(m.args, 1);
         static_cast<QLabel*>(r)->setAlignment(Qt::Alignment(intArg(m.args[0], "alignment")));
         return none();
       }},
      {"SetPixmap", &QLabel::staticMetaObject,
       [](QObject* r, const CallMessage& m, OperationContext& c) {
         expectArgCount(m.args, 1);
         static_cast<QLabel*>(r)->setPixmap(pixmapArg(m.args[0], c.table, "pixmap"));
         return none();
       }},
      {"Exec", &QDialog::staticMetaObject,
       [](QObject* r, const CallMessage& m, OperationContext& c) -> OperationAnswer {
         expectArgCount(m.args, 0);
         // The pending call is handed over together with the dialog, so that it can be answered
         // later. The null returned below, marked true, only stands in until then.
         c.dialogs.start(static_cast<QDialog*>(r), c.call.takeForLaterAnswer());
         return {json(nullptr), true};
       }},
      {"Accept", &QDialog::staticMetaObject,
       [](QObject* r, const CallMessage& m, OperationContext&) {
         expectArgCount(m.args, 0);
         static_cast<QDialog*>(r)->accept();
         return none();
       }},
      {"ConnectClicked", &QAbstractButton::staticMetaObject,
       [](QObject* r, const CallMessage& m, OperationContext& c) {
         return connectOperation(r, m, c, true);
       }},
      {"ConnectTriggered", &QAction::staticMetaObject,
       [](QObject* r, const CallMessage& m, OperationContext& c) {
         return connectOperation(r, m, c, false);
       }},
      {"Click", &QAbstractButton::staticMetaObject,
       [](QObject* r, const CallMessage& m, OperationContext&) {
         expectArgCount(m.args, 0);
         // Slots connected directly run inside click(), before the answer is made, and may do
         // anything to the button. Nothing here touches the receiver afterwards; keep it so, and
         // likewise for Trigger.
         static_cast<QAbstractButton*>(r)->click();
         return none();
       }},
      {"Trigger", &QAction::staticMetaObject,
       [](QObject* r, const CallMessage& m, OperationContext&) {
         expectArgCount(m.args, 0);
         static_cast<QAction*>(r)->trigger();
         return none();
       }},
  };
  return operations;
}

}  // namespace

std::optional<OperationAnswer> runStaticOperation(const CallMessage& message,
                                                  OperationContext& context) {
  const auto& operations = staticOperations();
  auto it = operations.find(message.operation);
  // No entry of that name: an empty result, not a refusal.
  if (it == operations.end()) return std::nullopt;
  return it->second(message.args, context);
}

// The match is made against asClass, not against the receiver's own meta object. The caller must
// pass a class that the receiver really has, since the chosen row casts on the strength of it.
std::optional<OperationAnswer> runTableMethod(const CallMessage& message, QObject* receiver,
                                              const QMetaObject* asClass,
                                              OperationContext& context) {
  for (const MethodOperation& operation : methodOperations()) {
    // A class inherits itself, so rows serve their own class and those derived from it.
    // SetWindowTitle with QDialog runs the QWidget row; SetText with QPushButton finds only the
    // QLabel row, does not fit, and ends in the empty result.
    if (operation.name == message.operation && asClass->inherits(operation.declaredBy)) {
      return operation.run(receiver, message, context);
    }
  }
  return std::nullopt;
}

// The type of the stored value decides which names are known. Such values have no meta object, so
// they are tested here one type at a time instead of through the method table.
std::optional<OperationAnswer> runValueMethod(const CallMessage& message, const HostObject& receiver,
                                              OperationContext& context) {
  if (const QIcon* icon = receiver.valueAs<QIcon>()) {
    if (message.operation == "Pixmap2") {
      expectArgCount(message.args, 4);
      // Both sides are limited before Qt allocates anything. The largest request, 4096 x 4096 at
      // 32 bits a pixel, comes to 67108864 bytes, or 64 MiB.
      const int w = static_cast<int>(integerArg(message.args[0], "width", 0, kMaxPixmapSide));
      const int h = static_cast<int>(integerArg(message.args[1], "height", 0, kMaxPixmapSide));
      // The ranges are those of Qt's enums, so each cast gives a named value: modes 0 to 3 are
      // Normal, Disabled, Active and Selected. For the state, 0 is On and 1 is Off.
      const auto mode = static_cast<QIcon::Mode>(integerArg(message.args[2], "mode", 0, 3));
      const auto state = static_cast<QIcon::State>(integerArg(message.args[3], "state", 0, 1));
      // The pixmap may be smaller than asked for, or null when the icon has nothing to draw. It
      // still gets a handle, and the program can find out through IsNull, Width and Height.
      auto handle = context.table.addValue(icon->pixmap(w, h, mode, state));
      if (!handle) throw CallRefused("no handles left");
      return OperationAnswer{objectReference(*handle, "gui.QPixmap")};
    }
    if (message.operation == "IsNull") {
      expectArgCount(message.args, 0);
      return OperationAnswer{json(icon->isNull())};
    }
  }
  if (const QPixmap* pixmap = receiver.valueAs<QPixmap>()) {
    const std::string& name = message.operation;
    // The name is tested before the argument count, so an unknown method gives the empty result
    // whatever arguments came with it.
    if (name != "IsNull" && name != "Width" && name != "Height") return std::nullopt;
    expectArgCount(message.args, 0);
    if (name == "IsNull") return OperationAnswer{json(pixmap->isNull())};
    // Only Width and Height are left at this point, so whatever is not Width is Height.
    return OperationAnswer{json(name == "Width" ? pixmap->width() : pixmap->height())};
  }
  return std::nullopt;
}

}  // namespace vorn::uihost
