/*
 * Converts JSON arguments to Qt values and Qt results back to JSON for the generated dispatch, and
 * connects, delivers and disconnects signals. QObjects, items and value objects travel as
 * references: the readers look them up in the ObjectTable, and the writers answer with a handle
 * from it. Variants are walked recursively in both directions. Connecting and disconnecting must
 * arrive at the same operation name, because the connections are held under it.
 */
#include "host/operations/generated_call.h"

#include <QCoreApplication>
#include <QLayout>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

#include "protocol/protocol_constants.h"
#include "host/routing/host_log.h"
#include "host/routing/wire_class.h"

namespace vorn::uihost {

using json = nlohmann::json;

namespace {
[[noreturn]] void refuse(std::string_view what, std::string_view problem) {
  throw CallRefused(std::string(what) + ": " + std::string(problem));
}
constexpr int kMaxPixelSide = 4096;
constexpr std::size_t kMaxCallbackKeyBytes = 256;
constexpr int kMaxVariantDepth = 32;
}  // namespace

bool readBool(const json& value, std::string_view what) { return boolArg(value, what); }

int readPixelSide(const json& value, std::string_view what) {
  return static_cast<int>(integerArg(value, what, -1, kMaxPixelSide));
}

double readPixelLength(const json& value, std::string_view what) {
  const double length = numberArg(value, what);
  // Fractions within the bounds pass: -0.5 is accepted, 4096.5 is refused.
  if (length < -1 || length > kMaxPixelSide) refuse(what, "number out of range");
  return length;
}

void refuseLargePixelSize(double width, double height, std::string_view what) {
  // One side past the bound refuses the pair. Negative sides pass, so an unset QSize(-1, -1) still
  // reaches Qt.
  if (width > kMaxPixelSide || height > kMaxPixelSide) refuse(what, "size out of range");
}

double readFloat(const json& value, std::string_view what) { return numberArg(value, what); }

Qt::WindowFlags readWindowFlags(const json& value, std::string_view what) {
  const Qt::WindowFlags flags(static_cast<int>(integerArg(value, what)));
  // The type is a number in the low bits, not a set of flags: Qt::Popup is 9 and contains the 1 of
  // Qt::Window. It is therefore masked out and compared whole, so a bare 2 is refused although
  // Qt::Dialog (3) contains it. Hint bits outside the mask are returned as they came.
  switch (static_cast<Qt::WindowType>(static_cast<int>(flags & Qt::WindowType_Mask))) {
    case Qt::Widget: case Qt::Window: case Qt::Dialog: case Qt::Sheet: case Qt::Drawer:
    case Qt::Popup: case Qt::Tool: case Qt::ToolTip: case Qt::SplashScreen:
    case Qt::SubWindow: case Qt::ForeignWindow: case Qt::CoverWindow:
      return flags;
    case Qt::Desktop:
      // The desktop widget's own type: an input dialog made with it read
      // the desktop it was taken for, through null.
      refuse(what, "the desktop window type is the desktop widget's alone");
    default:
      refuse(what, std::to_string(static_cast<int>(flags & Qt::WindowType_Mask)) + " is not a window type");
  }
}

QString readText(const json& value, std::string_view what) { return textArg(value, what); }

QString readBoundedText(const json& value, std::string_view what, TextBound bound) {
  return boundedTextArg(value, what, bound);
}

QByteArray readBytes(const json& value, std::string_view what) {
  if (!value.is_string()) refuse(what, "expected a Base64 text");
  const auto& text = value.get_ref<const std::string&>();
  // Without the abort option Qt skips characters outside the alphabet and would hand on bytes the
  // program never sent. An empty text decodes to an empty array.
  auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) refuse(what, "not a Base64 text");
  return *decoded;
}

QStringList readTextList(const json& value, std::string_view what) {
  return readList<QStringList>(value, what, [what](const json& e) { return textArg(e, what); });
}

namespace {
QVariant variantOf(const json& value, const ObjectTable& table, std::string_view what, int depth) {
  // Bounds the recursion, and with it the stack. The outermost value has depth 0, so an element 32
  // levels down is still read and one at 33 refuses the whole argument.
  if (depth > kMaxVariantDepth) refuse(what, "nested too deeply");
  switch (value.type()) {
    case json::value_t::null: return QVariant();
    case json::value_t::boolean: return QVariant(value.get<bool>());
    // Signed and unsigned stay apart so that the full 64-bit range survives: the JSON parser
    // stores 5 as unsigned and -5 as signed, so they become different variant types.
    case json::value_t::number_integer: return QVariant(static_cast<qlonglong>(value.get<std::int64_t>()));
    case json::value_t::number_unsigned: return QVariant(static_cast<qulonglong>(value.get<std::uint64_t>()));
    case json::value_t::number_float: return QVariant(value.get<double>());
    case json::value_t::string: return QVariant(QString::fromStdString(value.get<std::string>()));
    case json::value_t::array: {
      QVariantList list;
      for (const auto& element : value) list.push_back(variantOf(element, table, what, depth + 1));
      return list;
    }
    case json::value_t::object: {
      // Tested before the map case, or a reference would reach Qt as a plain map of its keys.
      if (isObjectReference(value)) {
        return QVariant::fromValue(readObjectOf(value, table, "QObject", false, what));
      }
      QVariantMap map;
      for (const auto& [key, element] : value.items()) {
        map.insert(QString::fromStdString(key), variantOf(element, table, what, depth + 1));
      }
      return map;
    }
    default:
      refuse(what, "not a value");
  }
}
}  // namespace

QVariant readVariant(const json& value, const ObjectTable& table, std::string_view what) {
  return variantOf(value, table, what, 0);
}

QObject* readObjectOf(const json& value, const ObjectTable& table, std::string_view qtClass,
                      bool nullable, std::string_view what) {
  QObject* object = objectArg(value, table, QObject::staticMetaObject, nullable, what);
  if (object == nullptr) return nullptr;
  // The class is known here only by name, so it is looked up along the object's meta-object chain,
  // which admits derived classes. The static_cast in readObject() relies on this test.
  if (findInChain(object->metaObject(), qtClass) == nullptr) {
    refuse(what, "expected a " + std::string(qtClass));
  }
  return object;
}

void refuseAncestor(const QObject* argument, const QObject* receiver, std::string_view what) {
  if (argument == nullptr || receiver == nullptr) return;
  const QObject* node = receiver;
  // Widgets put into a layout become children of the layout's widget, so the climb starts there.
  // The layout itself is then not on that path and has to be compared separately.
  if (auto* layout = qobject_cast<const QLayout*>(receiver); layout && layout->parentWidget()) {
    node = layout->parentWidget();
    if (argument == receiver) refuse(what, "the object is the receiver itself");
  }
  // With C inside B inside A as the receiver, passing C, B or A is refused, while a sibling of C
  // passes.
  for (const QObject* o = node; o != nullptr; o = o->parent()) {
    if (o == argument) refuse(what, "the object is the receiver itself or one of its ancestors");
  }
}

HostValue& readValueOf(const json& value, const ObjectTable& table, std::string_view wireClass,
                       std::string_view what) {
  const HostObject* entry = &entryOfReference(value, table, what);
  // Both the stored class and the class the reference claims must match exactly; a related class
  // is not enough, because readValue() casts the pointer from self() without a further check.
  if (!entry->isValue() || entry->wireClass != wireClass ||
      value[protocol::kClassNameKey].get_ref<const std::string&>() != wireClass) {
    refuse(what, "expected a " + std::string(wireClass));
  }
  return *entry->value;
}

const HostObject& readItemEntry(const json& value, const ObjectTable& table, std::string_view what) {
  const HostObject* entry = &entryOfReference(value, table, what);
  if (entry->isValue()) refuse(what, "expected an item, not a value object");
  // An entry can outlast what it names. Items are kept as plain pointers and objects as guarded
  // ones, hence the two tests. This comes before the restricted-class test, which reads the
  // object's meta-object.
  if (entry->isItem() ? entry->item == nullptr : entry->object.isNull()) refuse(what, "the object no longer exists");
  if (!entry->isItem() && isRestrictedClass(entry->object->metaObject())) refuse(what, "the object is not available");
  return *entry;
}

void refuseItemArgument(std::string_view what) { refuse(what, "not an item of the expected class"); }

json answerLiveItem(void* root, QObject* object, ObjectTable& table, const char* wireClass) {
  // An item that is also a QObject is answered as one and needs no live-item record.
  if (object != nullptr) return answerObject(object, table, "");
  const LiveItem* item = findLiveItem(root);
  if (item == nullptr) {
    throw CallRefused("the item was made by Qt itself, and the host cannot tell when Qt deletes it");
  }
  auto handle = table.addItem(root, *item);
  if (!handle) throw CallRefused("no handles left");
  return objectReference(*handle, wireClass);
}

json answerText(const QString& text) { return text.toStdString(); }

json answerBytes(const QByteArray& bytes) { return bytes.toBase64().toStdString(); }

json answerTextList(const QStringList& list) {
  return answerList(list, [](const QString& text) { return answerText(text); });
}

json answerVariant(const QVariant& value, ObjectTable& table) {
  if (!value.isValid()) return nullptr;
  // Lists and maps are unpacked here so that their elements take this same path. The type is
  // matched exactly, so a QStringList goes to jsonFromVariant() instead.
  if (value.userType() == QMetaType::QVariantList) {
    return answerList(value.toList(), [&table](const QVariant& v) { return answerVariant(v, table); });
  }
  if (value.userType() == QMetaType::QVariantMap) {
    json object = json::object();
    // Kept in a local because toMap() returns a new map at each call, and begin and end must come
    // from the same one.
    const QVariantMap map = value.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) object[it.key().toStdString()] = answerVariant(it.value(), table);
    return object;
  }
  return jsonFromVariant(value, table);
}

json answerNewValue(std::shared_ptr<HostValue> value, ObjectTable& table, const char* wireClass) {
  auto handle = table.addValue(std::move(value), wireClass);
  if (!handle) throw CallRefused("no handles left");
  return objectReference(*handle, wireClass);
}

json connectSignal(GeneratedCall& call,
                   const std::function<QMetaObject::Connection(SignalForwarder)>& connect) {
  if (call.message.args.size() != 1) throw CallRefused("expected the callback marker");
  const std::string marker = textArg(call.arg(0), "callback marker").toStdString();
  const std::string key = callbackKeyOf(call.message.operation, marker);
  // The limit is on the finished key, in bytes rather than characters: 256 pass, 257 do not.
  if (key.size() > kMaxCallbackKeyBytes) throw CallRefused("callback key too long");
  call.signalConnections.connectSignal(call.message.handle, call.message.operation, key,
                                       connect);
  return nullptr;
}

void deliverSignal(const SignalForwarder& deliver, ObjectTable& table, QObject* sender,
                   const std::function<json()>& arguments) {
  json converted;
  // All arguments are converted before delivery, so a refusal drops the signal whole and the
  // handler never sees part of it.
  try {
    converted = arguments();
  } catch (const CallRefused& refused) {
    reportError(std::string("a signal was not delivered: ") + refused.what());
    return;
  }
  PendingUseScope senderInUse(table.pendingUses());
  // A sender without a handle is still delivered; there is just nothing to mark as in use.
  if (auto handle = table.handleOf(sender)) senderInUse.use(*handle);
  deliver(std::move(converted));
}

json disconnectSignal(GeneratedCall& call) {
  if (!call.message.args.empty()) throw CallRefused("expected no arguments");
  // "DisconnectClicked" undoes "ConnectClicked".
  const std::string connectName = call.message.operation.substr(3);
  // Cutting three letters from "DisconnectClicked" leaves "connectClicked", and the capital turns
  // that into the name connectSignal() registered. A lowercase c would not match it.
  std::string operation = connectName;
  operation[0] = 'C';
  call.signalConnections.disconnectSignal(call.message.handle, operation);
  return nullptr;
}

}  // namespace vorn::uihost
