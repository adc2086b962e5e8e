"""The kinds of value that cross the wire, and which C++ types have one.

A Kind says how one parameter or result is read from JSON on the host and
written back: scalars, enums and QFlags as numbers, QString as text,
QByteArray as Base64 text, lists as arrays, QVariant as any JSON value,
QObject pointers as ObjectReferences, the small geometry classes
(policy.PLAIN_VALUES) as plain arrays of their numbers, QKeySequence results
as their portable text, other value classes as handles of value objects in
the host's table and items (policy.ITEM_ROOTS) as handles of the host's own
items.
"""

from dataclasses import dataclass
from typing import Optional

from . import policy
from .headers import cindex

TK = cindex.TypeKind

INTEGER_TYPES = {
    TK.SHORT: "short", TK.USHORT: "unsigned short", TK.INT: "int", TK.UINT: "unsigned int",
    TK.LONG: "long", TK.ULONG: "unsigned long", TK.LONGLONG: "long long",
    TK.ULONGLONG: "unsigned long long", TK.SCHAR: "signed char", TK.UCHAR: "unsigned char",
}
FLOAT_TYPES = {TK.FLOAT: "float", TK.DOUBLE: "double"}


@dataclass(frozen=True)
class Kind:
    tag: str               # void bool int float enum flags string bytes stringlist list variant object value plain keys item absent out
    cpp: str               # the C++ type a local of this kind has ("int", "QFlags<Qt::AlignmentFlag>")
    wire_class: str = ""   # object and value: the class's wire name
    qt_class: str = ""     # object and value: the Qt class name
    element: Optional["Kind"] = None  # list: the element kind
    enum_values: tuple = ()  # enum: the declared values; flags: the values of its enum
    nullable: bool = False   # object and item parameters: null is accepted (the default is a null pointer)
    item_root: str = ""      # item: the family's root class, as which the host keeps the pointer


class Unsupported(Exception):
    """A type no kind stands for; the message is the skip reason."""


def _strip(t):
    """The type without typedef sugar, elaboration and cv-qualifiers."""
    return t.get_canonical()


def _is_count(name):
    # Qt ends some enumerations with their count (QPalette::NColorRoles), a
    # value that indexes past Qt's own arrays.
    return len(name) > 1 and name[0] == "N" and name[1].isupper()


def enum_values_of(decl):
    return tuple(sorted({c.enum_value for c in decl.get_children()
                         if c.kind == cindex.CursorKind.ENUM_CONSTANT_DECL and not _is_count(c.spelling)}))


class KindReader:
    """Decides the Kind of a clang type given the registered classes.

    `classes` maps Qt class names to ClassInfo records (model.py) of the
    classes that have wire names; only they can be objects or values."""

    def __init__(self, classes):
        self.classes = classes

    def result(self, t):
        c = _strip(t)
        if c.kind == TK.VOID:
            return Kind("void", "void")
        return self._kind(t, for_result=True)

    def parameter(self, t, has_null_default=False, name=""):
        from .out_params import out_kind  # out_params builds on this module
        out = out_kind(self, t, name)
        if out is not None:
            return out
        try:
            k = self._kind(t, for_result=False)
        except Unsupported:
            # An optional out parameter (`bool *ok = nullptr`): the program
            # passes null, and Qt writes nothing back.
            if has_null_default and _strip(t).kind == TK.POINTER:
                return Kind("absent", _strip(t).spelling)
            raise
        if k.tag in ("object", "item") and has_null_default:
            return Kind(k.tag, k.cpp, k.wire_class, k.qt_class, nullable=True, item_root=k.item_root)
        return k

    def _kind(self, t, for_result):
        c = _strip(t)
        if c.kind in (TK.LVALUEREFERENCE, TK.RVALUEREFERENCE):
            pointee = c.get_pointee()
            if c.kind == TK.RVALUEREFERENCE:
                raise Unsupported("rvalue reference")
            if not pointee.is_const_qualified() and not for_result:
                raise Unsupported("non-const reference (an out parameter)")
            return self._by_value(pointee, for_result)
        if c.kind == TK.POINTER:
            return self._pointer(c.get_pointee(), for_result)
        return self._by_value(c, for_result)

    def _pointer(self, pointee, for_result):
        p = _strip(pointee)
        if p.kind == TK.FUNCTIONPROTO:
            raise Unsupported("function pointer")
        if p.kind in (TK.CHAR_S, TK.CHAR_U, TK.SCHAR, TK.UCHAR):
            raise Unsupported("const char* or raw buffer")
        if p.kind in INTEGER_TYPES or p.kind in FLOAT_TYPES or p.kind in (TK.BOOL, TK.VOID):
            raise Unsupported("raw buffer or out parameter")
        if p.kind == TK.POINTER:
            raise Unsupported("pointer to pointer")
        if p.kind != TK.RECORD:
            raise Unsupported("pointer to " + p.spelling)
        name = _record_name(p)
        info = self.classes.get(name)
        if info is None:
            raise Unsupported("pointer to an unregistered class " + name)
        if info.restricted:
            raise Unsupported("restricted class " + name)
        if info.is_item:
            return Kind("item", name + "*", info.wire, name, item_root=info.item_root)
        if not info.is_qobject:
            raise Unsupported("pointer to an object whose lifetime the host cannot follow")
        return Kind("object", name + "*", info.wire, name)

    def _by_value(self, t, for_result):
        c = _strip(t)
        if c.kind == TK.BOOL:
            return Kind("bool", "bool")
        if c.kind in INTEGER_TYPES:
            return Kind("int", INTEGER_TYPES[c.kind])
        if c.kind in FLOAT_TYPES:
            return Kind("float", FLOAT_TYPES[c.kind])
        if c.kind in (TK.CHAR_S, TK.CHAR_U, TK.WCHAR, TK.CHAR16, TK.CHAR32):
            raise Unsupported("character type")
        if c.kind == TK.ENUM:
            decl = c.get_declaration()
            if decl.access_specifier in (cindex.AccessSpecifier.PRIVATE, cindex.AccessSpecifier.PROTECTED):
                raise Unsupported("non-public enum")
            return Kind("enum", _unqualified(c.spelling), enum_values=enum_values_of(decl))
        if c.kind != TK.RECORD:
            raise Unsupported("type " + c.spelling)
        spelling = _unqualified(c.spelling)
        if spelling.startswith("QFlags<"):
            enum = c.get_template_argument_type(0)
            return Kind("flags", spelling, enum_values=enum_values_of(_strip(enum).get_declaration()))
        if spelling == "QString":
            return Kind("string", "QString")
        if spelling == "QByteArray":
            return Kind("bytes", "QByteArray")
        if spelling == "QStringList":
            return Kind("stringlist", "QStringList")
        if spelling == "QVariant":
            return Kind("variant", "QVariant")
        if spelling.startswith("QList<") or spelling.startswith("QVector<"):
            if c.get_num_template_arguments() != 1:
                raise Unsupported("container " + spelling)
            element = self._element(c.get_template_argument_type(0))
            return Kind("list", spelling, element=element)
        if "<" in spelling:
            raise Unsupported("template type " + spelling)
        name = _record_name(c)
        info = self.classes.get(name)
        if info is None:
            raise Unsupported("unregistered class " + name)
        if info.restricted:
            raise Unsupported("restricted class " + name)
        if info.is_plain:
            return Kind("plain", name, info.wire, name)
        if not info.is_value:
            raise Unsupported("class " + name + " is not a copyable value")
        if name in policy.UNCHECKED_POINTING_VALUES:
            raise Unsupported("a value that points into another object without a sound check (" + name + ")")
        if name == "QKeySequence":
            # Answered as its text; given as a text or a value object.
            return Kind("keys", name, info.wire, name)
        return Kind("value", name, info.wire, name)

    def _element(self, t):
        c = _strip(t)
        if c.kind == TK.POINTER:
            k = self._pointer(c.get_pointee(), True)
        else:
            k = self._by_value(c, True)
        if k.tag in ("bool", "int", "float", "enum", "string", "object", "value", "plain", "keys", "item"):
            return k
        raise Unsupported("list of " + c.spelling)


def _unqualified(spelling):
    for prefix in ("const ", "volatile "):
        while spelling.startswith(prefix):
            spelling = spelling[len(prefix):]
    return spelling


def _record_name(t):
    decl = t.get_declaration()
    parent = decl.semantic_parent
    if parent is not None and parent.kind != cindex.CursorKind.TRANSLATION_UNIT:
        return _unqualified(t.spelling)  # nested or namespaced: never a registered top-level class
    return decl.spelling
