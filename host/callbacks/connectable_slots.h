// The slots that a connection made inside the host may reach: the served
// slots whose arguments the host does not check itself before Qt sees them.
// The table is generated (host/generated/connectable_slots.cpp).
#pragma once

#include <QMetaObject>
#include <vector>

namespace vorn::uihost {

struct ConnectableSlot {
  const QMetaObject* declaringClass;
  const char* signature;  ///< as declared, not yet normalized: "setValue(int)"
};

const std::vector<ConnectableSlot>& connectableSlots();

}  // namespace vorn::uihost
