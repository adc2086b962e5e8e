// Wire class names ("widgets.QLabel") of host objects, and which Qt classes
// the host lets the program reach at all.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <string>
#include <string_view>

namespace vorn::uihost {

/// The Qt class name of a registered wire class name ("widgets.QLabel" ->
/// "QLabel"); empty when the name is not in the class registry. The view
/// points into the registry's static data.
std::string_view qtClassOfWire(std::string_view wireName);

/// The registered wire name of a Qt class name, tried under "widgets.",
/// "gui." and "core." in that order; empty when none is registered.
std::string wireNameOfQtClass(std::string_view qtClass);

/// The wire name of `meta` or of its nearest base that the registry knows
/// ("QMenuBar" -> "widgets.QMenuBar"; a private subclass answers its public
/// base); empty when no class in the chain is registered.
std::string wireClassOf(const QMetaObject* meta);

/// The meta-object in `meta`'s inheritance chain whose class name is
/// `qtClass`; nullptr when the class is not `qtClass` nor derives from it.
const QMetaObject* findInChain(const QMetaObject* meta, std::string_view qtClass);

/// True when the class or one of its bases gives access to files, processes,
/// the network, threads, event loops, shared memory, plugins or other
/// programs' data (QIODevice, QProcess, QFileSystemWatcher, QSettings,
/// QLibrary, QPluginLoader, QFileSystemModel, QFileDialog, QThread, ...: the
/// generated host/generated/restricted_classes.h). Such objects are never used
/// as receivers or handed out as results.
bool isRestrictedClass(const QMetaObject* meta);

/// The nearest ancestor of `object` of a restricted class, or nullptr: the
/// object is then one of its parts (a file dialog's views, line edit and
/// model), which Qt made for it, keeps plain pointers to and reaches the
/// same files through, and is not handed out either.
const QObject* restrictedAncestor(const QObject* object);

}  // namespace vorn::uihost
