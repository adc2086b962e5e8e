// The run-time proxy kind table, defined in the generated
// proxy_registry_data.cpp. Only object_proxy.cpp and the generated file use
// this header; everyone else goes through proxyKindAt, findProxyKind and
// allProxyKinds.
#pragma once

#include <cstdint>

#include "vorn/proxy.h"

namespace vorn {

/// The kinds in ascending byte order of wire names; constant-initialized.
extern const ProxyKind kProxyKindTable[];
/// The number of entries in kProxyKindTable.
extern const std::uint16_t kProxyKindCount;

/// True when the first `count` entries of `table` are in strictly ascending
/// byte order of wire names (string_view compares bytes as unsigned char), and
/// every base index points into the table; checked at compile time.
constexpr bool proxyKindTableIsSorted(const ProxyKind* table, std::uint16_t count) {
  for (std::uint16_t i = 0; i < count; ++i) {
    if (i > 0 && !(table[i - 1].wireName < table[i].wireName)) return false;
    if (table[i].baseCount > table[i].bases.size()) return false;
    for (std::uint8_t b = 0; b < table[i].baseCount; ++b) {
      if (table[i].bases[b] >= count) return false;
    }
  }
  return true;
}

}  // namespace vorn
