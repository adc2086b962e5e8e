/*
 * Finds a member pointer's table entry by asking each entry in turn; the first match wins.
 */
#include "toolkit/member_signatures.h"

namespace vorn {

const MemberSignature* findMemberSignature(const std::type_info& type, const void* pointer) {
  for (const MemberSignature& entry : memberSignatures()) {
    if (entry.matches(type, pointer)) return &entry;
  }
  return nullptr;
}

}  // namespace vorn
