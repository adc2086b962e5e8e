// Proxies: the program's representatives of host objects.
//
// A proxy is a plain value: the host's handle for the object and the kind the
// proxy was made as. The kinds mirror Qt's classes and their inheritance
// (multiple inheritance included); they are data, generated from the installed
// Qt 5 headers into proxy_classes.h (compile-time tags) and
// proxy_registry_data.cpp (the run-time table). Because a proxy stores one
// handle and one kind, every base view of it answers the same handle and
// className.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vorn {

class ObjectProxy;
class PendingHandle;

/// One proxy kind: a Qt class (or one of the namespaces "core.Qt",
/// "core.QtGlobal") under its wire class name, with its direct bases.
/// Kinds live in a static table and are never copied.
struct ProxyKind {
  std::string_view wireName;               ///< "widgets.QLabel"
  std::array<std::uint16_t, 4> bases{};    ///< indices into the kind table
  std::uint8_t baseCount = 0;

  /// makeProxy of this kind: a new proxy whose className is wireName. Accepts
  /// every handle, 0 included; contacts nobody.
  ObjectProxy makeProxy(std::uint64_t handle) const;
  /// True when this kind is `base` or derives from it, through any path.
  bool isA(const ProxyKind& base) const;
};

/// A counted reference to a PendingHandle: the proxies made by one
/// constructor inside a batch and the batch itself share it, and the handle
/// goes with the last reference. Counted in the handle itself, so that this
/// header, which every class header includes, needs no <memory>.
class PendingHandleRef {
 public:
  PendingHandleRef() = default;
  /// A new handle (PendingHandle's constructor), referenced once.
  template <class... Args>
  static PendingHandleRef make(Args&&... args);

  PendingHandleRef(const PendingHandleRef& other) : handle_(other.handle_) { retain(); }
  PendingHandleRef(PendingHandleRef&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  PendingHandleRef& operator=(PendingHandleRef other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~PendingHandleRef() { release(); }

  explicit operator bool() const { return handle_ != nullptr; }
  PendingHandle* get() const { return handle_; }
  PendingHandle* operator->() const { return handle_; }
  PendingHandle& operator*() const { return *handle_; }
  friend bool operator==(const PendingHandleRef& a, const PendingHandleRef& b) {
    return a.handle_ == b.handle_;
  }

 private:
  explicit PendingHandleRef(PendingHandle* adopted) : handle_(adopted) {}
  void retain() const {
    if (handle_ != nullptr) retainHandle(handle_);
  }
  void release() const {
    if (handle_ != nullptr) releaseHandle(handle_);
  }
  static void retainHandle(PendingHandle* handle);
  static void releaseHandle(PendingHandle* handle);  // deletes it with its last reference

  PendingHandle* handle_ = nullptr;
};

/// A proxy seen without its compile-time kind: what fromWire produces and a
/// Value holds. A default-constructed ObjectProxy is the null proxy.
class ObjectProxy {
 public:
  ObjectProxy() = default;
  ObjectProxy(std::uint64_t handle, const ProxyKind& kind) : handle_(handle), kind_(&kind) {}
  /// A proxy of an object made inside a batch, whose handle comes with the
  /// batch's answer (pending_handle.h).
  ObjectProxy(PendingHandleRef pending, const ProxyKind& kind)
      : kind_(&kind), pending_(std::move(pending)) {}

  bool isNull() const { return kind_ == nullptr; }
  /// The host's handle; 0 for the null proxy. For a proxy made inside a
  /// batch that has not been sent yet, sends the batch first
  /// (PendingHandle::handle, which may throw OperationAbandoned).
  std::uint64_t handle() const { return pending_ ? pendingHandle() : handle_; }
  /// The handle that a proxy made inside a batch waits for; null otherwise.
  const PendingHandleRef& pending() const { return pending_; }
  /// The wire class name the proxy was made as. Only for a non-null proxy.
  std::string_view className() const { return kind_->wireName; }
  /// The kind the proxy was made as; nullptr for the null proxy.
  const ProxyKind* kind() const { return kind_; }

  friend bool operator==(const ObjectProxy& a, const ObjectProxy& b) {
    if (a.pending_ == b.pending_) return a.handle_ == b.handle_ && a.kind_ == b.kind_;
    return a.kind_ == b.kind_ && a.handle() == b.handle();
  }

 private:
  std::uint64_t pendingHandle() const;

  std::uint64_t handle_ = 0;
  const ProxyKind* kind_ = nullptr;
  PendingHandleRef pending_;  // set for a proxy made inside a batch
};

/// The kind table, in ascending order of wire names (generated data).
const ProxyKind& proxyKindAt(std::uint16_t index);

// ---- Compile-time kinds -------------------------------------------------

/// The direct bases of a generated kind tag.
template <class... Kinds>
struct ProxyBases {};

template <class Derived, class Base>
struct DerivesFrom;

template <class Base, class... Direct>
constexpr bool anyDerivesFrom(ProxyBases<Direct...>) {
  return (DerivesFrom<Direct, Base>::value || ...);
}

/// True when Derived is Base or one of Base's descendants.
template <class Derived, class Base>
struct DerivesFrom
    : std::bool_constant<std::is_same_v<Derived, Base> ||
                         anyDerivesFrom<Base>(typename Derived::Bases{})> {};

template <class Derived, class Base>
concept ProxyDerivedFrom = DerivesFrom<Derived, Base>::value;

/// A proxy of a known kind (a tag from proxy_classes.h, such as qt::QWidget).
/// A Proxy<Derived> converts implicitly to a Proxy<Base> and keeps the class
/// name it was made as.
template <class Kind>
class Proxy {
 public:
  Proxy() = default;  // the null proxy

  /// makeProxy of this kind.
  static Proxy make(std::uint64_t handle) {
    return Proxy(proxyKindAt(Kind::kindIndex).makeProxy(handle));
  }
  /// A view of `object` as this kind, when its kind is Kind or derives from it.
  static bool fits(const ObjectProxy& object) {
    return !object.isNull() && object.kind()->isA(proxyKindAt(Kind::kindIndex));
  }
  /// Wraps `object` unchecked; callers test fits() (or exact class) first.
  static Proxy wrap(const ObjectProxy& object) { return Proxy(object); }

  template <class Derived>
    requires(ProxyDerivedFrom<Derived, Kind> && !std::is_same_v<Derived, Kind>)
  Proxy(const Proxy<Derived>& derived) : object_(derived.object()) {}

  bool isNull() const { return object_.isNull(); }
  std::uint64_t handle() const { return object_.handle(); }
  std::string_view className() const { return object_.className(); }
  const ObjectProxy& object() const { return object_; }

  friend bool operator==(const Proxy& a, const Proxy& b) { return a.object_ == b.object_; }

 private:
  explicit Proxy(const ObjectProxy& object) : object_(object) {}
  ObjectProxy object_;
};

/// makeProxy of kind K.
template <class K>
Proxy<K> makeProxy(std::uint64_t handle) {
  return Proxy<K>::make(handle);
}

}  // namespace vorn
