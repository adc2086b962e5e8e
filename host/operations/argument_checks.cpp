/*
 * Words the refusals for the inline checks declared in the header and throws each as CallRefused.
 * Nothing here tests the value again: every call ends in the exception, so the caller must already
 * have found the argument bad. Size and bound serve to choose and fill in the message.
 */
#include "host/operations/argument_checks.h"

#include <string>

#include "host/routing/call_message.h"

namespace vorn::uihost {

namespace {

std::string named(std::string_view what, long long value) {
  return std::string(what) + ": " + std::to_string(value);
}

}  // namespace

// With size 0 the usual wording would print 0..-1, so that case has its own text; value 3 with
// size 3 prints 0..2.
void refuseIndex(long long value, long long size, std::string_view what) {
  if (size <= 0) throw CallRefused(named(what, value) + " is out of range: there is nothing to index");
  throw CallRefused(named(what, value) + " is out of range 0.." + std::to_string(size - 1));
}

// The bound itself is allowed, unlike a size: bound 0 prints 0..0, and below that not even 0 fits.
void refuseCount(long long value, long long bound, std::string_view what) {
  if (bound < 0) throw CallRefused(named(what, value) + " is out of range: nothing fits");
  throw CallRefused(named(what, value) + " is out of range 0.." + std::to_string(bound));
}

void refuseAbove(long long value, long long bound, std::string_view what) {
  throw CallRefused(named(what, value) + " is above the limit of " + std::to_string(bound));
}

void refuseOutside(long long value, long long bound, std::string_view what) {
  throw CallRefused(named(what, value) + " is out of range -" + std::to_string(bound) + ".." + std::to_string(bound));
}

void refuseInvalidReceiver(std::string_view wireClass) {
  throw CallRefused("the " + std::string(wireClass) +
                    " is not valid: it points past the end, or into something that is gone");
}

void refuseInvalidValue(std::string_view what) {
  throw CallRefused(std::string(what) + ": not valid: it points past the end, or into something that is gone");
}

void refuseForeignValue(std::string_view what, std::string_view owner) {
  throw CallRefused(std::string(what) + ": points into another " + std::string(owner) + " than the receiver's");
}

}  // namespace vorn::uihost
