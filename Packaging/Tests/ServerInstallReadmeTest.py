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
- systemctl start (and is-active), which VNTAdmin setup runs, is a stand-in first on PATH
  that has the test run each unit as PackageTest does; step 5's diagnostics
  read the units where vntservices wrote them.

Usage: ServerInstallReadmeTest.py --release-build DIR --source DIR [--keep]"""

import argparse
import html
import http.cookiejar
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
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import PackageTest as package  # noqa: E402
from vnttest.waiting import wait_for, wait_for_log  # noqa: E402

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
# each unit as PackageTest does, and "is-active --quiet UNIT", which the test
# answers from its runs, and ends with the test's answer.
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
                if words[:2] == ["is-active", "--quiet"] and len(words) == 3:
                    # As systemd: 0 while the unit's service runs, 3 otherwise.
                    run = installation.runs.get(words[2])
                    handler.wfile.write(b"0\n" if run is not None and run.process.poll() is None else b"3\n")
                    return
                if not words or words[0] not in ("start", "restart"):
                    handler.wfile.write(b"1\nonly start, restart and is-active are stood in for\n")
                    return
                try:
                    for name in words[1:]:
                        run = installation.runs.get(name)
                        running = run is not None and run.process.poll() is None
                        # As systemd: a start leaves a unit that runs as it
                        # is, a restart stops it and starts it again.
                        if running and words[0] == "start":
                            continue
                        if running:
                            installation.runs.pop(name).stop()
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
            extra = [name for database in (installation.database + "x", installation.database + "c",
                                           installation.database + "y", installation.database + "main")
                     for name in (database, database + "reports")]
            for statement in ["drop database if exists %s with (force)" % name for name in
                              [installation.database, installation.database + "reports"] + extra] + [
                                  "drop role if exists %s" % role for role in (
                                      getattr(installation, "operator", None), installation.db_user) if role]:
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
        installation.ports["udp"] = package.unused_port()
        # A second operator's name: its login is a role of the whole server.
        installation.operator = "vntreadmeop" + secrets.token_hex(4)
        cls.home = home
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
                            # The port agents hear the root server's notifications on.
                            (package.CLIENT + "\\_Veroridira Dezovu_ClientRegister_UDPMessagePort", "value",
                             ports["udp"]),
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
        self.assertRegex(lines[-1], r"^\d+ out of 21 tests passed$", self.outputs[5])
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

    # ---- the administrator's road after the installation, agents listening ----
    def guide_shell(self, text):
        """Runs the lines in the guide's shell; their output and the last
        one's exit status."""
        output = self.shell.run("set +e\n" + text + "\necho \"status $?\"")
        lines = output.rstrip("\n").splitlines()
        return "\n".join(lines[:-1]), int(lines[-1].split()[1])

    def login(self):
        return "--dsn vantrel --user %s --password-file ~/vantrel-db-password" % self.installation.db_user

    def agents(self, *arguments, **options):
        installation = self.installation
        return [os.path.join(ARGUMENTS.release_build, "ReportIngest", "Testing", "vntagents"), "--server",
                "http://127.0.0.1:%d" % installation.ports["root"], "--udp-port",
                str(installation.ports["udp"])] + list(arguments)

    def gathered(self):
        """What an agent gathers of the action site: its version and how
        many actions it holds."""
        folder = tempfile.mkdtemp(prefix="agent-", dir=self.installation.work)
        run = self.installation.run(self.agents("--first-address", "127.1.83.1", "--masthead",
                                                os.path.join(self.home, "vantrel-pki", "ActionSite.apxm"),
                                                "--gather-folder", folder))
        found = re.search(r"gathered version (\d+) of \S+: (\d+) actions", run.stdout)
        self.assertTrue(found, run.stdout)
        return int(found.group(1)), int(found.group(2))

    def listening(self, seconds):
        """Two agents that register, then hear the root server's
        notifications for the seconds given."""
        listeners = subprocess.Popen(self.agents("--first-address", "127.1.83.10", "--count", "2", "--listen",
                                                 str(seconds)), env=self.installation.environment,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        def end():
            if listeners.poll() is None:
                listeners.kill()
                listeners.wait()
            listeners.stdout.close()
        self.addCleanup(end)
        heard = []
        for line in listeners.stdout:
            heard.append(line)
            if line.startswith("listening for notifications"):
                return listeners, heard
        raise AssertionError("the listening agents ended: " + "".join(heard))

    def heard(self, listeners, heard):
        heard.extend(listeners.stdout)
        listeners.wait(TIME_LIMIT)
        return "".join(heard)

    def web_text(self, page):
        installation = self.installation
        if not getattr(installation, "web", None):
            installation.create_first_web_administrator()
        text = installation.web.open(installation.web_url + "?page=" + page, timeout=TIME_LIMIT).read().decode(
            errors="replace")
        return html.unescape(re.sub(r"<[^>]+>", " ", text))

    def key_files(self):
        folder = os.path.join(self.home, "vantrel-admin-keys")
        files = {}
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as file:
                files[name] = file.read()
        return files

    def published(self):
        return sorted(os.listdir(os.path.join(self.installation.root, "SiteArchive", "actionsite", "archiveDir")))

    def settings(self):
        """The settings, but what the running services write of their own
        accord (the gather service's state, the times of cache writes)."""
        text = self.installation.run([self.installation.program("vntreg"), "export", "HKLM\\Software", "-"]).stdout
        kept, section = [], ""
        for line in text.splitlines():
            if line.startswith("["):
                section = line
            if "GatherService]" in section or line.startswith('"LastTimeCacheWritten"'):
                continue
            kept.append(line)
        return "\n".join(kept)

    def mastheads_of(self, database):
        out, status = self.guide_shell("vntdb %s --database %s --no-header \"select count(*) from ADMINFIELDS where "
                                       "FieldName = 'Masthead'\"" % (self.login(), database))
        return out.strip() if status == 0 else "no schema"

    def test_w_a_database_without_a_deployment_is_shown_a_way_out_that_leaves_the_deployment_whole(self):
        """An action on the installed deployment; a database listed among
        the web-reports server's databases without a deployment: its line
        names no install on this server but its removal from the list or its
        setup on a server of its own, with the installation's vntreg. The
        install command the pages used to print, run as printed, is refused
        naming the served database with nothing written, and the removal,
        run as printed, takes it off the list; the agents gather the same
        version with its action, and the listening ones hear nothing."""
        installation = self.installation
        out, status = self.guide_shell("printf 'echo hello\\n' >~/hello.sh\nVNTAdmin action %s --database %s "
                                       "--operator %s --key ~/vantrel-admin-keys/publisher.pvk --certificate "
                                       "~/vantrel-admin-keys/publisher.crt --key-password-file "
                                       "~/vantrel-pki/admin-password --name 'Say hello' --script ~/hello.sh "
                                       "--relevance true" % (self.login(), installation.database,
                                                             installation.administrator))
        self.assertEqual(status, 0, out)
        before = self.gathered()
        self.assertEqual(before[1], 1, before)
        extra = installation.database + "x"
        out, status = self.guide_shell("VNTAdmin upgrade %s --database %s --yes --create-database "
                                       "--list-in-web-reports" % (self.login(), extra))
        self.assertEqual(status, 0, out)
        line = wait_for(lambda: next((l for l in self.web_text("ViewErrors").splitlines()
                                      if "'%s' has not been initialized" % extra in l), None),
                        "the line of %s on View Errors" % extra, TIME_LIMIT)
        self.assertIn("the root server of this installation serves the action site of the database '%s'" %
                      installation.database, line)
        self.assertNotIn("VNTAdmin install", line)
        removal = re.search(r"or (\S+ delete '[^']+')\)", line)
        self.assertTrue(removal, line)
        self.assertEqual(removal.group(1).split()[0], installation.program("vntreg"))
        self.assertIn("VNTAdmin setup --database %s" % extra, line)

        listeners, heard = self.listening(15)
        keys, published, settings = self.key_files(), self.published(), self.settings()
        out, status = self.guide_shell(
            "%s install %s --database %s --masthead ~/vantrel-pki/ActionSite.apxm --site-certificate "
            "~/vantrel-pki/site-chain.pem --site-key ~/vantrel-pki/site.key --key-password-file "
            "~/vantrel-pki/site-password --first-administrator admin --first-administrator-email "
            "\"admin@$(hostname --fqdn)\" --first-administrator-password-file ~/vantrel-pki/admin-password "
            "--first-administrator-keys ~/vantrel-admin-keys" % (installation.program("VNTAdmin"), self.login(),
                                                                 extra))
        self.assertEqual(status, 2, out)
        self.assertIn("of the deployment in the database %s already" % installation.database, out)
        self.assertIn("Nothing was written.", out)
        self.assertEqual(self.mastheads_of(extra), "0")
        self.assertEqual((self.key_files(), self.published(), self.settings()), (keys, published, settings))

        out, status = self.guide_shell(removal.group(1))
        self.assertEqual(status, 0, out)
        wait_for(lambda: extra not in self.web_text("ViewErrors"), "%s gone from View Errors" % extra, TIME_LIMIT)
        self.assertEqual(self.gathered(), before)
        self.assertIn("0 notifications reached 0 agents", self.heard(listeners, heard))

    def test_x_setup_again_with_another_database_is_refused_with_nothing_written(self):
        """The guide's setup run again with a --database one letter longer:
        refused with status 2 and the way on named, nothing written, the
        agents gathering the same action site."""
        installation = self.installation
        before, keys, published, settings = self.gathered(), self.key_files(), self.published(), self.settings()
        typo = installation.database + "c"
        out, status = self.guide_shell(
            "VNTAdmin setup --host 127.0.0.1 --db-host 127.0.0.1 --db-port %s --db-user %s --database %s "
            "--first-administrator %s --service-account %s" % (
                installation.environment["VNT_DB_PORT"], installation.db_user, typo, installation.administrator,
                installation.account))
        self.assertEqual(status, 2, out)
        self.assertIn("--database %s: this server is set up for the server database %s" % (typo, installation.database),
                      out)
        self.assertIn("%s holds this server's deployment: leave out --database" % installation.database, out)
        self.assertEqual(self.mastheads_of(typo), "no schema")
        self.assertEqual(self.mastheads_of(typo + "reports"), "no schema")
        self.assertEqual((self.key_files(), self.published(), self.settings()), (keys, published, settings))
        self.assertEqual(self.gathered(), before)

    def test_y_an_administrators_key_is_never_replaced(self):
        """A new operator, and a deployment for another server's action
        site, each told to put its key where the first administrator's is:
        refused with status 2, the key kept and where it is said; into a
        folder of their own they are made."""
        installation = self.installation
        keys = self.key_files()
        with open(os.open(os.path.join(self.home, "operator-password"), os.O_WRONLY | os.O_CREAT, 0o600), "w") as out:
            out.write("operator secret\n")
        create = ("VNTAdmin create-user %s %s --database %s --email jo@example.org --user-password-file "
                  "~/operator-password --site-key ~/vantrel-pki/site.key --key-password-file ~/vantrel-pki/site-password "
                  "--keys-output " % (installation.operator, self.login(), installation.database))
        out, status = self.guide_shell(create + "~/vantrel-admin-keys")
        self.assertEqual(status, 2, out)
        self.assertIn("The folder %s/vantrel-admin-keys holds an operator's key already" % self.home, out)
        self.assertIn("it is kept, and nothing was changed", out)
        self.assertEqual(self.key_files(), keys)
        out, status = self.guide_shell(create + "~/jo-keys")
        self.assertEqual(status, 0, out)
        self.assertEqual(sorted(os.listdir(os.path.join(self.home, "jo-keys"))), ["publisher.crt", "publisher.pvk"])

        other = installation.database + "y"
        out, status = self.guide_shell(
            "VNTAdmin masthead --site-certificate ~/vantrel-pki/site-chain.pem --site-key ~/vantrel-pki/site.key "
            "--key-password-file ~/vantrel-pki/site-password --port %d --output ~/other.apxm --quiet\n"
            "VNTAdmin install %s --database %s --masthead ~/other.apxm --site-certificate ~/vantrel-pki/site-chain.pem "
            "--site-key ~/vantrel-pki/site.key --key-password-file ~/vantrel-pki/site-password --first-administrator "
            "admin --first-administrator-email admin@example.org --first-administrator-password-file "
            "~/vantrel-pki/admin-password --first-administrator-keys ~/vantrel-admin-keys" % (
                package.unused_port(), self.login(), other))
        self.assertEqual(status, 2, out)
        self.assertIn("holds an operator's key already", out)
        self.assertEqual(self.mastheads_of(other), "no schema")
        self.assertEqual(self.key_files(), keys)

    def test_z1_a_setup_again_with_another_reports_port_restarts_the_web_reports_server(self):
        """The guide's setup run again with another --reports-port restarts
        the web-reports server, which then answers on the new port, and
        the run names no set-up code once the first administrator exists;
        run again with the port before, it moves back."""
        installation = self.installation
        self.web_text("ViewErrors")  # the first administrator is made
        setup = ("VNTAdmin setup --host 127.0.0.1 --db-host 127.0.0.1 --db-port %s --db-user %s --database %s "
                 "--first-administrator %s --service-account %s --reports-port " % (
                     installation.environment["VNT_DB_PORT"], installation.db_user, installation.database,
                     installation.administrator, installation.account))
        first, moved = installation.ports["reports"], package.unused_port()
        for old, new in ((first, moved), (moved, first)):
            with self.subTest(port=new):
                installation.ports["reports"] = new  # where the stand-in's start waits for it
                out, status = self.guide_shell(setup + str(new))
                self.assertEqual(status, 0, out)
                self.assertIn("Restarted VNTWebReportsServer for its new port %d (it was %d)." % (new, old), out)
                self.assertIn("Web reports: http://127.0.0.1:%d/ (its administrators log in there" % new, out)
                self.assertNotIn("set-up code", out)
                installation.web_url = "http://127.0.0.1:%d/webreports" % new
                self.assertIn("View Errors", self.web_text("ViewErrors"))

    def test_z2_the_diagnostics_fail_while_the_web_reports_server_has_switched_the_server_database_off(self):
        """The web-reports server's entry of the server database switched
        off, as it switches off a database after failed connections: the
        diagnostics fail the check that says so, who and why and the way
        back, which run as printed passes it again."""
        installation = self.installation
        entry = package.PRODUCT + "\\AggregateIngest\\RemoteDatabases\\" + installation.database
        out, status = self.guide_shell("vntreg set '%s' DisabledReason REG_SZ 'on 2026-01-02 after 5 failed "
                                       "connections in a row'\nvntreg set '%s' Disable REG_SZ 1" % (entry, entry))
        self.assertEqual(status, 0, out)
        diagnostics = "VNT_SYSTEMD_UNIT_DIR=%s VNTDiagnostics --text" % installation.unit_dir
        out, status = self.guide_shell(diagnostics)
        self.assertEqual(status, 1, out)
        failed = re.search(r"^FAILED  Web Reports Report Over The Server Database: The database '%s' was switched "
                           r"off by the web-reports server: on 2026-01-02 after 5 failed connections in a row\..*or run "
                           r"(\S*vntreg set .* Disable REG_SZ 0)" % installation.database, out, re.M)
        self.assertTrue(failed, out)
        out, status = self.guide_shell(failed.group(1))
        self.assertEqual(status, 0, out)
        out, _ = self.guide_shell(diagnostics)
        self.assertIn("PASSED  Web Reports Report Over The Server Database: Test succeeded", out)

    def test_z3_setup_and_the_diagnostics_run_by_another_user_say_to_run_them_as_root(self):
        """Another user than root runs the guide's commands: each names the
        settings' file it may not read and says to run it as root, and
        reports no failure that is not there."""
        installation = self.installation
        hive = os.path.join(installation.root, "var", "registry", "machine.db")
        for command, said in (
                (["VNTDiagnostics", "--text"], "VNTDiagnostics: this installation's settings are in %s, which this "
                 "account (nobody) may not read, so no check could tell: run it as root" % hive),
                (["VNTAdmin", "setup", "--first-administrator", "admin", "--db-user", installation.db_user],
                 "Setup reads and writes this installation's settings in %s, which this account (nobody) may not "
                 "read and write: run it as root" % hive)):
            with self.subTest(command=command[0]):
                run = installation.run(["runuser", "-u", "nobody", "--", "env", "HOME=/tmp", "VNT_INSTALL_ROOT=" +
                                        installation.root, installation.program(command[0])] + command[1:],
                                       check=False, stdin=subprocess.DEVNULL)
                self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
                self.assertIn(said, run.stderr)
                self.assertNotIn("PASSED", run.stdout)


    def databases(self):
        """The databases of the database server whose names begin with the
        installation's server database's (the server is shared: only this
        test's own are compared)."""
        out, status = self.guide_shell("vntdb %s --database postgres --no-header \"select string_agg(datname, ',' "
                                       "order by datname) from pg_database where datname like '%s%%'\"" % (
                                           self.login(), self.installation.database))
        self.assertEqual(status, 0, out)
        return out.strip()

    def test_z4_a_renamed_server_database_is_recognised_and_nothing_is_made_afresh(self):
        """The services stopped, the server database renamed as a PostgreSQL
        administrator renames one. The guide's setup run again as before,
        again with a key folder of its own, and with --database naming the
        new name: each refused with status 2 and nothing written or made,
        since the root server serves that action site, naming the database
        under its new name and the commands that point the settings at it
        with the reporting database kept. Once only the server database is
        pointed at it, the diagnostics fail the web-reports check, which the
        web-reports server's list names under no name; run whole as printed,
        the check passes, and setup run again starts the services and makes
        nothing: the agents gather the same action site, the web-reports
        administrator logs in."""
        installation = self.installation
        self.web_text("ViewErrors")  # the first web-reports administrator is made
        renamed = installation.database + "main"
        before, keys, published = self.gathered(), self.key_files(), self.published()
        installation.stop_all()
        out, status = self.guide_shell("vntdb %s --database postgres \"alter database %s rename to %s\"" % (
            self.login(), installation.database, renamed))
        self.assertEqual(status, 0, out)
        settings, databases = self.settings(), self.databases()
        setup = ("VNTAdmin setup --host 127.0.0.1 --db-host 127.0.0.1 --db-port %s --db-user %s --first-administrator %s "
                 "--service-account %s --no-start " % (installation.environment["VNT_DB_PORT"], installation.db_user,
                                                       installation.administrator, installation.account))
        printed = {}
        for walk, options in (("as before", "--database " + installation.database),
                              ("with a key folder of its own",
                               "--database %s --first-administrator-keys ~/other-keys" % installation.database),
                              ("with the new name", "--database " + renamed)):
            with self.subTest(walk=walk):
                out, status = self.guide_shell(setup + options)
                self.assertEqual(status, 2, out)
                self.assertIn("serves the action site http://127.0.0.1:%d/cgi-bin/vngather.exe/actionsite" %
                              installation.ports["root"], out)
                self.assertIn(renamed, out)
                self.assertIn("keeping the reporting database %sreports" % installation.database, out)
                commands = re.search(r"rather than making either afresh: (.*); then run setup again", out)
                self.assertTrue(commands, out)
                printed[walk] = commands.group(1)
                self.assertEqual((self.key_files(), self.published(), self.settings(), self.databases()),
                                 (keys, published, settings, databases))
        self.assertFalse(os.path.exists(os.path.join(self.home, "other-keys")))
        self.assertEqual(len(set(printed.values())), 1, printed)
        commands = printed["with the new name"].split("; ")
        self.assertEqual(len(commands), 2, commands)

        diagnostics = "VNT_SYSTEMD_UNIT_DIR=%s VNTDiagnostics --text" % installation.unit_dir
        check = r"^(PASSED|FAILED)  Web Reports Report Over The Server Database: (.*)$"
        out, status = self.guide_shell(commands[0])
        self.assertEqual(status, 0, out)
        out, _ = self.guide_shell(diagnostics)
        self.assertEqual(re.search(check, out, re.M).groups(),
                         ("FAILED", "The web-reports server does not list the server database '%s' (the setting "
                          "Database\\Database names it) among its databases (it lists %s), so it shows none of its "
                          "computers: list it on the web-reports Database Settings page, or with VNTAdmin upgrade "
                          "--database %s --list-in-web-reports and the database login's options" % (
                              renamed, installation.database, renamed)), out)
        out, status = self.guide_shell(commands[1])
        self.assertEqual(status, 0, out)
        out, _ = self.guide_shell(diagnostics)
        self.assertEqual(re.search(check, out, re.M).groups(), ("PASSED", "Test succeeded"), out)

        out, status = self.guide_shell(setup.replace(" --no-start", "") + "--database " + renamed)
        self.assertEqual(status, 0, out)
        self.assertIn("Server database %s: a deployment is installed already, kept." % renamed, out)
        self.assertEqual((self.key_files(), self.published(), self.databases()), (keys, published, databases))
        self.assertEqual(self.gathered(), before)
        # The web-reports administrator logs in anew, its reporting database kept.
        opener = urllib.request.build_opener(urllib.request.HTTPCookieProcessor(http.cookiejar.CookieJar()))
        form = urllib.parse.urlencode({"page": "LoggingIn", "fwdpage": "ViewErrors", "Username": "webadmin",
                                       "Password": installation.web_password}).encode()
        opener.open(installation.web_url, data=form, timeout=TIME_LIMIT).read()
        page = opener.open(installation.web_url + "?page=ViewErrors", timeout=TIME_LIMIT).read().decode(
            errors="replace")
        self.assertIn("View Errors", page)
        self.assertNotIn('name="Password"', page)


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
