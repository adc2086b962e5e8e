// The signals and slots that a connection made inside the host may join:
// the served signals, and the served slots whose arguments the host does not
// check itself before Qt sees them. The table is generated
// (host/generated/connectable_members.cpp).
#pragma once

#include <QMetaObject>
#include <vector>

namespace vorn::uihost {

struct ConnectableMember {
  const QMetaObject* declaringClass;
  const char* signature;  ///< as declared, not yet normalized: "setValue(int)"
  bool signal;            ///< a signal; else a slot
};

const std::vector<ConnectableMember>& connectableMembers();

}  // namespace vorn::uihost
