// Reading the arguments of a call message. Every reader throws CallRefused
// with a message naming the argument when the JSON value does not fit.
// GUI thread only (object references are looked up in the object table).
#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>
#include <climits>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "host/routing/object_table.h"

namespace vorn::uihost {

/// Throws unless `args` holds exactly `count` elements.
void expectArgCount(const nlohmann::json& args, std::size_t count);

/// A JSON string as QString.
QString textArg(const nlohmann::json& value, std::string_view what);
/// A JSON boolean.
bool boolArg(const nlohmann::json& value, std::string_view what);
/// A JSON number with an integral value in [min, max] (7 and 7.0 both count).
std::int64_t integerArg(const nlohmann::json& value, std::string_view what,
                        std::int64_t min = INT_MIN, std::int64_t max = INT_MAX);
/// A JSON number (finite).
double numberArg(const nlohmann::json& value, std::string_view what);

/// True when `value` has the shape of an ObjectReference.
bool isObjectReference(const nlohmann::json& value);

/// The table entry an ObjectReference names: a registered class name and a
/// handle the table knows (the entry's object, value or item may be gone).
const HostObject& entryOfReference(const nlohmann::json& value, const ObjectTable& table,
                                   std::string_view what);

/// The live QObject an ObjectReference names. The reference's class must be
/// registered, the object must be of that class (or derived), and it must be
/// of `required` (or derived). null gives nullptr when `allowNull`.
QObject* objectArg(const nlohmann::json& value, const ObjectTable& table,
                   const QMetaObject& required, bool allowNull, std::string_view what);

/// objectArg() cast to T.
template <class T>
T* objectArgAs(const nlohmann::json& value, const ObjectTable& table, bool allowNull,
               std::string_view what) {
  return static_cast<T*>(objectArg(value, table, T::staticMetaObject, allowNull, what));
}

/// The pixmap an ObjectReference of class "gui.QPixmap" names.
QPixmap pixmapArg(const nlohmann::json& value, const ObjectTable& table, std::string_view what);

}  // namespace vorn::uihost
