"""Writes Qt's enumerations as typed, named values of the program's API, and
says how the typed API names, passes, reads and defaults them.

Namespace Qt's enums go to include/vorn/qt/Qt.h (namespace vorn::Qt). A
class's enums go to include/vorn/qt/<Class>Enums.h, in a struct
vorn::<Class>Enums that the class's wrapper derives from, so that
vorn::QFont::Bold names the value as Qt's QFont::Bold does, while a header
that only takes a QFont::Weight includes the small enum header and not the
whole class. A Q_DECLARE_FLAGS typedef becomes a vorn::Flags<E> of the same
name, and its enum gets the `|` and `~` that Qt declares for it.

The values travel as plain numbers, as before: an argument is sent as its
number, an answer's number is read back as the typed value.
"""

from . import enums as enum_model
from .emit_host import BANNER


def _info_of(kind):
    """The EnumInfo of an enum or flags kind, or None when the table has no
    name for it (an enum of a nested class, an unnamed enum)."""
    if kind.tag == "enum":
        return enum_model.TABLE.get(kind.cpp)
    if kind.tag == "flags" and kind.cpp.startswith("QFlags<") and kind.cpp.endswith(">"):
        return enum_model.TABLE.get(kind.cpp[len("QFlags<"):-1])
    return None


def scope_prefix(info):
    """How the program's API, inside namespace vorn, names the scope."""
    return "Qt::" if info.scope == "Qt" else f"{info.scope}Enums::"


def enum_type(info):
    return scope_prefix(info) + info.name


def flags_type(info):
    return scope_prefix(info) + info.flags if info.flags else f"::vorn::Flags<{enum_type(info)}>"


def header_of(info):
    return "vorn/qt/Qt.h" if info.scope == "Qt" else f"vorn/qt/{info.scope}Enums.h"


def client_type(kind):
    """The C++ type of an enum or flags kind in the program's API, or None
    when it has no name there (it is then a vorn::Enum)."""
    info = _info_of(kind)
    if info is None:
        return None
    return enum_type(info) if kind.tag == "enum" else flags_type(info)


def headers_for(kinds):
    """The enum headers the given kinds' types need."""
    out = set()
    for kind in kinds:
        if kind is not None and kind.tag in ("enum", "flags"):
            info = _info_of(kind)
            if info is not None:
                out.add(header_of(info))
    return out


def argument_expr(kind, name):
    if client_type(kind) is None:
        return f"Value({name})"
    number = f"{name}.toInt()" if kind.tag == "flags" else name
    return f"Value(Enum{{static_cast<std::int64_t>({number})}})"


def answer_expr(kind, integer):
    """The typed value of an answer's integer expression."""
    t = client_type(kind)
    if t is None:
        return integer
    if kind.tag == "flags":
        return f"{t}::fromInt(static_cast<{t}::Int>({integer}))"
    return f"static_cast<{t}>({integer})"


def _value_name(info, constant):
    inner = f"{info.name}::" if info.scoped else ""
    return scope_prefix(info) + inner + constant


def _single(info, value):
    for name, v in info.constants:
        if v == value:
            return _value_name(info, name)
    return None


def default_text(kind, value):
    """A typed default for Qt's default number: the value by name, flags
    combined from named values, the empty flags; else the number cast."""
    info = _info_of(kind)
    if info is None:
        return f"Enum{{{value}}}"
    if kind.tag == "enum":
        return _single(info, value) or f"static_cast<{enum_type(info)}>({value})"
    t = flags_type(info)
    if value == 0:
        return f"{t}()"
    named = _single(info, value)
    if named is not None:
        return named if info.flags else f"{t}({named})"
    # The widest named values first: Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint,
    # not Qt::Window | Qt::Dialog | ...
    parts, covered = [], 0
    for name, v in sorted(info.constants, key=lambda c: -bin(c[1] & 0xFFFFFFFF).count("1")):
        if v > 0 and v & value == v and v & ~covered:
            parts.append(_value_name(info, name))
            covered |= v
    if covered == value and len(parts) > 1:
        return " | ".join(parts) if info.flags else f"{t}({parts[0]}) | " + " | ".join(parts[1:])
    return f"{t}::fromInt({value})"


def _literal(value, underlying):
    return f"{value}u" if underlying.startswith("unsigned") else str(value)


def _enum_lines(info, indent, friend):
    """An enum's declaration, its flags type and Qt's operators over it."""
    key = "enum class" if info.scoped else "enum"
    lines = [f"{indent}{key} {info.name} : {info.underlying} {{"]
    lines += [f"{indent}  {name} = {_literal(value, info.underlying)}," for name, value in info.constants]
    lines.append(f"{indent}}};")
    if info.flags:
        e, f = info.name, info.flags
        how = "friend constexpr" if friend else "constexpr"
        lines += [f"{indent}using {f} = ::vorn::Flags<{e}>;",
                  f"{indent}{how} {f} operator|({e} a, {e} b) noexcept {{ return {f}(a) | b; }}",
                  f"{indent}{how} {f} operator~({e} a) noexcept {{ return ~{f}(a); }}"]
    return lines


def _file(title, infos, open_lines, close_lines, indent, friend):
    lines = [BANNER, title, "#pragma once", ""]
    if any(i.flags for i in infos):
        lines += ['#include "vorn/flags.h"', ""]
    lines += open_lines
    for info in infos:
        lines += _enum_lines(info, indent, friend)
    lines += close_lines
    return "\n".join(lines) + "\n"


def enum_scopes(wrappers, used_kinds):
    """The classes whose enums the API declares: every wrapper class with
    public enums, and the class of every enum a served member names."""
    scopes = {info.scope for info in enum_model.TABLE.values() if info.scope in wrappers}
    scopes |= {info.scope for info in map(_info_of, used_kinds) if info is not None}
    scopes.discard("Qt")
    return scopes


def base_of(name, scopes):
    """The enum struct a class's wrapper derives from, or None."""
    return f"{name}Enums" if name in scopes else None


def _names_of(scope):
    """The names a scope's enum struct declares: its enums, their flags and
    the values of its unscoped enums."""
    names = set()
    for info in enum_model.TABLE.values():
        if info.scope == scope:
            names |= {info.name, info.flags} - {""}
            if not info.scoped:
                names |= {c for c, _ in info.constants}
    return names


def _ancestors(name, wrappers):
    for b in wrappers[name].bases:
        if b in wrappers:
            yield b
            yield from _ancestors(b, wrappers)


def hiding_lines(name, wrappers, scopes, own_members, base_members):
    """Using-declarations that let a class's own enum names hide its bases'
    (QStyleOptionButton::Type, as in Qt), where the two would otherwise be
    ambiguous between sibling bases. Names the class declares a member of
    need none."""
    if name not in scopes:
        return []
    inherited = set(base_members)
    for ancestor in _ancestors(name, wrappers):
        if ancestor in scopes:
            inherited |= _names_of(ancestor)
    clash = (_names_of(name) & inherited) - set(own_members)
    return [f"  using {name}Enums::{n};" for n in sorted(clash)]


def emit(scopes):
    by_scope = {}
    for info in enum_model.TABLE.values():
        by_scope.setdefault(info.scope, []).append(info)
    files = {}
    qt = by_scope.get("Qt", [])
    files["include/vorn/qt/Qt.h"] = _file(
        "// Qt's namespace Qt: its enumerations as typed values, its flags types.",
        qt, ["namespace vorn::Qt {", ""], ["", "}  // namespace vorn::Qt"], "", False)
    for scope in sorted(scopes):
        files[f"include/vorn/qt/{scope}Enums.h"] = _file(
            f"// The enumerations of Qt's {scope}, which vorn::{scope} has as its own.",
            by_scope.get(scope, []), ["namespace vorn {", "", f"struct {scope}Enums {{"],
            ["};", "", "}  // namespace vorn"], "  ", True)
    return files
