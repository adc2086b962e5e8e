// The members that only Qt's meta-object system serves
// (tools/qt_api/policy.py, META_OBJECT_MEMBERS), on a receiver seen as the
// class its message names. Each wire name stands for one exact meta-object
// member, named by the policy (host/generated/meta_object_members.cpp): a
// property, read with no argument or written with one, or a public slot or
// Q_INVOKABLE method by its full signature, such as "done(int)". Nothing is
// picked by the arguments' count or kinds. Arguments and results convert as
// value_conversion.h states. GUI thread only.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

namespace vorn::uihost {

/// One member of the policy: the Qt class that has it, its wire name, and
/// what it stands for, "property:<name>" or a method's signature.
struct MetaObjectMember {
  std::string_view qtClass;
  std::string_view wire;
  std::string_view target;
};

extern const MetaObjectMember kMetaObjectMembers[];
extern const std::size_t kMetaObjectMemberCount;

struct GeneratedCall;
/// The dispatch's entry of such a member: the policy's member of the wire
/// name, on the call's receiver (`c.self`, the QObject itself) seen as the
/// message's class; CallRefused when the class has no such member or the
/// arguments do not convert.
nlohmann::json metaObjectCall(GeneratedCall& c);

}  // namespace vorn::uihost
