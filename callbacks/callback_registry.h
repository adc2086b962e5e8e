// The CallbackRegistry: handle -> callback key -> callable.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "callbacks/callable.h"
#include "vorn/value.h"

namespace vorn {

/// Registers `callable` under (handle, key), replacing an earlier one.
/// Entries are never removed. Any thread; one lock around each access,
/// never held while a callable runs.
void registerCallable(std::uint64_t handle, std::string_view key, Callable callable);

/// The callable under (handle, key), or nullptr. The callable stays valid
/// while the caller holds the pointer, even if it is replaced meanwhile.
std::shared_ptr<const Callable> findCallable(std::uint64_t handle, std::string_view key);

}  // namespace vorn
