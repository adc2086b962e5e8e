"""Writes what connections made inside the host need: the program's table
from a wrapper's member pointer (a signal or a slot) to its Qt signature,
toolkit/generated/member_signatures.cpp, and the host's table of the signals
and slots that a connection may join, host/generated/connectable_members.cpp.

Signatures are the declarations' own tokens (as moc reads them), without
parameter names and default arguments, such as "currentIndexChanged(const
QString&)"; both sides normalize them with Qt's rules (the host with
QMetaObject::normalizedSignature) before comparing.

A slot is connectable when the toolkit serves it and the host checks none of
its arguments before Qt sees them (text bounds, checked integers, cost bounds,
preconditions, values that point into other objects): a connection hands Qt
the signal's arguments unchecked, so such slots are left to handlers.
"""

from .emit_host import BANNER
from .headers import cindex
from . import policy

CK = cindex.CursorKind
ACCESS = cindex.AccessSpecifier


def _section(access_cursor):
    for a in access_cursor.get_children():
        if a.kind == CK.ANNOTATE_ATTR and a.spelling in ("qt_signal", "qt_slot"):
            return a.spelling
    return ""


def _glued(tokens):
    """Tokens joined as C++ spells a type, with spaces only between words."""
    text = ""
    for t in tokens:
        if text and (text[-1].isalnum() or text[-1] == "_") and (t[0].isalnum() or t[0] == "_"):
            text += " "
        text += t
    return text


def _parameter_type(arg):
    tokens = [t.spelling for t in arg.get_tokens()]
    if "=" in tokens:
        tokens = tokens[:tokens.index("=")]
    if arg.spelling and tokens and tokens[-1] == arg.spelling:
        tokens = tokens[:-1]
    return _glued(tokens)


def meta_members(info):
    """{wire name: (section, signature)} of the public signals and slots that
    the class declares, wire names as the model gives them."""
    found = {}
    section = ""
    counts = {}
    for child in info.cursor.get_children():
        if child.kind == CK.CXX_ACCESS_SPEC_DECL:
            section = _section(child)
            continue
        if child.kind not in (CK.CONSTRUCTOR, CK.CXX_METHOD, CK.FUNCTION_TEMPLATE, CK.CONVERSION_FUNCTION):
            continue
        if child.access_specifier != ACCESS.PUBLIC:
            continue
        name = child.spelling
        counts[name] = counts.get(name, 0) + 1
        if section not in ("qt_signal", "qt_slot") or child.kind != CK.CXX_METHOD or child.is_static_method():
            continue
        suffix = "" if counts[name] == 1 else str(counts[name])
        wire = ("Connect" if section == "qt_signal" else "") + name[:1].upper() + name[1:] + suffix
        args = [a for a in child.get_arguments()
                if not a.type.get_canonical().spelling.endswith("::QPrivateSignal")]
        signature = f"{name}({','.join(_parameter_type(a) for a in args)})"
        found[wire] = (section, signature)
    return found


def _checked(info, m):
    """Why the host checks the member's arguments itself, or ""."""
    name = m.cpp_name
    if (info.name, name) in policy.CHECKED_INTEGERS:
        return "checked arguments"
    for table in (policy.COST_BOUNDS, policy.MEMBER_PRECONDITIONS, policy.WINDOW_COORDINATES,
                  policy.SUBSTITUTED_MEMBERS):
        if policy.member_rule(table, info.name, name, m.signature):
            return "checked arguments"
    if (info.name, name) in policy.MAKES_NEW_OBJECT:
        return "makes objects"
    if (info.name, name) in policy.ADOPTING_MEMBERS:
        return "takes objects as its own"
    if (info.name, name) in policy.DELETING_MEMBERS or (info.name, name) in policy.REPLACING_MEMBERS:
        return "deletes objects"
    for p in m.params:
        if p.kind.tag == "string" and policy.text_bound(info.name, name, p.name):
            return "bounded text"
        if p.kind.tag == "value" and p.kind.qt_class in policy.FOLLOWED_VALUES:
            return "followed value"
        if p.kind.tag in ("absent", "out"):
            return "out parameter"
    return ""


def signal_member(info, m, params):
    """The declaration and definition of the member that names signal `m`
    for vorn::connect: calling it refuses, since only the host emits."""
    plist = ", ".join(params)
    deprecated = '[[deprecated("deprecated in Qt 5")]] ' if m.deprecated else ""
    decl = [f"  {deprecated}void {m.cpp_name}({plist}) const;  ///< signal: vorn::connect names it"]
    definition = [f"void {info.name}::{m.cpp_name}({plist}) const {{ refuseSignalCall(\"{info.name}\", "
                  f"\"{m.cpp_name}\"); }}"]
    return decl, definition


def _escape(text):
    return text.replace("\\", "\\\\").replace('"', '\\"')


def emit(wrappers, per_class):
    """`per_class`: {class: (ClientMembers, names)} as emit_client made them."""
    client_entries = []
    host_entries = []
    includes = set()
    for name in sorted(wrappers):
        info = wrappers[name]
        if not info.is_qobject:
            continue
        meta = meta_members(info)
        if not meta:
            continue
        for cm in per_class[name][0]:
            m = getattr(cm, "member", None)
            pointer = getattr(cm, "pointer", None)
            if m is None or pointer is None or m.wire not in meta:
                continue
            section, signature = meta[m.wire]
            is_signal = section == "qt_signal"
            if not is_signal and _checked(info, m):
                continue
            includes.add(name)
            client_entries.append(
                f'    {{&isMember<{pointer}, &{name}::{m.cpp_name}>, "{name}", "{_escape(signature)}", '
                f'{"true" if is_signal else "false"}}},')
            host_entries.append(f'    {{&{name}::staticMetaObject, "{_escape(signature)}", '
                                f'{"true" if is_signal else "false"}}},')
    client = [BANNER, "// Each signal and slot of the typed API: its member pointer and Qt signature.",
              '#include "toolkit/member_signatures.h"', "",
              "// Qt's deprecated signals are named here as they are declared.",
              '#pragma GCC diagnostic ignored "-Wdeprecated-declarations"', ""]
    client += [f'#include "vorn/qt/{n}.h"' for n in sorted(includes)]
    client += ["", "namespace vorn {", "",
               "const std::vector<MemberSignature>& memberSignatures() {",
               "  static const std::vector<MemberSignature> table = {"]
    client += client_entries
    client += ["  };", "  return table;", "}", "", "}  // namespace vorn", ""]
    host = [BANNER, "// The signals and slots that a connection made inside the host may join.",
            '#include "host/operations/connectable_members.h"', "",
            "namespace vorn::uihost {", "",
            "const std::vector<ConnectableMember>& connectableMembers() {",
            "  static const std::vector<ConnectableMember> table = {"]
    host += host_entries
    host += ["  };", "  return table;", "}", "", "}  // namespace vorn::uihost", ""]
    return {"toolkit/generated/member_signatures.cpp": "\n".join(client),
            "host/generated/connectable_members.cpp": "\n".join(host)}
