#!/usr/bin/env python3
"""The install guide, Packaging/INSTALL.md ("Install on a server"), walked as
its reader walks it: its shell blocks run as written, one after the other in
one bash, with only what the guide sets; none of the private PostgreSQL's variables
(VNT_DB_*, its ODBCSYSINI) reaches a command. The package is made and set up
in a folder of the test's own as PackageTest.py does, and the services are
started as their units say, in their sandbox (PackageTest.UnitRun).

What the test machine does not allow is changed, and only that:
- step 1 (apt-get, sysctl): the package unpacked and its vntservices
  install run in the test's folder, with an account of the test's;
- /opt/vantrel is that folder's root (VNT_INSTALL_ROOT names it, as for any
  other root), the root's home files (/root/vantrel-*) lie in the test's
  folder, /etc/odbc.ini and /etc/odbcinst.ini are files of the test's in a
  folder that stands for /etc (ODBCSYSINI names it, for the root shell and
  the services alike, which read the system data sources as on a server),
  the account vantrel is the test's;
- the host is 127.0.0.1; the database server is the private one, the login
  a superuser role and the databases of the test's; the first
  administrator's name is the test's (it becomes a role of the whole server);
- the ports 52311, 52380 and 52310 are free ones of the test's, set first as
  the package's settings; the gather service's internet checks are off;
- the password VNTAdmin setup asks for at the terminal is in the file it
  reads first (~/vantrel-db-password), and the service account it gives
  the services' password file to is the test's (--service-account);
- systemctl start, which VNTAdmin setup runs, is a stand-in first on PATH
  that has the test run each unit as PackageTest does; step 5's diagnostics
  read the units where vntservices wrote them.

Usage: ServerInstallReadmeTest.py --release-build DIR --source DIR [--keep]"""

import argparse
import os
import pwd
import re
import secrets
import shutil
import socketserver
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import PackageTest as package  # noqa: E402
from vnttest.waiting import wait_for_log  # noqa: E402

TIME_LIMIT = package.TIME_LIMIT
MARK = "__vnt_readme_step__"


def install_blocks(guide):
    """The sh blocks of the guide's "Install on a server", in order, each
    with the number of the step it belongs to."""
    with open(guide) as source:
        text = source.read()
    # From the title to the next section, up to the upgrade, which is not
    # part of a new installation.
    section = re.split(r"^#+ Install on a server\n", text, maxsplit=1, flags=re.M)[1]
    section = section.split("\n## ", 1)[0].split("\nTo upgrade,", 1)[0]
    blocks = []
    step = 0
    for part in re.split(r"(```sh\n.*?```)", section, flags=re.S):
        if part.startswith("```sh\n"):
            blocks.append((step, part[len("```sh\n"):-len("```")]))
        else:
            numbers = re.findall(r"^(\d+)\. ", part, flags=re.M)
            if numbers:
                step = int(numbers[-1])
    return blocks


def guide_step(guide, title, number):
    """The text of step NUMBER of the guide's section TITLE: its words and
    its blocks, up to the next step."""
    with open(guide) as source:
        text = source.read()
    section = re.split(r"^#+ %s\n" % re.escape(title), text, maxsplit=1, flags=re.M)[1]
    section = re.split(r"^## ", section, maxsplit=1, flags=re.M)[0]
    steps = re.split(r"^(\d+)\. ", section, flags=re.M)
    for index in range(1, len(steps) - 1, 2):
        if int(steps[index]) == number:
            return steps[index + 1]
    return ""


class Shell:
    """One bash that runs the blocks, so that what a block sets holds for
    the next ones, as in the reader's shell."""

    def __init__(self, environment, cwd):
        self.process = subprocess.Popen(["bash", "--noprofile", "--norc"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, bufsize=1,
                                        env=environment, cwd=cwd)

    def run(self, text):
        """Runs the lines; their output, raising when a command failed."""
        self.process.stdin.write("set -eo pipefail\n" + text + "\necho %s $?\n" % MARK)
        self.process.stdin.flush()
        output = []
        for line in self.process.stdout:
            if line.startswith(MARK + " "):
                return "".join(output)
            output.append(line)
        raise AssertionError("a command failed (bash ended with status %s):\n%s\n-- its output:\n%s" %
                             (self.process.wait(), text, "".join(output)))

    def close(self):
        self.process.stdin.close()
        self.process.wait(TIME_LIMIT)


# The stand-in for systemctl: it hands "start UNIT..." to the test, which runs
# each unit as PackageTest does, and ends with the test's answer.
SYSTEMCTL = """#!/usr/bin/python3
import socket, sys
connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
connection.connect(%r)
connection.sendall((" ".join(sys.argv[1:]) + "\\n").encode())
answer = connection.makefile().read()
sys.stdout.write(answer.split("\\n", 1)[1] if "\\n" in answer else "")
sys.exit(int(answer.split("\\n", 1)[0] or 1))
"""


class UnitStarter(socketserver.ThreadingMixIn, socketserver.UnixStreamServer):
    """Answers the stand-in systemctl: "start UNIT..." runs the units, one
    after the other, as their unit files say."""

    daemon_threads = True

    def __init__(self, path, installation):
        self.installation = installation

        class Handler(socketserver.StreamRequestHandler):
            def handle(handler):
                words = handler.rfile.readline().decode().split()
                if not words or words[0] != "start":
                    handler.wfile.write(b"1\nonly start is stood in for\n")
                    return
                try:
                    for name in words[1:]:
                        installation.start(name)
                    handler.wfile.write(b"0\n")
                except Exception as failure:  # the run fails, with the reason
                    handler.wfile.write(("1\n%s\n" % failure).encode())

        super().__init__(path, Handler)


class ServerInstallReadmeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.installation = installation = package.Installation(ARGUMENTS.release_build, ARGUMENTS.source)
        cls.shell = None
        try:
            cls.walk(installation)
        except BaseException:
            if cls.shell:
                cls.shell.close()
            cls.drop_login(installation)
            installation.remove()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.shell.close()
        cls.drop_login(cls.installation)
        cls.installation.remove()

    @classmethod
    def drop_login(cls, installation):
        """The login the walk made, once the databases it owns are gone."""
        if getattr(installation, "db_user", None) and os.path.exists(installation.program("vntdb")):
            installation.stop_all()
            for statement in ("drop database if exists %s with (force)" % installation.database,
                              "drop database if exists %sreports with (force)" % installation.database,
                              "drop role if exists %s" % installation.db_user):
                installation.run([installation.program("vntdb"), "--database",
                                  installation.environment["VNT_DB_NAME"], statement], check=False)

    @classmethod
    def walk(cls, installation):
        installation.build_package()
        installation.set_up_services()
        private = installation.environment
        work = installation.work
        # The database login the guide's reader makes on the database server.
        installation.db_user = "vntreadme" + secrets.token_hex(4)
        password = secrets.token_hex(16)
        installation.run([installation.program("vntdb"), "--database", private["VNT_DB_NAME"],
                          "create role %s login superuser password '%s'" % (installation.db_user, password)])
        # The driver manager's folder, /etc on a server: the driver the
        # package's dependencies register, and the system data sources, empty
        # until setup writes its own.
        system = os.path.join(work, "etc-odbc")
        os.makedirs(system, mode=0o755)
        shutil.copy(os.path.join(private["ODBCSYSINI"], private["ODBCINSTINI"]), os.path.join(system, "odbcinst.ini"))
        odbc = os.path.join(system, "odbc.ini")
        open(odbc, "w").close()
        for path in (odbc, os.path.join(system, "odbcinst.ini")):
            os.chmod(path, 0o644)
        home = os.path.join(work, "root")
        os.makedirs(home, mode=0o700)
        # systemctl, standing in for systemd.
        stand_in = os.path.join(work, "systemctl-stand-in")
        os.makedirs(stand_in)
        starter = UnitStarter(os.path.join(work, "systemctl.socket"), installation)
        threading.Thread(target=starter.serve_forever, daemon=True).start()
        with open(os.path.join(stand_in, "systemctl"), "w") as script:
            script.write(SYSTEMCTL % os.path.join(work, "systemctl.socket"))
        os.chmod(os.path.join(stand_in, "systemctl"), 0o755)
        # What the reader's root shell has, and no more: the installation's
        # root and the data sources' file where the test machine puts them.
        environment = {"PATH": stand_in + ":/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin", "HOME": home,
                       "LANG": "C.UTF-8", "USER": "root", "LOGNAME": "root", "VNT_INSTALL_ROOT": installation.root,
                       "ODBCSYSINI": system}
        # The services read the system data sources as on a server, whose
        # /etc stands in the test's folder: nothing else of ODBC reaches them.
        installation.service_environment = lambda: {"ODBCSYSINI": system}
        account = installation.account
        ports = installation.ports
        replacements = [
            ("/opt/vantrel", installation.root),
            ("/root/vantrel-", home + "/vantrel-"),
            ("/etc/odbc.ini", odbc),
            ("-o vantrel -g vantrel", "-o %s -g %s" % (account, account)),
            ("~vantrel/", "~%s/" % account),
            ("host=$(hostname --fqdn)", "host=127.0.0.1"),
            ("db_port=5432 db_user=vantrel database=vantrel",
             "db_port=%s db_user=%s database=%s" % (private["VNT_DB_PORT"], installation.db_user,
                                                    installation.database)),
            ("--first-administrator admin ", "--first-administrator %s " % installation.administrator),
            ('--host "$(hostname --fqdn)"', "--host 127.0.0.1"),
            ("--db-host 127.0.0.1 --db-port 5432 --db-user vantrel",
             "--db-host 127.0.0.1 --db-port %s --db-user %s" % (private["VNT_DB_PORT"], installation.db_user)),
            ("--database vantrel ", "--database %s " % installation.database),
            ("--first-administrator admin\n",
             "--first-administrator %s --service-account %s\n" % (installation.administrator, account)),
            ("52311", str(ports["root"])),
            ("52380", str(ports["reports"])),
        ]
        cls.shell = shell = Shell(environment, home)
        cls.outputs = {}
        for step, block in install_blocks(os.path.join(ARGUMENTS.source, "Packaging", "INSTALL.md")):
            for old, new in replacements:
                block = block.replace(old, new)
            if step == 1:
                # The package is unpacked and set up already; its services are listed.
                cls.outputs[step] = shell.run(installation.program("vntservices") + " list")
                continue
            if step == 3:
                # The password setup asks for at the terminal, in the file
                # it reads first.
                with open(os.open(os.path.join(home, "vantrel-db-password"), os.O_WRONLY | os.O_CREAT, 0o600),
                          "w") as out:
                    out.write(password + "\n")
                # The ports of the test, which the package's settings name otherwise.
                settings = [(package.CLIENT + "\\_VNTRelay_HTTPServer_PortNumber", "value", ports["root"]),
                            (package.PRODUCT, "Port", ports["root"]),
                            (package.CLIENT + "\\_WebReports_HTTPServer_PortNumber", "value", ports["reports"]),
                            (package.CLIENT + "\\_GatherService_HTTPServer_PortNumber", "value", ports["gather"]),
                            (package.CLIENT + "\\_VNTGather_Download_CheckInternetFlag", "value", 0),
                            (package.CLIENT + "\\_VNTGather_Download_CheckParentFlag", "value", 0)]
                shell.run("\n".join("%s set '%s' %s REG_SZ %s" % ((installation.program("vntreg"),) + setting)
                                     for setting in settings))
            if step == 4:
                installation.setup_code = wait_for_log(
                    os.path.join(installation.root, "var", "log", "VNTWebReportsServer.log"),
                    r"set-up code ([0-9a-f-]+)", "the set-up code in the web-reports log", TIME_LIMIT,
                    installation.runs["VNTWebReportsServer"].process)
            if step == 5:
                block = "VNT_SYSTEMD_UNIT_DIR=%s %s" % (installation.unit_dir, block.strip())
                cls.outputs[step] = shell.run(block + " || echo \"diagnostics: status $?\"")
                continue
            output = []
            pending = []
            for line in block.splitlines():
                started = re.match(r"^systemctl start (.*)$", line)
                if started:
                    output.append(shell.run("\n".join(pending)))
                    pending = []
                    for name in started.group(1).split():
                        installation.start(name)
                elif line.startswith("read -rsp "):
                    # The password at the prompt: the line after it in bash's input.
                    pending.append(line)
                    output.append(shell.run("\n".join(pending) + "\n" + password))
                    pending = []
                else:
                    pending.append(line)
            output.append(shell.run("\n".join(pending)))
            cls.outputs[step] = "".join(output)

    def test_every_step_ran_as_written_and_did_what_it_says(self):
        outputs = self.outputs
        # Step 2 (the database role) is SQL on the database server.
        self.assertEqual(sorted(outputs), [1, 3, 4, 5], outputs)
        for name in package.SERVICES:
            self.assertIn(name, outputs[1])
        # Step 3: the masthead, the deployment installed with its first
        # administrator, every service started, and the set-up code shown.
        self.assertTrue(os.path.isfile(os.path.join(self.installation.work, "root", "vantrel-pki", "ActionSite.apxm")))
        self.assertIn("Administrator %s created" % self.installation.administrator, outputs[3])
        self.assertIn("VNT Database created at the latest version.", outputs[3])
        self.assertEqual(sorted(self.installation.runs), sorted(package.SERVICES))
        self.assertIn("set-up code: " + self.installation.setup_code, outputs[3])
        # Step 4: the set-up code the services wrote.
        self.assertIn("set-up code " + self.installation.setup_code, outputs[4])
        # Step 3: the refresh a new deployment needs.
        reg = self.installation.run([self.installation.program("vntreg"), "get", package.PRODUCT + "\\AggregateIngest",
                                     "RefreshSeconds"])
        self.assertEqual(reg.stdout.split(), ["60"])
        # The password in the services' own file, never in the settings.
        with open(os.path.join(pwd.getpwnam(self.installation.account).pw_dir, ".pgpass")) as pgpass:
            self.assertIn(":%s:" % self.installation.db_user, pgpass.read())

    def test_the_diagnostics_pass_as_the_guide_says(self):
        lines = [line for line in self.outputs[5].splitlines() if not line.startswith("diagnostics: status")]
        self.assertRegex(lines[-1], r"^\d+ out of 20 tests passed$", self.outputs[5])
        allowed = {"WARNING": ["The service does not exist"],
                   "FAILED": ["VNTGather reports it is not connected to the internet"]}
        for line in lines[:-1]:
            tag, text = line[:8].strip(), line[8:]
            if tag != "PASSED":
                with self.subTest(check=text):
                    self.assertTrue(any(sentence in text for sentence in allowed.get(tag, [])), text)


    def test_a_service_without_its_settings_names_the_guide_step_that_makes_them(self):
        """The installed filling service started in an installation root
        that holds nothing yet, not even the folders above its buffer
        directory: it says in words what it lacks, and the guide's steps it
        names make those settings."""
        with tempfile.TemporaryDirectory(prefix="vnt-empty-root-") as empty:
            environment = dict(self.installation.environment, VNT_INSTALL_ROOT=empty)
            started = self.installation.run([self.installation.program("ReportIngest"), "-d"], environment,
                                            check=False, stdin=subprocess.DEVNULL)
        said = started.stdout + started.stderr
        self.assertEqual(started.returncode, 1, said)
        self.assertNotIn("class ", said)
        self.assertIn("The filling service cannot start: DSN of HKLM", said)
        named = re.search(r"Packaging/INSTALL\.md, step (\d+)\); by hand, the guide's \"What setup does, by hand\", "
                          r"step (\d+)\.", said)
        self.assertTrue(named, said)
        guide = os.path.join(ARGUMENTS.source, "Packaging", "INSTALL.md")
        self.assertIn("VNTAdmin setup", guide_step(guide, "Install on a server", int(named.group(1))))
        self.assertRegex(guide_step(guide, "What setup does, by hand", int(named.group(2))),
                         r'vntreg set "\$product\\\\Database" DSN ')


def main():
    global ARGUMENTS
    parser = argparse.ArgumentParser()
    parser.add_argument("--release-build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the installation's folder and account")
    ARGUMENTS, rest = parser.parse_known_args()
    package.ARGUMENTS = ARGUMENTS
    if not os.path.exists(os.path.join(ARGUMENTS.release_build, "CPackConfig.cmake")):
        print("No release build at %s to make the package of (scripts/test builds it)." % ARGUMENTS.release_build)
        sys.exit(package.SKIPPED)
    if os.geteuid() != 0:
        print("The install guide's server install runs as root.")
        sys.exit(package.SKIPPED)
    for tool in ("cpack", "dpkg-deb", "openssl", "runuser", "useradd", "unshare", "setpriv"):
        if subprocess.run(["which", tool], capture_output=True).returncode != 0:
            print("%s is not installed (scripts/install-deps)." % tool)
            sys.exit(package.SKIPPED)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
