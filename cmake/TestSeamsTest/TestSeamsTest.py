#!/usr/bin/env python3
"""The test-seam finder's own cases (scripts/find-test-seams): which
declarations it reads from a header, and how it sorts the functions of a
small tree by who names them.

Usage: TestSeamsTest.py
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
    "find_test_seams", os.path.join(HERE, "..", "..", "scripts", "find-test-seams"))
_spec = importlib.util.spec_from_loader(_loader.name, _loader)
seams = importlib.util.module_from_spec(_spec)
_loader.exec_module(seams)


def declared(text):
    code = seams.without_preprocessor(seams.check.code_only(text))
    return [(item.name, item.definition, item.namespace) for item in seams.namespace_items(code)]


class Declarations(unittest.TestCase):
    def test_reads_the_functions_at_namespace_scope(self):
        cases = [
            ("int Parse(const std::string& text);", [("Parse", False, "")]),
            ("inline bool IsEmpty(int n) { return n == 0; }", [("IsEmpty", True, "")]),
            ("template <class T>\nstd::vector<T> Sorted(std::vector<T> items);", [("Sorted", False, "")]),
            ("namespace Rows {\nvoid Write(int a, std::vector<int> b = {});\n}", [("Write", False, "Rows")]),
            ('extern "C" {\nvoid Exported();\n}', [("Exported", False, "extern")]),
            ("// void Commented();\nconst char* s = \"void Quoted();\";", []),
            ("#define MAKE(x) void x();\nMAKE(Thing);", []),
            ("class Store {\npublic:\n    void Member();\n};\nvoid Free();", [("Free", False, "")]),
            ("struct Point { int x; };\nenum class Kind { a, b };", []),
            ("inline const auto kTable = Build(1, 2);\nusing Call = void (*)(int);\ntypedef int (*Old)(int);", []),
            ("bool operator==(const A& a, const A& b);", []),
            ("void Store::Member() {}", [("Member", True, "")]),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(declared(text), expected)


class Survey(unittest.TestCase):
    def run_on(self, files, arguments=()):
        with tempfile.TemporaryDirectory() as tree:
            for path, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(tree, path)), exist_ok=True)
                with open(os.path.join(tree, path), "w", encoding="utf-8") as out:
                    out.write(text)
            printed = io.StringIO()
            with contextlib.redirect_stdout(printed):
                status = seams.main(["--tree", tree, "--kind", "unused,test-only,own-file,used", *arguments])
            self.assertEqual(status, 0)
            return {line.split()[2]: line.split()[0] for line in printed.getvalue().splitlines()}

    def test_sorts_functions_by_who_names_them(self):
        kinds = self.run_on({
            "A/Parts.h": ("int Nobody(int a);\nint OnlyTests(int a);\nint OnlyHere(int a);\nint Everyone(int a);\n"
                          "int Members(int a);\nint Support(int a);\nint Suite(int a);\n"),
            "A/Parts.cpp": ("#include \"A/Parts.h\"\nint Nobody(int a) { return a; }\n"
                            "int OnlyTests(int a) { return a; }\nint OnlyHere(int a) { return a; }\n"
                            "int Everyone(int a) { return OnlyHere(a); }\nint Members(int a) { return a; }\n"
                            "int Support(int a) { return a; }\nint Suite(int a) { return a; }\n"),
            "A/PartsTest.cpp": "int t() { return OnlyTests(1) + Everyone(2); }\n",
            "B/User.cpp": "// Nobody(1) in a comment\nint u(Thing& x) { return Everyone(1) + x.Members(2) + x->Members(3); }\n",
            "B/CMakeLists.txt": ("vnt_library(b_test_support\n  SOURCES Helper.cpp\n  DEPS a)\n"
                                 "vnt_test(b_test\n  SOURCES Windows.cpp\n  DEPS a)\n"),
            "B/Helper.cpp": "int h() { return Support(1); }\n",
            "B/Windows.cpp": "int w() { return Suite(1); }\n",
        })
        self.assertEqual(kinds, {
            "Nobody": "unused",
            "OnlyTests": "test-only",
            "OnlyHere": "own-file",
            "Everyone": "used",
            "Members": "unused",
            "Support": "test-only",
            "Suite": "test-only",
        })

    def test_an_internal_header_is_its_files_own(self):
        kinds = self.run_on({
            "A/Parts.h": "int Public(int a);\n",
            "A/PartsInternal.h": "#include \"A/Parts.h\"\nint Seam(int a);\n",
            "A/Parts.cpp": ("#include \"A/PartsInternal.h\"\nint Public(int a) { return Seam(a); }\n"
                            "int Seam(int a) { return a; }\n"),
            "A/PartsTest.cpp": "int t() { return Seam(1); }\n",
            "B/User.cpp": "int u() { return Public(1); }\n",
        })
        self.assertEqual(kinds, {"Public": "used"})

    def test_a_header_only_tests_include_is_test_support(self):
        kinds = self.run_on({
            "A/Helpers.h": "inline int Helper(int a) { return a; }\n",
            "A/Parts.h": "inline int Lonely(int a) { return a; }\n",
            "A/PartsTest.cpp": "#include \"A/Helpers.h\"\n#include \"A/Parts.h\"\nint t() { return Helper(1); }\n",
            "A/Use.cpp": "#include \"A/Parts.h\"\n",
        })
        self.assertEqual(kinds, {"Lonely": "unused"})

    def test_a_function_its_headers_inline_code_calls_stays_in_the_header(self):
        kinds = self.run_on({
            "A/Parts.h": ("int Seam(int a);\ninline int Alias(int a) { return Seam(a); }\n"
                          "template <class T> int Each(T a) { return Seam(a); }\nint Moved(int a);\n"),
            "A/Parts.cpp": "#include \"A/Parts.h\"\nint Seam(int a) { return a; }\nint Moved(int a) { return a; }\n",
            "A/PartsTest.cpp": "int t() { return Seam(1) + Moved(2); }\n",
            "B/User.cpp": "int u() { return Alias(1) + Each(2); }\n",
        })
        self.assertEqual(kinds, {"Seam": "used", "Alias": "used", "Each": "used", "Moved": "test-only"})

    def test_check_fails_on_a_finding_and_passes_a_clean_tree(self):
        cases = [
            ("unused", {"A/Parts.h": "int Nobody(int a);\n"}, 1),
            ("test-only", {"A/Parts.h": "int Seam(int a);\n", "A/PartsTest.cpp": "int t() { return Seam(1); }\n"}, 1),
            ("clean", {"A/Parts.h": "int Used(int a);\n", "B/User.cpp": "int u() { return Used(1); }\n"}, 0),
        ]
        for label, files, expected in cases:
            with self.subTest(label), tempfile.TemporaryDirectory() as tree:
                for path, text in files.items():
                    os.makedirs(os.path.dirname(os.path.join(tree, path)), exist_ok=True)
                    with open(os.path.join(tree, path), "w", encoding="utf-8") as out:
                        out.write(text)
                printed = io.StringIO()
                with contextlib.redirect_stdout(printed):
                    status = seams.main(["--tree", tree, "--check"])
                self.assertEqual(status, expected)
                self.assertEqual(bool(printed.getvalue()), bool(expected))

    def test_counts_the_kinds(self):
        with tempfile.TemporaryDirectory() as tree:
            os.makedirs(os.path.join(tree, "A"))
            with open(os.path.join(tree, "A", "Parts.h"), "w", encoding="utf-8") as out:
                out.write("int One(int a);\nint Two(int a);\n")
            printed = io.StringIO()
            with contextlib.redirect_stdout(printed):
                seams.main(["--tree", tree, "--summary"])
            self.assertEqual(printed.getvalue().split(), ["unused", "2", "test-only", "0", "own-file", "0", "used", "0"])


if __name__ == "__main__":
    unittest.main()
