"""Out parameters: a pointer or a non-const reference to a bool, a number,
an enumeration value or a QString (`bool *ok`, `int *row`, `QString &input`).

On the wire the argument is the value the caller's variable holds going in,
or null when the caller wants nothing back (a null pointer; a reference
always has a variable). The host passes Qt a local holding that value (a
value-initialized one for null: Qt always gets a valid pointer, as some
members write through it unchecked), and answers the member with the array [result, out1, ...]:
the result (null for void) and each out parameter's value after the call, in
parameter order, null where the caller wanted none. The program's wrapper
fills the caller's variables from it.
"""

from .headers import cindex
from .kinds import Kind, Unsupported

TK = cindex.TypeKind

# Pointers that Qt reads as arrays rather than as one value
# (QFontMetrics::boundingRect's tab stops): a single local would be read past
# its end. They stay what they were (null only, or not served).
ARRAY_PARAMETERS = {"tabarray", "tabArray", "tabstops"}

CHARACTERS = (TK.CHAR_S, TK.CHAR_U, TK.SCHAR, TK.UCHAR, TK.WCHAR, TK.CHAR16, TK.CHAR32)
SCALARS = ("bool", "int", "float", "enum", "string")


def out_kind(reader, t, name=""):
    """The Kind of an out parameter of type `t`, or None when it is none."""
    c = t.get_canonical()
    if c.kind == TK.POINTER:
        nullable = True
    elif c.kind == TK.LVALUEREFERENCE:
        nullable = False
    else:
        return None
    pointee = c.get_pointee()
    if pointee.is_const_qualified() or name in ARRAY_PARAMETERS:
        return None
    if pointee.get_canonical().kind in CHARACTERS:
        return None  # a raw buffer (uchar *data), never one value
    try:
        inner = reader._by_value(pointee, True)
    except Unsupported:
        return None
    if inner.tag not in SCALARS:
        return None
    return Kind("out", inner.cpp, element=inner, nullable=nullable)


def has_outs(m):
    return any(p.kind.tag == "out" for p in m.params)


def outs_of(m):
    """(index, Param) of each out parameter, in order."""
    return [(i, p) for i, p in enumerate(m.params) if p.kind.tag == "out"]


# ---- the host's side ---------------------------------------------------------

def host_read(kind, src, what, read_expr, enums):
    """The expression that reads an out argument into its local
    (OutLocal): the value going in, and whether it is wanted back. An enumeration
    going in is only a starting value, which Qt overwrites: it is read as a
    number of the enumeration's type, unchecked."""
    inner = kind.element
    if inner.tag == "enum":
        element = f'static_cast<{inner.cpp}>(readInt<int>(e, "{what}"))'
    else:
        element = read_expr(inner, "e", what, enums, False)
    nullable = "true" if kind.nullable else "false"
    return (f'readOut<{inner.cpp}>({src}, "{what}", {nullable}, '
            f'[&](const nlohmann::json& e) {{ return {element}; }})')


def host_argument(kind, local):
    """What the call passes Qt for the local: its address or, for a
    reference, the local's value itself."""
    return f"outTarget({local})" if kind.nullable else f"{local}.value"


def host_answer_lines(m, call, answer_expr):
    """The statements that call Qt and answer [result, out1, ...]."""
    parts = []
    lines = []
    if m.result.tag == "void":
        lines.append(f"  {call};")
        parts.append("nullptr")
    else:
        lines.append(f"  auto result = {call};")
        parts.append(answer_expr(m.result, "result"))
    for i, p in outs_of(m):
        parts.append(f"answerOut(a{i}, [&](const auto& e) {{ return {answer_expr(p.kind.element, 'e')}; }})")
    lines.append(f"  return nlohmann::json::array({{{', '.join(parts)}}});")
    return lines


# ---- the program's side ------------------------------------------------------

def client_type(kind):
    from . import emit_enums  # the enums' emitter reads the host's, which reads this module
    inner = kind.element
    t = inner.tag
    cpp = ("bool" if t == "bool" else inner.cpp if t in ("int", "float") else
           (emit_enums.client_type(inner) or "std::int64_t") if t == "enum" else "std::string")
    return f"{cpp}*" if kind.nullable else f"{cpp}&"


def client_argument(kind, name):
    return f"outArgument({name})" if kind.nullable else f"outArgument(&{name})"


def client_body(m, wire, call, names, answer_of):
    """The definition's statements: the call, each out parameter filled from
    the answer's array, the result decoded from its first element."""
    outs = outs_of(m)
    lines = [f'  const Array parts = answerWithOuts("{wire}", {call}, {len(outs)});']
    for n, (i, p) in enumerate(outs, start=1):
        target = names[i] if p.kind.nullable else f"&{names[i]}"
        lines.append(f'  fillOut("{wire}", parts[{n}], {target});')
    expr = answer_of("parts[0]")
    if expr is not None:
        lines.append(f"  return {expr};")
    return "\n".join(lines)


def fuzz_kind(kind, kind_text):
    return ("out?:" if kind.nullable else "out:") + kind_text(kind.element)
