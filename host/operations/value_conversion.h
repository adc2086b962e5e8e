// JSON <-> Qt values for the meta-object call and QVariant answers, and ObjectReference answers.
// GUI thread only (object references go through the object table).
#pragma once

#include <QObject>
#include <QVariant>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "host/routing/object_table.h"

namespace vorn::uihost {

/// {"___className": wireClass, "___pointer": handle}.
nlohmann::json objectReference(std::uint64_t handle, const std::string& wireClass);

/// Registers `object` (when new) and answers its ObjectReference under
/// `wireClass`, or, when that is empty, under the nearest registered class of
/// the object. null for nullptr. Throws CallRefused for restricted or
/// unregistered classes and when handles are exhausted.
nlohmann::json answerObject(QObject* object, ObjectTable& table, const std::string& wireClass = {});
/// answerObject() for an object made for the program (by a constructor, or
/// a member that makes a new object on request): the program may release it.
nlohmann::json answerNewObject(QObject* object, ObjectTable& table, const std::string& wireClass = {});

/// True when values of the meta type can be built from JSON by
/// variantFromJson (decided before anything is called).
bool acceptsJson(int typeId);
/// True when results of the meta type can be written by jsonFromVariant.
bool answersJson(int typeId);

/// A QVariant of meta type `typeId` from `value`: booleans from true/false,
/// integers and enumerations from whole numbers in range, floating point
/// from numbers, QString/QByteArray from texts, QStringList from arrays of
/// texts, the plain geometry values from their arrays (plain_values.h),
/// QColor and QKeySequence from texts, QObject pointers from ObjectReference or null,
/// QPixmap/QIcon from their references. Throws CallRefused otherwise.
QVariant variantFromJson(const nlohmann::json& value, int typeId, const ObjectTable& table,
                         const std::string& what);

/// The JSON form of a result: the inverse of variantFromJson (QObject
/// pointers and QPixmap/QIcon values are registered and answered as
/// ObjectReference). Throws CallRefused for other types.
nlohmann::json jsonFromVariant(const QVariant& value, ObjectTable& table);

}  // namespace vorn::uihost
