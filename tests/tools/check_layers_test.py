#!/usr/bin/env python3
"""The layer check (tools/check_layers.py) on small trees: includes that go
down or stay in their folder pass, includes that go up or sideways are
named, public headers are allowed one by one, and a folder of host/ that is
no layer is refused."""

import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))

import check_layers  # noqa: E402

# (the including file, what it includes, whether that is allowed)
CASES = [
    # The host, bottom up: server and process at the bottom, then routing,
    # callbacks, operations with the generated dispatch, and host/ on top.
    ("host/callbacks/callback_delivery.h", "host/routing/call_trace.h", True),
    ("host/callbacks/callback_delivery.h", "host/server/reply_channel.h", True),
    ("host/routing/object_table.h", "host/callbacks/signal_connections.h", False),
    ("host/routing/call_router.cpp", "host/operations/generated_dispatch.h", False),
    ("host/operations/generated_call.h", "host/callbacks/signal_connections.h", True),
    ("host/operations/generated_dispatch.cpp", "host/generated/dispatch_functions.h", False),
    ("host/generated/dispatch_1.cpp", "host/operations/generated_call.h", True),
    ("host/generated/tracked_items.h", "host/routing/item_watch.h", True),
    ("host/process/process_limits.cpp", "host/routing/host_log.h", False),
    ("host/process/file_open_guard.h", "host/process/error_report.h", True),
    ("host/server/request_gate.cpp", "host/process/process_limits.h", False),
    ("host/process/stderr_hangup.cpp", "host/server/reply_channel.h", False),
    ("host/server/http_connection.cpp", "host/routing/host_log.h", False),
    ("host/call_router.cpp", "host/operations/generated_dispatch.h", True),
    ("host/call_router.cpp", "host/process/file_open_guard.h", True),
    ("host/main.cpp", "host/call_router.h", True),
    ("host/call_router.cpp", "host/generated/dispatch_functions.h", False),
    # The host builds on protocol/, not on the client's other layers; the
    # client's callbacks/ is not the host's.
    ("host/routing/wire_class.cpp", "protocol/proxy_registry.h", True),
    ("host/process/file_open_guard.cpp", "protocol/protocol_constants.h", False),
    ("host/call_router.cpp", "callbacks/callback_registry.h", False),
    ("host/operations/value_conversion.cpp", "toolkit/test_seams.h", False),
    # Public headers: each layer names the ones it uses.
    ("host/server/host_http_server.cpp", "vorn/console.h", True),
    ("host/routing/host_log.cpp", "vorn/console.h", True),
    ("host/operations/generated_call.cpp", "vorn/console.h", False),
    ("host/server/http_connection.cpp", "vorn/value.h", False),
    ("host/main.cpp", "vorn/vorn.h", False),
    ("base/console.cpp", "vorn/console.h", True),
    ("base/utf8.cpp", "vorn/value.h", False),
    ("protocol/wire.cpp", "vorn/value.h", True),
    ("protocol/wire.cpp", "vorn/application.h", False),
    ("transport/host_link.cpp", "vorn/host_settings.h", False),
    ("launch/host_launch.cpp", "vorn/host_settings.h", True),
    ("launch/host_launch.cpp", "protocol/protocol_constants.h", True),
    ("launch/host_launch.cpp", "protocol/wire.h", False),
    ("toolkit/remote_object.cpp", "vorn/qt/QWidget.h", True),
    ("toolkit/generated/QWidget.cpp", "transport/call_host.h", True),
    ("app/main.cpp", "vorn/vorn.h", True),
    ("app/main.cpp", "toolkit/application.h", False),
    ("include/vorn/vorn.h", "vorn/value.h", True),
    ("include/vorn/value.h", "protocol/value_model.h", False),
    # A bare name is in the including file's own folder.
    ("host/routing/object_table.h", "pending_uses.h", True),
]


def make_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as fh:
            fh.write(text)


class IncludeDirectionTest(unittest.TestCase):
    def test_each_include_against_its_layer(self):
        for source, included, allowed in CASES:
            with self.subTest(source=source, included=included), tempfile.TemporaryDirectory() as root:
                make_tree(root, {source: f'#include <string>\n#include "{included}"\n'})
                _, wrong = check_layers.collect(root)
                expected = [] if allowed else [f'wrong direction: {source} includes "{included}"']
                self.assertEqual(wrong, expected)

    def test_graph_counts_includes_between_layers(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, {
                "host/operations/a.cpp": '#include "host/routing/x.h"\n#include "host/routing/y.h"\n'
                                         '#include "host/operations/b.h"\n#include "b.h"\n',
                "host/call_router.cpp": '#include "host/operations/a.h"\n#include "vorn/console.h"\n',
            })
            edges, wrong = check_layers.collect(root)
            self.assertEqual(wrong, [])
            self.assertEqual(dict(edges), {("host/operations", "host/routing"): 2,
                                           ("host", "host/operations"): 1,
                                           ("host", "include"): 1})

    def test_a_host_folder_that_is_no_layer_is_refused(self):
        # Left unnamed, its files would take the permissions of host/ itself.
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, {
                "host/widgets/button.cpp": '#include "host/call_router.h"\n',
                "host/main.cpp": '#include "host/call_router.h"\n',
                "toolkit/generated/QLabel.cpp": '#include "toolkit/toolkit_call.h"\n',
            })
            _, wrong = check_layers.collect(root)
            self.assertEqual(len(wrong), 1)
            self.assertTrue(wrong[0].startswith("no layer: host/widgets/button.cpp lies in host/widgets/"), wrong)

    def test_the_command_line_names_each_fault_and_fails(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, {"host/routing/call_router.cpp": '#include "host/operations/table_operations.h"\n'})
            script = os.path.join(ROOT, "tools", "check_layers.py")
            result = subprocess.run([sys.executable, script, "--root", root], capture_output=True, text=True)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(result.stderr,
                             'wrong direction: host/routing/call_router.cpp includes '
                             '"host/operations/table_operations.h"\n')
            make_tree(root, {"host/routing/call_router.cpp": '#include "host/routing/object_table.h"\n'})
            result = subprocess.run([sys.executable, script, "--root", root], capture_output=True, text=True)
            self.assertEqual((result.returncode, result.stderr), (0, ""))


if __name__ == "__main__":
    unittest.main()
