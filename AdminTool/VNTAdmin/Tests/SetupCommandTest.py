#!/usr/bin/env python3
"""VNTAdmin setup run as an administrator runs it, in a throw-away
installation root (VNT_INSTALL_ROOT) with a home folder, system data sources
(ODBCSYSINI) and databases of the test's own on the private PostgreSQL: the
first run writes the data source, the password files, the settings, the
reporting database, the certificates, the masthead and the action site's
configuration, and leaves the installation for the next run while no root
server answers (--no-start); the second, with the build's root server
running, installs the deployment; the third changes nothing (every file's
content and time, every setting). Bad input is refused with a sentence
that names the option, and the database password is in no argument vector
(strace), no setting, no output and no log. Without --no-start the units
are started through systemctl, the root server first: a systemctl placed
first on PATH stands in for systemd, starting the build's root server. A
wrong database password (from the file given, the terminal, or files an
earlier run left) is refused with nothing written; port options apply over
the package's defaults; a link in the propagation server's folder is
replaced, not written through; and the installed services, started as
systemd starts them on a wrong services' password, are not ready and say
why until the password file is mended.

Usage: SetupCommandTest.py --build DIR --source DIR"""

import fcntl
import os
import re
import secrets
import select
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "Shared",
                                "TestSupport", "python"))
from vnttest.database import private_database_environment  # noqa: E402
from vnttest.ports import unused_port  # noqa: E402
from vnttest.processes import start_service, stop_process  # noqa: E402
from vnttest.results import suite_arguments, suite_status  # noqa: E402
from vnttest.waiting import wait_for  # noqa: E402

ARGUMENTS = None
TIME_LIMIT = 300
CLIENT = "HKLM\\Software\\Vantrel\\DoravavuveVorovu\\Settings\\Client"
PRODUCT = "HKLM\\Software\\Vantrel\\Veroridira Dezovu"


def program(*parts):
    return os.path.join(ARGUMENTS.build, *parts)


class Notifications:
    """A datagram socket standing in for systemd's notification socket
    (NOTIFY_SOCKET) of one service, and what the service told it."""

    def __init__(self, path):
        self.path = path
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.socket.bind(path)
        self.socket.setblocking(False)
        self.messages = []

    def received(self):
        while True:
            try:
                self.messages.append(self.socket.recv(4096).decode(errors="replace"))
            except BlockingIOError:
                return self.messages

    def wait_for(self, text, process):
        """The first message that holds the text, waited for."""
        return wait_for(lambda: next((m for m in self.received() if text in m), None),
                        "the notification %r" % text, process=process)

    def close(self):
        self.socket.close()


class Deployment:
    """An installation root, a home folder and databases of one test."""

    def __init__(self):
        self.work = tempfile.mkdtemp(prefix="vnt-setup-")
        self.root = os.path.join(self.work, "root")
        self.home = os.path.join(self.work, "home")
        for folder in ("var/log", "var/lib", "PropServer", "wwwrootvnt", "SiteArchive/actionsite",
                       "etc/trust-anchors/actionsite"):
            os.makedirs(os.path.join(self.root, folder))
        os.makedirs(self.home, mode=0o700)
        private = private_database_environment(ARGUMENTS.source)
        self.private = private
        self.database = "vntsetup_" + secrets.token_hex(4)
        self.administrator = "vntsetupadmin" + secrets.token_hex(4)
        self.password = private["VNT_DB_PASSWORD"]
        # The driver manager's folder of the test's own, as /etc is on a
        # server: the drivers are the private instance's, the system data
        # sources the test's file, empty at first.
        system = os.path.join(self.work, "odbc")
        os.makedirs(system)
        shutil.copy(os.path.join(private["ODBCSYSINI"], private["ODBCINSTINI"]), os.path.join(system, "odbcinst.ini"))
        self.odbc = os.path.join(system, "odbc.ini")
        open(self.odbc, "w").close()
        self.root_port = unused_port()
        self.environment = {
            "PATH": os.pathsep.join([program("Tools", "SiteConfigGen"), program("WebReports", "Data", "Db", "Setup"),
                                     os.environ["PATH"]]),
            "HOME": self.home, "LANG": "C.UTF-8", "VNT_INSTALL_ROOT": self.root, "ODBCSYSINI": system,
            "ODBCINSTINI": "odbcinst.ini",
        }
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                self.environment[name] = os.environ[name]
        self.password_file = os.path.join(self.work, "db-password")
        with open(os.open(self.password_file, os.O_WRONLY | os.O_CREAT, 0o600), "w") as out:
            out.write(self.password + "\n")
        self.root_server = None

    def options(self):
        return ["--host", "127.0.0.1", "--db-host", self.private["VNT_DB_HOST"], "--db-port",
                self.private["VNT_DB_PORT"], "--db-user", self.private["VNT_DB_USER"], "--db-password-file",
                self.password_file, "--database", self.database, "--first-administrator", self.administrator,
                "--email", "admin@setup.example", "--service-password-file",
                os.path.join(self.root, "var", "lib", "pgpass"), "--root-port", str(self.root_port)]

    def setup(self, extra=(), options=None, trace=None, environment=None):
        arguments = [program("AdminTool", "VNTAdmin", "VNTAdmin"), "setup"] + \
            (self.options() if options is None else options) + list(extra)
        environment = environment or self.environment
        if trace:
            # The leak checker does not run under a tracer.
            environment = dict(environment, ASAN_OPTIONS=environment.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
            arguments = ["strace", "-f", "-qq", "-s", "4096", "-e", "trace=execve", "-o", trace] + arguments
        return subprocess.run(arguments, env=environment, capture_output=True, text=True, timeout=TIME_LIMIT,
                              stdin=subprocess.DEVNULL, start_new_session=True)

    def setup_at_terminal(self, passwords, options=None, extra=("--no-start",)):
        """setup run at a terminal of its own (its standard input and
        controlling terminal), as an administrator runs it: each question of
        the database password is answered with the next of the passwords (an
        empty line when none is left), every other question with its
        default. The run, with what the terminal showed as its `terminal`."""
        arguments = [program("AdminTool", "VNTAdmin", "VNTAdmin"), "setup"] + \
            (self.options() if options is None else options) + list(extra)
        master, slave = os.openpty()

        def take_the_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
            process = subprocess.Popen(arguments, env=self.environment, stdin=slave, stdout=out, stderr=err,
                                       text=True, preexec_fn=take_the_terminal)
            os.close(slave)
            shown, answered, left = "", 0, list(passwords)
            deadline = time.monotonic() + TIME_LIMIT
            try:
                while time.monotonic() < deadline:
                    ready, _, _ = select.select([master], [], [], 0.2)
                    if ready:
                        try:
                            shown += os.read(master, 4096).decode(errors="replace")
                        except OSError:  # the run ended and closed the terminal
                            break
                    # Every question ends in ": " and waits for its line.
                    questions = re.findall(r"(Password of the database login [^:\n]*|\]): ", shown)
                    for question in questions[answered:]:
                        answer = (left.pop(0) if left else "") if question.startswith("Password") else ""
                        os.write(master, (answer + "\n").encode())
                        answered += 1
                    if process.poll() is not None and not ready:
                        break
                process.wait(timeout=max(1, deadline - time.monotonic()))
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()
                os.close(master)
            out.seek(0)
            err.seek(0)
            run = subprocess.CompletedProcess(arguments, process.returncode, out.read(), err.read())
        run.terminal = shown
        return run

    def import_package_settings(self):
        """The default settings as the package's vntservices applies them
        (its ports among them: 52311, 52380, 52310)."""
        with open(os.path.join(ARGUMENTS.source, "Packaging", "default-settings.reg")) as template:
            text = template.read().replace("%ROOT%", self.root)
        imported = subprocess.run([program("Tools", "SettingsTool", "vntreg"), "import", "--keep", "-"],
                                  input=text, env=self.environment, capture_output=True, text=True,
                                  timeout=TIME_LIMIT)
        assert imported.returncode == 0, imported.stdout + imported.stderr

    def reg(self, *arguments):
        return subprocess.run([program("Tools", "SettingsTool", "vntreg")] + list(arguments), env=self.environment,
                              capture_output=True, text=True, timeout=TIME_LIMIT)

    def start_root_server(self):
        """The build's root server on the test's port, with the folders of
        the installation root."""
        self.set_root_server_folders()
        environment = dict(self.environment, PGPASSFILE=os.path.join(self.root, "var", "lib", "pgpass"))
        self.root_server, _ = start_service([program("RootServer", "Service", "VNTRootServer"), "-d"], environment,
                                            log=os.path.join(self.root, "var", "log", "VNTRootServer.log"),
                                            port=self.root_port)

    def set_root_server_folders(self):
        """The root server's address and folders below the installation root."""
        for key, name, value in (
                (CLIENT + "\\_VNTRelay_HTTPServer_HostName", "value", "127.0.0.1"),
                (CLIENT + "\\_VNTRelay_HTTPServer_ServerRootPath", "value", os.path.join(self.root, "wwwrootvnt")),
                (CLIENT + "\\_VNTRelay_HTTPServer_LogFilePath", "value",
                 os.path.join(self.root, "var", "log", "VNTRootServer.log")),
                (PRODUCT + "\\PropServer", "ConfigDirectoryPath", os.path.join(self.root, "PropServer")),
                (PRODUCT + "\\PropServer", "BaseSiteArchivePath", os.path.join(self.root, "SiteArchive"))):
            self.reg("set", key, name, "REG_SZ", value)

    def systemctl(self, script):
        """A systemctl of the test's, first on PATH: the shell script's body
        runs with the arguments; every call is noted in `calls`. The
        environment of a setup run that uses it."""
        stand_in = tempfile.mkdtemp(prefix="systemd-", dir=self.work)
        self.calls = os.path.join(stand_in, "calls")
        with open(os.path.join(stand_in, "systemctl"), "w") as file:
            file.write("#!/bin/sh\necho \"$*\" >>%s\n%s\n" % (self.calls, script))
        os.chmod(os.path.join(stand_in, "systemctl"), 0o755)
        return dict(self.environment, PATH=stand_in + os.pathsep + self.environment["PATH"])

    def systemctl_calls(self):
        with open(self.calls) as file:
            return file.read().splitlines()

    def control_calls(self):
        """The calls that start, restart or stop units, without the
        questions whether one runs."""
        return [call for call in self.systemctl_calls() if not call.startswith("is-active ")]

    def wait_for_the_last_commit(self):
        """Waits until the root server's propagation server has finished
        the commit script of the newest version it holds of the action site:
        the installation's publications answer before their scripts end, and
        a script still copying leaves `.actionsite_N.partial` in the web
        root. The script's record in vnconfig, which it writes after its
        copy, names the version once the copy is complete (what follows, the
        agents' notification and the purge of versions past six, writes
        nothing here)."""
        archive = os.path.join(self.root, "SiteArchive", "actionsite", "archiveDir")
        record = os.path.join(self.root, "vantrelserver", "vnconfig", "actionsite.vng")
        sites = os.path.join(self.root, "wwwrootvnt", "vnsites")

        def committed():
            versions = [int(name.rsplit("_", 1)[1]) for name in os.listdir(archive)
                        if name.startswith("actionsite_") and name.rsplit("_", 1)[1].isdigit()]
            if not versions or any(name.endswith(".partial") for name in os.listdir(sites)):
                return False
            with open(record) as file:
                return file.readline().strip() == str(max(versions))
        wait_for(committed, "the commit script of the newest action site version in " + archive,
                 process=self.root_server, retry_on=(FileNotFoundError,))

    def state(self):
        """Every file below the root and the home folder but the logs, with
        its content and modification time, and every setting."""
        files = {}
        for top in (self.root, self.home, self.odbc):
            walk = [(os.path.dirname(top), [], [os.path.basename(top)])] if os.path.isfile(top) else os.walk(top)
            for folder, _, names in walk:
                for name in names:
                    path = os.path.join(folder, name)
                    if "/var/log/" in path or "/var/registry/" in path or "/etc/registry/" in path:
                        continue
                    status = os.lstat(path)
                    with open(path, "rb") as file:
                        files[path] = (file.read(), status.st_mtime_ns, stat.S_IMODE(status.st_mode))
        settings = self.reg("export", "HKLM\\Software", "-").stdout
        return files, settings

    def remove(self):
        if self.root_server:
            stop_process(self.root_server, 30)
        for statement in ("drop database if exists %s with (force)" % self.database,
                          "drop database if exists %sreports with (force)" % self.database,
                          "drop role if exists %s" % self.administrator):
            subprocess.run([program("Tools", "DatabaseQuery", "vntdb"), "--database", self.private["VNT_DB_NAME"],
                            statement], env=self.private, capture_output=True, timeout=TIME_LIMIT)
        shutil.rmtree(self.work, ignore_errors=True)


class SetupCommandTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deployment = Deployment()
        cls.addClassCleanup(cls.deployment.remove)
        deployment = cls.deployment
        cls.first = deployment.setup(["--no-start"])
        cls.after_first = deployment.state()
        deployment.start_root_server()
        cls.trace = os.path.join(deployment.work, "execve.trace")
        cls.second = deployment.setup(["--no-start"], trace=cls.trace if shutil.which("strace") else None)
        deployment.wait_for_the_last_commit()
        cls.after_second = deployment.state()
        cls.third = deployment.setup(["--no-start"])
        cls.after_third = deployment.state()

    def test_a_the_first_run_sets_everything_and_leaves_the_installation_for_the_next(self):
        first = self.first
        self.assertEqual(first.returncode, 0, first.stdout + first.stderr)
        deployment = self.deployment
        with open(deployment.odbc) as odbc:
            self.assertEqual(odbc.read(), "[vantrel]\nDriver = PostgreSQL Unicode\nServername = %s\nPort = %s\n"
                             "Database = postgres\n" % (deployment.private["VNT_DB_HOST"],
                                                        deployment.private["VNT_DB_PORT"]))
        pgpass = os.path.join(deployment.root, "var", "lib", "pgpass")
        with open(pgpass) as file:
            self.assertEqual(file.read(), "%s:%s:*:%s:%s\n" % (deployment.private["VNT_DB_HOST"],
                                                               deployment.private["VNT_DB_PORT"],
                                                               deployment.private["VNT_DB_USER"], deployment.password))
        pki = os.path.join(deployment.home, "vantrel-pki")
        for path in (pgpass, os.path.join(pki, "site.key"), os.path.join(pki, "site-password")):
            self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600, path)
        for name in ("root.pem", "site-chain.pem", "ActionSite.apxm"):
            self.assertTrue(os.path.isfile(os.path.join(pki, name)), name)
        for path in ("etc/trust-anchors/actionsite/root.pem", "PropServer/actionsite.apxm",
                     "PropServer/actionsite.config", "PropServer/actionsitecommit.sh"):
            self.assertTrue(os.path.isfile(os.path.join(deployment.root, path)), path)
        for key, name, value in ((PRODUCT + "\\Database", "DSN", "vantrel"),
                                 (PRODUCT + "\\Database", "Database", deployment.database),
                                 (PRODUCT + "\\Database", "Password", ""),
                                 (PRODUCT + "\\AggregateIngest", "LocalDBDatabase", deployment.database + "reports"),
                                 (PRODUCT + "\\AggregateIngest", "RefreshSeconds", "60"),
                                 (PRODUCT + "\\Installer", "Hostname", "127.0.0.1"),
                                 (PRODUCT, "Port", str(deployment.root_port)),
                                 (PRODUCT + "\\GatherService", "HttpContentLocation",
                                  "http://127.0.0.1:%d/vnmirror/vnsites" % deployment.root_port)):
            with self.subTest(setting=name):
                self.assertEqual(deployment.reg("get", key, name).stdout.rstrip("\n"), value)
        self.assertIn("Reporting database created.", first.stdout)
        self.assertIn("its installation waits for the root server", first.stdout)
        self.assertIn("run the same setup command again", first.stdout)
        self.assertNotIn("Administrator", first.stdout)

    def test_b_the_second_run_installs_with_the_root_server_running(self):
        second = self.second
        self.assertEqual(second.returncode, 0, second.stdout + second.stderr)
        self.assertIn("VNT Database created at the latest version.", second.stdout)
        self.assertIn("Administrator %s created" % self.deployment.administrator, second.stdout)
        self.assertIn("Reporting database is current.", second.stdout)
        self.assertIn("already set", second.stdout)
        self.assertNotIn("Not done yet", second.stdout)

    def test_c_the_third_run_changes_nothing(self):
        third = self.third
        self.assertEqual(third.returncode, 0, third.stdout + third.stderr)
        self.assertIn("a deployment is installed already, kept", third.stdout)
        files, settings = self.after_third
        before_files, before_settings = self.after_second
        self.assertEqual(settings, before_settings)
        self.assertEqual(sorted(files), sorted(before_files))
        for path in files:
            with self.subTest(path=path):
                self.assertEqual(files[path], before_files[path])
        # What the first run wrote, the second kept too (it added the
        # installation's files: the administrator's keys and password).
        for path, entry in self.after_first[0].items():
            with self.subTest(first_run_file=path):
                self.assertEqual(files[path], entry)

    def test_d_the_password_is_in_no_argument_settings_output_or_log(self):
        password = self.deployment.password
        for run in (self.first, self.second, self.third):
            self.assertNotIn(password, run.stdout + run.stderr)
        self.assertNotIn(password, self.after_third[1])
        log_folder = os.path.join(self.deployment.root, "var", "log")
        for name in os.listdir(log_folder):
            with open(os.path.join(log_folder, name), errors="replace") as log:
                self.assertNotIn(password, log.read(), name)
        if not os.path.exists(self.trace):
            self.skipTest("strace is not installed")
        with open(self.trace, errors="replace") as trace:
            executions = [line for line in trace if "execve(" in line]
        # vntreportingdbsetup and SiteConfigGen ran (the first needs the
        # login), with the password in a file only.
        self.assertTrue(any("vntreportingdbsetup" in line for line in executions), executions)
        for line in executions:
            self.assertNotIn(password, line)

    def test_e_bad_input_is_refused_with_the_option_named(self):
        deployment = self.deployment
        options = deployment.options()

        def without(name, given=options):
            index = given.index(name)
            return given[:index] + given[index + 2:]

        def replaced(name, value):
            index = options.index(name)
            return options[:index + 1] + [value] + options[index + 2:]

        readable = os.path.join(deployment.work, "readable-password")
        with open(readable, "w") as out:
            out.write(deployment.password + "\n")
        os.chmod(readable, 0o644)
        cases = [
            (without("--first-administrator"), 2, "--first-administrator is needed"),
            (replaced("--host", "bad host!"), 2, "--host"),
            (replaced("--db-port", "70000"), 2, "--db-port needs a port number"),
            (replaced("--database", "x;drop"), 2, "--database: \"x;drop\" is not a database name"),
            (replaced("--db-user", "a:b"), 2, "--db-user"),
            (replaced("--email", "nobody"), 2, "--email"),
            (replaced("--db-password-file", readable), 1, readable),
            (without("--db-port", without("--db-host")) + ["--dsn", "nosuchsource"], 1, "nosuchsource"),
            (options + ["--dsn", "vantrel"], 2, "leave out --db-host"),
        ]
        before = deployment.state()
        for arguments, status, sentence in cases:
            with self.subTest(arguments=" ".join(arguments)):
                run = deployment.setup(["--no-start"], options=arguments)
                self.assertEqual(run.returncode, status, run.stdout + run.stderr)
                self.assertIn(sentence, run.stderr)
        # A missing login or password with no terminal to ask at names its
        # option (a fresh installation root and home, where no earlier run
        # set the login nor wrote the tools' password file).
        fresh = dict(deployment.environment, HOME=os.path.join(deployment.work, "fresh-home"),
                     VNT_INSTALL_ROOT=os.path.join(deployment.work, "fresh-root"))
        os.makedirs(fresh["HOME"])
        os.makedirs(fresh["VNT_INSTALL_ROOT"])
        for arguments, sentence in ((without("--db-user"), "--db-user is needed"),
                                    (without("--db-password-file"), "--db-password-file is needed")):
            with self.subTest(missing=sentence):
                run = deployment.setup(["--no-start"], options=arguments, environment=fresh)
                self.assertEqual(run.returncode, 2, run.stdout + run.stderr)
                self.assertIn(sentence, run.stderr)
        self.assertEqual(deployment.state(), before)

    def test_ea_a_run_again_takes_the_login_host_and_database_set_before(self):
        deployment = self.deployment
        before = deployment.state()
        run = deployment.setup(["--no-start"], options=[
            "--db-password-file", deployment.password_file, "--first-administrator", deployment.administrator,
            "--service-password-file", os.path.join(deployment.root, "var", "lib", "pgpass")])
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertNotIn("warning", run.stderr)
        self.assertIn("Server database %s: a deployment is installed already, kept." % deployment.database, run.stdout)
        self.assertEqual(deployment.state(), before)

    def test_g_a_password_that_does_not_log_in_leaves_nothing_for_the_next_run(self):
        """The database password is checked before anything is written: a
        database server that does not run stops the run naming the
        connection (the password untried, nothing asked again); a wrong
        password, from the file given, the tools' file or the terminal,
        stops the run naming where it came from, with no data source,
        password file or setting left for a later run to keep; a right one
        given at the terminal then goes where the tools and the services
        read it, also over files that held a wrong one."""
        fresh = Deployment()
        self.addCleanup(fresh.remove)
        wrong = os.path.join(fresh.work, "wrong-password")
        with open(os.open(wrong, os.O_WRONLY | os.O_CREAT, 0o600), "w") as out:
            out.write("not-" + fresh.password + "\n")
        options = fresh.options()
        index = options.index("--db-password-file")
        at_terminal = options[:index] + options[index + 2:]
        tools_file = os.path.join(fresh.home, "vantrel-db-password")
        service_file = os.path.join(fresh.root, "var", "lib", "pgpass")
        before = fresh.state()
        refused = "refused the login %s" % fresh.private["VNT_DB_USER"]

        # A database server that does not run: the run names the connection
        # it could not make, not a refused password, and asks nothing again.
        down_port = str(unused_port())
        stopped = list(options)
        stopped[stopped.index("--db-port") + 1] = down_port
        unreached = "Setup could not reach the database server %s:%s to check the login %s: " % (
            fresh.private["VNT_DB_HOST"], down_port, fresh.private["VNT_DB_USER"])
        down = fresh.setup(["--no-start"], options=stopped)
        self.assertEqual(down.returncode, 1, down.stdout + down.stderr)
        self.assertIn(unreached, down.stderr)
        self.assertIn("The password was not tried. Setup wrote nothing; start the database server", down.stderr)
        self.assertNotIn("refused the login", down.stderr)
        self.assertEqual(fresh.state(), before)
        index_down = stopped.index("--db-password-file")
        asked_down = fresh.setup_at_terminal(["any-password"], options=stopped[:index_down] + stopped[index_down + 2:])
        self.assertEqual(asked_down.returncode, 1, asked_down.stdout + asked_down.stderr)
        self.assertEqual(asked_down.terminal.count("Password of the database login"), 1, asked_down.terminal)
        self.assertIn(unreached, asked_down.stderr)
        self.assertNotIn("refused the login", asked_down.stderr)
        self.assertEqual(fresh.state(), before)

        given = fresh.setup(["--no-start"], options=options[:index + 1] + [wrong] + options[index + 2:])
        self.assertEqual(given.returncode, 1, given.stdout + given.stderr)
        self.assertIn(refused + " with the password of %s (--db-password-file)" % wrong, given.stderr)
        self.assertIn("password authentication failed", given.stderr)
        self.assertIn("Setup wrote nothing", given.stderr)
        self.assertEqual(fresh.state(), before)

        asked = fresh.setup_at_terminal(["wrong-1", "wrong-2", "wrong-3"], options=at_terminal)
        self.assertEqual(asked.returncode, 1, asked.stdout + asked.stderr)
        self.assertEqual(asked.terminal.count("Password of the database login"), 3, asked.terminal)
        self.assertIn(refused + " with the password given at the terminal", asked.stderr)
        self.assertEqual(fresh.state(), before)

        # Files an earlier version's run left with a wrong password: without
        # a terminal the tools' file is named; at one, the right password
        # replaces both.
        for path in (tools_file, service_file):
            with open(os.open(path, os.O_WRONLY | os.O_CREAT, 0o600), "w") as out:
                out.write("not-" + fresh.password + "\n" if path == tools_file else
                          "%s:%s:*:%s:not-%s\n" % (fresh.private["VNT_DB_HOST"], fresh.private["VNT_DB_PORT"],
                                                  fresh.private["VNT_DB_USER"], fresh.password))
        left = fresh.state()
        kept = fresh.setup(["--no-start"], options=at_terminal)
        self.assertEqual(kept.returncode, 1, kept.stdout + kept.stderr)
        self.assertIn(refused + " with the password of %s: " % tools_file, kept.stderr)
        self.assertIn("correct the password in that file", kept.stderr)
        self.assertEqual(fresh.state(), left)

        mended = fresh.setup_at_terminal(["wrong-again", fresh.password], options=at_terminal)
        self.assertEqual(mended.returncode, 0, mended.stdout + mended.stderr)
        self.assertEqual(mended.terminal.count("Password of the database login"), 2, mended.terminal)
        self.assertIn("Database password for the tools: written anew to " + tools_file, mended.stdout)
        self.assertIn("Database password for the services: the file held no password that logs in", mended.stdout)
        self.assertNotIn(fresh.password, mended.stdout + mended.stderr + mended.terminal)
        with open(tools_file) as file:
            self.assertEqual(file.read(), fresh.password + "\n")
        with open(service_file) as file:
            self.assertEqual(file.read(), "%s:%s:*:%s:%s\n" % (fresh.private["VNT_DB_HOST"],
                                                              fresh.private["VNT_DB_PORT"],
                                                              fresh.private["VNT_DB_USER"], fresh.password))
        for path in (tools_file, service_file):
            self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600, path)
        self.assertIn("Reporting database created.", mended.stdout)
        # The next run keeps both, and the services' file because it logs in.
        again = fresh.setup(["--no-start"], options=at_terminal)
        self.assertEqual(again.returncode, 0, again.stdout + again.stderr)
        self.assertIn("(already there, kept)", again.stdout)
        self.assertIn("is there already and logs in, kept", again.stdout)

    def test_h_port_options_apply_over_the_package_defaults_or_are_refused_whole(self):
        """On the package's default settings the three port options apply,
        with what follows from the root server's (the agents' UDP port, the
        gather mirror's address, the masthead, the action site's
        configuration); a later --root-port that is not the deployment's own
        is refused before anything is written, and a second installation
        whose certificates folder is the first's is told to give folders of
        its own. The service account's link in the propagation server's
        folder is replaced, not written through."""
        fresh = Deployment()
        self.addCleanup(fresh.remove)
        fresh.import_package_settings()
        self.assertEqual(fresh.reg("get", CLIENT + "\\_VNTRelay_HTTPServer_PortNumber", "value").stdout.strip(),
                         "52311")
        private = os.path.join(fresh.work, "root-only")
        with open(os.open(private, os.O_WRONLY | os.O_CREAT, 0o600), "w") as out:
            out.write("only root reads this\n")
        os.symlink(private, os.path.join(fresh.root, "PropServer", "actionsitecommit.sh"))
        reports_port, gather_port = unused_port(), unused_port()
        run = fresh.setup(["--no-start", "--reports-port", str(reports_port), "--gather-port", str(gather_port)])
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertNotIn("VNTAdmin: warning", run.stderr)
        root_port = str(fresh.root_port)
        for key, name, value in (
                (CLIENT + "\\_VNTRelay_HTTPServer_PortNumber", "value", root_port),
                (CLIENT + "\\_Veroridira Dezovu_ClientRegister_UDPMessagePort", "value", root_port),
                (PRODUCT, "Port", root_port),
                (PRODUCT + "\\GatherService", "HttpContentLocation",
                 "http://127.0.0.1:%s/vnmirror/vnsites" % root_port),
                (CLIENT + "\\_WebReports_HTTPServer_PortNumber", "value", str(reports_port)),
                (CLIENT + "\\_GatherService_HTTPServer_PortNumber", "value", str(gather_port))):
            with self.subTest(setting=key + "\\" + name):
                self.assertEqual(fresh.reg("get", key, name).stdout.rstrip("\n"), value)
        self.assertIn("(--root-port; it was 52311)", run.stdout)
        with open(os.path.join(fresh.home, "vantrel-pki", "ActionSite.apxm"), errors="replace") as masthead:
            self.assertIn("http://127.0.0.1:%s/" % root_port, masthead.read())
        with open(os.path.join(fresh.root, "PropServer", "actionsite.config")) as configuration:
            self.assertIn("GatherLocation=http://127.0.0.1:%s/vnsites/\n" % root_port, configuration.read())
        self.assertIn("Web reports: http://127.0.0.1:%d/" % reports_port, run.stdout)
        script = os.path.join(fresh.root, "PropServer", "actionsitecommit.sh")
        self.assertFalse(os.path.islink(script))
        self.assertEqual(stat.S_IMODE(os.stat(script).st_mode), 0o755)
        with open(private) as file:
            self.assertEqual(file.read(), "only root reads this\n")
        self.assertEqual(stat.S_IMODE(os.stat(private).st_mode), 0o600)

        before = fresh.state()
        other = str(fresh.root_port + 1 if fresh.root_port < 65535 else fresh.root_port - 1)
        options = fresh.options()
        index = options.index("--root-port")
        moved = fresh.setup(["--no-start"], options=options[:index + 1] + [other] + options[index + 2:])
        self.assertEqual(moved.returncode, 2, moved.stdout + moved.stderr)
        self.assertIn("--root-port %s: the deployment was made with port %s" % (other, root_port), moved.stderr)
        self.assertEqual(fresh.state(), before)

        # A second installation on the machine set up as root with the
        # default folders: its certificates folder is the first's, whose
        # masthead it does not serve. The refusal names the way that works
        # (folders of its own), not the first installation's port.
        second = Deployment()
        self.addCleanup(second.remove)
        shutil.copytree(os.path.join(fresh.home, "vantrel-pki"), os.path.join(second.home, "vantrel-pki"))
        untouched = second.state()
        refused = second.setup(["--no-start"])
        self.assertEqual(refused.returncode, 2, refused.stdout + refused.stderr)
        self.assertIn("--root-port %d: the certificates folder %s holds the masthead of a deployment made with port %s "
                      "(%s), which this installation does not serve: it is another installation's. Give this one "
                      "folders of its own: --certificates FOLDER for its certificates and masthead, and "
                      "--first-administrator-keys FOLDER for its first administrator's key" % (
                          second.root_port, os.path.join(second.home, "vantrel-pki"), root_port,
                          os.path.join(second.home, "vantrel-pki", "ActionSite.apxm")), refused.stderr)
        self.assertNotIn("or give %s" % root_port, refused.stderr)
        self.assertEqual(second.state(), untouched)

    def test_i_a_service_that_cannot_log_into_its_database_is_not_ready_and_says_why(self):
        """The installed deployment's filling service, site loader and
        web-reports server started as systemd starts their units (with a
        notification socket each), on the package's default settings, with
        a services' password file whose password the database refuses: none
        reports ready, each says why on its status line and in its log, the
        web-reports server shows no set-up code, and the diagnostics fail
        the services' login naming the file; once the file is mended each
        becomes ready by itself, and the check passes."""
        deployment = self.deployment
        deployment.import_package_settings()
        deployment.reg("set", CLIENT + "\\_WebReports_HTTPServer_PortNumber", "value", "REG_SZ", str(unused_port()))
        for folder in ("var/lib/SiteLoader", "VNT Relay/ReportIngestData/BufferDir"):
            os.makedirs(os.path.join(deployment.root, folder), exist_ok=True)
        right = os.path.join(deployment.root, "var", "lib", "pgpass")
        with open(right) as file:
            right_text = file.read()
        passwords = os.path.join(deployment.work, "services-pgpass")
        with open(os.open(passwords, os.O_WRONLY | os.O_CREAT, 0o600), "w") as file:
            file.write(right_text.replace(":" + deployment.password + "\n", ":not-" + deployment.password + "\n"))
        environment = dict(deployment.environment, PGPASSFILE=passwords)
        services = {"ReportIngest": (("ReportIngest", "Service", "ReportIngest"), "ReportIngest.log",
                                     "the server database " + deployment.database),
                    "SiteLoader": (("SiteLoader", "Service", "SiteLoader"), "SiteLoader.log",
                                   "the server database " + deployment.database),
                    "VNTWebReportsServer": (("WebReports", "Server", "VNTWebReportsServer"),
                                            "VNTWebReportsServer.log",
                                            "the reporting database %sreports" % deployment.database)}
        runs = {}

        def stop_all():
            for process, notifications in runs.values():
                stop_process(process, 60)
                notifications.close()
        self.addCleanup(stop_all)
        for name, (path, _, _) in services.items():
            notifications = Notifications(os.path.join(deployment.work, "notify-" + name))
            with open(os.path.join(deployment.work, name + ".journal"), "ab") as journal:
                process = subprocess.Popen([program(*path)], env=dict(environment, NOTIFY_SOCKET=notifications.path),
                                           stdin=subprocess.DEVNULL, stdout=journal, stderr=journal)
            runs[name] = (process, notifications)

        def log(name):
            try:
                with open(os.path.join(deployment.root, "var", "log", services[name][1]), errors="replace") as file:
                    return file.read()
            except FileNotFoundError:  # not written yet
                return ""
        for name, (process, notifications) in runs.items():
            with self.subTest(service=name):
                why = "%s is not ready: it cannot log into %s as %s (data source vantrel, the password in %s): " % (
                    name, services[name][2], deployment.private["VNT_DB_USER"], passwords)
                status = notifications.wait_for("STATUS=" + why, process)
                self.assertIn("password authentication failed", status)
                wait_for(lambda: why in log(name), "the line in the log of " + name, process=process)
        for name, (process, notifications) in runs.items():
            self.assertFalse(any("READY=1" in m for m in notifications.received()), name)
        self.assertNotIn("set-up code", log("VNTWebReportsServer"))
        diagnostics = subprocess.run([program("Diagnostics", "Application", "VNTDiagnostics"), "--text"],
                                     env=environment, capture_output=True, text=True, timeout=TIME_LIMIT)
        self.assertIn("FAILED  Services Log Into Their Databases: The services cannot log into the server database "
                      "%s as %s (data source vantrel, the password in %s): " % (
                          deployment.database, deployment.private["VNT_DB_USER"], passwords), diagnostics.stdout)

        with open(passwords, "w") as file:
            file.write(right_text)
        for name, (process, notifications) in runs.items():
            with self.subTest(service=name):
                notifications.wait_for("READY=1", process)
                wait_for(lambda: "%s is ready: logged into %s" % (name, services[name][2]) in log(name),
                         "the ready line in the log of " + name, process=process)
        wait_for(lambda: "set-up code" in log("VNTWebReportsServer"), "the set-up code",
                 process=runs["VNTWebReportsServer"][0])
        diagnostics = subprocess.run([program("Diagnostics", "Application", "VNTDiagnostics"), "--text"],
                                     env=environment, capture_output=True, text=True, timeout=TIME_LIMIT)
        self.assertIn("PASSED  Services Log Into Their Databases: Test succeeded", diagnostics.stdout)
        for name, (process, _) in runs.items():
            process.send_signal(signal.SIGTERM)
            self.assertEqual(process.wait(timeout=TIME_LIMIT), 0, name)

    def test_f_without_no_start_the_root_server_unit_starts_first(self):
        """A new installation with systemctl standing in for systemd: the
        root server's unit starts (the stand-in starts the build's root
        server) before the installation, and a unit that fails to start
        stops the run with its name. Run again on the installed deployment,
        the root server's unit is still started first (after a reboot
        nothing else would start it)."""
        fresh = Deployment()
        self.addCleanup(fresh.remove)
        first = fresh.setup(["--no-start"])
        self.assertEqual(first.returncode, 0, first.stdout + first.stderr)
        fresh.set_root_server_folders()
        pid_file = os.path.join(fresh.work, "root-server.pid")
        environment = fresh.systemctl(
            'if [ "$*" = "start VNTRootServer" ]; then\n'
            '  [ -f %s ] && kill -0 "$(cat %s)" 2>/dev/null && exit 0\n'
            '  PGPASSFILE=%s setsid %s -d >>%s 2>&1 </dev/null &\n'
            '  echo $! >%s\n  exit 0\nfi\nexit 5' % (
                pid_file, pid_file, os.path.join(fresh.root, "var", "lib", "pgpass"),
                program("RootServer", "Service", "VNTRootServer"), os.path.join(fresh.work, "root-server.out"),
                pid_file))

        def stop_root_server():
            if os.path.exists(pid_file):
                with open(pid_file) as file:
                    pid = int(file.read())
                os.kill(pid, signal.SIGTERM)
                wait_for(lambda: not os.path.exists("/proc/%d" % pid) or open("/proc/%d/stat" % pid).read().split()[2]
                         == "Z", "the root server's end", retry_on=(FileNotFoundError,))
        self.addCleanup(stop_root_server)
        run = fresh.setup(environment=environment)
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertEqual(fresh.control_calls(),
                         ["start VNTRootServer", "start GatherService ReportIngest SiteLoader VNTWebReportsServer"])
        self.assertLess(run.stdout.index("Started VNTRootServer."),
                        run.stdout.index("Administrator %s created" % fresh.administrator))
        self.assertIn("systemctl start GatherService ReportIngest SiteLoader VNTWebReportsServer failed (exit status 5)",
                      run.stderr)
        os.remove(fresh.calls)
        again = fresh.setup(environment=environment)
        self.assertEqual(again.returncode, 1, again.stdout + again.stderr)
        self.assertIn("a deployment is installed already, kept", again.stdout)
        self.assertEqual(fresh.control_calls(),
                         ["start VNTRootServer", "start GatherService ReportIngest SiteLoader VNTWebReportsServer"])

    def test_j_another_database_is_refused_with_nothing_written(self):
        """A run again with another --database (one letter more) on the
        installed deployment: refused with status 2 before anything is
        written, naming the database the server serves. Where that database
        holds no deployment yet (the first run waited for a root server),
        the refusal names the commands that set the server up for the other
        one, which run as printed let the next run go on with it."""
        deployment = self.deployment
        before = deployment.state()
        options = deployment.options()
        index = options.index("--database")
        typo = options[:index + 1] + [deployment.database + "c"] + options[index + 2:]
        refused = deployment.setup(["--no-start"], options=typo)
        self.assertEqual(refused.returncode, 2, refused.stdout + refused.stderr)
        self.assertIn("--database %sc: this server is set up for the server database %s (the setting "
                      "Database\\Database names it" % (deployment.database, deployment.database), refused.stderr)
        self.assertIn("%s holds this server's deployment: leave out --database (or give %s). To set up %sc, run "
                      "setup on a server of its own" % ((deployment.database,) * 3), refused.stderr)
        self.assertNotIn("usage:", refused.stderr)
        self.assertEqual(deployment.state(), before)
        databases = subprocess.run([program("Tools", "DatabaseQuery", "vntdb"), "--database",
                                    deployment.private["VNT_DB_NAME"], "--no-header",
                                    "select count(*) from pg_database where datname like '%sc%%'" % deployment.database],
                                   env=deployment.private, capture_output=True, text=True, timeout=TIME_LIMIT)
        self.assertEqual(databases.stdout.strip(), "0", databases.stdout + databases.stderr)

        fresh = Deployment()
        self.addCleanup(fresh.remove)
        first = fresh.setup(["--no-start"])
        self.assertEqual(first.returncode, 0, first.stdout + first.stderr)
        other = fresh.database + "b"
        self.addCleanup(lambda: [subprocess.run(
            [program("Tools", "DatabaseQuery", "vntdb"), "--database", fresh.private["VNT_DB_NAME"], statement],
            env=fresh.private, capture_output=True, timeout=TIME_LIMIT) for statement in (
                "drop database if exists %s with (force)" % other,
                "drop database if exists %sreports with (force)" % other)])
        options = fresh.options()
        index = options.index("--database")
        moved = options[:index + 1] + [other] + options[index + 2:]
        before = fresh.state()
        refused = fresh.setup(["--no-start"], options=moved)
        self.assertEqual(refused.returncode, 2, refused.stdout + refused.stderr)
        self.assertEqual(fresh.state(), before)
        said = re.search(r"instead: (.*); then run setup again\.", refused.stderr)
        self.assertTrue(said, refused.stderr)
        changed = subprocess.run(["bash", "-c", said.group(1)], env=fresh.environment, capture_output=True, text=True,
                                 timeout=TIME_LIMIT)
        self.assertEqual(changed.returncode, 0, changed.stdout + changed.stderr)
        again = fresh.setup(["--no-start"], options=moved)
        self.assertEqual(again.returncode, 0, again.stdout + again.stderr)
        self.assertEqual(fresh.reg("get", PRODUCT + "\\Database", "Database").stdout.strip(), other)
        self.assertIn("Reporting database %sreports: Reporting database created." % other, again.stdout)

    def test_k_a_key_in_the_first_administrators_folder_is_kept(self):
        """The first administrator's key folder holds a key already: the
        run is refused with status 2 before anything is written, naming the
        file; with a folder of its own it goes on."""
        fresh = Deployment()
        self.addCleanup(fresh.remove)
        keys = os.path.join(fresh.home, "vantrel-admin-keys")
        os.makedirs(keys)
        with open(os.path.join(keys, "publisher.pvk"), "w") as file:
            file.write("an operator's only key\n")
        before = fresh.state()
        options = fresh.options()
        refused = fresh.setup(["--no-start", "--first-administrator-keys", keys])
        self.assertEqual(refused.returncode, 2, refused.stdout + refused.stderr)
        self.assertIn("The folder %s holds an operator's key already (%s/publisher.pvk): it is kept, and nothing was "
                      "changed." % (keys, keys), refused.stderr)
        self.assertEqual(fresh.state(), before)
        went_on = fresh.setup(["--no-start", "--first-administrator-keys", os.path.join(fresh.home, "new-keys")],
                              options=options)
        self.assertEqual(went_on.returncode, 0, went_on.stdout + went_on.stderr)

    def test_l_a_changed_port_restarts_its_service_or_the_run_says_to(self):
        """On the installed deployment, another --reports-port: without
        --no-start the web-reports server's unit is restarted while it runs
        (a start leaves a unit that runs as it is) and started while it does
        not, each said as it is; with --no-start, while its unit runs, the
        run names it to restart and ends with status 1, and the next run
        without --no-start restarts it, though that run changes no port (it
        runs, but not on its port). The systemctl of the test answers
        is-active from a file, and a start or restart of the web-reports
        server's unit listens on its port as the service would."""
        deployment = self.deployment
        first, second, third = unused_port(), unused_port(), unused_port()
        applied = deployment.setup(["--no-start", "--reports-port", str(first)])
        self.assertEqual(applied.returncode, 0, applied.stdout + applied.stderr)
        active = os.path.join(deployment.work, "active-units")
        listener = os.path.join(deployment.work, "web-reports-listener.pid")

        def stop_listener():
            if os.path.exists(listener):
                with open(listener) as file:
                    try:
                        os.kill(int(file.read()), signal.SIGTERM)
                    except ProcessLookupError:
                        pass
        self.addCleanup(stop_listener)

        # The service's stand-in: it listens on the port for a while.
        serve = os.path.join(deployment.work, "listen.py")
        with open(serve, "w") as file:
            file.write("import socket, sys, time\nserver = socket.socket()\n"
                       "server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
                       "server.bind(('127.0.0.1', int(sys.argv[1])))\nserver.listen()\ntime.sleep(120)\n")

        def answering(restart_status, port=None):
            listens = ""
            if port:
                listens = ('case " $* " in *" VNTWebReportsServer "*) [ -f %s ] && kill "$(cat %s)" 2>/dev/null; '
                           'setsid python3 %s %d </dev/null >/dev/null 2>&1 & echo $! >%s; sleep 0.5 ;; esac\n'
                           % (listener, listener, serve, port, listener))
            return deployment.systemctl(
                'if [ "$1" = is-active ]; then grep -qx "$3" %s && exit 0; exit 3; fi\n'
                '[ "$1" = restart ] && [ %d != 0 ] && exit %d\n%sexit 0' % (active, restart_status, restart_status,
                                                                           listens))

        def runs(*units):
            with open(active, "w") as file:
                file.write("".join(unit + "\n" for unit in units))

        runs("VNTWebReportsServer")
        moved = deployment.setup(["--reports-port", str(second)], environment=answering(5))
        self.assertEqual(moved.returncode, 1, moved.stdout + moved.stderr)
        self.assertEqual(deployment.control_calls(), ["start VNTRootServer", "start GatherService ReportIngest SiteLoader",
                                                      "restart VNTWebReportsServer"])
        self.assertIn("systemctl restart VNTWebReportsServer failed (exit status 5): the service did not start "
                      "(journalctl -u VNTWebReportsServer says why).", moved.stderr)
        back = deployment.setup(["--no-start", "--reports-port", str(first)], environment=answering(5))
        self.assertEqual(back.returncode, 1, back.stdout + back.stderr)
        self.assertIn("VNTAdmin: VNTWebReportsServer runs, and listens on its old port %d until it starts again: "
                      "restart it for the new port %d (systemctl restart VNTWebReportsServer)." % (second, first),
                      back.stderr)
        self.assertIn("is-active --quiet VNTWebReportsServer", deployment.systemctl_calls())

        # The next run, without a port option: the unit that runs off its
        # port is restarted (before, a start left it on the old one).
        os.remove(deployment.calls)
        later = deployment.setup(environment=answering(0, first))
        self.assertEqual(later.returncode, 0, later.stdout + later.stderr)
        self.assertEqual(deployment.control_calls(), ["start VNTRootServer", "start GatherService ReportIngest SiteLoader",
                                                      "restart VNTWebReportsServer"])
        self.assertIn("Restarted VNTWebReportsServer, which ran but did not listen on its port %d." % first,
                      later.stdout)
        # A new port for a unit that does not run: started, and nothing said
        # restarted (before: "Restarted ... for its new port" of a unit that
        # had not run).
        runs()
        os.remove(deployment.calls)
        idle = deployment.setup(["--reports-port", str(third)], environment=answering(0, third))
        self.assertEqual(idle.returncode, 0, idle.stdout + idle.stderr)
        self.assertEqual(deployment.control_calls(),
                         ["start VNTRootServer", "start GatherService ReportIngest SiteLoader VNTWebReportsServer"])
        self.assertIn("Started GatherService ReportIngest SiteLoader VNTWebReportsServer.", idle.stdout)
        self.assertNotIn("Restarted", idle.stdout)

    def test_m_another_host_or_database_server_is_kept_whole_with_a_warning(self):
        """A run again with another --db-port or --host keeps the data source
        and the host name set before, whole, says so, and writes nothing."""
        deployment = self.deployment
        options = deployment.options()
        before = deployment.state()
        for option, value, warning in (
                ("--db-port", "1", "VNTAdmin: warning: the ODBC data source vantrel names the database server %s port "
                 "%s already, not %s port 1; kept, and this run uses it" % (
                     deployment.private["VNT_DB_HOST"], deployment.private["VNT_DB_PORT"],
                     deployment.private["VNT_DB_HOST"])),
                ("--host", "elsewhere.example", "VNTAdmin: warning: --host elsewhere.example: this server is set up "
                 "as 127.0.0.1 (the setting Installer\\Hostname; its site certificate, masthead, action site "
                 "configuration and the gather mirror's address name it); kept, and this run uses 127.0.0.1 "
                 "throughout.")):
            with self.subTest(option=option):
                index = options.index(option)
                run = deployment.setup(["--no-start"], options=options[:index + 1] + [value] + options[index + 2:])
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                self.assertIn(warning, run.stderr)
                self.assertIn("Web reports: http://127.0.0.1:", run.stdout)
                self.assertEqual(deployment.state(), before)

    def test_n_a_renamed_server_database_is_recognised_and_never_made_afresh(self):
        """An installed deployment whose server database was renamed (the
        root server stopped): setup run again as before, with a key folder
        of its own, or with --database naming the new name, is refused with
        status 2 and nothing written or made, naming the database under its
        new name and the commands that point the settings at it, which run
        as printed let setup go on with nothing made."""
        fresh = Deployment()
        self.addCleanup(fresh.remove)
        renamed = fresh.database + "main"
        self.addCleanup(lambda: subprocess.run(
            [program("Tools", "DatabaseQuery", "vntdb"), "--database", fresh.private["VNT_DB_NAME"],
             "drop database if exists %s with (force)" % renamed], env=fresh.private, capture_output=True,
            timeout=TIME_LIMIT))
        first = fresh.setup(["--no-start"])
        self.assertEqual(first.returncode, 0, first.stdout + first.stderr)
        fresh.start_root_server()
        installed = fresh.setup(["--no-start"])
        self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
        fresh.wait_for_the_last_commit()
        stop_process(fresh.root_server, 30)
        fresh.root_server = None

        def query(statement):
            run = subprocess.run([program("Tools", "DatabaseQuery", "vntdb"), "--database",
                                  fresh.private["VNT_DB_NAME"], "--no-header", statement], env=fresh.private,
                                 capture_output=True, text=True, timeout=TIME_LIMIT)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            return run.stdout.strip()
        query("alter database %s rename to %s" % (fresh.database, renamed))

        def ours():
            return query("select string_agg(datname, ',' order by datname) from pg_database where datname like '%s%%'"
                         % fresh.database)
        databases, before = ours(), fresh.state()
        self.assertEqual(databases, "%s,%s" % (renamed, fresh.database + "reports"))
        options = fresh.options()
        index = options.index("--database")
        printed = set()
        for walk, extra, database in (("as before", [], fresh.database),
                                      ("a key folder of its own",
                                       ["--first-administrator-keys", os.path.join(fresh.home, "other-keys")],
                                       fresh.database),
                                      ("the new name", [], renamed)):
            with self.subTest(walk=walk):
                run = fresh.setup(["--no-start"] + extra,
                                  options=options[:index + 1] + [database] + options[index + 2:])
                self.assertEqual(run.returncode, 2, run.stdout + run.stderr)
                self.assertIn("serves the action site http://127.0.0.1:%d/cgi-bin/vngather.exe/actionsite"
                              % fresh.root_port, run.stderr)
                self.assertIn("keeping the reporting database %sreports" % fresh.database, run.stderr)
                said = re.search(r"rather than making either afresh: (.*); then run setup again", run.stderr)
                self.assertTrue(said, run.stderr)
                printed.add(said.group(1))
                self.assertEqual(fresh.state(), before)
                self.assertEqual(ours(), databases)
        self.assertEqual(len(printed), 1, printed)
        changed = subprocess.run(["bash", "-c", printed.pop()], env=fresh.environment, capture_output=True, text=True,
                                 timeout=TIME_LIMIT)
        self.assertEqual(changed.returncode, 0, changed.stdout + changed.stderr)
        again = fresh.setup(["--no-start"], options=options[:index + 1] + [renamed] + options[index + 2:])
        self.assertEqual(again.returncode, 0, again.stdout + again.stderr)
        self.assertIn("Server database %s: a deployment is installed already, kept." % renamed, again.stdout)
        self.assertIn("Reporting database %sreports: Reporting database is current." % fresh.database, again.stdout)
        self.assertEqual(fresh.reg("get", PRODUCT + "\\Database", "Database").stdout.strip(), renamed)
        self.assertEqual(ours(), databases)


if __name__ == "__main__":
    ARGUMENTS, rest = suite_arguments()
    sys.exit(suite_status(rest))
