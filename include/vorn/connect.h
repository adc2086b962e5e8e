// Connections made inside the host, as Qt's QObject::connect with member
// pointers makes them:
//
//   vorn::connect(slider, &vorn::QSlider::valueChanged, scrollBar, &vorn::QScrollBar::setValue);
//
// The host connects the signal to the slot itself: each emission calls the
// slot there and then, inside the host, with the signal's arguments, in the
// order of the sender's connections, as Qt's direct connection does; no
// message goes to the program. A program-side handler (connectValueChanged)
// is the other way, for what only the program can do.
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "vorn/qt/remote_object.h"

namespace vorn {
namespace connect_detail {

/// Sends "___connect" (or "___disconnect") for the members that the member
/// pointers name. See connect() for what it gives and prints.
bool connectInHost(bool connecting, const RemoteObject& sender, const std::type_info& signalType,
                   const void* signal, const RemoteObject& receiver, const std::type_info& slotType,
                   const void* slot);

template <class SignalArgs, class SlotArgs, std::size_t... I>
constexpr bool fits(std::index_sequence<I...>) {
  return (std::is_convertible_v<std::tuple_element_t<I, SignalArgs>, std::tuple_element_t<I, SlotArgs>> && ...);
}

/// Qt's rule at compile time: the slot takes no more arguments than the
/// signal gives, each from the signal's argument in its place.
template <class... SignalArgs, class... SlotArgs>
constexpr bool argumentsFit(std::tuple<SignalArgs...>*, std::tuple<SlotArgs...>*) {
  if constexpr (sizeof...(SlotArgs) > sizeof...(SignalArgs)) {
    return false;
  } else {
    return fits<std::tuple<SignalArgs...>, std::tuple<SlotArgs...>>(std::index_sequence_for<SlotArgs...>{});
  }
}

template <class Sender, class SignalClass, class... SignalArgs, class Receiver, class SlotClass,
          class SlotResult, class... SlotArgs>
bool connectMembers(bool connecting, const Sender& sender, void (SignalClass::*signal)(SignalArgs...) const,
                    const Receiver& receiver, SlotResult (SlotClass::*slot)(SlotArgs...) const) {
  static_assert(std::is_base_of_v<SignalClass, Sender>, "the signal is not a member of the sender's class");
  static_assert(std::is_base_of_v<SlotClass, Receiver>, "the slot is not a member of the receiver's class");
  static_assert(argumentsFit(static_cast<std::tuple<SignalArgs...>*>(nullptr),
                             static_cast<std::tuple<SlotArgs...>*>(nullptr)),
                "the slot takes more arguments than the signal gives, or of other types");
  return connectInHost(connecting, sender, typeid(signal), &signal, receiver, typeid(slot), &slot);
}

}  // namespace connect_detail

/// Connects `signal` of `sender` to `slot` of `receiver` inside the host.
/// Gives true once the host has connected them. The signal must be a signal
/// of the typed API and the slot one of Qt's slots that the host lets a
/// connection reach (not one whose arguments it checks itself, such as a
/// label's rich text); the signal's arguments must fit the slot's as Qt's
/// checkConnectArgs requires (the same types after normalization: int to
/// int, not int to double). Otherwise it gives false and one line says why
/// (the host's refusal, or "vorn::connect: ..." for a member that is no
/// signal or slot). Like Qt's connections, connecting twice makes two
/// connections, and a connection ends when its sender or receiver goes.
/// Any thread; inside a vorn::Batch, what was gathered goes first.
template <class Sender, class Signal, class Receiver, class Slot>
bool connect(const Sender& sender, Signal signal, const Receiver& receiver, Slot slot) {
  return connect_detail::connectMembers(true, sender, signal, receiver, slot);
}

template <class Sender, class Signal, class Receiver, class Slot>
bool connect(const Sender* sender, Signal signal, const Receiver* receiver, Slot slot) {
  return connect_detail::connectMembers(true, *sender, signal, *receiver, slot);
}

/// Cuts every connection that connect() made from `signal` of `sender` to
/// `slot` of `receiver`. Gives true when there was one; false, and nothing
/// printed, when there was none; false with one line when the host refused.
template <class Sender, class Signal, class Receiver, class Slot>
bool disconnect(const Sender& sender, Signal signal, const Receiver& receiver, Slot slot) {
  return connect_detail::connectMembers(false, sender, signal, receiver, slot);
}

template <class Sender, class Signal, class Receiver, class Slot>
bool disconnect(const Sender* sender, Signal signal, const Receiver* receiver, Slot slot) {
  return connect_detail::connectMembers(false, *sender, signal, *receiver, slot);
}

}  // namespace vorn
