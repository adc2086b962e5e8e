// The host's rules checked in-process, without a server: which classes it
// exposes and under which wire names, how messages are decoded and
// arguments converted, the callback key, and the defusing of log text.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLine>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <string>

#include "host/routing/call_message.h"
#include "host/routing/host_log.h"
#include "host/routing/json_nesting.h"
#include "host/server/launch_token.h"
#include "host/routing/object_table.h"
#include "host/server/request_gate.h"
#include "host/callbacks/signal_connections.h"
#include "host/operations/value_conversion.h"
#include "host/routing/wire_class.h"

// Qt's font set-up keeps fontconfig data for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace vorn::uihost {
namespace {

using json = nlohmann::json;

// Wire names carry the module before the dot, so the lookup back to a Qt class fails, with an
// empty string, when either the module or the class does not fit.
TEST(HostRulesTest, MapsQtClassesToTheirNearestRegisteredWireName) {
  EXPECT_EQ(wireClassOf(&QMenuBar::staticMetaObject), "widgets.QMenuBar");
  EXPECT_EQ(wireClassOf(&QMainWindow::staticMetaObject), "widgets.QMainWindow");
  EXPECT_EQ(wireClassOf(&QTimer::staticMetaObject), "core.QTimer");
  EXPECT_EQ(wireClassOf(&QObject::staticMetaObject), "core.QObject");
  EXPECT_EQ(qtClassOfWire("widgets.QLabel"), "QLabel");
  EXPECT_EQ(qtClassOfWire("core.QLabel"), "") << "a class lives in one module only";
  EXPECT_EQ(qtClassOfWire("widgets.QNoSuchThing"), "");
  // The search goes up through the superclasses: QLabel, QFrame, QWidget. QMainWindow is not among
  // them, which gives null.
  EXPECT_EQ(findInChain(&QLabel::staticMetaObject, "QWidget"), &QWidget::staticMetaObject);
  EXPECT_EQ(findInChain(&QLabel::staticMetaObject, "QMainWindow"), nullptr);
}

TEST(HostRulesTest, RestrictsClassesThatReachFilesProcessesThreadsOrSettings) {
  // QIODevice stands here beside its subclasses QFile and QProcess, so the base class itself must
  // count as restricted too. The second list guards against a rule so wide that ordinary widgets,
  // actions and timers fall under it.
  const QMetaObject* restricted[] = {&QFile::staticMetaObject, &QIODevice::staticMetaObject,
                                     &QProcess::staticMetaObject, &QSettings::staticMetaObject,
                                     &QFileDialog::staticMetaObject, &QFileSystemModel::staticMetaObject,
                                     &QThread::staticMetaObject};
  for (const QMetaObject* meta : restricted) EXPECT_TRUE(isRestrictedClass(meta)) << meta->className();
  const QMetaObject* open[] = {&QLabel::staticMetaObject, &QMainWindow::staticMetaObject,
                               &QAction::staticMetaObject, &QTimer::staticMetaObject};
  for (const QMetaObject* meta : open) EXPECT_FALSE(isRestrictedClass(meta)) << meta->className();
}

TEST(HostRulesTest, DecodesTheThreeMessageShapesAndRefusesOthers) {
  // The second element tells these two shapes apart: an empty string for a static call, a handle
  // for a method. A static call's fourth element is an empty string and does not become an
  // argument, so args starts at "t".
  CallMessage s = parseCallMessage(json::parse(R"(["","","widgets.NewQLabel2","","t",null,0])"));
  EXPECT_EQ(s.kind, CallMessage::Kind::Static);
  EXPECT_EQ(s.operation, "widgets.NewQLabel2");
  EXPECT_EQ(s.args, json::parse(R"(["t",null,0])"));

  // The handle may be written as a float as long as it is whole: 7.0 is taken as 7, while 7.5 is
  // refused below.
  CallMessage m = parseCallMessage(json::parse(R"(["",7.0,"widgets.QLabel","SetText","x"])"));
  EXPECT_EQ(m.kind, CallMessage::Kind::Method);
  EXPECT_EQ(m.handle, 7u);
  EXPECT_EQ(m.className, "widgets.QLabel");
  EXPECT_EQ(m.args, json::array({"x"}));

  CallMessage r = parseCallMessage(json::parse(R"(["___return","{\"a\":1}"])"));
  EXPECT_EQ(r.kind, CallMessage::Kind::Return);
  EXPECT_EQ(r.returnText, "{\"a\":1}");
  EXPECT_EQ(r.args, json::array());

  // Without arguments, and from a body that is kept (copied) or given up (moved).
  const json bare = json::parse(R"(["",7,"widgets.QLabel","Show"])");
  EXPECT_EQ(parseCallMessage(bare).args, json::array());
  EXPECT_EQ(parseCallMessage(json(bare)).args, json::array());
  const json nested = json::parse(R"(["",7,"widgets.QLabel","SetText",["a",{"b":[1]}],null])");
  EXPECT_EQ(parseCallMessage(nested).args, json::parse(R"([["a",{"b":[1]}],null])"));
  EXPECT_EQ(parseCallMessage(json(nested)).args, json::parse(R"([["a",{"b":[1]}],null])"));
  EXPECT_EQ(CallMessage().args, json::array());

  // Every text here is valid JSON, so the throw comes from parseCallMessage and not from
  // json::parse. Among the handles, 0 is refused, as is 9007199254740993, which is 2^53 + 1 and
  // has no exact double.
  const char* refused[] = {
      "null", "[]", "{}", R"([1,2,3,4])", R"(["x","","op",""])", R"(["","","op"])",
      R"(["","","","" ])", R"(["","","op","x"])", R"(["",0,"widgets.QLabel","Show"])",
      R"(["",7.5,"widgets.QLabel","Show"])", R"(["",9007199254740993,"widgets.QLabel","Show"])",
      R"(["",true,"widgets.QLabel","Show"])", R"(["",7,5,"Show"])", R"(["___return"])",
      R"(["___return",1])", R"(["___return","",""])"};
  for (const char* text : refused) {
    EXPECT_THROW(parseCallMessage(json::parse(text)), CallRefused) << text;
  }
}

// A marker with colons carries its own key, the part between the first and second colon or up to
// the end: "first:second:third" gives "second" and "only:" gives an empty key. Without a colon the
// first argument is the key.
TEST(HostRulesTest, TakesTheCallbackKeyFromTheMarker) {
  struct Case {
    const char* marker;
    const char* key;
  } cases[] = {{"___REMOTE_CALLBACK___", "ConnectClicked"},
               {"first:second:third", "second"},
               {"only:", ""},
               {":after", "after"}};
  for (const Case& c : cases) EXPECT_EQ(callbackKeyOf("ConnectClicked", c.marker), c.key) << c.marker;
}

// "sync:" and "async:" lose their colon to a semicolon wherever they occur, not only at the start.
// Each line break or tab becomes one space, so "\r\t" leaves two.
TEST(HostRulesTest, DefusesCallbackMarkersAndLineBreaksInLogText) {
  struct Case {
    std::string in, out;
  } cases[] = {{"plain", "plain"},
               {"async:[1]", "async;[1]"},
               {"sync:sync:", "sync;sync;"},
               {"a\nb\r\tc", "a b  c"},
               {"async:\nsync:", "async; sync;"}};
  for (const Case& c : cases) EXPECT_EQ(sanitizeLogText(c.in), c.out) << c.in;
  const std::string longText(5000, 'x');
  EXPECT_LE(sanitizeLogText(longText).size(), 1003u);
  // Never cut inside a UTF-8 sequence.
  std::string accents;
  // Each pass adds one two-byte character, 1600 bytes in all, which is enough to force a cut. With
  // the dots taken off, an odd number of bytes would mean that half a character was left.
  for (int i = 0; i < 800; ++i) accents += "\xC3\xA9";
  const std::string cut = sanitizeLogText(accents);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  EXPECT_EQ((cut.size() - 3) % 2, 0u);
}

// Tests that use widgets need a QApplication before the first QWidget is built, hence the fixture.
// The application is shared by the suite, while each test has its own table, so handles start at 1
// again in each.
class ConversionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // static.
    static int argc = 1;
    static char name[] = "host_rules_test";
    static char* argv[] = {name, nullptr};
    // Set before the application is built, as Qt picks its platform plugin then; offscreen needs
    // no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (QApplication::instance() == nullptr) app = new QApplication(argc, argv);
  }
  static inline QApplication* app = nullptr;
  ObjectTable table;
};

TEST_F(ConversionTest, ObjectsKeepOneHandleAndRestrictedOnesAreNeverHandedOut) {
  QLabel label;
  const json first = answerObject(&label, table);
  EXPECT_EQ(first, json({{"___className", "widgets.QLabel"}, {"___pointer", 1}}));
  // Asking under another class name changes only the name in the answer; the object keeps handle
  // 1.
  EXPECT_EQ(answerObject(&label, table, "widgets.QWidget"),
            json({{"___className", "widgets.QWidget"}, {"___pointer", 1}}));
  QFile file;
  EXPECT_THROW(answerObject(&file, table), CallRefused);
  EXPECT_EQ(answerObject(nullptr, table), nullptr);

  // A handle is never reused, even when Qt deletes the object.
  auto* gone = new QTimer;
  // The table keeps the entry after the deletion with a null object, so find still returns
  // something to dereference and an old handle cannot come to mean a new object.
  const auto goneHandle = answerObject(gone, table)["___pointer"].get<std::uint64_t>();
  delete gone;
  EXPECT_EQ(table.find(goneHandle)->object, nullptr);
  QTimer next;
  EXPECT_GT(answerObject(&next, table)["___pointer"].get<std::uint64_t>(), goneHandle);
}

TEST_F(ConversionTest, ConvertsArgumentsByMetaTypeAndRefusesMisfits) {
  QLabel label;
  // This takes handle 1, on which two rows of bad rely: 99 names no entry, and 1 under
  // widgets.QPushButton names an object of another class.
  const json ref = answerObject(&label, table);
  struct Good {
    json value;
    int type;
    QVariant expected;
  } good[] = {{true, QMetaType::Bool, QVariant(true)},
              {7.0, QMetaType::Int, QVariant(7)},
              {-3, QMetaType::LongLong, QVariant(qlonglong(-3))},
              {0.25, QMetaType::Double, QVariant(0.25)},
              {"t", QMetaType::QString, QVariant(QString("t"))},
              {json({3, 4}), QMetaType::QSize, QVariant(QSize(3, 4))},
              {json({1, 2, 3, 4}), QMetaType::QRect, QVariant(QRect(1, 2, 3, 4))},
              {json({0.5, 2}), QMetaType::QPointF, QVariant(QPointF(0.5, 2))},
              {json({1, 2, 3, 4}), QMetaType::QLine, QVariant(QLine(1, 2, 3, 4))},
              {"#ff0000", QMetaType::QColor, QVariant(QColor(Qt::red))}};
  for (const Good& g : good) {
    EXPECT_EQ(variantFromJson(g.value, g.type, table, "arg"), g.expected) << g.value.dump();
  }
  QVariant widget = variantFromJson(ref, qMetaTypeId<QWidget*>(), table, "arg");
  EXPECT_EQ(widget.value<QWidget*>(), &label);
  EXPECT_EQ(variantFromJson(nullptr, qMetaTypeId<QWidget*>(), table, "arg").value<QWidget*>(), nullptr);

  struct Bad {
    json value;
    int type;
  } bad[] = {{1, QMetaType::Bool},          {2.5, QMetaType::Int},
             {4294967296.0, QMetaType::Int}, {-1, QMetaType::UInt},
             {"7", QMetaType::Int},          {5, QMetaType::QString},
             {json({1}), QMetaType::QSize},  {"nocolour", QMetaType::QColor},
             {json({1.5, 2}), QMetaType::QPoint}, {json({2147483647, 0, 2, 1}), QMetaType::QRect},
             {ref, qMetaTypeId<QMainWindow*>()},
             {json({{"___className", "widgets.QLabel"}, {"___pointer", 99}}), qMetaTypeId<QWidget*>()},
             {json({{"___className", "widgets.QPushButton"}, {"___pointer", 1}}), qMetaTypeId<QWidget*>()},
             {"x", QMetaType::QVariantMap}};
  // The less plain misfits: 4294967296.0 is whole but is 2^32, beyond int; [2147483647, 0, 2, 1]
  // has four valid ints, yet its right edge, x + width - 1 = 2147483648, does not fit; ref is a
  // live label but no QMainWindow.
  for (const Bad& b : bad) {
    EXPECT_THROW(variantFromJson(b.value, b.type, table, "arg"), CallRefused) << b.value.dump();
  }
}

TEST_F(ConversionTest, WritesResultsBackAsJson) {
  EXPECT_EQ(jsonFromVariant(QVariant(QSize(5, 6)), table), json({5, 6}));
  EXPECT_EQ(jsonFromVariant(QVariant(QPoint(-1, 2)), table), json({-1, 2}));
  // The same arrays as the dispatch answers: rectangles as [x, y, width, height].
  EXPECT_EQ(jsonFromVariant(QVariant(QRectF(0.5, 1, 2, 3)), table), json({0.5, 1.0, 2.0, 3.0}));
  EXPECT_EQ(jsonFromVariant(QVariant(QLineF(1, 2, 3, 4.5)), table), json({1.0, 2.0, 3.0, 4.5}));
  // A QRect built from two corners includes both: the width is 2147483647 - (-2147483648) + 1 =
  // 4294967296. The minimum is spelled -2147483647 - 1 because 2147483648 does not fit an int.
  EXPECT_EQ(jsonFromVariant(QVariant(QRect(QPoint(-2147483647 - 1, 0), QPoint(2147483647, 0))), table),
            json({-2147483647 - 1, 0, 4294967296LL, 1}))
      << "a width beyond int is counted in 64 bits";
  EXPECT_EQ(jsonFromVariant(QVariant(QStringList{"a", "b"}), table), json({"a", "b"}));
  EXPECT_EQ(jsonFromVariant(QVariant(), table), nullptr);
  const json pixmap = jsonFromVariant(QVariant(QPixmap()), table);
  EXPECT_EQ(pixmap["___className"], "gui.QPixmap");
  EXPECT_THROW(jsonFromVariant(QVariant(QVariantMap{}), table), CallRefused);
}

// Depth counts both brackets and braces: in [[1],{"a":[2]}] the 2 lies in an array in an object in
// an array, so 3 is the smallest limit that holds. The text need not be valid JSON, as the
// unclosed and stray brackets show.
TEST(HostRulesTest, MeasuresNestingWithoutCountingBracketsInStrings) {
  struct Case {
    std::string text;
    std::size_t limit;
    bool within;
  } cases[] = {
      {"", 0, true},
      {"5", 0, true},
      {"[]", 0, false},
      {"[]", 1, true},
      {"[[1],{\"a\":[2]}]", 2, false},
      {"[[1],{\"a\":[2]}]", 3, true},
      {std::string(512, '[') + std::string(512, ']'), 512, true},
      {std::string(513, '[') + std::string(513, ']'), 512, false},
      {"[\"[[[[\"]", 1, true},                   // brackets inside a string
      {"[\"\\\"[[[\"]", 1, true},               // an escaped quote keeps the string open
      {"[\"\\\\\",[[]]]", 2, false},           // an escaped backslash closes it
      {"]]]]][[", 2, true},                        // stray closers do not go below zero
      {std::string(300000, '['), 512, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nestingWithin(c.text, c.limit), c.within) << c.text.substr(0, 40) << " limit " << c.limit;
  }
}

// The scheme name is matched in either case and blanks around the token are dropped. A missing
// blank after the scheme, or no token behind it, gives no value at all rather than an empty token.
TEST(HostRulesTest, ReadsBearerTokensAndComparesThemWhole) {
  EXPECT_EQ(bearerToken("Bearer abc"), "abc");
  EXPECT_EQ(bearerToken("  bEARER \tabc  "), "abc");
  for (const char* refused : {"", "Bearer", "Bearer ", "Bearerabc", "Basic abc", "abc"}) {
    EXPECT_FALSE(bearerToken(refused).has_value()) << refused;
  }
  const std::string token(64, 'a');
  EXPECT_TRUE(tokenMatches(token, token));
  EXPECT_FALSE(tokenMatches(token, std::string(63, 'a') + "b"));
  EXPECT_FALSE(tokenMatches(token, std::string(63, 'a')));
  EXPECT_FALSE(tokenMatches(token, token + "a"));
  EXPECT_FALSE(tokenMatches(token, ""));
}

TEST(HostRulesTest, TheGateAsksForTheTokenFirstThenForALocalOrigin) {
  const std::string token(64, '7');
  const std::string bearer = "Bearer " + token;
  const std::string other = "Bearer " + std::string(64, '8');
  const RequestGate withToken{token, 8000};
  // With no token set, the Authorization header does not decide: the row with other passes. Host
  // and Origin are still checked.
  const RequestGate withoutToken{std::nullopt, 8000};
  struct Case {
    const RequestGate* gate;
    RequestCredentials request;
    int status;
  } cases[] = {
      {&withToken, {"127.0.0.1:8000", std::nullopt, bearer}, 0},
      {&withToken, {"localhost:8000", std::nullopt, bearer}, 0},
      {&withToken, {"127.0.0.1:8000", std::nullopt, std::nullopt}, 401},
      {&withToken, {"127.0.0.1:8000", std::nullopt, other}, 401},
      {&withToken, {"evil.example:8000", "http://evil.example", std::nullopt}, 401},
      {&withToken, {"127.0.0.1:8000", "http://127.0.0.1:8000", bearer}, 403},
      {&withToken, {"evil.example:8000", std::nullopt, bearer}, 403},
      {&withToken, {std::nullopt, std::nullopt, bearer}, 403},
      {&withoutToken, {"127.0.0.1:8000", std::nullopt, std::nullopt}, 0},
      {&withoutToken, {"127.0.0.1:8000", std::nullopt, other}, 0},
      {&withoutToken, {"127.0.0.1:8001", std::nullopt, std::nullopt}, 403},
      {&withoutToken, {"127.0.0.1:8000", "null", std::nullopt}, 403},
      // The Host names this port exactly.
      {&withoutToken, {"localhost:8000", std::nullopt, std::nullopt}, 0},
      {&withoutToken, {"127.0.0.1:800", std::nullopt, std::nullopt}, 403},
      {&withoutToken, {"127.0.0.1:80000", std::nullopt, std::nullopt}, 403},
      {&withoutToken, {"127.0.0.1:08000", std::nullopt, std::nullopt}, 403},
      {&withoutToken, {"127.0.0.1", std::nullopt, std::nullopt}, 403},
      {&withoutToken, {"127.0.0.1;8000", std::nullopt, std::nullopt}, 403},
      {&withoutToken, {"localhost:8000 ", std::nullopt, std::nullopt}, 403},
      {&withoutToken, {"LOCALHOST:8000", std::nullopt, std::nullopt}, 403},
      {&withoutToken, {"127.0.0.10:8000", std::nullopt, std::nullopt}, 403},
      {&withoutToken, {"", std::nullopt, std::nullopt}, 403},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusalStatus(*c.gate, c.request), c.status)
        << (c.gate->token ? "token; " : "no token; ") << c.request.host.value_or("<no host>") << " "
        << c.request.origin.value_or("<no origin>") << " " << c.request.authorization.value_or("<no auth>");
  }
}

}  // namespace
}  // namespace vorn::uihost
