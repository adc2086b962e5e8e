"""Writes the program's typed API: one header per class under
include/vorn/qt/ (a wrapper class per Qt class, deriving from the wrappers of
its bases, with Qt's member names overloaded by C++ types) and the
definitions in a few pieces under toolkit/generated/.

The overload suffix stays on the wire: `label.setNum(2.5)` sends "SetNum2".
A name that the Qt class redeclares hides the base's, as in C++; where none
of the redeclared members is served, a deleted declaration does the hiding.
Qt's default arguments are the declarations' defaults where the program's
types can say them (the definitions send every argument, so a short call
sends what the full call sends).
"""

from . import policy
from .emit_host import BANNER, is_served
from . import emit_connections, out_params
from . import emit_enums
from .overloads import is_qualified, own_and_hidden, without_ambiguous_redeclarations

GROUPS = 8

INT_CPP = {"short", "unsigned short", "int", "unsigned int", "long", "unsigned long",
           "long long", "unsigned long long", "signed char", "unsigned char"}


CPP_KEYWORDS = {
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case",
    "catch", "char", "class", "compl", "concept", "const", "consteval", "constexpr", "constinit",
    "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default", "delete",
    "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float",
    "for", "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept",
    "not", "not_eq", "nullptr", "operator", "or", "or_eq", "private", "protected", "public",
    "register", "reinterpret_cast", "requires", "return", "short", "signed", "sizeof", "static",
    "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local", "throw",
    "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using", "virtual", "void",
    "volatile", "wchar_t", "while", "xor", "xor_eq", "Value", "Array", "Bytes", "Enum", "handler",
}


class NotInClient(Exception):
    pass


def parameter_names(m):
    """Qt's parameter names where the header has usable ones, else a0, a1..."""
    names = []
    for i, p in enumerate(m.params):
        name = p.name
        usable = (name and name.isidentifier() and name not in CPP_KEYWORDS and not name.startswith("Q")
                  and not (name[0] == "a" and name[1:].isdigit()) and name not in names)
        names.append(name if usable else f"a{i}")
    return names


# Qt's deprecated members stay deprecated in the program's API.
DEPRECATED = '[[deprecated("deprecated in Qt 5")]] '


def covered(classes):
    return {c.name: c for c in classes.values() if c.selected and not c.restricted}


def param_type(kind, wrappers):
    t = kind.tag
    if t == "bool":
        return "bool"
    if t == "int":
        return kind.cpp
    if t == "float":
        return kind.cpp
    if t in ("enum", "flags"):
        return emit_enums.client_type(kind) or "Enum"
    if t == "string":
        return "std::string_view"
    if t == "bytes":
        return "const Bytes&"
    if t == "stringlist":
        return "const std::vector<std::string>&"
    if t == "variant":
        return "const Value&"
    if t == "list":
        return "const Array&"
    if t == "absent":
        return "std::nullptr_t"
    if t == "out":
        return out_params.client_type(kind)
    if t in ("object", "value", "keys", "item", "plain"):
        if kind.qt_class not in wrappers:
            raise NotInClient(kind.qt_class)
        if t == "plain":
            return kind.qt_class
        return f"const {kind.qt_class}&" if t in ("value", "keys") else f"const {kind.qt_class}*"
    raise NotInClient(t)


def default_text(param):
    """The C++ default of a parameter in the program's types, or None."""
    d = param.default
    if d is None:
        return None
    t = param.kind.tag
    if d.form == "null":
        return "nullptr"
    if d.form == "bool":
        return "true" if d.value else "false"
    if d.form == "number":
        if t in ("enum", "flags"):
            return emit_enums.default_text(param.kind, d.value)
        if t == "float":
            return repr(d.value)
        if param.kind.cpp.startswith("unsigned"):
            return f"{d.value}u" if d.value >= 0 else None
        # The smallest int is no literal of its own in C++.
        return f"({d.value + 1} - 1)" if d.value == -2**31 else str(d.value)
    if d.form == "empty":
        return f"{param.kind.qt_class}()" if t == "plain" else "{}"
    return None


def defaults_without_ambiguity(overloads):
    """The defaults of one name's overloads, [(types, defaults)] in header
    order, with those dropped that would make a call ambiguous: a call with k
    arguments that two overloads both take, with the same k leading
    parameter types in the program's API (two of Qt's enums are both Enum
    here). Overloads that differ in a leading type keep their defaults as in
    Qt, whose own headers declare them so. The later overload gives up its
    defaults first."""
    required = []
    for types, defaults in overloads:
        first = len(types)
        while first > 0 and defaults[first - 1] is not None:
            first -= 1
        required.append(first)
    changed = True
    while changed:
        changed = False
        for a in range(len(overloads)):
            for b in range(a + 1, len(overloads)):
                ta, tb = overloads[a][0], overloads[b][0]
                for k in range(max(required[a], required[b]), min(len(ta), len(tb)) + 1):
                    if k == len(ta) and k == len(tb):
                        continue  # both without defaults: C++ overloads as Qt declares them
                    if ta[:k] != tb[:k]:
                        continue
                    loser = b if k < len(tb) else a
                    required[loser] = k + 1
                    changed = True
                    break
    return [[d if i >= req else None for i, d in enumerate(defaults)]
            for (_, defaults), req in zip(overloads, required)]


def argument_expr(kind, name):
    t = kind.tag
    if t == "int":
        cast = "std::uint64_t" if kind.cpp.startswith("unsigned") else "std::int64_t"
        return f"Value(static_cast<{cast}>({name}))"
    if t == "float":
        return f"Value(static_cast<double>({name}))"
    if t in ("object", "item"):
        return f"objectArgument({name})"
    if t == "absent":
        return "Value()"
    if t == "out":
        return out_params.client_argument(kind, name)
    if t in ("value", "keys"):
        return f"valueArgument({name})"
    if t == "plain":
        return f"plainArgument({name})"
    if t in ("enum", "flags"):
        return emit_enums.argument_expr(kind, name)
    return f"Value({name})"


def result_type(kind, wrappers):
    t = kind.tag
    if t == "void":
        return "void"
    if t == "bool":
        return "bool"
    if t == "int":
        return kind.cpp
    if t == "float":
        return "double"
    if t in ("enum", "flags"):
        return emit_enums.client_type(kind) or "std::int64_t"
    if t in ("string", "keys"):
        return "std::string"
    if t == "bytes":
        return "Bytes"
    if t == "stringlist":
        return "std::vector<std::string>"
    if t == "variant":
        return "Value"
    if t == "list":
        return "Array"
    if t in ("object", "value", "item", "plain"):
        if kind.qt_class not in wrappers:
            raise NotInClient(kind.qt_class)
        return kind.qt_class
    raise NotInClient(t)


def answer_expr(kind, op, call):
    t = kind.tag
    if t == "void":
        return None
    if t == "bool":
        return f'answerBool("{op}", {call})'
    if t == "int":
        return f'static_cast<{kind.cpp}>(answerInteger("{op}", {call}))'
    if t == "float":
        return f'answerNumber("{op}", {call})'
    if t in ("enum", "flags"):
        return emit_enums.answer_expr(kind, f'answerInteger("{op}", {call})')
    if t in ("string", "keys"):
        return f'answerText("{op}", {call})'
    if t == "plain":
        return f'answer{kind.qt_class}("{op}", {call})'
    if t == "bytes":
        return f'answerBytes("{op}", {call})'
    if t == "stringlist":
        return f'answerTexts("{op}", {call})'
    if t == "variant":
        return call
    if t == "list":
        return f'answerArray("{op}", {call})'
    wrapper = f'{kind.qt_class}(answerObject("{op}", {call}, qt::{kind.qt_class}::kindIndex))'
    # A value object answered is the host's copy for the program alone.
    return f"sharedInProgram({wrapper})" if t == "value" else wrapper


def handler_type(kind):
    t = kind.tag
    if t == "bool":
        return "bool"
    if t in ("int", "enum", "flags"):
        return "std::int64_t"
    if t == "float":
        return "double"
    if t in ("string", "bytes", "keys"):
        return "std::string"
    if t in ("object", "value", "item"):
        return f"Proxy<qt::{kind.qt_class}>"
    if t == "plain":
        return kind.qt_class
    return "Value"


def callable_type(kind):
    """The type a signal's callable takes for a handler parameter: a plain
    value arrives as its array."""
    return "Array" if kind.tag == "plain" else handler_type(kind)


def handler_argument(kind, name, op):
    return f'answer{kind.qt_class}("{op}", Value({name}))' if kind.tag == "plain" else name


def mentioned(m):
    """The wrapper classes a member's C++ signature names (list elements
    travel as plain arrays and need none)."""
    if m.role == "signal":
        return
    kinds = [p.kind for p in m.params] + ([m.result] if m.result else [])
    for k in kinds:
        if k.tag in ("object", "value", "item", "plain", "keys"):
            yield k.qt_class


class ClientMember:
    """One member's declaration and definition lines, and the wrapper
    classes its signature names."""

    def __init__(self, decl, definition, uses, member=None, pointer=None):
        self.decl = decl
        self.definition = definition
        self.uses = uses
        self.member = member    # the model's member, for the connection tables
        self.pointer = pointer  # the C++ type of a pointer to it, for vorn::connect
        self.overload = None    # (name, parameter types, names, defaults) of a call member


def client_members(info, wrappers):
    """(declarations, definitions, classes used, names declared) of one class."""
    out = []
    seen = set()
    names = set()
    for m, wire in own_and_hidden(info):
        if not is_served(m) or m.role == "destroy":
            continue
        try:
            params = [param_type(p.kind, wrappers) for p in m.params] if m.role != "signal" else []
            if m.role == "signal":
                handler = ", ".join(handler_type(p.kind) for p in m.params)
                rtype = "void"
            elif m.role == "constructor":
                rtype = info.name
            else:
                rtype = result_type(m.result, wrappers)
        except NotInClient:
            continue
        cname = {"constructor": "create"}.get(m.role, m.cpp_name)
        if m.role == "signal":
            cap = m.cpp_name[:1].upper() + m.cpp_name[1:]
            sig_key = ("connect" + cap, handler)
            if sig_key in seen:
                continue
            seen.add(sig_key)
            disconnect_key = ("disconnect" + cap, "")
            d_name = "disconnect" + cap + ("" if disconnect_key not in seen else m.wire[len("Connect" + cap):])
            seen.add(disconnect_key)
            args = ", ".join(f"{callable_type(p.kind)} a{i}" for i, p in enumerate(m.params))
            pass_args = ", ".join(handler_argument(p.kind, f"a{i}", m.wire) for i, p in enumerate(m.params))
            dep = DEPRECATED if m.deprecated else ""
            decl = [f"  {dep}void connect{cap}(std::function<void({handler})> handler) const;",
                    f"  {dep}void {d_name}() const;"]
            definition = [
                f"void {info.name}::connect{cap}(std::function<void({handler})> handler) const {{",
                f'  remoteConnect("{m.wire}", makeCallable([h = std::move(handler)]({args}) {{ runHandler([&] {{ h({pass_args}); }}); }}));',
                "}",
                f"void {info.name}::{d_name}() const {{ remoteSend(\"Dis{m.wire[0].lower()}{m.wire[1:]}\", {{}}); }}",
            ]
            names.update({"connect" + cap, d_name})
            out.append(ClientMember(decl, definition, set(mentioned(m))))
            out.extend(_signal_member(info, m, wrappers, seen, names))
            continue
        # Two Qt overloads with the same C++ parameter types here (an enum
        # and an int both become numbers) keep only the first.
        collide = (cname, tuple(params))
        if collide in seen:
            continue
        seen.add(collide)
        names.add(cname)
        pnames = parameter_names(m)
        plist = ", ".join(f"{t} {n}" for t, n in zip(params, pnames))
        defaults = [default_text(p) for p in m.params]
        argv = ", ".join(argument_expr(p.kind, n) for p, n in zip(m.params, pnames))
        if m.role in ("constructor", "static"):
            call = f'callStatic("{wire}", {{{argv}}})'
            qual = "static "
            const = ""
        else:
            call = f'remoteCall("{wire}", {{{argv}}})'
            qual = ""
            const = " const"
        if m.role == "constructor":
            # Inside a vorn::Batch a constructor gives a proxy whose handle
            # comes with the batch's answer.
            made = f'{info.name}(createObject("{wire}", {{{argv}}}, qt::{info.name}::kindIndex))'
            body = f"  return {f'sharedInProgram({made})' if info.is_value else made};"
        else:
            expr = answer_expr(m.result, wire, call)
            if (m.qt_class, m.wire) in policy.EXACT_OBJECT_ANSWERS:
                expr = expr.replace("answerObject(", "answerExactObject(", 1)
            # A member whose answer nobody reads is gathered inside a batch.
            send = call.replace("callStatic(", "sendStatic(", 1).replace("remoteCall(", "remoteSend(", 1)
            body = f"  {send};" if expr is None else f"  return {expr};"
            if out_params.has_outs(m):  # answered [result, out1, ...]
                body = out_params.client_body(m, wire, call, pnames, lambda c: answer_expr(m.result, wire, c))
        # An optional out parameter is always null, so the definition leaves it unnamed.
        dlist = ", ".join(t if p.kind.tag == "absent" else f"{t} {n}"
                          for t, n, p in zip(params, pnames, m.params))
        decl = [f"  {DEPRECATED if m.deprecated else ''}{qual}{rtype} {cname}(", f"){const};"]
        definition = [f"{rtype} {info.name}::{cname}({dlist}){const} {{", body, "}"]
        # A hidden base overload, declared again, is no member of this class's for vorn::connect.
        pointer = (f"{rtype} ({info.name}::*)({', '.join(params)}){const}"
                   if m.role == "method" and not is_qualified(wire) else None)
        member = ClientMember(decl, definition, set(mentioned(m)), m, pointer)
        member.overload = (cname, params, pnames, defaults)
        member.redeclared = is_qualified(wire)
        out.append(member)
    out = without_ambiguous_redeclarations(out)
    _declare_with_defaults(out)
    if any(m.role == "destroy" and is_served(m) for m in info.members):
        what = "deletes the item" if info.is_item else "drops the value object"
        out.append(ClientMember(["  /// \"Destroy" + info.name + "\": the host " + what + ".",
                                 "  void destroy() const;"],
                                [f'void {info.name}::destroy() const {{ remoteDestroy("Destroy{info.name}"); }}'],
                                set()))
        names.add("destroy")
    return out, names


def _declare_with_defaults(members):
    """Writes each declaration's parameter list with Qt's defaults, those
    that would make a call between two overloads of a name ambiguous left
    out (definitions never repeat them)."""
    by_name = {}
    for member in members:
        if member.overload:
            by_name.setdefault(member.overload[0], []).append(member)
    for group in by_name.values():
        kept = defaults_without_ambiguity([(g.overload[1], g.overload[3]) for g in group])
        for member, defaults in zip(group, kept):
            # Only a trailing run of defaults is C++.
            for i in range(len(defaults) - 1, -1, -1):
                if defaults[i] is None:
                    defaults[:i] = [None] * i
                    break
            _, params, pnames, _ = member.overload
            plist = ", ".join(f"{t} {n}" + (f" = {d}" if d is not None else "")
                              for t, n, d in zip(params, pnames, defaults))
            member.decl = [member.decl[0] + plist + member.decl[1]]


def _signal_member(info, m, wrappers, seen, names):
    """The member that names signal `m` (valueChanged(int)), for member
    pointers; none when its types are not in the client or another member
    already has its name and parameters."""
    try:
        params = [param_type(p.kind, wrappers) for p in m.params]
    except NotInClient:
        return []
    key = (m.cpp_name, tuple(params))
    if key in seen:
        return []
    seen.add(key)
    names.add(m.cpp_name)
    decl, definition = emit_connections.signal_member(info, m, params)
    uses = {p.kind.qt_class for p in m.params if p.kind.tag in ("object", "value", "item")}
    return [ClientMember(decl, definition, uses, m, f"void ({info.name}::*)({', '.join(params)}) const")]


def header(info, members, names, wrappers, enum_scopes=()):
    uses = set()
    for m in members:
        uses |= m.uses
    uses.discard(info.name)
    bases = [b for b in info.bases if b in wrappers]
    lines = [BANNER, f"// {info.wire}: the typed operations of Qt's {info.name}.", "#pragma once", "",
             '#include "vorn/proxy_classes.h"', '#include "vorn/qt/remote_object.h"']
    lines += [f'#include "vorn/qt/{b}.h"' for b in bases]
    # Plain values are used by value, so their definitions come along.
    lines += [f'#include "vorn/qt/{u}.h"' for u in sorted(uses) if u in policy.PLAIN_VALUES]
    enum_base = emit_enums.base_of(info.name, enum_scopes)
    lines += [f'#include "{h}"' for h in sorted(_enum_headers(info) | ({f"vorn/qt/{enum_base}.h"} if enum_base else set()))]
    lines += ["", "namespace vorn {", ""]
    for u in sorted(uses - set(bases) - set(policy.PLAIN_VALUES)):
        lines.append(f"class {u};")
    inherit = ", ".join(f"public {b}" for b in bases) if bases else "public virtual RemoteObject"
    if enum_base:
        inherit += f", public {enum_base}"
    lines += ["", f"class {info.name} : {inherit} {{", " public:",
              f"  using Kind = qt::{info.name};",
              f"  explicit {info.name}(const ObjectProxy& object) : RemoteObject(object) {{}}",
              f"  {info.name}(const Proxy<qt::{info.name}>& proxy) : RemoteObject(proxy.object()) {{}}",
              f"  Proxy<qt::{info.name}> typedProxy() const {{ return Proxy<qt::{info.name}>::wrap(remoteProxy()); }}"]
    base_members = set().union(*(_client_names(wrappers, b) for b in bases))
    lines += emit_enums.hiding_lines(info.name, wrappers, enum_scopes, names, base_members)
    if not info.is_value:
        # An object parameter (const QWidget*) takes the wrapper itself too.
        lines.append(f"  operator const {info.name}*() const {{ return this; }}")
    for m in members:
        lines += m.decl
    # Qt's redeclarations hide the bases' members of the name, served or not.
    hidden = sorted(n for n in info.declared_names
                    if n not in names and not n.startswith("operator") and not n.startswith("~")
                    and n != info.name and any(n in _client_names(wrappers, b) for b in bases))
    for n in hidden:
        lines.append(f"  void {n}() const = delete;  // hidden by {info.name}::{n}")
    lines += [f"  {info.name}() = default;  ///< a null wrapper", "};", "", "}  // namespace vorn", ""]
    return "\n".join(lines)


def _served_kinds(info):
    for m in info.members:
        if is_served(m):
            yield from (p.kind for p in m.params)
            yield m.result


def _enum_headers(info):
    """The enum headers the types of a class's served members need."""
    return emit_enums.headers_for(_served_kinds(info))


_NAMES = {}


def _client_names(wrappers, name):
    """Every member name the wrapper of `name` offers, its bases' included."""
    if name not in _NAMES:
        own = _OWN.get(name, set())
        result = set(own)
        for b in wrappers[name].bases:
            if b in wrappers:
                result |= _client_names(wrappers, b)
        _NAMES[name] = result
    return _NAMES[name]


_OWN = {}


# Qt's default-constructed value of each plain class: an invalid size is
# -1 by -1, everything else starts at zero.
PLAIN_DEFAULTS = {"QSize": "-1", "QSizeF": "-1"}
# What a plain value answers beyond its numbers, as Qt's own inline members
# do: (declaration, body over the numbers' fields).
PLAIN_EXTRAS = {
    "QSize": ["constexpr bool isNull() const { return width_ == 0 && height_ == 0; }",
              "constexpr bool isEmpty() const { return width_ < 1 || height_ < 1; }",
              "constexpr bool isValid() const { return width_ >= 0 && height_ >= 0; }"],
    "QSizeF": ["constexpr bool isNull() const { return width_ == 0 && height_ == 0; }",
               "constexpr bool isEmpty() const { return width_ <= 0 || height_ <= 0; }",
               "constexpr bool isValid() const { return width_ >= 0 && height_ >= 0; }"],
    "QPoint": ["constexpr bool isNull() const { return x_ == 0 && y_ == 0; }"],
    "QPointF": ["constexpr bool isNull() const { return x_ == 0 && y_ == 0; }"],
    "QRect": ["constexpr int left() const { return x_; }",
              "constexpr int top() const { return y_; }",
              "/// As Qt's: the last column inside the rectangle.",
              "constexpr int right() const { return x_ + width_ - 1; }",
              "constexpr int bottom() const { return y_ + height_ - 1; }",
              "constexpr bool isEmpty() const { return width_ <= 0 || height_ <= 0; }"],
    "QRectF": ["constexpr double left() const { return x_; }",
               "constexpr double top() const { return y_; }",
               "constexpr double right() const { return x_ + width_; }",
               "constexpr double bottom() const { return y_ + height_; }",
               "constexpr bool isEmpty() const { return width_ <= 0 || height_ <= 0; }"],
    "QMargins": ["constexpr bool isNull() const { return left_ == 0 && top_ == 0 && right_ == 0 && bottom_ == 0; }"],
    "QMarginsF": ["constexpr bool isNull() const { return left_ == 0 && top_ == 0 && right_ == 0 && bottom_ == 0; }"],
    "QLine": ["constexpr int dx() const { return x2_ - x1_; }", "constexpr int dy() const { return y2_ - y1_; }",
              "constexpr bool isNull() const { return x1_ == x2_ && y1_ == y2_; }"],
    "QLineF": ["constexpr double dx() const { return x2_ - x1_; }", "constexpr double dy() const { return y2_ - y1_; }",
               "constexpr bool isNull() const { return x1_ == x2_ && y1_ == y2_; }"],
}


def plain_cpp(name):
    return "int" if policy.PLAIN_VALUES[name][0] == "int" else "double"


def plain_header(info):
    """A plain value class: its numbers, Qt's accessors and setters, and
    equality; no handle, nothing to release."""
    name = info.name
    cpp = plain_cpp(name)
    fields = policy.PLAIN_VALUES[name][1]
    default = PLAIN_DEFAULTS.get(name, "0")
    params = ", ".join(f"{cpp} {f}" for f in fields)
    inits = ", ".join(f"{f}_({f})" for f in fields)
    lines = [BANNER, f"// {info.wire}: Qt's {name} as a plain value, which travels as the array",
             f"// [{', '.join(fields)}]. Copied freely; nothing in the host to release.",
             "#pragma once", "", "namespace vorn {", "", f"class {name} {{", " public:",
             f"  constexpr {name}() = default;",
             f"  constexpr {name}({params}) : {inits} {{}}"]
    for f in fields:
        lines.append(f"  constexpr {cpp} {f}() const {{ return {f}_; }}")
    for f in fields:
        setter = "set" + f[:1].upper() + f[1:]
        lines.append(f"  constexpr void {setter}({cpp} {f}) {{ {f}_ = {f}; }}")
    lines += ["  " + extra if extra.startswith("///") else "  " + extra for extra in PLAIN_EXTRAS.get(name, [])]
    lines += [f"  friend constexpr bool operator==(const {name}&, const {name}&) = default;", "", " private:"]
    lines += [f"  {cpp} {f}_ = {default};" for f in fields]
    lines += ["};", "", "}  // namespace vorn", ""]
    return "\n".join(lines)


def plain_conversions(names):
    """The wire forms of the plain values for the definitions: an argument's
    array, and the value an answer's array stands for."""
    lines = [BANNER, "// The plain values' arrays, for the typed API's definitions.", "#pragma once", "",
             '#include "vorn/qt/remote_object.h"']
    lines += [f'#include "vorn/qt/{n}.h"' for n in names]
    lines += ["", "namespace vorn {", ""]
    for n in names:
        fields = policy.PLAIN_VALUES[n][1]
        count = len(fields)
        integers = plain_cpp(n) == "int"
        numbers = ", ".join(f"v.{f}()" for f in fields)
        lines.append(f"inline Value plainArgument(const {n}& v) {{ return "
                     f"{'integersArgument' if integers else 'numbersArgument'}({{{numbers}}}); }}")
        reader = "answerIntegers" if integers else "answerNumbers"
        elements = ", ".join((f"static_cast<int>(n[{i}])" if integers else f"n[{i}]") for i in range(count))
        lines += [f"inline {n} answer{n}(std::string_view operation, const Value& answer) {{",
                  f"  const auto n = {reader}(operation, answer, {count});",
                  f"  return {n}({elements});", "}"]
    lines += ["", "}  // namespace vorn", ""]
    return "\n".join(lines)


# The classes whose every getter the host's getter test runs through the
# wrappers against the real host (tests/host/generated_getters_test.cpp),
# each with its bases.
GETTER_TEST_CLASSES = ["QWidget", "QPushButton", "QLabel", "QLineEdit", "QMainWindow", "QScreen"]


def getter_list(wrappers, per_class):
    """tests/host/generated_getters.h: per wrapper class of the getter test
    and its bases, each member it declares that takes nothing and answers
    something, as a call that reads and drops the answer."""
    chosen = set()
    pending = list(GETTER_TEST_CLASSES)
    while pending:
        name = pending.pop()
        if name in chosen or name not in wrappers:
            continue
        chosen.add(name)
        pending += wrappers[name].bases
    lines = [BANNER, "// Each getter (a member without parameters that answers something) of the",
             "// classes the getter test runs, and of their bases, by the wrapper class",
             "// that declares it.", "#pragma once", "", "#include <functional>", "#include <vector>", ""]
    results = set()
    for name in chosen:
        for m in wrappers[name].members:
            if is_served(m) and m.role == "method" and not m.params and m.result is not None \
                    and m.result.tag in ("object", "value", "item", "plain") and m.result.qt_class in wrappers:
                results.add(m.result.qt_class)
    lines += [f'#include "vorn/qt/{n}.h"' for n in sorted(chosen | results)]
    lines += ["", "// Deprecated members are getters too.", '#pragma GCC diagnostic push',
              '#pragma GCC diagnostic ignored "-Wdeprecated-declarations"', "", "namespace vorn::test {", "",
              "template <class Wrapper>", "struct GeneratedGetter {",
              "  const char* name;", "  std::function<void(const Wrapper&)> call;", "};", ""]
    for name in sorted(chosen):
        members = []
        for m in wrappers[name].members:
            if not is_served(m) or m.role != "method" or m.params or m.result is None or m.result.tag == "void":
                continue
            try:
                result_type(m.result, wrappers)
            except NotInClient:
                continue
            if m.cpp_name not in per_class[name][1] or m.cpp_name in [n for n, _ in members]:
                continue
            members.append((m.cpp_name, m.wire))
        lines.append(f"inline std::vector<GeneratedGetter<vorn::{name}>> gettersOf{name}() {{")
        lines.append("  return {")
        for cpp, wire in members:
            lines.append(f'      {{"{wire}", [](const vorn::{name}& o) {{ (void)o.{cpp}(); }}}},')
        lines += ["  };", "}", ""]
    lines += ["}  // namespace vorn::test", "", "#pragma GCC diagnostic pop", ""]
    return "\n".join(lines)


def emit(classes):
    wrappers = covered(classes)
    _NAMES.clear()
    _OWN.clear()
    per_class = {}
    plain = sorted(n for n in wrappers if n in policy.PLAIN_VALUES)
    for name in sorted(wrappers):
        members, names = ([], set()) if name in policy.PLAIN_VALUES else client_members(wrappers[name], wrappers)
        per_class[name] = (members, names)
        _OWN[name] = names
    emitted = {(c.member.qt_class, c.member.wire) for ms, _ in per_class.values() for c in ms if c.member}
    stale = sorted(policy.EXACT_OBJECT_ANSWERS - emitted)
    if stale:
        raise ValueError(f"policy.EXACT_OBJECT_ANSWERS names members that are not generated: {stale}")
    enum_scopes = emit_enums.enum_scopes({n for n in wrappers if n not in policy.PLAIN_VALUES},
                                         [k for info in wrappers.values() for k in _served_kinds(info)])
    files = emit_enums.emit(enum_scopes)
    for name in sorted(wrappers):
        members, names = per_class[name]
        if name in policy.PLAIN_VALUES:
            files[f"include/vorn/qt/{name}.h"] = plain_header(wrappers[name])
        else:
            files[f"include/vorn/qt/{name}.h"] = header(wrappers[name], members, names, wrappers, enum_scopes)
    files["toolkit/generated/plain_values.h"] = plain_conversions(plain)
    files["tests/host/generated_getters.h"] = getter_list(wrappers, per_class)
    names = sorted(n for n in wrappers if n not in policy.PLAIN_VALUES)
    size = (len(names) + GROUPS - 1) // GROUPS
    for g in range(GROUPS):
        group = names[g * size:(g + 1) * size]
        includes = set(group)
        for name in group:
            for m in per_class[name][0]:
                includes |= m.uses
        lines = [BANNER, f"// The typed API's definitions, piece {g + 1} of {GROUPS}.",
                 '#include "callbacks/callable.h"', '#include "toolkit/generated/plain_values.h"']
        lines += [f'#include "vorn/qt/{n}.h"' for n in sorted(includes)]
        lines += ["", "namespace vorn {", ""]
        for name in group:
            for m in per_class[name][0]:
                lines += m.definition
            lines.append("")
        lines += ["}  // namespace vorn", ""]
        files[f"toolkit/generated/api_{g + 1}.cpp"] = "\n".join(lines)
    files.update(emit_connections.emit(wrappers, per_class))
    return files
