"""Base overloads that a derived class hides, kept reachable by a wire name
of their own.

A class that declares a member hides every member of that name in its bases,
as in C++: QMenu's addAction(text) hides QWidget::addAction(QAction *). The
plain wire name ("AddAction") then means the class's own member, and the
hidden base overload is entered in the class's table (and in those of the
classes derived from it) under its qualified wire name, the declaring class
and its own wire name: "QWidget::AddAction", as C++ spells the call
`menu->QWidget::addAction(action)`. The name depends only on the declaring
class, so it is stable whatever the derived classes declare. An override
(the same parameters as one of the class's own members of the name) needs
none: the class's own member calls it.
"""

import re

from .headers import cindex

CK = cindex.CursorKind
QUALIFIED = re.compile(r"^Q\w*::[A-Z]\w*$")


def parameter_types(m):
    """The parenthesized parameter list of a member's declaration type."""
    sig = m.signature
    return sig[sig.index("("):sig.rindex(")") + 1] if "(" in sig else sig


def own_parameter_types(info):
    """{name: parameter lists} of the functions the class declares, of any
    access: an override needs no name of its own."""
    own = {}
    for child in info.cursor.get_children():
        if child.kind in (CK.CXX_METHOD, CK.FUNCTION_TEMPLATE):
            spelled = child.type.spelling
            params = spelled[spelled.index("("):spelled.rindex(")") + 1] if "(" in spelled else spelled
            own.setdefault(child.spelling, set()).add(params)
    return own


def qualified(m):
    return f"{m.qt_class}::{m.wire}"


def is_qualified(wire):
    return QUALIFIED.match(wire) is not None


def add_hidden_overloads(classes):
    """Adds to each class's `visible` the base methods that its own
    declarations hide, under their qualified wire names, and passes on the
    qualified names of its bases. Sorted by wire name in byte order again."""
    done = {}

    def hidden_of(name):
        if name in done:
            return done[name]
        info = classes[name]
        own = own_parameter_types(info)
        served = dict(info.visible)
        public = {m.cpp_name for m in info.members}
        table = {}
        for base in info.bases:
            for wire, m in hidden_of(base).items():
                table.setdefault(wire, m)
            for wire, m in classes[base].visible:
                if m.role != "method" or is_qualified(wire):
                    continue
                # Hidden by a public overload of the class's own; a name that
                # the class redeclares only privately (QTimer's startTimer)
                # is shut out on purpose, and stays so.
                hidden = m.cpp_name in public and m.cpp_name not in info.using_names
                # A using-declaration lets the base's member through, but a
                # member of the class may hold its wire name ("AddAction").
                taken = wire in served and served[wire] is not m
                if not (hidden or taken) or parameter_types(m) in own.get(m.cpp_name, ()):
                    continue
                table.setdefault(qualified(m), m)
        done[name] = table
        return table

    for name in classes:
        hidden_of(name)
    for name, info in classes.items():
        extra = done[name]
        if extra:
            merged = dict(info.visible)
            for wire, m in extra.items():
                merged.setdefault(wire, m)
            info.visible = sorted(merged.items(), key=lambda kv: kv[0].encode())


def own_and_hidden(info):
    """(member, wire) of the class's own members in header order, then of
    the hidden base methods its table serves under qualified names, for the
    class's wrapper to declare beside its own."""
    for m in info.members:
        yield m, m.wire
    for wire, m in info.visible:
        if is_qualified(wire) and any(own.cpp_name == m.cpp_name for own in info.members):
            yield m, wire


def without_ambiguous_redeclarations(members):
    """The wrapper's members without the hidden base overloads that a call
    of one of the class's own overloads would also match: an own overload
    whose leading parameters are the base overload's and whose others all
    have defaults (QBoxLayout::addWidget(widget, stretch = 0, alignment = 0)
    beside QLayout::addWidget(widget)). Qt's own class takes that call; the
    base overload stays reachable on the wire under its qualified name."""
    own = [m for m in members if m.overload and not getattr(m, "redeclared", False)]

    def shadowed(m):
        name, params, _, _ = m.overload
        for o in own:
            o_name, o_params, _, o_defaults = o.overload
            if o_name == name and tuple(o_params[:len(params)]) == tuple(params) and \
                    all(d is not None for d in o_defaults[len(params):]):
                return True
        return False

    return [m for m in members if not (getattr(m, "redeclared", False) and m.overload and shadowed(m))]
