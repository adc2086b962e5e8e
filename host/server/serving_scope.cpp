#include "host/server/serving_scope.h"

namespace vorn::uihost {

namespace {
// Each thread's own: no other thread reads it, so it needs no lock.
thread_local const ConnectionShared* servedHere = nullptr;
}  // namespace

ServingScope::ServingScope(const ConnectionShared& shared) : outer_(servedHere) { servedHere = &shared; }

ServingScope::~ServingScope() { servedHere = outer_; }

bool servingOnThisThread(const ConnectionShared& shared) { return servedHere == &shared; }

}  // namespace vorn::uihost
