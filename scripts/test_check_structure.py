#!/usr/bin/env python3
"""The structure check against small trees, one fault each."""
import importlib.util
import pathlib
import tempfile
import unittest

_spec = importlib.util.spec_from_file_location(
    "check_structure", pathlib.Path(__file__).with_name("check-structure.py"))
check = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(check)

# A tree that keeps its order: a pane on the framework, the frame on both.
GOOD = {
    "src/gui/framework/CMakeLists.txt": "quorl_library(quorl_framework DEPS quorl_commands)\n",
    "src/gui/framework/IHost.h": "#pragma once\n",
    "src/gui/panes/depot/CMakeLists.txt": "quorl_library(quorl_depotpane DEPS quorl_framework)\n",
    "src/gui/panes/depot/Depot.h": '#include "IHost.h"\n',
    "src/gui/panes/depot/Depot.cpp": '#include "Depot.h"\n// g_pMainFrame in a comment\n',
    "src/gui/panes/pending/CMakeLists.txt": "quorl_library(quorl_pending DEPS quorl_framework)\n",
    "src/gui/panes/pending/Pending.h": "#pragma once\n",
    "src/gui/frame/CMakeLists.txt":
        "quorl_library(quorl_frame DEPS quorl_depotpane\n  quorl_pending quorl_framework)\n",
    "src/gui/frame/Frame.h": '#include "Depot.h"\n#include "Pending.h"\n',
    "src/gui/frame/Frame.cpp": '#include "Frame.h"\nFrame* g_pMainFrame;\n',
}


class CheckStructureTest(unittest.TestCase):
    def faults(self, changes):
        with tempfile.TemporaryDirectory() as top:
            for rel, text in {**GOOD, **changes}.items():
                path = pathlib.Path(top, rel)
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text)
            return check.faults_of(pathlib.Path(top))

    def test_each_fault_is_found(self):
        cases = [
            ("good tree", {}, None),
            ("pane includes the frame", {"src/gui/panes/depot/Depot.cpp": '#include "Frame.h"\n'},
             "later folder src/gui/frame"),
            ("pane includes another pane", {"src/gui/panes/depot/Depot.cpp": '#include "Pending.h"\n'},
             "another pane"),
            ("framework includes a pane", {"src/gui/framework/IHost.h": '#include "Depot.h"\n'},
             "later folder src/gui/panes"),
            ("global outside the frame",
             {"src/gui/framework/Host.cpp": "extern int* g_pMainFrame;\n"}, "g_pMainFrame"),
            ("pane links the frame",
             {"src/gui/panes/pending/CMakeLists.txt":
                  "quorl_library(quorl_pending DEPS quorl_framework)\n"
                  "target_link_libraries(quorl_pending PUBLIC quorl_frame)\n"},
             "link cycle: quorl_frame -> quorl_pending -> quorl_frame"),
        ]
        for name, changes, expected in cases:
            with self.subTest(name):
                faults = self.faults(changes)
                if expected is None:
                    self.assertEqual(faults, [])
                else:
                    self.assertTrue(any(expected in f for f in faults), faults)


if __name__ == "__main__":
    unittest.main()
