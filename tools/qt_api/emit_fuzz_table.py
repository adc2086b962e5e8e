"""Writes the toolkit fuzzer's table: every served class with its kind of
receiver, its constructors, static functions and the members a message to
it may name, each with its argument kinds and result kind, as JSON.

A kind is a short text: "bool", "int", "float", "string", "bytes",
"stringlist", "variant", "absent", "void", "out:kind" (an out
parameter's value going in; "out?:kind": or null), "enum:v1,v2,..." (the declared
values), "flags:mask", "object:wire", "item:wire", "value:wire" (an "?"
after object or item: null is accepted), "ints:n" and "floats:n" (a plain
value's array of n numbers), "keys" (a key sequence's text, or a value
object of "gui.QKeySequence") and "list:kind"; a signal's Connect
takes "callback". A class lists the rows of the members it declares, and
under "inherited" the wire names it serves from each base that declares
them (whose own rows hold their kinds)."""

import json

from . import out_params, policy


def kind_text(kind):
    t = kind.tag
    if t == "enum":
        return "enum:" + ",".join(str(v) for v in kind.enum_values)
    if t == "flags":
        mask = 0
        for v in kind.enum_values:
            mask |= v & 0xFFFFFFFF
        return f"flags:{mask}"
    if t in ("object", "item"):
        return f"{t}:{kind.wire_class}" + ("?" if kind.nullable else "")
    if t == "value":
        return f"value:{kind.wire_class}"
    if t == "plain":
        number, fields = policy.PLAIN_VALUES[kind.qt_class]
        return f"{'ints' if number == 'int' else 'floats'}:{len(fields)}"
    if t == "list":
        return "list:" + kind_text(kind.element)
    if t == "out":
        return out_params.fuzz_kind(kind, kind_text)
    return t


def member_row(wire, m):
    if wire.startswith("Disconnect"):
        return [wire, [], "void"]
    if m.role == "signal":
        return [wire, ["callback"], "void"]
    return [wire, [kind_text(p.kind) for p in m.params], kind_text(m.result)]


def emit(classes):
    table = {}
    for info in sorted(classes.values(), key=lambda c: c.wire.encode()):
        if not info.selected or info.restricted:
            continue
        receiver = "item" if info.is_item else "value" if info.is_value else "object"
        made = [member_row(m.wire, m) for m in info.members
                if not m.skip and m.role in ("constructor", "static")]
        own, inherited = [], {}
        for wire, m in info.visible:
            if m.skip:
                continue
            if m.qt_class == info.name:
                own.append(member_row(wire, m))
            else:
                inherited.setdefault(classes[m.qt_class].wire, []).append(wire)
        table[info.wire] = {"receiver": receiver,
                            "bases": [classes[b].wire for b in info.bases],
                            "made": made, "members": own, "inherited": inherited}
    # One class a line: small diffs when the headers change.
    lines = ["{"]
    items = list(table.items())
    for n, (wire, row) in enumerate(items):
        comma = "," if n + 1 < len(items) else ""
        lines.append(f"{json.dumps(wire)}: {json.dumps(row, separators=(',', ':'))}{comma}")
    lines.append("}")
    return {"tests/fuzz/toolkit_table.json": "\n".join(lines) + "\n"}
