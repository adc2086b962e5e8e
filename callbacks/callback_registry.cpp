/*
 * Keeps one process-wide table of callables, hashed by handle and then ordered by key, behind one
 * mutex. Entries are shared pointers to const callables, and a lookup copies the pointer out under
 * the lock, so replacing an entry leaves a call already under way untouched.
 */
#include "callbacks/callback_registry.h"

#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>


namespace vorn {
namespace {

using KeyTable = std::map<std::string, std::shared_ptr<const Callable>, std::less<>>;

struct Registry {
  std::mutex mutex;
  std::unordered_map<std::uint64_t, KeyTable> byHandle;
};

// Never destroyed: detached callback threads may still look up entries while
// the process ends.
Registry& registry() {
  static Registry* instance = new Registry;
  return *instance;
}

}  // namespace

void registerCallable(std::uint64_t handle, std::string_view key, Callable callable) {
  // Built before the lock is taken, so that other threads do not wait for the allocation.
  auto entry = std::make_shared<const Callable>(std::move(callable));
  std::lock_guard<std::mutex> lock(registry().mutex);
  KeyTable& keys = registry().byHandle[handle];
  auto found = keys.find(key);
  if (found != keys.end()) {
    found->second = std::move(entry);
  } else {
    keys.emplace(std::string(key), std::move(entry));
  }
}

std::shared_ptr<const Callable> findCallable(std::uint64_t handle, std::string_view key) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  // find, unlike operator[], adds no empty table for an unknown handle.
  auto keys = registry().byHandle.find(handle);
  if (keys == registry().byHandle.end()) return nullptr;
  auto found = keys->second.find(key);
  if (found == keys->second.end()) return nullptr;
  return found->second;
}

}  // namespace vorn
