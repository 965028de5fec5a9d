#!/usr/bin/env python3
"""Runs every program a person runs, as a new user would, and checks how it
answers its command line:

- "PROGRAM --help" exits 0, prints a usage line and starts nothing (the
  installation root it is given stays empty: a service reads no settings,
  writes no log and does not start);
- "PROGRAM <bad argument>" exits non-zero and prints a usage line;
- neither output shows an internal class name ("class NotANumeral").

The programs are the vnt_executable targets of the source tree, less the
helpers that only tests, benchmarks and fuzzers start (TEST_HELPERS); each is
looked for in the build tree beside its CMakeLists.txt.

The scripts of scripts/ that answer --help print their help with every
setting it names by its name or its value, never as an unexpanded shell
variable ("$VNT_DB_OS_USER").

Usage: ProgramsAnswerTheirCommandLine.py --build BUILD_DIR --source SOURCE_DIR"""

import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile
import unittest

ARGUMENTS = None

# Started by tests, benchmarks and fuzzers only, never by a person.
TEST_HELPERS = {
    "windows_service_probe",
    "windows_system_test_child",
    "registration_list_crash_writer",
    "rootserver_results_testserver",
    "vnttestmasthead",
    "vntlegacydeployment",
    "vntpostload",
    "vnt_schema_template",
    "xml_tree_parser_fuzz",
}

# The bad argument of each program whose command line takes any word as an
# operand (an expression, SQL, a server URL): one that its grammar refuses.
BAD_ARGUMENTS = {
    "relevance": ["--type"],  # a value option without its value
}
DEFAULT_BAD_ARGUMENTS = ["--no-such-option"]

USAGE_LINE = re.compile(r"^\s*usage:", re.IGNORECASE | re.MULTILINE)
CLASS_NAME = re.compile(r"\bclass [A-Z]\w*")
SHELL_VARIABLE = re.compile(r"\$\{?[A-Za-z_]\w*")
TIME_LIMIT_SECONDS = 120


def programs(source, build):
    """(name, path) of every program a person runs, sorted by name."""
    found = {}
    for folder, _, files in os.walk(source):
        if os.path.relpath(folder, source).split(os.sep)[0] in ("build", ".git", ".run"):
            continue
        if "CMakeLists.txt" not in files:
            continue
        with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as listing:
            for name in re.findall(r"^\s*vnt_executable\(\s*([\w.-]+)", listing.read(), re.MULTILINE):
                if name not in TEST_HELPERS:
                    found[name] = os.path.join(build, os.path.relpath(folder, source), name)
    return sorted(found.items())


def scripts_with_help(source):
    """The paths of the scripts of scripts/ that answer --help, sorted."""
    folder = os.path.join(os.path.abspath(source), "scripts")
    found = []
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if not os.path.isfile(path) or not os.access(path, os.X_OK):
            continue
        with open(path, encoding="utf-8", errors="replace") as script:
            if re.search(r"^\s*-h \| --help\)", script.read(), re.MULTILINE):
                found.append(path)
    return found


def run(path, arguments):
    """(exit status, output, what the run left in its installation root)."""
    with tempfile.TemporaryDirectory(prefix="vnt-command-line-") as root:
        environment = dict(os.environ, VNT_INSTALL_ROOT=root, VNT_SYSTEMD_UNIT_DIR=os.path.join(root, "units"))
        completed = subprocess.run([path] + arguments, stdin=subprocess.DEVNULL, capture_output=True,
                                   timeout=TIME_LIMIT_SECONDS, env=environment, cwd=root)
        output = completed.stdout.decode("utf-8", "replace") + completed.stderr.decode("utf-8", "replace")
        return completed.returncode, output, sorted(os.listdir(root))


def run_all(programs, arguments_of):
    """{name: run(...)} for every program, a few at a time."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        futures = {name: pool.submit(run, path, arguments_of(name)) for name, path in programs}
        return {name: future.result() for name, future in futures.items()}


class ProgramsAnswerTheirCommandLine(unittest.TestCase):
    def setUp(self):
        # A program of a configuration that leaves it out (a fuzzing target
        # without its compiler) is not built and not checked.
        self.programs = [(name, path) for name, path in programs(ARGUMENTS.source, ARGUMENTS.build)
                         if os.access(path, os.X_OK)]
        self.assertGreater(len(self.programs), 15, "the programs were not found in the build folder")

    def test_help_is_the_usage_and_starts_nothing(self):
        for name, (status, output, left) in sorted(run_all(self.programs, lambda name: ["--help"]).items()):
            with self.subTest(program=name):
                self.assertEqual(status, 0, output)
                self.assertRegex(output, USAGE_LINE)
                self.assertNotRegex(output, CLASS_NAME)
                self.assertEqual(left, [], "--help left files in the installation root")

    def test_a_bad_argument_is_refused_with_the_usage(self):
        runs = run_all(self.programs, lambda name: BAD_ARGUMENTS.get(name, DEFAULT_BAD_ARGUMENTS))
        for name, (status, output, _) in sorted(runs.items()):
            with self.subTest(program=name):
                self.assertNotEqual(status, 0, output)
                self.assertLess(status, 128, "ended by a signal: " + output)
                self.assertRegex(output, USAGE_LINE)
                self.assertNotRegex(output, CLASS_NAME)


class ScriptsAnswerTheirHelp(unittest.TestCase):
    def test_the_help_shows_no_shell_variable(self):
        scripts = scripts_with_help(ARGUMENTS.source)
        self.assertGreaterEqual(len(scripts), 2, "no script of scripts/ answers --help")
        for path in scripts:
            with self.subTest(script=os.path.basename(path)):
                status, output, _ = run(path, ["--help"])
                self.assertEqual(status, 0, output)
                self.assertNotRegex(output, SHELL_VARIABLE)


def main():
    global ARGUMENTS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    ARGUMENTS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
