"""The model of the Qt classes the toolkit serves: their wire names, bases,
members with wire names, parameter and result kinds, and skip reasons.

Wire names of members: constructors "module.NewQClass", static functions
"module.QClass_Name", methods "Name", signals "ConnectName" and
"DisconnectName", each followed by the overload suffix: the position of the
declaration among the public declarations of that name in that class, in
header order, the first without a number. Value classes also get
"DestroyQClass".
"""

from dataclasses import dataclass, field
from typing import List, Optional

from .headers import cindex, module_of_file
from .kinds import Kind, KindReader, Unsupported
from . import overloads, policy

CK = cindex.CursorKind
ACCESS = cindex.AccessSpecifier


@dataclass(frozen=True)
class Default:
    """A parameter's default argument as Qt's header gives it, reduced to
    what the program's API can say: a number (literals and enum values, flags
    combined), a bool, a null pointer, or the empty value of the parameter's
    type (QString(), QSize(), QVariant(), Qt::WindowFlags() as 0 is a number)."""
    form: str        # number, bool, null, empty
    value: object = None


@dataclass
class Param:
    name: str
    kind: Kind
    default: Optional[Default] = None  # None: Qt's parameter has no default the program's API can take


@dataclass
class Member:
    qt_class: str
    cpp_name: str
    role: str          # constructor, method, static, signal
    wire: str          # the operation's wire name
    params: List[Param] = field(default_factory=list)
    result: Optional[Kind] = None
    const: bool = False
    signature: str = ""  # the declaration's type as clang spells it, for reports
    skip: str = ""       # why it is not generated; empty when it is
    signal_types: List[str] = field(default_factory=list)  # a signal's full parameter types
    overloaded: bool = False  # the class declares more than one function of this name
    index: int = 0       # position in the class's header order
    deprecated: bool = False  # Qt marks the declaration deprecated


@dataclass
class ClassInfo:
    name: str
    module: str
    wire: str
    header: str
    cursor: object = None
    bases: List[str] = field(default_factory=list)  # registered direct public bases, in order
    kind_bases: List[str] = field(default_factory=list)  # registered direct bases of any access, as spelled
    is_qobject: bool = False
    is_value: bool = False
    is_plain: bool = False  # a geometry value that travels as an array (policy.PLAIN_VALUES)
    is_item: bool = False  # a heap object Qt may delete, followed by the host's subclass
    item_root: str = ""    # an item's family root (policy.ITEM_ROOTS)
    is_abstract: bool = False
    restricted: bool = False
    members: List[Member] = field(default_factory=list)
    declared_names: set = field(default_factory=set)  # every member function name, any access
    using_names: set = field(default_factory=set)     # names brought in by using-declarations
    visible: list = field(default_factory=list)       # (wire, Member) by C++ lookup, sorted
    selected: bool = False  # covered by the toolkit


def capitalized(name):
    return name[:1].upper() + name[1:]


# Classes that Qt's headers define but that the toolkit has never named:
# the registry's kinds are fixed, and programs are built against them.
UNNAMED_CLASSES = {"QItemEditorFactory", "QMapDataBase", "QStyleHintReturn"}


def _is_named_class(cursor):
    """A top-level class or struct definition that the toolkit names: a Q
    class, not private, not a template nor a specialisation of one."""
    name = cursor.spelling
    return (cursor.kind in (CK.CLASS_DECL, CK.STRUCT_DECL) and cursor.is_definition()
            and name.startswith("Q") and "Private" not in name and name not in UNNAMED_CLASSES
            and cursor.type.get_num_template_arguments() < 0)


def _is_deleted(cursor):
    tokens = [t.spelling for t in cursor.get_tokens()]
    return any(a == "=" and b == "delete" for a, b in zip(tokens, tokens[1:]))


def collect_classes(unit, qt_include):
    """Every named class (_is_named_class) defined in a header of QtCore,
    QtGui or QtWidgets, keyed by name; the first definition wins."""
    classes = {}
    for cursor in unit.cursor.get_children():
        if not _is_named_class(cursor) or cursor.spelling in classes:
            continue
        module = module_of_file(cursor.location.file.name if cursor.location.file else None, qt_include)
        if module is None:
            continue
        name = cursor.spelling
        header = cursor.location.file.name.split("/qt5/", 1)[-1]
        classes[name] = ClassInfo(name, module, f"{module}.{name}", header, cursor)
    for info in classes.values():
        for child in info.cursor.get_children():
            if child.kind != CK.CXX_BASE_SPECIFIER:
                continue
            if child.access_specifier == ACCESS.PUBLIC:
                base = child.type.get_canonical().get_declaration().spelling
                if base in classes and base not in info.bases:
                    info.bases.append(base)
            # The kinds follow the base as the header spells it: a template
            # (QList<QString>) or a typedef of a class is no kind of ours.
            spelled = child.type.get_declaration()
            if (spelled.kind in (CK.CLASS_DECL, CK.STRUCT_DECL) and child.type.get_num_template_arguments() < 0
                    and spelled.spelling in classes and spelled.spelling not in info.kind_bases
                    and spelled.spelling != info.name):
                info.kind_bases.append(spelled.spelling)
    for info in classes.values():
        info.is_qobject = derives_from(info, "QObject", classes)
        info.restricted = any(derives_from(info, r, classes) for r in policy.RESTRICTED_CLASSES)
        info.is_abstract = info.cursor.is_abstract_record()
    for info in classes.values():
        roots = [r for r in policy.ITEM_ROOTS if r in classes and derives_from(info, r, classes)]
        if roots and not info.is_qobject:
            assert len(roots) == 1, (info.name, roots)
            info.is_item, info.item_root = True, roots[0]
    for info in classes.values():
        info.is_plain = info.name in policy.PLAIN_VALUES
        info.is_value = not info.is_item and not info.is_plain and _is_value_class(info, classes)
    return classes


def derives_from(info, root, classes):
    """True when the class `info` is `root` or derives from it, through any base."""
    if info.name == root:
        return True
    return any(derives_from(classes[b], root, classes) for b in info.bases if b in classes)


def _is_value_class(info, classes):
    """Copyable, concrete, not a QObject, publicly destructible."""
    if info.is_qobject or info.is_abstract:
        return False
    for child in info.cursor.get_children():
        if child.kind == CK.CONSTRUCTOR and child.is_copy_constructor():
            if child.access_specifier != ACCESS.PUBLIC or _is_deleted(child):
                return False
        if child.kind == CK.DESTRUCTOR and child.access_specifier != ACCESS.PUBLIC:
            return False
    for child in info.cursor.get_children():  # every base, registered or not, must copy too
        if child.kind == CK.CXX_BASE_SPECIFIER:
            base = child.type.get_canonical().get_declaration()
            if base.spelling in classes and not _is_value_class(classes[base.spelling], classes):
                if not classes[base.spelling].is_abstract:
                    return False
    return True


def _section_kind(access_cursor):
    for a in access_cursor.get_children():
        if a.kind == CK.ANNOTATE_ATTR and a.spelling in ("qt_signal", "qt_slot"):
            return a.spelling
    return ""


def _is_private_signal_tag(t):
    return t.get_canonical().spelling.endswith("::QPrivateSignal")


def _count_public(info, name):
    return sum(1 for c in info.cursor.get_children()
               if c.spelling == name and c.access_specifier == ACCESS.PUBLIC
               and c.kind in (CK.CXX_METHOD, CK.FUNCTION_TEMPLATE))


def _has_null_default(arg_cursor):
    tokens = [t.spelling for t in arg_cursor.get_tokens()]
    if "=" not in tokens:
        return False
    default = tokens[tokens.index("=") + 1:]
    return default in (["nullptr"], ["0"], ["Q_NULLPTR"], ["NULL"])


def _integer_literal(text):
    text = text.rstrip("uUlL")
    return int(text, 0) if not (len(text) > 1 and text[0] == "0" and text[1:].isdigit()) else int(text, 8)


def _number_of(expr):
    """The number an integer, floating or enumeration expression of a
    default argument stands for, or None when it is anything else (a
    variable, a function call with arguments, a macro's arithmetic)."""
    kind = expr.kind
    if kind == CK.INTEGER_LITERAL:
        tokens = [t.spelling for t in expr.get_tokens()]
        return _integer_literal(tokens[0]) if len(tokens) == 1 else None
    if kind == CK.FLOATING_LITERAL:
        tokens = [t.spelling for t in expr.get_tokens()]
        return float(tokens[0].rstrip("fFlL")) if len(tokens) == 1 else None
    if kind == CK.DECL_REF_EXPR:
        target = expr.referenced
        return target.enum_value if target is not None and target.kind == CK.ENUM_CONSTANT_DECL else None
    children = [c for c in expr.get_children() if c.kind not in (CK.TYPE_REF, CK.NAMESPACE_REF, CK.TEMPLATE_REF)]
    if kind == CK.UNARY_OPERATOR:
        tokens = [t.spelling for t in expr.get_tokens()]
        inner = _number_of(children[0]) if len(children) == 1 else None
        if inner is None or not tokens:
            return None
        return -inner if tokens[0] == "-" else inner if tokens[0] == "+" else None
    if kind == CK.BINARY_OPERATOR:
        if len(children) != 2:
            return None
        left, right = _number_of(children[0]), _number_of(children[1])
        # The operator is the token after the left operand's.
        tokens = [t.spelling for t in expr.get_tokens()]
        at = len(list(children[0].get_tokens()))
        between = tokens[at] if at < len(tokens) else ""
        if isinstance(left, int) and isinstance(right, int) and between == "|":
            return left | right
        return None
    if kind == CK.CALL_EXPR and expr.spelling == "operator|" and len(children) == 3:
        # Two enum values combined by the flags' overloaded operator.
        left, right = _number_of(children[0]), _number_of(children[2])
        return left | right if isinstance(left, int) and isinstance(right, int) else None
    if kind == CK.CALL_EXPR and expr.spelling.startswith("QFlags") or kind == CK.CALL_EXPR and not children:
        # A flags type constructed empty, or from one value.
        if not children:
            return 0
        return _number_of(children[0]) if len(children) == 1 else None
    if kind in (CK.UNEXPOSED_EXPR, CK.PAREN_EXPR, CK.CXX_FUNCTIONAL_CAST_EXPR, CK.CXX_STATIC_CAST_EXPR,
                CK.CALL_EXPR):
        return _number_of(children[0]) if len(children) == 1 else None
    return None


def _default_expression(arg_cursor):
    """The expression cursor of a parameter's default argument, or None."""
    tokens = [t.spelling for t in arg_cursor.get_tokens()]
    if "=" not in tokens:
        return None, []
    exprs = [c for c in arg_cursor.get_children() if c.kind not in (CK.TYPE_REF, CK.NAMESPACE_REF, CK.TEMPLATE_REF)]
    return (exprs[-1] if exprs else None), tokens[tokens.index("=") + 1:]


# The types whose default-constructed value the program's API has as its
# own empty value: an empty text, byte array, list or variant, a plain value.
EMPTY_BY_TAG = {"string": {"QString"}, "bytes": {"QByteArray"}, "stringlist": {"QStringList"},
                "variant": {"QVariant"}}


def default_of(arg_cursor, kind):
    """The parameter's default (Default) where it translates soundly into the
    program's types, else None: the parameter stays required."""
    expr, tokens = _default_expression(arg_cursor)
    if not tokens:
        return None
    tag = kind.tag
    if tag in ("object", "item", "absent", "out"):
        return Default("null") if tokens in (["nullptr"], ["0"], ["Q_NULLPTR"], ["NULL"]) else None
    if tag == "bool":
        return Default("bool", tokens == ["true"]) if tokens in (["true"], ["false"]) else None
    empty_call = len(tokens) >= 3 and tokens[-2:] == ["(", ")"]
    spelled = "".join(tokens[:-2]) if empty_call else ""
    if tag in EMPTY_BY_TAG:
        return Default("empty") if spelled in EMPTY_BY_TAG[tag] else None
    if tag == "plain":
        return Default("empty") if spelled == kind.qt_class else None
    if tag == "list":
        return Default("empty") if spelled.startswith(("QList<", "QVector<")) else None
    if tag in ("int", "float", "enum", "flags") and expr is not None:
        number = _number_of(expr)
        if number is None or (tag != "float" and not isinstance(number, int)):
            return None
        return Default("number", float(number) if tag == "float" else number)
    return None


def collect_members(info, reader):
    """Fills info.members (public constructors, methods, statics, signals, in
    header order, generated or with a skip reason) and the name sets."""
    section = ""
    counts = {}
    index = 0
    for child in info.cursor.get_children():
        if child.kind == CK.CXX_ACCESS_SPEC_DECL:
            section = _section_kind(child)
            continue
        if child.kind == CK.USING_DECLARATION:
            info.using_names.add(child.spelling)
            continue
        if child.kind not in (CK.CONSTRUCTOR, CK.CXX_METHOD, CK.FUNCTION_TEMPLATE, CK.CONVERSION_FUNCTION):
            continue
        info.declared_names.add(child.spelling)
        if child.access_specifier != ACCESS.PUBLIC:
            continue
        name = child.spelling
        position = counts.get(name, 0) + 1
        counts[name] = position
        suffix = "" if position == 1 else str(position)
        index += 1
        member = _member(info, child, name, suffix, section, reader)
        member.index = index
        info.members.append(member)
    for m in info.members:
        m.overloaded = counts.get(m.cpp_name, 0) > 1
    destroyable = info.is_value or (info.is_item and not info.is_abstract
                                    and info.item_root not in policy.ITEM_ROOTS_WITHOUT_DESTROY)
    if destroyable and not info.restricted:
        info.members.append(Member(info.name, "~" + info.name, "destroy",
                                   "Destroy" + info.name, result=Kind("void", "void"),
                                   index=index + 1))


def _member(info, cursor, name, suffix, section, reader):
    is_ctor = cursor.kind == CK.CONSTRUCTOR
    is_static = cursor.kind in (CK.CXX_METHOD, CK.FUNCTION_TEMPLATE) and cursor.is_static_method()
    if is_ctor:
        role, wire = "constructor", f"{info.module}.New{info.name}{suffix}"
    elif is_static:
        role, wire = "static", f"{info.module}.{info.name}_{capitalized(name)}{suffix}"
    elif section == "qt_signal":
        role, wire = "signal", f"Connect{capitalized(name)}{suffix}"
    else:
        role, wire = "method", f"{capitalized(name)}{suffix}"
    member = Member(info.name, name, role, wire, signature=cursor.type.spelling,
                    const=cursor.kind == CK.CXX_METHOD and cursor.is_const_method())
    member.deprecated = cursor.availability == cindex.AvailabilityKind.DEPRECATED
    member.skip = _skip_reason(info, cursor, member, reader)
    return member


META_OBJECT_PLUMBING = {"metaObject", "qt_metacast", "qt_metacall", "tr", "trUtf8",
                        "qt_static_metacall", "qt_check_for_QGADGET_macro"}


def _skip_reason(info, cursor, member, reader):
    if member.cpp_name in META_OBJECT_PLUMBING:
        return "meta-object plumbing (Q_OBJECT)"
    if cursor.kind == CK.FUNCTION_TEMPLATE:
        return "template"
    if member.cpp_name.startswith("operator") or cursor.kind == CK.CONVERSION_FUNCTION:
        return "operator"
    if info.restricted:
        return "restricted class"
    if _is_deleted(cursor):
        return "deleted"
    if info.is_plain:
        return "a plain value: travels as an array of its numbers, without a handle"
    if info.name in policy.UNCHECKED_POINTING_VALUES:
        return "points into another object without a sound check: " + policy.UNCHECKED_POINTING_VALUES[info.name]
    reason = "" if (info.name, member.cpp_name) in policy.HAND_WRITTEN_MEMBERS else \
        policy.member_refusal(info.name, member.cpp_name, member.role)
    if reason:
        return reason
    if member.role == "constructor":
        if info.is_abstract:
            return "abstract class"
        if not info.is_qobject and not info.is_value and not info.is_item:
            return "constructs an object whose lifetime the host cannot follow"
        if cursor.is_copy_constructor() or cursor.is_move_constructor():
            return "copy or move constructor"
        # QTransform(Qt::Uninitialized) and the like leave the numbers as the
        # memory held them: the program would read the host's memory, and a
        # transform its own uninitialised type flags.
        if any(a.type.get_canonical().spelling == "Qt::Initialization" for a in cursor.get_arguments()):
            return "leaves the value uninitialised (Qt::Uninitialized)"
    served_through_derived = info.name in policy.RECEIVER_BASES
    if member.role in ("method", "signal") and not (info.is_qobject or info.is_value or info.is_item
                                                    or served_through_derived):
        return "receiver without lifetime tracking"
    if member.role == "signal" and not info.is_qobject:
        return "signal of a non-QObject"
    args = list(cursor.get_arguments())
    if member.role == "signal":
        member.signal_types = [a.type.get_canonical().spelling for a in args]
    if member.role == "signal" and args and _is_private_signal_tag(args[-1].type):
        if cursor.spelling in info.declared_names and _count_public(info, cursor.spelling) > 1:
            return "private signal with overloads"
        args = args[:-1]
    arg_types = [a.type for a in args]
    if cursor.kind == CK.FUNCTION_TEMPLATE:
        return "template"
    if cursor.type.kind == cindex.TypeKind.FUNCTIONPROTO and cursor.type.is_function_variadic():
        return "variadic"
    try:
        for a, t in zip(args, arg_types):
            if member.role == "signal":
                kind = reader.result(t)  # signal arguments travel like results
                if kind.tag == "void":
                    raise Unsupported("void parameter")
            else:
                kind = reader.parameter(t, _has_null_default(a), a.spelling)
            default = None if member.role == "signal" else default_of(a, kind)
            member.params.append(Param(a.spelling or f"a{len(member.params)}", kind, default))
        if member.role == "constructor":
            tag = "object" if info.is_qobject else "item" if info.is_item else "value"
            member.result = Kind(tag, info.name, info.wire, info.name, item_root=info.item_root)
        elif member.role == "signal":
            member.result = Kind("void", "void")
        else:
            member.result = reader.result(cursor.result_type)
    except Unsupported as unsupported:
        member.params = []
        return str(unsupported)
    return ""


def resolve_visible(classes):
    """Each class's visible members by C++ name lookup: its own first; a base
    member only when the class declares no function of that name (a
    using-declaration lets the base's through) and no nearer member has its
    wire name. Sorted by wire name in byte order."""
    done = {}

    def visible(name):
        if name in done:
            return done[name]
        info = classes[name]
        table = {}
        for m in info.members:
            if m.role != "constructor" and m.role != "static":
                table.setdefault(m.wire, m)
        for base in info.bases:
            for wire, m in visible(base):
                hidden = m.cpp_name in info.declared_names and m.cpp_name not in info.using_names
                if m.role == "destroy":
                    continue  # Destroy names the class itself
                if hidden or wire in table:
                    continue
                table[wire] = m
        result = sorted(table.items(), key=lambda kv: kv[0].encode())
        done[name] = result
        return result

    for name in classes:
        classes[name].visible = visible(name)
    for info in classes.values():
        # Disconnect mirrors every visible Connect.
        extra = []
        for wire, m in info.visible:
            if m.role == "signal":
                extra.append(("Dis" + wire[:1].lower() + wire[1:], m))
        merged = dict(info.visible)
        for wire, m in extra:
            merged.setdefault(wire, m)
        info.visible = sorted(merged.items(), key=lambda kv: kv[0].encode())


def _mentioned(member):
    kinds = [p.kind for p in member.params] + ([member.result] if member.result else [])
    for k in kinds:
        while k is not None:
            if k.tag in ("object", "value", "plain", "keys", "item"):
                yield k.qt_class
            k = k.element


def select_classes(classes):
    """Every QtWidgets class, every class their served members take or
    return, the extra classes, and the bases of all of them."""
    wanted = {c.name for c in classes.values() if c.module == "widgets"}
    wanted.update(n for n in policy.EXTRA_CLASSES if n in classes)
    for name in list(wanted):
        for m in classes[name].members:
            if not m.skip:
                wanted.update(_mentioned(m))
    pending = list(wanted)
    while pending:
        info = classes[pending.pop()]
        for base in info.bases:
            if base not in wanted:
                wanted.add(base)
                pending.append(base)
    for name in wanted:
        classes[name].selected = True


def build(unit, qt_include):
    classes = collect_classes(unit, qt_include)
    reader = KindReader(classes)
    for info in classes.values():
        collect_members(info, reader)
    select_classes(classes)
    resolve_visible(classes)
    overloads.add_hidden_overloads(classes)
    return classes
