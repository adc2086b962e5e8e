// Proxy kinds and the ProxyRegistry lookups over the generated table.
#include "vorn/proxy.h"

#include <algorithm>
#include <span>

#include "protocol/proxy_kind_table.h"
#include "protocol/proxy_registry.h"

namespace vorn {

ObjectProxy ProxyKind::makeProxy(std::uint64_t handle) const { return ObjectProxy(handle, *this); }

bool ProxyKind::isA(const ProxyKind& base) const {
  if (this == &base) return true;
  // The hierarchy is a small acyclic graph; a plain walk over every path is
  // cheap (a handful of levels, at most four direct bases each).
  for (std::uint8_t i = 0; i < baseCount; ++i) {
    if (kProxyKindTable[bases[i]].isA(base)) return true;
  }
  return false;
}

const ProxyKind& proxyKindAt(std::uint16_t index) { return kProxyKindTable[index]; }

std::span<const ProxyKind> allProxyKinds() { return {kProxyKindTable, kProxyKindCount}; }

const ProxyKind* findProxyKind(std::string_view wireName) {
  const std::span<const ProxyKind> kinds = allProxyKinds();
  const auto found = std::lower_bound(
      kinds.begin(), kinds.end(), wireName,
      [](const ProxyKind& kind, std::string_view name) { return kind.wireName < name; });
  if (found == kinds.end() || found->wireName != wireName) return nullptr;
  return &*found;
}

}  // namespace vorn
