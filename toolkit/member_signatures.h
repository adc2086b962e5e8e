// The Qt signatures of the typed API's signals and slots, found from a
// member pointer of a wrapper (&QSlider::valueChanged), for connections made
// inside the host. The table is generated (toolkit/generated/).
#pragma once

#include <typeinfo>
#include <vector>

namespace vorn {

/// One signal or slot of a wrapper class.
struct MemberSignature {
  /// True when `pointer` points at a member pointer of type `type` that
  /// names this member.
  bool (*matches)(const std::type_info& type, const void* pointer);
  const char* qtClass;    ///< the class that declares it, "QAbstractSlider"
  const char* signature;  ///< as declared, without names: "valueChanged(int)"
  bool signal;            ///< a signal; else a slot the host may connect to
};

/// MemberSignature::matches for the member `member` of type M.
template <class M, M member>
bool isMember(const std::type_info& type, const void* pointer) {
  return type == typeid(M) && *static_cast<const M*>(pointer) == member;
}

/// Every signal of the typed API, and every slot that the host lets a
/// connection reach (those whose arguments it checks itself are not).
const std::vector<MemberSignature>& memberSignatures();

/// The entry of the member pointer at `pointer` (of type `type`), or nullptr.
const MemberSignature* findMemberSignature(const std::type_info& type, const void* pointer);

}  // namespace vorn
