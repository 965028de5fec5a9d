#!/usr/bin/env python3
"""The code check's own cases (scripts/check-code): what it refuses, what it
passes over, which files it reads, and its verdict on a small tree.

Usage: CodeCheckTest.py
"""

import contextlib
import importlib.machinery
import importlib.util
import io
import os
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
_loader = importlib.machinery.SourceFileLoader(
    "check_code", os.path.join(HERE, "..", "..", "scripts", "check-code"))
_spec = importlib.util.spec_from_loader(_loader.name, _loader)
check = importlib.util.module_from_spec(_spec)
_loader.exec_module(check)

PRODUCTION = "Module/Part.cpp"


def lines_refused(text, path=PRODUCTION):
    return [line for line, _ in check.findings(path, text)]


class Findings(unittest.TestCase):
    def test_refuses_a_bare_catch_all_and_a_call_of_close(self):
        cases = [
            ("try { f(); } catch (...) {}", [1]),
            ("try {\n  f();\n} catch ( ... )\n{\n\n}", [3]),
            ("void g() { ::close(fd); }", [1]),
            ("int x;\nvoid g() { :: close (fd); }", [2]),
            ("try { f(); } catch (...) {}\n::close(a);\n::close(b);", [1, 2, 3]),
            ("void g() { close(fd); }", [1]),
            ("if (n < 0) close (fd);", [1]),
            ("int r = close(fd);\nreturn close(fd);\nreturn ::close(fd);", [1, 2, 3]),
            ("if (fsync(f) != 0 || close(f) != 0) {}", [1]),
            ("(void)close(a); x &&close(b);", [1, 1]),
            ("else close(fd);\ncase 1: close(fd);", [1, 2]),
        ]
        for text, lines in cases:
            with self.subTest(text=text):
                self.assertEqual(lines_refused(text), lines)

    def test_passes_handlers_that_say_or_do_something_and_other_closes(self):
        cases = [
            "try { f(); } catch (...) { LogIgnoredFailure(\"x\"); }",
            "try { f(); } catch (...) {\n  // The client left; nobody waits.\n}",
            "try { f(); } catch (...) { /* gone */ }",
            "try { f(); } catch (const FileNotFoundError&) {}",
            "// A bare catch (...) {} drops the failure.\nint a;",
            "const char* s = \"catch (...) {} ::close(fd)\";",
            "const char* r = R\"x(catch (...) {})x\";",
            "file.close(); stream->close(); handle.Close(); closedir(d);",
            "fclose(f); pclose(p); CloseHandle(h); reclose(x); close_range(3, ~0u, 0);",
            "stream . close(); stream -> close ();",
            "ODBCStatement close(connection_);",
            "void Stream::close() {} Sockets::close(s);",
            "const auto closeGroup = [&](int g) {}; closeGroup(1);",
            "// close(fd) is for DescriptorHandle\nint a;",
            "// ::close( is only for DescriptorHandle\nint a;",
            "int n = 1'000; char c = '\\''; void g() { h(); }",
        ]
        for text in cases:
            with self.subTest(text=text):
                self.assertEqual(lines_refused(text), [])

    def test_refuses_a_call_of_rename_outside_the_file_primitives(self):
        refused = [
            ("if (std::rename(a, b) != 0) {}", [1]),
            ("int x;\n::rename(a, b);", [2]),
            ("rename(a.c_str(), b.c_str());", [1]),
            ("::renameat2(AT_FDCWD, a, AT_FDCWD, b, 0);\nrenameat(d, a, d, b);", [1, 2]),
            ("return std :: rename (a, b);", [1]),
        ]
        for text, lines in refused:
            with self.subTest(text=text):
                self.assertEqual(lines_refused(text), lines)
        passed = [
            "std::filesystem::rename(a, b);",
            "fs::rename(a, b); file.rename(a); sink->rename(b);",
            "rename(); renamer(a, b); RenameToBackup(a);",
            "// std::rename(a, b) flushes nothing\nint a;",
            "const char* s = \"rename(a, b)\";",
        ]
        for text in passed:
            with self.subTest(text=text):
                self.assertEqual(lines_refused(text), [])
        self.assertEqual(lines_refused("::rename(a, b);", "Shared/Portable/Sharewell/Files/FileOperations.cpp"), [])

    def test_the_descriptor_class_may_close(self):
        self.assertEqual(lines_refused("::close(fd); close(fd);", "Shared/Portable/Sharewell/Base/DescriptorHandle.h"), [])
        self.assertEqual(lines_refused("try { f(); } catch (...) {}", "Shared/Portable/Sharewell/Base/DescriptorHandle.h"),
                         [1])


class TestCode(unittest.TestCase):
    def test_tells_test_code_from_production_code(self):
        cases = [
            ("RootServer/Results/ResultsServerTest.cpp", True),
            ("RootServer/Results/ResultsTestServer.cpp", True),
            ("RootServer/ClientRegister/ClientRegisterTestSupport.h", True),
            ("Shared/Portable/Sharewell/HTTP/Server/ServerTestClasses.h", True),
            ("Shared/Portable/Sharewell/TestSupport/ScriptedHTTPPeer.cpp", True),
            ("ReportIngest/Testing/SimulatedAgents.cpp", True),
            ("RootServer/Results/bench/PostLoad.cpp", True),
            ("RootServer/Archive/ArchiveBenchmark.cpp", True),
            ("AdminTool/VNTAdmin/Tests/VNTAdminTestFixture.h", True),
            ("RootServer/Results/ResultsServer.cpp", False),
            ("Diagnostics/Checks/ConnectivityTests.cpp", False),
            ("Diagnostics/Interface/TestPages.cpp", False),
            ("Shared/Portable/Sharewell/Base/DescriptorHandle.h", False),
        ]
        for path, expected in cases:
            with self.subTest(path=path):
                self.assertEqual(check.is_test_code(path), expected)


class Verdict(unittest.TestCase):
    def run_on(self, files):
        with tempfile.TemporaryDirectory() as tree:
            for path, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(tree, path)), exist_ok=True)
                with open(os.path.join(tree, path), "w", encoding="utf-8") as out:
                    out.write(text)
            printed = io.StringIO()
            with contextlib.redirect_stdout(printed):
                status = check.main(["--tree", tree])
            return status, printed.getvalue()

    def test_names_each_refused_place_and_fails(self):
        status, printed = self.run_on({
            "A/Quiet.cpp": "void f() {\n  try { g(); } catch (...) {}\n}\n",
            "A/Raw.h": "inline void f(int d) { ::close(d); }\n",
            "A/Bare.cpp": "void f(int d) {\n  if (d >= 0) close(d);\n}\n",
            "A/QuietTest.cpp": "void t() { try { g(); } catch (...) {} ::close(3); }\n",
            "A/notes.md": "catch (...) {}\n",
        })
        self.assertEqual(status, 1)
        self.assertIn("A/Quiet.cpp:2: a bare catch", printed)
        self.assertIn("A/Raw.h:1: close( outside DescriptorHandle", printed)
        self.assertIn("A/Bare.cpp:2: close( outside DescriptorHandle", printed)
        self.assertNotIn("QuietTest", printed)
        self.assertNotIn("notes", printed)

    def test_passes_a_sound_tree(self):
        status, printed = self.run_on({
            "A/Sound.cpp": "void f() {\n  try { g(); } catch (const E&) {\n    LogIgnoredFailure(\"g\");\n  }\n}\n",
        })
        self.assertEqual((status, printed), (0, ""))


if __name__ == "__main__":
    unittest.main()
