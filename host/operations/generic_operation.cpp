/*
 * Serves calls through Qt's run-time description of a class instead of compiled code. A call is
 * matched against the policy's list, and the entry's target leads either to a property read or
 * write or to a method invocation. Both convert JSON to QVariant on the way in and back on the way
 * out, and both treat enumerations that Qt's type system may not know as plain int. Whatever
 * cannot be looked up, converted or invoked ends in CallRefused.
 */
#include "host/operations/generic_operation.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <array>
#include <string>
#include <vector>

#include "host/operations/call_arguments.h"
#include "host/operations/generated_call.h"
#include "host/operations/value_conversion.h"
#include "host/routing/wire_class.h"

namespace vorn::uihost {

namespace {

constexpr std::string_view kPropertyPrefix = "property:";

/// The policy's member of `wire` for a receiver seen as `asClass`: the entry
/// whose class is `asClass` or one of its bases.
const MetaObjectMember* memberFor(const QMetaObject* asClass, std::string_view wire) {
  // The scan takes the first match in table order. If a class and its base both listed the same
  // wire name, the earlier entry would win, not the more derived one.
  for (std::size_t i = 0; i < kMetaObjectMemberCount; ++i) {
    const MetaObjectMember& m = kMetaObjectMembers[i];
    if (m.wire == wire && findInChain(asClass, m.qtClass) != nullptr) return &m;
  }
  return nullptr;
}

/// The meta type of a property, with enumerations and flags read as int.
int propertyType(const QMetaProperty& property) {
  return property.isEnumType() ? QMetaType::Int : property.userType();
}

// One argument selects the write, which answers null; the read answers the value. The lookup goes
// through `asClass`, so a property that only a more derived class declares is not found.
nlohmann::json runProperty(GeneratedCall& c, QObject* receiver, const QMetaObject* asClass,
                           const std::string& name) {
  const int index = asClass->indexOfProperty(name.c_str());
  if (index < 0) throw CallRefused("no property " + name);
  QMetaProperty property = asClass->property(index);
  if (c.message.args.size() == 1) {
    if (!property.isWritable()) throw CallRefused("property " + name + " cannot be set");
    // Checking the type before converting gives a refusal that names the property, before anything
    // on the receiver changes.
    const int type = propertyType(property);
    if (!acceptsJson(type)) throw CallRefused("property " + name + " cannot be set from JSON");
    QVariant value = variantFromJson(c.arg(0), type, c.table, "property " + name);
    if (!property.write(receiver, value)) throw CallRefused("property " + name + " was not set");
    return nullptr;
  }
  if (!property.isReadable()) throw CallRefused("property " + name + " cannot be read");
  QVariant value = property.read(receiver);
  if (property.isEnumType()) {
    // Enumerations and flags are stored as int, registered as meta types or not.
    if (!value.isValid() || QMetaType::sizeOf(value.userType()) != static_cast<int>(sizeof(int))) {
      throw CallRefused("property " + name + " could not be read");
    }
    // The size check above makes this read valid: the variant holds at least one int's worth of
    // bytes, whatever type id it carries. Reading the bytes directly avoids needing a registered
    // conversion from the enumeration to int.
    return nlohmann::json(*static_cast<const int*>(value.constData()));
  }
  return jsonFromVariant(value, c.table);
}

/// The meta type of parameter `i` (or of the result when i < 0), enumerations
/// that the meta-type system does not know as int; 0 when unsupported.
int methodType(const QMetaMethod& method, int i) {
  // Void is a known type of its own, so a method without a result returns here and does not fall
  // into the enumeration search.
  const int type = i < 0 ? method.returnType() : method.parameterType(i);
  if (type != QMetaType::UnknownType) return type;
  // An enumeration or QFlags of the class or of namespace Qt that was never
  // registered as a meta type: its value is an int.
  const QByteArray name = i < 0 ? QByteArray(method.typeName()) : method.parameterTypes().at(i);
  const QMetaObject* owner = method.enclosingMetaObject();
  // Splits a qualified type name: "Qt::Alignment" has its last "::" at 2, giving scope "Qt" and
  // name "Alignment". A name without a scope is looked up in the class that declares the method.
  const int colons = name.lastIndexOf("::");
  const QByteArray scope = colons < 0 ? QByteArray(owner->className()) : name.left(colons);
  const QByteArray enumName = colons < 0 ? name : name.mid(colons + 2);
  const QMetaObject* scopes[] = {owner, qt_getQtMetaObject()};
  // Walks the declaring class and its bases, then namespace Qt. The scope must equal a class name
  // on the way, so an enumeration that belongs to an unrelated class stays unknown.
  for (const QMetaObject* candidate : scopes) {
    for (const QMetaObject* mo = candidate; mo != nullptr; mo = mo->superClass()) {
      if (scope != mo->className()) continue;
      const int index = mo->indexOfEnumerator(enumName.constData());
      if (index >= 0) return QMetaType::Int;
    }
  }
  return QMetaType::UnknownType;
}

nlohmann::json runMethod(GeneratedCall& c, QObject* receiver, const QMetaObject* asClass,
                         std::string_view signature) {
  // indexOfMethod compares text exactly, so the signature is first brought to Qt's normal form:
  // "done( int )" becomes "done(int)".
  const QByteArray normalized = QMetaObject::normalizedSignature(std::string(signature).c_str());
  const int index = asClass->indexOfMethod(normalized.constData());
  if (index < 0) throw CallRefused("no method " + normalized.toStdString());
  QMetaMethod method = asClass->method(index);
  // The index lookup also finds signals and non-public methods; these are turned away here.
  if (method.access() != QMetaMethod::Public ||
      (method.methodType() != QMetaMethod::Slot && method.methodType() != QMetaMethod::Method)) {
    throw CallRefused(normalized.toStdString() + " is no public slot or method");
  }
  const int argc = method.parameterCount();
  // QMetaMethod::invoke takes at most ten arguments, which is also the size of the array below.
  if (argc > 10) throw CallRefused(normalized.toStdString() + " takes too many arguments");
  expectArgCount(c.message.args, static_cast<std::size_t>(argc));
  const int resultType = methodType(method, -1);
  // Refused before the invocation, so a method whose result could not be sent back does not run
  // and leave its effects behind.
  if (resultType != QMetaType::Void && !answersJson(resultType)) {
    throw CallRefused("the result of " + normalized.toStdString() + " cannot be answered");
  }
  // Owns the converted arguments until the invocation is over. All values are added before any
  // pointer into them is taken, because a growing vector moves its elements.
  std::vector<QVariant> values;
  for (int i = 0; i < argc; ++i) {
    const int type = methodType(method, i);
    const std::string what = "argument " + std::to_string(i + 1);
    if (!acceptsJson(type)) throw CallRefused(what + " of " + normalized.toStdString() + " cannot be given from JSON");
    values.push_back(variantFromJson(c.arg(static_cast<std::size_t>(i)), type, c.table, what));
  }
  std::array<QGenericArgument, 10> arguments{};
  // QGenericArgument keeps only raw pointers to the type name and the data, so this list must stay
  // alive until the invocation returns. Entries past `argc` stay empty, which invoke reads as
  // absent arguments.
  const QList<QByteArray> typeNames = method.parameterTypes();
  for (int i = 0; i < argc; ++i) {
    arguments[static_cast<std::size_t>(i)] = QGenericArgument(typeNames.at(i).constData(), values[static_cast<std::size_t>(i)].data());
  }
  QVariant result;
  QGenericReturnArgument returnArgument;
  if (resultType != QMetaType::Void) {
    // Creates a default value of the result type as storage that the method writes into. The
    // return argument carries the declared type name, since invoke fails when that differs from
    // the method's own, even where the storage is an int.
    result = QVariant(resultType, nullptr);
    returnArgument = QGenericReturnArgument(method.typeName(), result.data());
  }
  // A direct connection runs the method in this thread before invoke returns, so `result` is
  // filled by then.
  const bool invoked =
      method.invoke(receiver, Qt::DirectConnection, returnArgument, arguments[0], arguments[1], arguments[2],
                    arguments[3], arguments[4], arguments[5], arguments[6], arguments[7], arguments[8], arguments[9]);
  if (!invoked) throw CallRefused("calling " + normalized.toStdString() + " failed");
  if (resultType == QMetaType::Void) return nullptr;
  return jsonFromVariant(result, c.table);
}

}  // namespace

// The receiver is viewed as the class the message names, which must be its own class or a base.
// That view then limits both the policy lookup and the search for the member.
nlohmann::json metaObjectCall(GeneratedCall& c) {
  auto* receiver = static_cast<QObject*>(c.self);
  const QMetaObject* asClass = findInChain(receiver->metaObject(), qtClassOfWire(c.message.className));
  if (asClass == nullptr) throw CallRefused("the object is not a " + c.message.className);
  const MetaObjectMember* member = memberFor(asClass, c.message.operation);
  if (member == nullptr) throw CallRefused("unknown method");
  // "property:text" goes on as property "text", while "done(int)" goes on as a method signature. A
  // target shorter than the prefix simply compares unequal.
  if (member->target.substr(0, kPropertyPrefix.size()) == kPropertyPrefix) {
    return runProperty(c, receiver, asClass, std::string(member->target.substr(kPropertyPrefix.size())));
  }
  return runMethod(c, receiver, asClass, member->target);
}

}  // namespace vorn::uihost
