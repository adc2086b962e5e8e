#include "host/routing/wire_class.h"

#include <array>

#include "protocol/proxy_registry.h"

namespace vorn::uihost {

std::string_view qtClassOfWire(std::string_view wireName) {
  const ProxyKind* kind = findProxyKind(wireName);
  if (kind == nullptr) return {};
  // A view into the registry's static name, never into the caller's text.
  const auto dot = kind->wireName.find('.');
  if (dot == std::string_view::npos) return {};
  return kind->wireName.substr(dot + 1);
}

std::string wireNameOfQtClass(std::string_view qtClass) {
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
  // Classes (and so all their subclasses) that reach beyond the GUI: the file
  // system, processes, the network, threads, shared memory, dynamic code,
  // settings stores and the clipboard of other programs.
  static constexpr std::array<std::string_view, 24> kRestricted = {
      "QIODevice",        "QProcess",        "QFileSystemWatcher", "QSettings",
      "QLibrary",         "QPluginLoader",   "QFileSystemModel",   "QDirModel",
      "QFileDialog",      "QFileSelector",   "QSaveFile",          "QTemporaryFile",
      "QTranslator",      "QThread",         "QThreadPool",        "QSharedMemory",
      "QTextBrowser",     "QMovie",          "QPdfWriter",         "QClipboard",
      "QSessionManager",  "QSocketNotifier", "QAbstractNetworkCache", "QLocalSocket",
  };
  for (; meta != nullptr; meta = meta->superClass()) {
    for (std::string_view name : kRestricted) {
      if (name == meta->className()) return true;
    }
  }
  return false;
}

}  // namespace vorn::uihost
