#include "host/operations/generic_operation.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "host/operations/call_arguments.h"
#include "host/operations/generated_call.h"
#include "host/operations/value_conversion.h"
#include "host/routing/wire_class.h"

namespace vorn::uihost {

namespace {

std::string lowerFirst(std::string name) {
  if (!name.empty()) name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  return name;
}

std::string withoutOverloadNumber(const std::string& name) {
  std::size_t end = name.size();
  while (end > 0 && std::isdigit(static_cast<unsigned char>(name[end - 1]))) --end;
  return name.substr(0, end);
}

/// The meta type of a property, with enumerations and flags read as int.
int propertyType(const QMetaProperty& property) {
  return property.isEnumType() ? QMetaType::Int : property.userType();
}

std::optional<nlohmann::json> writeProperty(const CallMessage& message, QObject* receiver,
                                            const QMetaObject* asClass, ObjectTable& table) {
  if (message.operation.size() <= 3 || message.operation.compare(0, 3, "Set") != 0 ||
      message.args.size() != 1) {
    return std::nullopt;
  }
  const std::string name = lowerFirst(message.operation.substr(3));
  const int index = asClass->indexOfProperty(name.c_str());
  if (index < 0) return std::nullopt;
  QMetaProperty property = asClass->property(index);
  if (!property.isWritable()) return std::nullopt;
  const int type = propertyType(property);
  if (!acceptsJson(type)) throw CallRefused("property " + name + " cannot be set from JSON");
  QVariant value = variantFromJson(message.args[0], type, table, "property " + name);
  if (!property.write(receiver, value)) throw CallRefused("property " + name + " was not set");
  return nlohmann::json(nullptr);
}

std::optional<nlohmann::json> readProperty(const CallMessage& message, QObject* receiver,
                                           const QMetaObject* asClass, ObjectTable& table) {
  if (!message.args.empty()) return std::nullopt;
  std::vector<std::string> names{lowerFirst(message.operation)};
  if (message.operation.size() > 2 && message.operation.compare(0, 2, "Is") == 0) {
    names.push_back(lowerFirst(message.operation.substr(2)));
  }
  for (const std::string& name : names) {
    const int index = asClass->indexOfProperty(name.c_str());
    if (index < 0) continue;
    QMetaProperty property = asClass->property(index);
    if (!property.isReadable()) continue;
    QVariant value = property.read(receiver);
    if (property.isEnumType()) {
      // Enumerations and flags are stored as int, registered as meta types or not.
      if (!value.isValid() || QMetaType::sizeOf(value.userType()) != static_cast<int>(sizeof(int))) {
        throw CallRefused("property " + name + " could not be read");
      }
      return nlohmann::json(*static_cast<const int*>(value.constData()));
    }
    return jsonFromVariant(value, table);
  }
  return std::nullopt;
}

/// The meta type of parameter `i` (or of the result when i < 0), enumerations
/// that the meta-type system does not know as int; 0 when unsupported.
int methodType(const QMetaMethod& method, int i) {
  const int type = i < 0 ? method.returnType() : method.parameterType(i);
  if (type != QMetaType::UnknownType) return type;
  // An enumeration or QFlags of the class or of namespace Qt that was never
  // registered as a meta type: its value is an int.
  const QByteArray name = i < 0 ? QByteArray(method.typeName()) : method.parameterTypes().at(i);
  const QMetaObject* owner = method.enclosingMetaObject();
  const int colons = name.lastIndexOf("::");
  const QByteArray scope = colons < 0 ? QByteArray(owner->className()) : name.left(colons);
  const QByteArray enumName = colons < 0 ? name : name.mid(colons + 2);
  const QMetaObject* scopes[] = {owner, qt_getQtMetaObject()};
  for (const QMetaObject* candidate : scopes) {
    for (const QMetaObject* mo = candidate; mo != nullptr; mo = mo->superClass()) {
      if (scope != mo->className()) continue;
      const int index = mo->indexOfEnumerator(enumName.constData());
      if (index >= 0) return QMetaType::Int;
    }
  }
  return QMetaType::UnknownType;
}

std::optional<nlohmann::json> invokeMethod(const CallMessage& message, QObject* receiver,
                                           const QMetaObject* asClass, ObjectTable& table) {
  const std::string exact = lowerFirst(message.operation);
  const std::string plain = lowerFirst(withoutOverloadNumber(message.operation));
  if (exact == "deleteLater") throw CallRefused("the host destroys no object on request");
  const int argc = static_cast<int>(message.args.size());
  if (argc > 10) return std::nullopt;

  std::string lastProblem;
  bool found = false;
  for (const std::string& name : {exact, plain}) {
    for (int index = asClass->methodCount() - 1; index >= 0; --index) {
      QMetaMethod method = asClass->method(index);
      if (method.access() != QMetaMethod::Public) continue;
      if (method.methodType() != QMetaMethod::Slot && method.methodType() != QMetaMethod::Method) continue;
      if (method.name() != name.c_str() || method.parameterCount() != argc) continue;
      found = true;

      const int resultType = methodType(method, -1);
      if (resultType != QMetaType::Void && !answersJson(resultType)) {
        lastProblem = "the result of " + name + " cannot be answered";
        continue;
      }
      std::vector<QVariant> values;
      try {
        for (int i = 0; i < argc; ++i) {
          const int type = methodType(method, i);
          if (!acceptsJson(type)) throw CallRefused("parameter " + std::to_string(i + 1) + " of " +
                                                    name + " cannot be given from JSON");
          values.push_back(variantFromJson(message.args[i], type, table,
                                           "argument " + std::to_string(i + 1)));
        }
      } catch (const CallRefused& refused) {
        lastProblem = refused.what();
        continue;
      }
      std::array<QGenericArgument, 10> arguments{};
      const QList<QByteArray> typeNames = method.parameterTypes();
      for (int i = 0; i < argc; ++i) {
        arguments[i] = QGenericArgument(typeNames.at(i).constData(), values[i].data());
      }
      QVariant result;
      QGenericReturnArgument returnArgument;
      if (resultType != QMetaType::Void) {
        result = QVariant(resultType, nullptr);
        returnArgument = QGenericReturnArgument(method.typeName(), result.data());
      }
      const bool invoked =
          method.invoke(receiver, Qt::DirectConnection, returnArgument, arguments[0], arguments[1],
                        arguments[2], arguments[3], arguments[4], arguments[5], arguments[6],
                        arguments[7], arguments[8], arguments[9]);
      if (!invoked) throw CallRefused("calling " + name + " failed");
      if (resultType == QMetaType::Void) return nlohmann::json(nullptr);
      return jsonFromVariant(result, table);
    }
    if (exact == plain) break;
  }
  if (found) throw CallRefused(lastProblem);
  return std::nullopt;
}

}  // namespace

std::optional<nlohmann::json> runGenericOperation(const CallMessage& message, QObject* receiver,
                                                  const QMetaObject* asClass, ObjectTable& table) {
  if (auto written = writeProperty(message, receiver, asClass, table)) return written;
  if (auto read = readProperty(message, receiver, asClass, table)) return read;
  return invokeMethod(message, receiver, asClass, table);
}

nlohmann::json metaObjectCall(GeneratedCall& c) {
  auto* receiver = static_cast<QObject*>(c.self);
  const QMetaObject* asClass = findInChain(receiver->metaObject(), qtClassOfWire(c.message.className));
  if (asClass == nullptr) throw CallRefused("the object is not a " + c.message.className);
  auto answer = runGenericOperation(c.message, receiver, asClass, c.table);
  if (!answer) throw CallRefused("unknown method");
  return *answer;
}

}  // namespace vorn::uihost
