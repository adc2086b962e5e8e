/*
 * Translates between the JSON of the wire and the QVariants and objects of Qt. variantFromJson
 * turns an argument into a variant of the exact type asked for, and jsonFromVariant turns a result
 * back; acceptsJson and answersJson tell beforehand which type ids those two handle. Plain values
 * travel as JSON values, whereas objects, pixmaps and icons stay in the ObjectTable and travel as
 * a class name with a handle. Whatever cannot be converted ends in a CallRefused.
 */
#include "host/operations/value_conversion.h"

#include <QColor>
#include <QIcon>
#include <QKeySequence>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <limits>

#include "host/operations/call_arguments.h"
#include "host/operations/colour_pickers.h"
#include "host/operations/plain_values.h"
#include "host/routing/call_message.h"
#include "host/routing/wire_class.h"
#include "protocol/protocol_constants.h"

namespace vorn::uihost {

// variantFromJson reads these same two keys back when an icon comes in as an argument, so the
// shape has to stay alike in both directions.
nlohmann::json objectReference(std::uint64_t handle, const std::string& wireClass) {
  return {{protocol::kClassNameKey, wireClass}, {protocol::kPointerKey, handle}};
}

// A null object answers JSON null. The refusals all come before table.add, so an object that is
// not available never gets a handle through here.
nlohmann::json answerObject(QObject* object, ObjectTable& table, const std::string& wireClass) {
  if (object == nullptr) return nullptr;
  if (isRestrictedClass(object->metaObject())) {
    throw CallRefused(std::string("objects of class ") + object->metaObject()->className() +
                      " are not available");
  }
  // An object of a permitted class is still refused when it sits inside a restricted one, since it
  // would give a way into its parent.
  if (const QObject* owner = restrictedAncestor(object)) {
    throw CallRefused(std::string("the object is part of a ") + owner->metaObject()->className() +
                      ", which is not available");
  }
  const std::string ownClass = wireClassOf(object->metaObject());
  if (ownClass.empty()) {
    throw CallRefused(std::string("class ") + object->metaObject()->className() +
                      " is not available");
  }
  // `wireClass` changes only the name the program is told. The table keeps the object's own class,
  // and that class must have a wire name even when the caller supplies another.
  const std::string& answered = wireClass.empty() ? ownClass : wireClass;
  guardColourField(object);  // whoever made it, the program may resize it from now on
  auto handle = table.add(object, ownClass);
  if (!handle) throw CallRefused("no handles left");
  return objectReference(*handle, answered);
}

// The order matters: madeAt comes before the object is added, while markMadeByProgram needs the
// handle that answerObject obtains. If answerObject refuses, its exception passes through and no
// mark is set.
nlohmann::json answerNewObject(QObject* object, ObjectTable& table, const std::string& wireClass) {
  if (object != nullptr) table.madeAt(object);
  nlohmann::json answer = answerObject(object, table, wireClass);
  if (auto handle = table.handleOf(object)) table.markMadeByProgram(*handle);
  return answer;
}

namespace {

// The size test is needed because enumerations are copied as a plain int in both directions; one
// of another width would be read or written with the wrong number of bytes.
bool isEnumeration(int typeId) {
  return (QMetaType::typeFlags(typeId) & QMetaType::IsEnumeration) != 0 &&
         QMetaType::sizeOf(typeId) == static_cast<int>(sizeof(int));
}

bool isObjectPointer(int typeId) {
  return (QMetaType::typeFlags(typeId) & QMetaType::PointerToQObject) != 0;
}

// Passes the limits of T to integerArg as 64-bit signed numbers: -32768 to 32767 for short. The
// upper limit of an unsigned 64-bit type does not fit there, so it is lowered to
// 9223372036854775807.
template <class T>
QVariant integerVariant(const nlohmann::json& value, const std::string& what) {
  return QVariant::fromValue(static_cast<T>(
      integerArg(value, what, static_cast<std::int64_t>(std::numeric_limits<T>::min()),
                 static_cast<std::int64_t>(std::min<std::uint64_t>(
                     std::numeric_limits<T>::max(),
                     static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))))));
}

}  // namespace

// Has to list the same types as the switches of variantFromJson and jsonFromVariant: one named
// only here would be accepted and then refused at conversion. Enumerations and object pointers get
// their ids at registration, so they are recognised by their flags instead.
bool acceptsJson(int typeId) {
  switch (typeId) {
    case QMetaType::Bool: case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Double: case QMetaType::Float:
    case QMetaType::QString: case QMetaType::QByteArray: case QMetaType::QStringList:
    case QMetaType::QSize: case QMetaType::QSizeF: case QMetaType::QPoint: case QMetaType::QPointF:
    case QMetaType::QRect: case QMetaType::QRectF: case QMetaType::QLine: case QMetaType::QLineF:
    case QMetaType::QColor: case QMetaType::QKeySequence: case QMetaType::QPixmap:
    case QMetaType::QIcon:
      return true;
    default:
      return isEnumeration(typeId) || isObjectPointer(typeId);
  }
}

// Void counts only for results; as an argument type it has no conversion.
bool answersJson(int typeId) {
  return typeId == QMetaType::Void || acceptsJson(typeId);
}

QVariant variantFromJson(const nlohmann::json& value, int typeId, const ObjectTable& table,
                         const std::string& what) {
  switch (typeId) {
    case QMetaType::Bool: return QVariant(boolArg(value, what));
    case QMetaType::Int: return integerVariant<int>(value, what);
    case QMetaType::UInt: return integerVariant<unsigned>(value, what);
    case QMetaType::Short: return integerVariant<short>(value, what);
    case QMetaType::UShort: return integerVariant<unsigned short>(value, what);
    case QMetaType::Long: return integerVariant<long>(value, what);
    case QMetaType::ULong: return integerVariant<unsigned long>(value, what);
    case QMetaType::LongLong: return integerVariant<qlonglong>(value, what);
    case QMetaType::ULongLong: return integerVariant<qulonglong>(value, what);
    case QMetaType::Double: return QVariant(numberArg(value, what));
    case QMetaType::Float: return QVariant(static_cast<float>(numberArg(value, what)));
    case QMetaType::QString: return QVariant(textArg(value, what));
    case QMetaType::QByteArray: return QVariant(textArg(value, what).toUtf8());
    case QMetaType::QStringList: {
      if (!value.is_array()) throw CallRefused(what + ": expected an array of texts");
      QStringList list;
      // One element that is not a text refuses the whole list; an empty array gives an empty list.
      for (const auto& element : value) list << textArg(element, what);
      return QVariant(list);
    }
    // The plain values' arrays, as the dispatch reads them.
    case QMetaType::QSize: return QVariant(readPlain<QSize>(value, what));
    case QMetaType::QSizeF: return QVariant(readPlain<QSizeF>(value, what));
    case QMetaType::QPoint: return QVariant(readPlain<QPoint>(value, what));
    case QMetaType::QPointF: return QVariant(readPlain<QPointF>(value, what));
    case QMetaType::QRect: return QVariant(readPlain<QRect>(value, what));
    case QMetaType::QRectF: return QVariant(readPlain<QRectF>(value, what));
    case QMetaType::QLine: return QVariant(readPlain<QLine>(value, what));
    case QMetaType::QLineF: return QVariant(readPlain<QLineF>(value, what));
    case QMetaType::QColor: {
      // Qt reads colour names such as "red" as well as "#rrggbb" and "#aarrggbb", so the text
      // jsonFromVariant answers for a colour can be sent back unchanged.
      QColor color(textArg(value, what));
      if (!color.isValid()) throw CallRefused(what + ": not a colour name");
      return QVariant(color);
    }
    case QMetaType::QKeySequence: return QVariant(QKeySequence(textArg(value, what)));
    case QMetaType::QPixmap: return QVariant(pixmapArg(value, table, what));
    case QMetaType::QIcon: {
      if (!isObjectReference(value) || value[protocol::kClassNameKey] != "gui.QIcon") {
        throw CallRefused(what + ": expected a QIcon");
      }
      const auto handle = handleFromJson(value[protocol::kPointerKey]);
      // A malformed handle, an unknown one and one that stands for something other than an icon
      // all leave `icon` null, and share the refusal below.
      const HostObject* entry = handle ? table.find(*handle) : nullptr;
      const QIcon* icon = entry ? entry->valueAs<QIcon>() : nullptr;
      if (icon == nullptr) throw CallRefused(what + ": expected a QIcon");
      // The variant holds its own copy of the QIcon and does not depend on the table entry
      // afterwards.
      return QVariant(*icon);
    }
    default:
      break;
  }
  if (isEnumeration(typeId)) {
    const int number = static_cast<int>(integerArg(value, what));
    // QVariant copies the value from the address given, reading as many bytes as the type has;
    // isEnumeration has made sure that is the size of an int.
    return QVariant(typeId, &number);
  }
  if (isObjectPointer(typeId)) {
    // A pointer type without a known meta-object falls back to QObject, so the class requirement
    // then admits any QObject.
    const QMetaObject* required = QMetaType::metaObjectForType(typeId);
    QObject* object = objectArg(value, table, required ? *required : QObject::staticMetaObject,
                                true, what);
    // Creates a variant of the exact pointer type holding null, then overwrites its storage.
    // QVariant::fromValue(object) would carry the type id of QObject* instead of the class the
    // caller asked for.
    QVariant pointer(typeId, nullptr);
    *static_cast<QObject**>(pointer.data()) = object;  // QObject is every such class's first base
    return pointer;
  }
  // Reached for the types acceptsJson turns down. An id that is not registered has no type name,
  // hence the "?".
  throw CallRefused(what + ": arguments of type " +
                    std::string(QMetaType::typeName(typeId) ? QMetaType::typeName(typeId) : "?") +
                    " are not supported");
}

nlohmann::json jsonFromVariant(const QVariant& value, ObjectTable& table) {
  // An invalid variant, which is how QVariant represents "no value", becomes JSON null.
  if (!value.isValid()) return nullptr;
  const int typeId = value.userType();
  switch (typeId) {
    case QMetaType::Bool: return value.toBool();
    // Signed and unsigned types are widened separately, so an unsigned 64-bit result above the
    // signed maximum keeps its value.
    case QMetaType::Int: case QMetaType::Short: case QMetaType::Long: case QMetaType::LongLong:
      return value.toLongLong();
    case QMetaType::UInt: case QMetaType::UShort: case QMetaType::ULong: case QMetaType::ULongLong:
      return value.toULongLong();
    case QMetaType::Double: case QMetaType::Float: return value.toDouble();
    // toString reads a QByteArray as UTF-8, the counterpart of toUtf8 in variantFromJson; bytes
    // that are not valid UTF-8 come out as replacement characters.
    case QMetaType::QString: case QMetaType::QByteArray:
      return value.toString().toStdString();
    case QMetaType::QStringList: {
      nlohmann::json list = nlohmann::json::array();
      for (const QString& text : value.toStringList()) list.push_back(text.toStdString());
      return list;
    }
    // The plain values' arrays, as the dispatch answers them.
    case QMetaType::QSize: return answerPlain(value.toSize());
    case QMetaType::QSizeF: return answerPlain(value.toSizeF());
    case QMetaType::QPoint: return answerPlain(value.toPoint());
    case QMetaType::QPointF: return answerPlain(value.toPointF());
    case QMetaType::QRect: return answerPlain(value.toRect());
    case QMetaType::QRectF: return answerPlain(value.toRectF());
    case QMetaType::QLine: return answerPlain(value.toLine());
    case QMetaType::QLineF: return answerPlain(value.toLineF());
    // The alpha comes first and is written even when opaque: red is answered as "#ffff0000".
    case QMetaType::QColor: return value.value<QColor>().name(QColor::HexArgb).toStdString();
    case QMetaType::QKeySequence: return value.value<QKeySequence>().toString().toStdString();
    // Pixel data has no JSON form here, so the pixmap is put in the table and the program gets a
    // handle to it; icons below work the same way.
    case QMetaType::QPixmap: {
      auto handle = table.addValue(value.value<QPixmap>());
      if (!handle) throw CallRefused("no handles left");
      return objectReference(*handle, "gui.QPixmap");
    }
    case QMetaType::QIcon: {
      auto handle = table.addValue(value.value<QIcon>());
      if (!handle) throw CallRefused("no handles left");
      return objectReference(*handle, "gui.QIcon");
    }
    default:
      break;
  }
  if (isEnumeration(typeId)) return *static_cast<const int*>(value.constData());
  // Object results go through the checks of answerObject, so a null pointer answers null and a
  // restricted object is refused.
  if (isObjectPointer(typeId)) return answerObject(*static_cast<QObject* const*>(value.constData()), table);
  throw CallRefused(std::string("results of type ") + value.typeName() + " are not supported");
}

}  // namespace vorn::uihost
