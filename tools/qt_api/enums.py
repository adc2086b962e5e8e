"""Qt's enumerations and the flags types declared over them, read from the
headers: the enums of namespace Qt and the public enums of every top-level
class, each with its values by name in declaration order, its underlying
type and the Q_DECLARE_FLAGS typedef over it (Qt::Alignment over
Qt::AlignmentFlag).

The program's API names them (tools/qt_api/emit_enums.py); the values stay
plain numbers on the wire. `register(unit)` reads them once per model, so
that the emitters and the tests that build a model share one table.
"""

from dataclasses import dataclass, field
from typing import Dict, List, Tuple

from .headers import cindex

CK = cindex.CursorKind
TK = cindex.TypeKind
PUBLIC = cindex.AccessSpecifier.PUBLIC


@dataclass
class EnumInfo:
    scope: str          # "Qt", or the class that declares it ("QFont")
    name: str           # "Weight"
    scoped: bool        # an enum class
    underlying: str     # "int", "unsigned int", ...
    constants: List[Tuple[str, int]] = field(default_factory=list)  # in declaration order
    flags: str = ""     # the flags typedef over it in the same scope ("Alignment"), or ""

    @property
    def qt_name(self):
        return f"{self.scope}::{self.name}"


# The enums by their Qt name ("Qt::AlignmentFlag", "QFont::Weight").
TABLE: Dict[str, EnumInfo] = {}


def _is_named(spelling):
    return spelling.isidentifier()


def _enum_of(decl, scope):
    constants = [(c.spelling, c.enum_value) for c in decl.get_children() if c.kind == CK.ENUM_CONSTANT_DECL]
    return EnumInfo(scope, decl.spelling, decl.is_scoped_enum(), decl.enum_type.get_canonical().spelling,
                    constants)


def _flags_target(typedef):
    """(scope, enum name) of a typedef of QFlags<Enum>, or None."""
    underlying = typedef.underlying_typedef_type.get_canonical()
    if underlying.kind != TK.RECORD or not underlying.spelling.startswith("QFlags<"):
        return None
    enum = underlying.get_template_argument_type(0).get_canonical()
    spelling = enum.spelling
    return spelling if enum.kind == TK.ENUM else None


def _scan(scope_cursor, scope, table, public_only):
    typedefs = []
    for child in scope_cursor.get_children():
        if public_only and child.access_specifier != PUBLIC:
            continue
        if child.kind == CK.ENUM_DECL and child.is_definition() and _is_named(child.spelling):
            info = _enum_of(child, scope)
            table.setdefault(info.qt_name, info)
        elif child.kind in (CK.TYPEDEF_DECL, CK.TYPE_ALIAS_DECL):
            typedefs.append(child)
    for typedef in typedefs:
        target = _flags_target(typedef)
        info = table.get(target) if target else None
        if info is not None and info.scope == scope and not info.flags:
            info.flags = typedef.spelling


def collect(unit):
    """{Qt name: EnumInfo} of the translation unit's namespace Qt and its
    top-level classes."""
    table = {}
    for cursor in unit.cursor.get_children():
        if cursor.kind == CK.NAMESPACE and cursor.spelling == "Qt":
            _scan(cursor, "Qt", table, public_only=False)
        elif (cursor.kind in (CK.CLASS_DECL, CK.STRUCT_DECL) and cursor.is_definition()
              and cursor.spelling.startswith("Q")):
            _scan(cursor, cursor.spelling, table, public_only=True)
    return table


def register(unit):
    TABLE.clear()
    TABLE.update(collect(unit))
    return TABLE
