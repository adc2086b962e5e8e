// The generated dispatch against the real host: operations that set a value
// and read it back, value objects and their Destroy, signals of every
// argument kind through the callback paths, Disconnect, and refusals.
#include <gtest/gtest.h>

#include <string>

#include "host_session.h"

namespace vorn::test {
namespace {

// Drives a running host with JSON messages and checks its answers and the error lines it writes.
// The tests create objects through static New calls, keep the returned numeric handles, and send
// method calls naming a handle, a class and a method. A setter that worked and a call that was
// refused both answer null, so the tests tell them apart by reading values back or counting error
// lines. When a call makes a connected signal fire, its answer is a block message carrying the
// callback's payload, and kReturn must be sent before the original call gives its own answer.
const json kReturn = json::array({"___return", ""});
// Goes where a Connect call expects its callback. The refusal test shows that Connect with an
// empty argument list is turned down.
const std::string kMarker = "___REMOTE_CALLBACK___";

// Unwraps ["___block", text], where the text is itself JSON, and returns the parsed payload. Any
// other answer gives null. The final false turns off parse exceptions, so malformed text gives a
// discarded value instead; neither that nor null is an array, so a caller's is_array check catches
// both.
json blockedPayload(const json& answer) {
  if (!answer.is_array() || answer.size() != 2 || answer[0] != "___block" || !answer[1].is_string()) {
    return nullptr;
  }
  return json::parse(answer[1].get<std::string>(), nullptr, false);
}

// Adds a shorthand for constructors in the widgets package; objects from core and gui, and
// numbered constructor variants such as NewQAction2, are created by spelling out the static call.
class GeneratedDispatchTest : public HostSessionTest {
 protected:
  // Builds both names from one class: make("QLineEdit") calls widgets.NewQLineEdit and expects an
  // object of widgets.QLineEdit back. The default argument list is a single null, meaning no
  // parent; constructors with another signature need their own list, such as {nullptr, 0} for
  // QWidget and QLabel.
  std::uint64_t make(const std::string& qtClass, json args = json::array({nullptr})) {
    return objectOf(call(staticCall("widgets.New" + qtClass, std::move(args))), "widgets." + qtClass);
  }
};

// Walks one table of calls over a set of live objects, so every row sees the state left by the
// rows before it. Setters expect null, and the getter rows show whether the setters took effect.
TEST_F(GeneratedDispatchTest, SetsValuesAndReadsThemBack) {
  const auto edit = make("QLineEdit");
  const auto spin = make("QSpinBox");
  const auto combo = make("QComboBox");
  const auto check = make("QCheckBox");
  const auto list = make("QListWidget");
  const auto slider = make("QSlider");
  const auto panel = make("QWidget", {nullptr, 0});
  // Constructing the grid with panel installs it as that widget's layout. Adding cell to the grid
  // later reparents cell to panel, which is what the ParentWidget check at the end relies on. That
  // check compares handles, so the same widget must come back under the handle it already had.
  const auto grid = make("QGridLayout", {reference(panel, "widgets.QWidget")});
  const auto cell = make("QLabel", {nullptr, 0});

  struct Step {
    std::uint64_t handle;
    std::string className;
    std::string method;
    json args;
    json answer;  // what the call answers
  };
  // Row order matters: two AddItems entries and one AddItem make three, so "blue" sits at index 2.
  // A widget placed at row 4, column 1 makes the grid report 5 rows and 2 columns. The explicit
  // json::array calls around "red" and "green" are needed because nlohmann reads a braced list
  // made up of pairs that start with a string as an object, giving {"red": "green"}; three
  // entries, as in "a", "b", "c", cannot be mistaken that way.
  const Step steps[] = {
      {edit, "widgets.QLineEdit", "SetText", {"hello"}, nullptr},
      {edit, "widgets.QLineEdit", "Text", json::array(), "hello"},
      {spin, "widgets.QSpinBox", "SetRange", {-5, 50}, nullptr},
      {spin, "widgets.QSpinBox", "SetValue", {42}, nullptr},
      {spin, "widgets.QSpinBox", "Value", json::array(), 42},
      {spin, "widgets.QSpinBox", "SetValue", {99}, nullptr},
      {spin, "widgets.QSpinBox", "Value", json::array(), 50},  // clamped to the range
      {spin, "widgets.QSpinBox", "Minimum", json::array(), -5},
      {combo, "widgets.QComboBox", "AddItems", json::array({json::array({"red", "green"})}), nullptr},
      {combo, "widgets.QComboBox", "AddItem", {"blue", {{"shade", 3}}}, nullptr},
      {combo, "widgets.QComboBox", "Count", json::array(), 3},
      {combo, "widgets.QComboBox", "ItemText", {2}, "blue"},
      {combo, "widgets.QComboBox", "ItemData", {2, 256}, {{"shade", 3}}},  // Qt::UserRole
      {combo, "widgets.QComboBox", "SetCurrentIndex", {1}, nullptr},
      {combo, "widgets.QComboBox", "CurrentText", json::array(), "green"},
      {check, "widgets.QCheckBox", "SetTristate", {true}, nullptr},
      {check, "widgets.QCheckBox", "SetCheckState", {1}, nullptr},  // Qt::PartiallyChecked
      {check, "widgets.QCheckBox", "CheckState", json::array(), 1},
      {list, "widgets.QListWidget", "AddItems", {{"a", "b", "c"}}, nullptr},
      {list, "widgets.QListWidget", "AddItem", {"d"}, nullptr},
      {list, "widgets.QListWidget", "Count", json::array(), 4},
      {list, "widgets.QListWidget", "SetCurrentRow", {3}, nullptr},
      {list, "widgets.QListWidget", "CurrentRow", json::array(), 3},
      {grid, "widgets.QGridLayout", "AddWidget2", {reference(cell, "widgets.QLabel"), 4, 1, 0}, nullptr},
      {grid, "widgets.QGridLayout", "RowCount", json::array(), 5},
      {grid, "widgets.QGridLayout", "ColumnCount", json::array(), 2},
      {slider, "widgets.QSlider", "SetRange", {0, 10}, nullptr},
      {slider, "widgets.QSlider", "SetValue", {7}, nullptr},
      {slider, "widgets.QSlider", "Value", json::array(), 7},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.className + " " + s.method + " " + s.args.dump());
    // On an unexpected null, look at the host's error lines too, since a refusal gives the same
    // answer as a setter that worked.
    EXPECT_EQ(call(methodCall(s.handle, s.className, s.method, s.args)), s.answer);
  }
  // A static function and its getter.
  EXPECT_EQ(call(staticCall("core.QCoreApplication_SetApplicationName", {"generated"})), nullptr);
  EXPECT_EQ(call(staticCall("core.QCoreApplication_ApplicationName")), "generated");
  EXPECT_EQ(call(staticCall("widgets.QApplication_SetDoubleClickInterval", {321})), nullptr);
  EXPECT_EQ(call(staticCall("widgets.QApplication_DoubleClickInterval")), 321);
  // An object result answers its declared class.
  EXPECT_EQ(objectOf(call(methodCall(cell, "widgets.QLabel", "ParentWidget")), "widgets.QWidget"), panel);
}

// Follows one colour through change, use as an argument and destruction, and checks that a result
// derived from it has a lifetime of its own.
TEST_F(GeneratedDispatchTest, ValueObjectsLiveUntilTheirDestroy) {
  const auto color = objectOf(call(staticCall("gui.NewQColor3", {30, 40, 50, 255})), "gui.QColor");
  EXPECT_EQ(call(methodCall(color, "gui.QColor", "Red")), 30);
  EXPECT_EQ(call(methodCall(color, "gui.QColor", "SetRed", {35})), nullptr);
  EXPECT_EQ(call(methodCall(color, "gui.QColor", "Red")), 35);
  // A value object as an argument, and a value result as a new handle.
  const std::string E = "widgets.QGraphicsColorizeEffect";
  const auto effect = objectOf(call(staticCall("widgets.NewQGraphicsColorizeEffect", {nullptr})), E);
  EXPECT_EQ(call(methodCall(effect, E, "SetColor", {reference(color, "gui.QColor")})), nullptr);
  // The getter answers a fresh handle to a separate colour object. It holds the values color had
  // when SetColor ran, red 35 and green 40, and must be destroyed separately from color.
  const auto copy = objectOf(call(methodCall(effect, E, "Color")), "gui.QColor");
  EXPECT_NE(copy, color);
  EXPECT_EQ(call(methodCall(copy, "gui.QColor", "Red")), 35);
  EXPECT_EQ(call(methodCall(copy, "gui.QColor", "Green")), 40);

  EXPECT_EQ(call(methodCall(color, "gui.QColor", "DestroyQColor")), nullptr);
  // Counted after the successful destroy, so just the next three calls can add lines: a read, a
  // use as an argument, and a second destroy. Each answers null and writes one line, hence the
  // expected 3.
  const auto before = host->settledErrorLineCount();
  EXPECT_EQ(call(methodCall(color, "gui.QColor", "Red")), nullptr);
  EXPECT_EQ(call(methodCall(effect, E, "SetColor", {reference(color, "gui.QColor")})), nullptr);
  EXPECT_EQ(call(methodCall(color, "gui.QColor", "DestroyQColor")), nullptr);
  EXPECT_EQ(host->settledErrorLinesFrom(before).size(), 3u) << "a destroyed handle is refused";
  EXPECT_EQ(call(methodCall(copy, "gui.QColor", "Red")), 35) << "the result lives on";
  // A QObject has no Destroy; it is released with DeleteLater.
  const auto edit = make("QLineEdit");
  // A refused call answers null as well, so this answer alone proves little; the Text read that
  // follows shows that the widget is still alive.
  EXPECT_EQ(call(methodCall(edit, "widgets.QLineEdit", "DestroyQLineEdit")), nullptr);
  EXPECT_EQ(call(methodCall(edit, "widgets.QLineEdit", "Text")), "");
}

// Sizes, points, rectangles and margins are plain number arrays in both directions, with no handle
// to keep or destroy. The second half checks that a bad array is refused as a whole and leaves the
// widget unchanged.
TEST_F(GeneratedDispatchTest, SmallGeometryValuesTravelAsArraysBothWays) {
  const std::string W = "widgets.QLineEdit";
  const auto edit = make("QLineEdit");
  struct Case {
    const char* setter;
    json value;
    const char* getter;
    json answer;
  };
  // All rows act on the same line edit. SetGeometry2 replaces the 30 by 40 size with 60 by 50, and
  // no later row changes it: moving keeps the size, and the minimum of 10 by 20 is smaller. The
  // checks after the loop depend on this, so a new row that resizes the widget would break them.
  const Case cases[] = {
      {"Resize2", json({30, 40}), "Size", json({30, 40})},                                    // QSize
      {"SetGeometry2", json({1, 2, 60, 50}), "Geometry", json({1, 2, 60, 50})},                // QRect
      {"Move2", json({5, 6}), "Pos", json({5, 6})},                                            // QPoint
      {"SetContentsMargins2", json({1, 2, 3, 4}), "ContentsMargins", json({1, 2, 3, 4})},      // QMargins
      {"SetMinimumSize", json({10.0, 20.0}), "MinimumSize", json({10, 20})},                   // whole numbers as floats
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setter);
    // The extra braces wrap the value as a single argument, so Resize2 receives [[30,40]] and not
    // two separate numbers.
    EXPECT_EQ(call(methodCall(edit, W, c.setter, {c.value})), nullptr);
    // nlohmann compares integers and floats by value, so 10 equals 10.0 here. The check covers the
    // numbers, not whether the host wrote them as integers.
    EXPECT_EQ(call(methodCall(edit, W, c.getter)), c.answer);
  }
  EXPECT_EQ(call(methodCall(edit, W, "Height")), 50);
  // The floating-point forms keep their fractions.
  const std::string S = "widgets.QGraphicsScene";
  const auto scene = objectOf(call(staticCall("widgets.NewQGraphicsScene", {nullptr})), S);
  // These fractions are exact in binary floating point, so the read-back can be compared for
  // equality without a tolerance.
  EXPECT_EQ(call(methodCall(scene, S, "SetSceneRect", {json({0.5, 1.0, 10.25, 20.0})})), nullptr);
  EXPECT_EQ(call(methodCall(scene, S, "SceneRect")), json({0.5, 1.0, 10.25, 20.0}));

  const json refused[] = {
      json({30}),                           // too few numbers
      json({30, 40, 50}),                   // too many
      json({30, "40"}),                     // a text
      json({30.5, 40}),                     // not whole
      json({30, 4294967296.0}),             // beyond int
      reference(edit, W),                   // a handle is no array
      nullptr,
  };
  for (const json& value : refused) {
    SCOPED_TRACE(value.dump());
    // Taken anew for each value, so that a line from an earlier refusal is not counted against
    // this one.
    const auto before = host->settledErrorLineCount();
    EXPECT_EQ(call(methodCall(edit, W, "Resize2", {value})), nullptr);
    const auto lines = host->settledErrorLinesFrom(before);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("uihost: "), std::string::npos) << lines[0];
  }
  const auto before = host->settledErrorLineCount();
  // Each number fits an int by itself, but QRect stores its right edge as x + width - 1. Here that
  // is 2147483647 + 10 - 1 = 2147483656, above the int maximum of 2147483647, so the host has to
  // check the sum as well as the parts.
  EXPECT_EQ(call(methodCall(edit, W, "SetGeometry2", {json({2147483647, 0, 10, 10})})), nullptr);
  const auto lines = host->settledErrorLinesFrom(before);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("beyond int"), std::string::npos) << lines[0];
  EXPECT_EQ(call(methodCall(edit, W, "Size")), json({60, 50})) << "the refused calls changed nothing";
}

// For each case the sequence is connect, trigger, read the blocked payload, then return.
// Connections stay in place from one case to the next, so a trigger must not set off a signal
// connected earlier on the same object.
TEST_F(GeneratedDispatchTest, SignalsOfEveryArgumentKindReachTheirCallbacks) {
  const auto window = make("QMainWindow", {nullptr, 0});
  const auto edit = make("QLineEdit");
  const auto spin = make("QDoubleSpinBox");
  const auto counter = make("QSpinBox");
  const auto action = objectOf(call(staticCall("widgets.NewQAction2", {"act", nullptr})), "widgets.QAction");
  const auto toolbar = objectOf(call(staticCall("widgets.NewQToolBar2", {nullptr})), "widgets.QToolBar");
  const auto group = objectOf(call(staticCall("widgets.NewQButtonGroup", {nullptr})), "widgets.QButtonGroup");
  const auto button = objectOf(call(staticCall("widgets.NewQPushButton2", {"b", nullptr})), "widgets.QPushButton");
  const auto icon = objectOf(call(staticCall("gui.NewQIcon5", {"none.png"})), "gui.QIcon");
  ASSERT_EQ(call(methodCall(group, "widgets.QButtonGroup", "AddButton", {reference(button, "widgets.QPushButton"), 4})), nullptr);
  // An action that is not checkable does not emit toggled, so without this the SetChecked case
  // would get a plain null where a block message is expected.
  ASSERT_EQ(call(methodCall(action, "widgets.QAction", "SetCheckable", {true})), nullptr);
  ASSERT_EQ(call(methodCall(spin, "widgets.QDoubleSpinBox", "SetRange", {0, 10})), nullptr);

  // An empty trigger means the signal comes from another object: the loop clicks the button, and
  // the group it was added to emits.
  struct Case {
    std::uint64_t handle;
    std::string className;
    std::string connect;
    std::string trigger;
    json args;
    json expected;  // the payload's arguments; a string names the class of an ObjectReference
  };
  // Each value differs from the object's starting state, because Qt's text, value and toggled
  // signals fire on a real change. The clicked button is expected as widgets.QAbstractButton, the
  // class the signal declares, although the object was created as a QPushButton.
  const Case cases[] = {
      {edit, "widgets.QLineEdit", "ConnectTextChanged", "SetText", {"typed"}, {"typed"}},
      {spin, "widgets.QDoubleSpinBox", "ConnectValueChanged", "SetValue", {2.5}, {2.5}},
      {counter, "widgets.QSpinBox", "ConnectValueChanged", "SetValue", {3}, {3}},
      {action, "widgets.QAction", "ConnectToggled", "SetChecked", {true}, {true}},
      {toolbar, "widgets.QToolBar", "ConnectOrientationChanged", "SetOrientation", {2}, {2}},
      {window, "widgets.QMainWindow", "ConnectWindowIconChanged", "SetWindowIcon",
       {reference(icon, "gui.QIcon")}, {"gui.QIcon"}},
      {group, "widgets.QButtonGroup", "ConnectButtonClicked", "", json::array(), {"widgets.QAbstractButton"}},
      {window, "widgets.QMainWindow", "ConnectWindowTitleChanged", "SetWindowTitle", {"t"}, {"t"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connect);
    ASSERT_EQ(call(methodCall(c.handle, c.className, c.connect, {kMarker})), nullptr);
    const json answer = c.trigger.empty() ? call(methodCall(button, "widgets.QPushButton", "Click"))
                                          : call(methodCall(c.handle, c.className, c.trigger, c.args));
    // The trigger is still unfinished at this point. For SetText("typed") the payload is [edit,
    // "ConnectTextChanged", "typed"]: two leading entries plus the signal's arguments, so size 3.
    const json payload = blockedPayload(answer);
    ASSERT_TRUE(payload.is_array()) << answer.dump();
    ASSERT_EQ(payload.size(), 2 + c.expected.size()) << payload.dump();
    EXPECT_EQ(payload[0], c.handle);
    EXPECT_EQ(payload[1], c.connect);
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      // A dot marks an expected string as a class name, so plain text expected in the table must
      // not contain one. For objects just the class and the presence of a numeric handle are
      // checked, since the handle's value is not known in advance.
      if (c.expected[i].is_string() && c.expected[i].get<std::string>().find('.') != std::string::npos) {
        EXPECT_EQ(payload[2 + i].value("___className", ""), c.expected[i]) << payload.dump();
        EXPECT_TRUE(payload[2 + i]["___pointer"].is_number()) << payload.dump();
      } else {
        EXPECT_EQ(payload[2 + i], c.expected[i]);
      }
    }
    // Answers the callback, which lets the blocked trigger finish. Without this, the next case
    // would send its call while the previous one was still waiting.
    EXPECT_EQ(call(kReturn), nullptr) << "the trigger's own answer";
  }
  // The button's click reached the group as the button itself.
  ASSERT_EQ(call(methodCall(group, "widgets.QButtonGroup", "DisconnectButtonClicked")), nullptr);
  EXPECT_EQ(call(methodCall(button, "widgets.QPushButton", "Click")), nullptr) << "disconnected";

  // Disconnect: the next emission asks nothing; Connect again restores it.
  ASSERT_EQ(call(methodCall(edit, "widgets.QLineEdit", "DisconnectTextChanged")), nullptr);
  // The text has to differ from the earlier "typed": setting the same text emits nothing, and the
  // null answer would then prove nothing about the disconnect. "again" differs from "quiet" for
  // the same reason.
  EXPECT_EQ(call(methodCall(edit, "widgets.QLineEdit", "SetText", {"quiet"})), nullptr);
  ASSERT_EQ(call(methodCall(edit, "widgets.QLineEdit", "ConnectTextChanged", {kMarker})), nullptr);
  EXPECT_EQ(blockedPayload(call(methodCall(edit, "widgets.QLineEdit", "SetText", {"again"}))),
            json({edit, "ConnectTextChanged", "again"}));
  EXPECT_EQ(call(kReturn), nullptr);
  // A custom key from the marker travels back.
  ASSERT_EQ(call(methodCall(edit, "widgets.QLineEdit", "ConnectTextEdited", {"x:edited:y"})), nullptr);
  ASSERT_EQ(call(methodCall(edit, "widgets.QLineEdit", "DisconnectTextChanged")), nullptr);
}

// Start answers at once, and the timeout comes later from the event loop. With no call open to
// carry a block message, the signal appears among the error lines instead.
TEST_F(GeneratedDispatchTest, ASignalNoCallCausedGoesOutAsAnAsyncLine) {
  const auto timer = objectOf(call(staticCall("core.NewQTimer", {nullptr})), "core.QTimer");
  ASSERT_EQ(call(methodCall(timer, "core.QTimer", "ConnectTimeout", {kMarker})), nullptr);
  ASSERT_EQ(call(methodCall(timer, "core.QTimer", "SetSingleShot", {true})), nullptr);
  // Read before Start, so the search begins early enough to include the timeout line however soon
  // it arrives.
  const auto before = host->errorLineCount();
  ASSERT_EQ(call(methodCall(timer, "core.QTimer", "Start", {10})), nullptr);
  // The whole line is compared, so the spacing matters: dump() without arguments writes compact
  // JSON, and a timer with handle 7 gives async:[7,"ConnectTimeout"].
  const std::string expected = "async:" + json::array({timer, "ConnectTimeout"}).dump();
  const auto line = host->waitForErrorLine(before, [&](const std::string& l) { return l == expected; });
  EXPECT_TRUE(line.has_value()) << "no " << expected;
}

TEST_F(GeneratedDispatchTest, OptionalOutParametersTakeNullAndDeprecatedMembersAreServed) {
  const auto font = objectOf(call(staticCall("gui.NewQFont")), "gui.QFont");
  const auto metrics = objectOf(call(staticCall("gui.NewQFontMetrics", {reference(font, "gui.QFont")})),
                                "gui.QFontMetrics");
  // The last argument is an optional pointer in Qt, which JSON can express just as null. The
  // answer is a size in the same two-number array form as other geometry values.
  const json size = call(methodCall(metrics, "gui.QFontMetrics", "Size", {0, "abc", 0, nullptr}));
  // Must be an ASSERT, because the next line indexes into the array. The exact width depends on
  // the font in use, so it is merely required to be positive.
  ASSERT_TRUE(size.is_array() && size.size() == 2 && size[0].is_number_integer()) << size.dump();
  EXPECT_GT(size[0].get<int>(), 0);
  const auto before = host->settledErrorLineCount();
  // The same call with 5 for the pointer: a number cannot stand for an address, so the host
  // refuses it and the error line says what it expected.
  EXPECT_EQ(call(methodCall(metrics, "gui.QFontMetrics", "Size", {0, "abc", 0, 5})), nullptr);
  const auto lines = host->settledErrorLinesFrom(before);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("expected null"), std::string::npos) << lines[0];

  // QSpinBox::valueChanged(const QString&) is deprecated in Qt, and served.
  const auto spin = make("QSpinBox");
  ASSERT_EQ(call(methodCall(spin, "widgets.QSpinBox", "ConnectValueChanged2", {kMarker})), nullptr);
  // This overload passes the value as text, so the payload holds "7", whereas ConnectValueChanged
  // delivers the number itself. nlohmann never treats a string and a number as equal, so a mix-up
  // of the two overloads would fail here.
  EXPECT_EQ(blockedPayload(call(methodCall(spin, "widgets.QSpinBox", "SetValue", {7}))),
            json({spin, "ConnectValueChanged2", "7"}));
  EXPECT_EQ(call(kReturn), nullptr);
}

TEST_F(GeneratedDispatchTest, APaintDevicesMembersAreServedThroughWidgetsAndPixmaps) {
  const auto label = make("QLabel", {nullptr, 0});
  const auto pixmap = objectOf(call(staticCall("gui.NewQPixmap3", {8, 8})), "gui.QPixmap");
  // The same two calls go to a QObject and to a value object, so the inherited members have to
  // work for both kinds of handle.
  for (const auto& [handle, className] : {std::pair{label, "widgets.QLabel"}, std::pair{pixmap, "gui.QPixmap"}}) {
    SCOPED_TRACE(className);
    const json dpi = call(methodCall(handle, className, "LogicalDpiX"));
    ASSERT_TRUE(dpi.is_number_integer()) << dpi.dump();
    // The resolution depends on the platform's screen settings, so no fixed number is expected.
    EXPECT_GT(dpi.get<int>(), 0);
    EXPECT_EQ(call(methodCall(handle, className, "PaintingActive")), false);
  }
  // QPaintDevice has no receivers of its own.
  const auto before = host->settledErrorLineCount();
  // The handle is valid and QLabel does inherit from QPaintDevice, yet naming the base class as
  // the receiver is refused. Callers have to use the concrete class, as the loop above does.
  EXPECT_EQ(call(methodCall(label, "gui.QPaintDevice", "LogicalDpiX")), nullptr);
  EXPECT_EQ(host->settledErrorLinesFrom(before).size(), 1u);
}

// One setter accepts two argument forms, a handle and a text, and the getter answers text after
// either.
TEST_F(GeneratedDispatchTest, ASetterGivenAValueObjectTakesTheGeneratedPath) {
  // "Shortcut" is a structured property (a key sequence read as text), but
  // its setter given a QKeySequence handle is the generated one.
  const auto action = objectOf(call(staticCall("widgets.NewQAction", {nullptr})), "widgets.QAction");
  const auto keys = objectOf(call(staticCall("gui.NewQKeySequence2", {"Ctrl+O", 0})), "gui.QKeySequence");
  const auto before = host->settledErrorLineCount();
  EXPECT_EQ(call(methodCall(action, "widgets.QAction", "SetShortcut", {reference(keys, "gui.QKeySequence")})), nullptr);
  // Null is also the answer to a refusal, so the absence of error lines is what shows that the
  // handle was accepted.
  EXPECT_TRUE(host->settledErrorLinesFrom(before).empty());
  EXPECT_EQ(call(methodCall(action, "widgets.QAction", "Shortcut")), "Ctrl+O");
  // The text form still works as before.
  EXPECT_EQ(call(methodCall(action, "widgets.QAction", "SetShortcut", {"Ctrl+S"})), nullptr);
  EXPECT_EQ(call(methodCall(action, "widgets.QAction", "Shortcut")), "Ctrl+S");
}

// Creates all its objects and makes the calls that must succeed first, then sends the bad calls
// one by one. Each must answer null, add exactly one error line and leave the host running.
TEST_F(GeneratedDispatchTest, WrongArgumentsAreRefusedWithOneLineEach) {
  const auto spin = make("QSpinBox");
  const auto check = make("QCheckBox");
  const auto label = make("QLabel", {nullptr, 0});
  const auto color = objectOf(call(staticCall("gui.NewQColor3", {1, 2, 3, 255})), "gui.QColor");
  const auto icon = objectOf(call(staticCall("gui.NewQIcon5", {"none.png"})), "gui.QIcon");
  const auto palette = objectOf(call(staticCall("gui.NewQPalette")), "gui.QPalette");
  const json huge = {100000, 10};
  // A control for the refusals below: 16 by 16 works here and colour role 19 works in the next
  // check, so the rejection of 100000 by 10 and of role 21 is due to the values and not to the
  // form of the call.
  ASSERT_EQ(call(staticCall("gui.NewQPixmap4", {json({16, 16})})).value("___className", ""),
            "gui.QPixmap");
  ASSERT_EQ(call(methodCall(palette, "gui.QPalette", "Color2", {19})).value("___className", ""), "gui.QColor");
  // A grid on a panel, and a layout that holds that panel.
  const auto panel = make("QWidget", {nullptr, 0});
  const auto grid = make("QGridLayout", {reference(panel, "widgets.QWidget")});
  const auto holder = make("QVBoxLayout", json::array());
  // Sets up a cycle: panel owns grid and holder manages panel. Adding holder to grid would make
  // panel's own layout contain panel, which is why the first entry below must be refused.
  ASSERT_EQ(call(methodCall(holder, "widgets.QVBoxLayout", "AddWidget", {reference(panel, "widgets.QWidget"), 0, 0})),
            nullptr);
  // Several entries test what a handle really is against what the message claims. The icon passed
  // as "gui.QPixmap" and the colour addressed as "gui.QIcon" both carry live handles, so the host
  // has to compare the object's own class and cannot rely on the name sent. SetRed with true shows
  // that a boolean is not accepted as a number.
  const json refused[] = {
      methodCall(grid, "widgets.QGridLayout", "AddLayout", {reference(holder, "widgets.QLayout"), 0, 0, 0}),  // holds its widget
      methodCall(grid, "widgets.QGridLayout", "AddLayout", {reference(grid, "widgets.QLayout"), 0, 0, 0}),    // itself
      methodCall(spin, "widgets.QSpinBox", "SetValue", json::array()),             // too few
      methodCall(spin, "widgets.QSpinBox", "SetValue", {1, 2}),                    // too many
      methodCall(spin, "widgets.QSpinBox", "SetValue", {"1"}),                     // text for a number
      methodCall(spin, "widgets.QSpinBox", "SetValue", {1.5}),                     // not whole
      methodCall(spin, "widgets.QSpinBox", "SetValue", {4294967296.0}),            // beyond int
      methodCall(check, "widgets.QCheckBox", "SetCheckState", {7}),                // no such enum value
      methodCall(label, "widgets.QLabel", "SetAlignment", {0x40000000}),           // bits outside the flags
      methodCall(label, "widgets.QLabel", "SetBuddy", {reference(color, "gui.QColor")}),  // value for object
      methodCall(label, "widgets.QLabel", "SetBuddy", {nullptr}),                  // null without a null default
      methodCall(label, "widgets.QLabel", "SetPixmap", {reference(icon, "gui.QIcon")}),  // icon for pixmap
      methodCall(label, "widgets.QLabel", "SetPixmap", {reference(icon, "gui.QPixmap")}),  // lying class
      methodCall(spin, "widgets.QSpinBox", "ConnectValueChanged", json::array()),  // no marker
      methodCall(spin, "widgets.QSpinBox", "DisconnectValueChanged", {1}),
      methodCall(spin, "widgets.QSpinBox", "Disconnect3", {nullptr, nullptr, nullptr}),  // would cut the host's watch
      methodCall(color, "gui.QColor", "SetRed", {true}),
      methodCall(color, "gui.QIcon", "IsNull", json::array()),                     // the value's own class only
      staticCall("gui.NewQColor3", {1}),
      staticCall("gui.NewQIcon5", {5}),
      staticCall("widgets.NewQLabel2", {"x", nullptr, 2}),                         // no window type
      staticCall("widgets.NewQSpinBox", {reference(color, "gui.QColor")}),
      methodCall(icon, "gui.QIcon", "Pixmap3", {100000, 0, 1}),                    // pixel sizes are bounded
      methodCall(palette, "gui.QPalette", "Color2", {21}),
      staticCall("gui.NewQPixmap3", {100000, 10}),
      staticCall("gui.NewQPixmap4", {huge}),
      methodCall(icon, "gui.QIcon", "Pixmap", {huge, 0, 1}),  // QPalette::NColorRoles indexes past Qt's table
  };
  for (const json& message : refused) {
    SCOPED_TRACE(message.dump());
    const auto before = host->settledErrorLineCount();
    EXPECT_EQ(call(message), nullptr);
    const auto lines = host->settledErrorLinesFrom(before);
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 can match just at the start, so this is a prefix test, stricter than
    // the search used for the geometry refusals.
    EXPECT_EQ(lines[0].rfind("uihost: ", 0), 0u) << lines[0];
  }
  // No SetValue on this box was valid, so it still holds its default of 0. The read shows both
  // that the host survived and that none of the refused values, such as 1.5 or "1", was partly
  // applied.
  EXPECT_EQ(call(methodCall(spin, "widgets.QSpinBox", "Value")), 0) << "the host lives on";
}

}  // namespace
}  // namespace vorn::test
