/*
 * Translates between registry names with a module prefix and Qt class names, and tests objects
 * against the list of restricted classes. The chain functions climb superClass() from the most
 * derived class, so the nearest match wins and a null meta-object simply yields no match.
 */
#include "host/routing/wire_class.h"

#include <algorithm>

#include "host/generated/restricted_classes.h"
#include "protocol/proxy_registry.h"

namespace vorn::uihost {

static_assert(std::is_sorted(generated::kRestrictedClasses.begin(), generated::kRestrictedClasses.end()),
              "isRestrictedClass searches the list by halves");

std::string_view qtClassOfWire(std::string_view wireName) {
  const ProxyKind* kind = findProxyKind(wireName);
  if (kind == nullptr) return {};
  // A view into the registry's static name, never into the caller's text.
  const auto dot = kind->wireName.find('.');
  if (dot == std::string_view::npos) return {};
  // For "widgets.QLabel" the dot is at 7, so the view starts at 8 and gives "QLabel".
  return kind->wireName.substr(dot + 1);
}

std::string wireNameOfQtClass(std::string_view qtClass) {
  // The order matters if a class name is registered under two modules: the first hit is returned.
  for (std::string_view module : {"widgets.", "gui.", "core."}) {
    std::string candidate(module);
    candidate.append(qtClass);
    if (findProxyKind(candidate) != nullptr) return candidate;
  }
  return {};
}

std::string wireClassOf(const QMetaObject* meta) {
  for (; meta != nullptr; meta = meta->superClass()) {
    std::string name = wireNameOfQtClass(meta->className());
    if (!name.empty()) return name;
  }
  return {};
}

const QMetaObject* findInChain(const QMetaObject* meta, std::string_view qtClass) {
  for (; meta != nullptr; meta = meta->superClass()) {
    if (qtClass == meta->className()) return meta;
  }
  return nullptr;
}

bool isRestrictedClass(const QMetaObject* meta) {
  // The generated list is sorted, so each class of the chain costs one
  // binary search.
  const auto& restricted = generated::kRestrictedClasses;
  for (; meta != nullptr; meta = meta->superClass()) {
    if (std::binary_search(restricted.begin(), restricted.end(), std::string_view(meta->className()))) {
      return true;
    }
  }
  return false;
}

const QObject* restrictedAncestor(const QObject* object) {
  // Starts at the parent, so a restricted `object` is not itself reported; isRestrictedClass
  // answers that. `object` must not be null.
  for (const QObject* ancestor = object->parent(); ancestor != nullptr; ancestor = ancestor->parent()) {
    if (isRestrictedClass(ancestor->metaObject())) return ancestor;
  }
  return nullptr;
}

}  // namespace vorn::uihost
