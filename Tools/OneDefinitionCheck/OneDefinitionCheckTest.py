#!/usr/bin/env python3
"""The one-definition check's own cases: what it reads as a definition, and
its verdict on a small CMake tree built with and without a clash.

Usage: OneDefinitionCheckTest.py WORK_DIR CMAKE NINJA
"""

import importlib.machinery
import importlib.util
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
_loader = importlib.machinery.SourceFileLoader("check_one_definition", os.path.join(HERE, "check-one-definition"))
_spec = importlib.util.spec_from_loader(_loader.name, _loader)
check = importlib.util.module_from_spec(_spec)
_loader.exec_module(check)

WORK_DIR, CMAKE, NINJA = (sys.argv[1:4] + [None, None, None])[:3]


class Definitions(unittest.TestCase):
    def test_reads_types_of_namespace_scope_only(self):
        cases = [
            ("struct A {};", ["A"]),
            ("class B : public Base, private Other<int> {\n  void f() { struct Local {}; }\n};", ["B"]),
            ("namespace n { class C { struct Nested {}; }; }", ["n::C"]),
            ("namespace a::b { enum class E : int { X }; }", ["a::b::E"]),
            ("namespace a { namespace b { union U { int i; }; } struct After {}; }", ["a::b::U", "a::After"]),
            ("inline namespace v1 { struct Versioned {}; }", ["v1::Versioned"]),
            ("enum Plain { One, Two };", ["Plain"]),
            ("template <typename T, int N = 3> class Template { T t[N]; };", ["Template"]),
            ("struct [[nodiscard]] Attributed final : Base {};", ["Attributed"]),
            ('extern "C" { struct CStruct { int x; }; }', ["CStruct"]),
            # Internal to one file, declarations, and what belongs to another type.
            ("namespace { struct Hidden {}; }", []),
            ("namespace outer { namespace { struct Hidden {}; } }", []),
            ("class Declared;\nstruct Also;", []),
            ("template <> struct std::hash<A> { };", []),
            ("namespace std { template <> struct hash<A> {}; }", []),
            ("class Outer::Inner { };", []),
            ("struct Tag tag = {1};", []),
            ("void f() { struct InFunction {}; }", []),
            ("int f() { if (x) { struct Deeper {}; } return 0; }\nstruct Later {};", ["Later"]),
            # Braces and keywords in comments, strings, characters and macros.
            ("// struct Commented {\n/* class Block { */ struct Real {};", ["Real"]),
            ('const char* s = "{ struct Fake {"; struct AfterString {};', ["AfterString"]),
            ('const char* r = R"x(struct Raw { ")x"; struct AfterRaw {};', ["AfterRaw"]),
            ("char c = '{'; int n = 1'000; struct AfterChar {};", ["AfterChar"]),
            ("#define OPEN { struct Macro {\n#define MORE \\\n  } struct Continued {\nstruct AfterMacros {};",
             ["AfterMacros"]),
        ]
        for text, names in cases:
            with self.subTest(text=text):
                self.assertEqual([name for name, _ in check.definitions(text)], names)

    def test_gives_the_line_of_the_definition(self):
        self.assertEqual(check.definitions("// one\n\nstruct\nSplit {\n};\nclass Next {};"),
                         [("Split", 3), ("Next", 6)])


@unittest.skipUnless(WORK_DIR, "needs a work folder, cmake and ninja")
class BuiltTree(unittest.TestCase):
    # One build folder for both cases: the second configure and build redo
    # only what the option changes.
    def run_check(self, clash):
        build = os.path.join(WORK_DIR, "tree")
        subprocess.run([CMAKE, "-S", os.path.join(HERE, "TestTree"), "-B", build, "-G", "Ninja",
                        "-DCMAKE_MAKE_PROGRAM=" + NINJA, "-DCLASH=" + ("ON" if clash else "OFF")],
                       check=True, capture_output=True)
        subprocess.run([NINJA, "-C", build], check=True, capture_output=True)
        return subprocess.run([sys.executable, os.path.join(HERE, "check-one-definition"), "--build-dir", build,
                               "--source-dir", os.path.join(HERE, "TestTree"), "--ninja", NINJA],
                              capture_output=True, text=True)

    def test_fails_two_types_of_one_name_in_one_program_only(self):
        run = self.run_check(clash=True)
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertIn("Row names more than one type in 1 program(s), e.g. program:\n"
                      "  Left/Row.h:3\n  Right/Row.h:5\n", run.stdout)

        # The right library's type moves into a namespace of its own; its
        # old header stays in the tree but is no longer compiled in.
        run = self.run_check(clash=False)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("one definition per name in each of 1 programs", run.stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
