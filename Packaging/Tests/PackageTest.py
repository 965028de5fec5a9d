#!/usr/bin/env python3
"""The Debian package from end to end, without a container. The package is
made from the release build with cpack and unpacked into a folder of the
test's own; its own vntservices sets it up there as the package's postinst
does (a service account of the test's, the units in the folder's
etc/systemd/system). The deployment is then installed as the install guide,
Packaging/INSTALL.md, says, with its databases on the project's private
PostgreSQL: settings, certificates and masthead, the reporting database, the
root server, the administration tool's installation, the other services and
the first web-reports administrator, all but the services' start and that
administrator by VNTAdmin setup, run once before the root server starts and
once after. Each service is started the way its
unit says (its ExecStart, User= and Environment=, standard error the
journal's stream, a notification socket for Type=notify, / as its working
folder) inside the part of its unit's sandbox that unit_sandbox.py sets up
without systemd (the file systems read-only but its writable folders, its own
/tmp and /dev, no home folders, no privileges, its umask), as systemd would;
the diagnostics tool then checks the installed layout, the PDF maker prints
a page in the web-reports server's sandbox, and each service is stopped as
"systemctl stop" stops it. Then vntservices install runs again as an upgrade
does, against links and settings stores the service account put in its way.

What systemd itself would do (boot, restarts, the journal, the system-call
filters) is not run: this test needs no systemd; systemd-analyze checks the
units' text. It needs root, as the package does (CI runs it so); run by
another user it is skipped.

Usage: PackageTest.py --release-build DIR --source DIR [--keep]"""

import argparse
import glob
import http.cookiejar
import os
import pwd
import re
import secrets
import shlex
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Shared", "TestSupport",
                                "python"))
from vnttest.database import private_database_environment  # noqa: E402
from vnttest.ports import unused_port  # noqa: E402
from vnttest.processes import stop_process  # noqa: E402
from vnttest.waiting import wait_for, wait_for_log, wait_for_port  # noqa: E402
from unit_sandbox import sandboxed_command, unit_words  # noqa: E402

ARGUMENTS = None
SKIPPED = 77
TIME_LIMIT = 120
SERVICES = {  # service name: program, in the order they start
    "VNTRootServer": "VNTRootServer",
    "GatherService": "VNTGather",
    "ReportIngest": "ReportIngest",
    "SiteLoader": "SiteLoader",
    "VNTWebReportsServer": "VNTWebReportsServer",
}
TOOLS = ["VNTAdmin", "VNTDiagnostics", "ClientNotifier", "SiteConfigGen", "VNUpdateConfigFiles", "VNTMakePDF",
         "VNTSendMail", "vntreg", "vntdb", "vntdbsetup", "vntreportingdbsetup", "vntfile", "vnttrust", "relevance",
         "vntservices", "vntaccountfiles"]
ROOT = "/opt/vantrel"
# The test's folder lies outside /tmp, /var/tmp and the home folders, which
# the units' sandbox hides from the services.
WORK_PARENT = "/opt"
# What every unit's sandbox holds, and what each service's leaves out or adds.
SANDBOX = {"NoNewPrivileges": "yes", "ProtectSystem": "strict", "ProtectHome": "yes", "PrivateTmp": "yes",
           "PrivateDevices": "yes", "ProtectKernelTunables": "yes", "ProtectKernelModules": "yes",
           "ProtectKernelLogs": "yes", "ProtectControlGroups": "yes", "ProtectClock": "yes",
           "ProtectHostname": "yes", "RestrictSUIDSGID": "yes", "LockPersonality": "yes", "RestrictRealtime": "yes",
           "RestrictAddressFamilies": "AF_INET AF_INET6 AF_UNIX", "SystemCallArchitectures": "native",
           "CapabilityBoundingSet": "", "UMask": "0027", "RestrictNamespaces": "yes",
           "MemoryDenyWriteExecute": "yes"}
SANDBOX_OF_SERVICE = {
    # The root server reads the machine's own addresses through netlink.
    "VNTRootServer": {"RestrictAddressFamilies": "AF_INET AF_INET6 AF_UNIX AF_NETLINK"},
    # chromium's own sandbox is made of namespaces; its script engine writes the code it runs.
    "VNTWebReportsServer": {"RestrictNamespaces": None, "MemoryDenyWriteExecute": None},
}
CLIENT = "HKLM\\Software\\Vantrel\\DoravavuveVorovu\\Settings\\Client"
PRODUCT = "HKLM\\Software\\Vantrel\\Veroridira Dezovu"
# Libraries every Debian system has, which a package need not name.
ESSENTIAL_LIBRARIES = {"libc6"}


def packages_of_section(source, section):
    """The package names of one "## section" of scripts/packages.txt."""
    names, current = [], None
    with open(os.path.join(source, "scripts", "packages.txt")) as listing:
        for line in listing:
            line = line.strip()
            if line.startswith("## "):
                current = line[3:]
            elif line and not line.startswith("#") and current == section:
                names.append(line)
    return names


def read_unit(path):
    """{key: [values]} of a unit file's assignments, as written."""
    fields = {}
    with open(path) as unit:
        for line in unit:
            line = line.rstrip("\n")
            if "=" not in line or line.startswith(("#", ";", "[")):
                continue
            key, value = line.split("=", 1)
            fields.setdefault(key, []).append(value)
    return fields


def unquote_word(word):
    """A word of a unit file as systemd reads what the service host writes:
    its quotes, C escapes of backslash and quote, "%%" and "$$" undone."""
    if len(word) < 2 or word[0] != '"' or word[-1] != '"':
        return word
    text, out, i = word[1:-1], "", 0
    while i < len(text):
        pair = text[i:i + 2]
        if pair in ("\\\\", '\\"', "%%", "$$"):
            out += pair[1]
            i += 2
        else:
            out += text[i]
            i += 1
    return out


class UnitRun:
    """One service started as systemd starts its unit, and stopped as
    "systemctl stop" stops it (SIGTERM to the main process, KillMode=mixed)."""

    def __init__(self, unit_path, work, added_environment):
        self.name = os.path.basename(unit_path)[:-len(".service")]
        self.fields = read_unit(unit_path)
        self.journal_path = os.path.join(work, self.name + ".journal")
        self.notifications = []
        command = [unquote_word(self.fields["ExecStart"][0])]
        environment = {"PATH": "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin", "INVOCATION_ID": secrets.token_hex(16)}
        for assignment in self.fields.get("Environment", []):
            key, value = unquote_word(assignment).split("=", 1)
            environment[key] = value
        user = self.fields.get("User", [None])[0]
        identity = {}
        if user:
            entry = pwd.getpwnam(user)
            environment.update(HOME=entry.pw_dir, USER=user, LOGNAME=user, SHELL=entry.pw_shell)
            identity = dict(user=entry.pw_uid, group=entry.pw_gid)
        environment.update(added_environment)
        self.environment = environment
        # Type=notify: the service tells its state through this socket.
        self.socket_path = os.path.join(work, self.name + ".notify")
        # The socket of an earlier run of the unit (a restart) goes first.
        if os.path.exists(self.socket_path):
            os.unlink(self.socket_path)
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.socket.bind(self.socket_path)
        os.chmod(self.socket_path, 0o666)
        environment["NOTIFY_SOCKET"] = self.socket_path
        # Standard output and error are the journal's stream.
        self.journal = open(self.journal_path, "ab")
        status = os.fstat(self.journal.fileno())
        if user:
            os.chown(self.journal_path, identity["user"], identity["group"])
        environment["JOURNAL_STREAM"] = "%d:%d" % (status.st_dev, status.st_ino)
        # In the unit's sandbox, which changes to its User= last.
        self.process = subprocess.Popen(sandboxed_command(self.fields, command), env=environment, cwd="/",
                                        stdin=subprocess.DEVNULL, stdout=self.journal, stderr=self.journal,
                                        start_new_session=True)

    def receive(self, wanted):
        """Waits for a notification that holds the line wanted."""
        self.socket.settimeout(0.2)
        deadline = time.monotonic() + TIME_LIMIT
        while time.monotonic() < deadline:
            if any(wanted in message.split("\n") for message in self.notifications):
                return
            try:
                self.notifications.append(self.socket.recv(4096).decode())
            except socket.timeout:
                if self.process.poll() is not None:
                    raise AssertionError("%s ended with status %s before %s:\n%s" %
                                         (self.name, self.process.returncode, wanted, self.journal_text()))
        raise AssertionError("%s never said %s" % (self.name, wanted))

    def journal_text(self):
        with open(self.journal_path, errors="replace") as journal:
            return journal.read()

    def stop(self):
        """SIGTERM, then the unit's TimeoutStopSec before SIGKILL; the exit
        status."""
        stop_process(self.process, int(self.fields.get("TimeoutStopSec", ["90"])[0]), group=True)
        # What it said while it stopped.
        self.socket.setblocking(False)
        try:
            while True:
                self.notifications.append(self.socket.recv(4096).decode())
        except BlockingIOError:
            pass
        self.journal.close()
        self.socket.close()
        return self.process.returncode


class Installation:
    """The package unpacked into a folder of its own and set up there."""

    def __init__(self, release_build, source):
        self.source = source
        self.release_build = release_build
        os.makedirs(WORK_PARENT, exist_ok=True)
        self.work = tempfile.mkdtemp(prefix="vnt-package-", dir=WORK_PARENT)
        os.chmod(self.work, 0o755)  # the service account reaches the installation through it
        self.filesystem = os.path.join(self.work, "filesystem")
        self.root = self.filesystem + ROOT
        self.unit_dir = os.path.join(self.filesystem, "etc", "systemd", "system")
        self.pki = os.path.join(self.work, "pki")
        self.account = "vntpkg" + secrets.token_hex(4)  # vntservices creates it; removed at the end
        self.account_created = False
        self.database = "vntpkg_" + secrets.token_hex(5)
        # The console administrator gets a database login of its name, a role
        # of the whole database server: one of the test's own, dropped after.
        self.administrator = "vntpkgadmin" + secrets.token_hex(4)
        self.environment = private_database_environment(source)
        self.environment["VNT_INSTALL_ROOT"] = self.root
        self.environment.pop("VNT_SYSTEMD_UNIT_DIR", None)
        self.environment.pop("VNT_SYSTEMCTL", None)
        self.environment.pop("JOURNAL_STREAM", None)
        self.ports = {"root": unused_port(), "reports": unused_port(), "gather": unused_port()}
        self.runs = {}
        self.package = None
        self.setup_code = None

    # ---- tools ----
    def program(self, name):
        return os.path.join(self.root, "bin", name)

    def run(self, arguments, environment=None, check=True, **options):
        result = subprocess.run(arguments, env=environment or self.environment, capture_output=True, text=True,
                                timeout=TIME_LIMIT, **options)
        if check and result.returncode != 0:
            raise AssertionError("%s failed (%d):\n%s%s" % (" ".join(arguments), result.returncode, result.stdout,
                                                            result.stderr))
        return result

    def setting(self, key, name, value, kind="REG_SZ"):
        self.run([self.program("vntreg"), "set", key, name, kind, str(value)])

    def database_login(self, database):
        return ["--dsn", self.environment["VNT_DB_DSN"], "--database", database, "--user",
                self.environment["VNT_DB_USER"], "--password-file",
                os.path.join(self.environment["VNT_DB_DIR"], "superuser-password")]

    # ---- the package ----
    def build_package(self):
        out = os.path.join(self.work, "package")
        self.run(["cpack", "-G", "DEB", "--config", os.path.join(self.release_build, "CPackConfig.cmake"), "-B", out],
                 environment=dict(os.environ, CMAKE_BUILD_PARALLEL_LEVEL="4"))
        packages = glob.glob(os.path.join(out, "*.deb"))
        assert len(packages) == 1, packages
        self.package = packages[0]
        self.run(["dpkg-deb", "--extract", self.package, self.filesystem])
        os.chmod(self.filesystem, 0o755)

    def set_up_services(self):
        """What the postinst does, into the unpacked folder."""
        self.account_created = True
        environment = dict(self.environment, VNT_SYSTEMD_UNIT_DIR=self.unit_dir, VNT_SERVICE_ACCOUNT=self.account)
        environment.pop("VNT_INSTALL_ROOT")  # vntservices finds the root above its own folder
        self.setup_output = self.run([self.program("vntservices"), "install"], environment=environment).stdout

    # ---- the deployment, as the install guide (Packaging/INSTALL.md) walks it ----
    def configure(self):
        """The test's ports and no internet checks, the certificates of the
        test, then VNTAdmin setup as the guide runs it, but for the units'
        start (--no-start): the installation waits for the root server."""
        # The services' password file goes into the account's home.
        self.assert_below_root(pwd.getpwnam(self.account).pw_dir)
        ports = self.ports
        self.setting(CLIENT + "\\_VNTRelay_HTTPServer_PortNumber", "value", ports["root"])
        self.setting(PRODUCT, "Port", ports["root"])
        self.setting(CLIENT + "\\_WebReports_HTTPServer_PortNumber", "value", ports["reports"])
        self.setting(CLIENT + "\\_GatherService_HTTPServer_PortNumber", "value", ports["gather"])
        # No internet is assumed: the gather service's own checks are off.
        for name in ("VNTGather_Download_CheckInternetFlag", "VNTGather_Download_CheckParentFlag"):
            self.setting(CLIENT + "\\_" + name, "value", 0)
        self.make_certificates()
        self.masthead = os.path.join(self.pki, "ActionSite.apxm")
        configured = self.setup()
        assert "its installation waits for the root server" in configured.stdout, configured.stdout
        # No warning: the commit script runs the ClientNotifier the package installed.
        assert configured.stderr == "", configured.stderr

    def setup(self):
        """VNTAdmin setup with the private PostgreSQL's data source and the
        test's names; the units are started by the test."""
        env = self.environment
        return self.run([self.program("VNTAdmin"), "setup", "--host", "127.0.0.1", "--dsn", env["VNT_DB_DSN"],
                         "--db-user", env["VNT_DB_USER"], "--db-password-file",
                         os.path.join(env["VNT_DB_DIR"], "superuser-password"), "--database", self.database,
                         "--organization", "Package", "--email", "admin@package.example", "--first-administrator",
                         self.administrator, "--certificates", self.pki, "--first-administrator-keys",
                         os.path.join(self.pki, "admin-keys"), "--service-account", self.account, "--no-start"],
                        stdin=subprocess.DEVNULL)

    def make_certificates(self):
        """The deployment's certificates, made by the installed VNTAdmin as
        an administrator makes them (for 30 days), and the first
        administrator's password, each secret readable by its owner only."""
        os.makedirs(self.pki, mode=0o700)
        self.run([self.program("VNTAdmin"), "certificates", "--host", "127.0.0.1", "--output", self.pki,
                  "--organization", "Package", "--email", "admin@package.example", "--days", "30"])
        password = os.open(os.path.join(self.pki, "admin-password"), os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
        with os.fdopen(password, "w") as file:
            file.write(secrets.token_hex(16) + "\n")
        self.site_key = ["--site-certificate", os.path.join(self.pki, "site-chain.pem"), "--site-key",
                         os.path.join(self.pki, "site.key"), "--key-password-file",
                         os.path.join(self.pki, "site-password")]

    def assert_below_root(self, path):
        assert os.path.realpath(path).startswith(self.root + "/"), path

    def service_environment(self):
        """The private PostgreSQL's data source, which a server has in /etc:
        a copy beside the installation, since the sandbox hides /var/tmp,
        where the private instance keeps its own."""
        odbc = os.path.join(self.work, "odbc")
        if not os.path.isdir(odbc):
            shutil.copytree(self.environment["ODBCSYSINI"], odbc)
            os.chmod(odbc, 0o755)
        return {"ODBCSYSINI": odbc, "ODBCINSTINI": self.environment["ODBCINSTINI"],
                "ODBCINI": os.path.join(odbc, os.path.basename(self.environment["ODBCINI"]))}

    def start(self, name):
        run = UnitRun(os.path.join(self.unit_dir, name + ".service"), self.work, self.service_environment())
        self.runs[name] = run
        run.receive("READY=1")
        # An HTTP service reports ready before it listens.
        port = {"VNTRootServer": "root", "VNTWebReportsServer": "reports", "GatherService": "gather"}.get(name)
        if port:
            try:
                wait_for_port(self.ports[port], "%s to listen on port %d" % (name, self.ports[port]), TIME_LIMIT,
                              run.process)
            except AssertionError as failure:
                raise AssertionError("%s; its journal:\n%s" % (failure, run.journal_text())) from None
        return run

    def install_database(self):
        """The same setup again, with the root server running: it installs
        the database and keeps everything else."""
        installed = self.setup()
        assert "Administrator %s created" % self.administrator in installed.stdout, installed.stdout

    def create_first_web_administrator(self):
        """The first visit from this machine, with the set-up code the
        server wrote to its log and the journal."""
        log = os.path.join(self.root, "var", "log", "VNTWebReportsServer.log")
        self.setup_code = wait_for_log(log, r"set-up code ([0-9a-f-]+)", "the set-up code in the web-reports log",
                                       TIME_LIMIT, self.runs["VNTWebReportsServer"].process)
        url = "http://127.0.0.1:%d/webreports" % self.ports["reports"]
        opener = urllib.request.build_opener(urllib.request.HTTPCookieProcessor(http.cookiejar.CookieJar()))
        page = opener.open(url, timeout=TIME_LIMIT).read().decode(errors="replace")
        token = re.search(r'name="FormToken" value="([0-9a-f]*)"', page).group(1)
        password = secrets.token_hex(16)
        form = urllib.parse.urlencode({"NewUserUsername": "webadmin", "NewUserPassword": password,
                                       "NewUserPassword2": password, "SetupCode": self.setup_code,
                                       "FormToken": token}).encode()
        opener.open(url, data=form, timeout=TIME_LIMIT).read()
        self.web = opener
        self.web_url = url
        self.web_password = password

    def diagnostics(self):
        # As root runs it on the server, with the units where they are here.
        return self.run([self.program("VNTDiagnostics"), "--text"],
                        environment=dict(self.environment, VNT_SYSTEMD_UNIT_DIR=self.unit_dir), check=False)

    # ---- the end ----
    def stop_all(self):
        statuses = {}
        for name in reversed(list(self.runs)):
            statuses[name] = self.runs.pop(name).stop()
        return statuses

    def remove(self):
        self.stop_all()
        if os.path.exists(self.program("vntdb")):
            for statement in ("drop database if exists %s with (force)" % self.database,
                              "drop database if exists %sreports with (force)" % self.database,
                              "drop role if exists %s" % self.administrator):
                self.run([self.program("vntdb"), "--database", self.environment["VNT_DB_NAME"], statement],
                         check=False)
        if ARGUMENTS.keep:
            print("\nThe installation is kept in %s (account %s)." % (self.work, self.account))
            return
        if self.account_created:
            subprocess.run(["userdel", self.account], capture_output=True)
            subprocess.run(["groupdel", self.account], capture_output=True)
        shutil.rmtree(self.work, ignore_errors=True)


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.installation = installation = Installation(ARGUMENTS.release_build, ARGUMENTS.source)
        try:
            installation.build_package()
            installation.set_up_services()
            installation.configure()
            installation.start("VNTRootServer")
            installation.install_database()
            for name in ("GatherService", "ReportIngest", "SiteLoader", "VNTWebReportsServer"):
                installation.start(name)
            installation.create_first_web_administrator()
        except BaseException:
            installation.remove()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.installation.remove()

    def control_field(self, name):
        return self.installation.run(["dpkg-deb", "--field", self.installation.package, name]).stdout.strip()

    def test_a_the_package_names_its_dependencies_and_scripts(self):
        source = self.installation.source
        self.assertEqual(self.control_field("Package"), "vantrel-server")
        self.assertRegex(self.control_field("Version"), r"^7\.0\.9\.110-\d+$")
        self.assertEqual(self.control_field("Depends").split(", "), packages_of_section(source, "run time"))
        self.assertEqual(self.control_field("Recommends").split(", "),
                         packages_of_section(source, "run time, recommended"))
        control = os.path.join(self.installation.work, "control")
        self.installation.run(["dpkg-deb", "--control", self.installation.package, control])
        for script in ("postinst", "prerm", "postrm"):
            with self.subTest(script=script):
                self.assertTrue(os.stat(os.path.join(control, script)).st_mode & stat.S_IXUSR)
        for script, command in (("postinst", "install"), ("prerm", "stop"), ("prerm", "remove")):
            with self.subTest(script=script, command=command):
                with open(os.path.join(control, script)) as text:
                    self.assertIn('"%s/bin/vntservices" %s' % (ROOT, command), text.read())

    def test_b_every_file_lies_below_the_root_and_belongs_to_root(self):
        listing = self.installation.run(["dpkg-deb", "--contents", self.installation.package]).stdout.splitlines()
        for line in listing:
            fields = line.split(None, 5)
            owner, path = fields[1], fields[5].split(" -> ")[0]
            with self.subTest(path=path):
                self.assertEqual(owner, "root/root")
                self.assertTrue(path in ("./", "./opt/") or path.startswith("." + ROOT + "/"), path)
        root = self.installation.root
        for name in list(SERVICES.values()) + TOOLS:
            with self.subTest(program=name):
                self.assertTrue(os.access(os.path.join(root, "bin", name), os.X_OK))
        for path in ("bin/VNTLib/libVNTEngine.so", "bin/VNTLib/Inspectors/libBaseInspect.so",
                     "bin/VNTLib/Inspectors/libVNTSessionInspect.so", "bin/Default Mastheads",
                     "share/RelevanceService.wsdl", "share/default-settings.reg",
                     "share/schema/server/Tables.sql", "share/schema/reporting/ReportingSchema.sql"):
            with self.subTest(path=path):
                self.assertTrue(os.path.exists(os.path.join(root, path)))
        # The wizard files' schema, where the web-reports server looks for it:
        # "reference" beside its program.
        with open(os.path.join(root, "bin", "reference", "VNTOJO.xsd"), "rb") as installed_schema, \
                open(os.path.join(self.installation.source, "Shared", "Store", "Wizard", "VNTOJO.xsd"), "rb") as schema:
            self.assertEqual(installed_schema.read(), schema.read())
        pages = os.path.join(self.installation.source, "WebReports", "Server", "wwwroot")
        wanted = sorted(os.path.relpath(os.path.join(folder, name), pages)
                        for folder, _, names in os.walk(pages) for name in names)
        installed = sorted(os.path.relpath(os.path.join(folder, name), os.path.join(root, "wwwreports"))
                           for folder, _, names in os.walk(os.path.join(root, "wwwreports")) for name in names)
        self.assertEqual(installed, wanted)

    def test_c_the_programs_need_only_what_the_package_depends_on(self):
        root = self.installation.root
        depends = set(self.control_field("Depends").split(", ")) | ESSENTIAL_LIBRARIES
        shipped = {"libVNTEngine.so"}
        needed = {}
        for folder, _, names in os.walk(root):
            for name in names:
                path = os.path.join(folder, name)
                with open(path, "rb") as head:
                    if head.read(4) != b"\x7fELF":
                        continue
                dynamic = self.installation.run(["readelf", "--dynamic", path]).stdout
                for runpath in re.findall(r"\((?:RUNPATH|RPATH)\).*\[(.*)\]", dynamic):
                    with self.subTest(program=path):
                        self.assertNotIn(self.installation.release_build, runpath)
                        self.assertTrue(runpath.startswith("$ORIGIN"), runpath)
                for library in re.findall(r"\(NEEDED\).*\[(.*)\]", dynamic):
                    if library not in shipped:
                        needed.setdefault(library, set()).add(os.path.relpath(path, root))
        self.assertIn("libssl.so.3", needed)
        owners = self.installation.run(["dpkg", "--search"] + ["*/" + library for library in needed],
                                       check=False).stdout
        for library, programs in needed.items():
            packages = {line.split(":")[0] for line in owners.splitlines() if line.endswith("/" + library)}
            with self.subTest(library=library):
                self.assertTrue(packages & depends, "%s (needed by %s) comes from %s, not a dependency" %
                                (library, sorted(programs), sorted(packages)))

    def test_d_each_service_has_its_unit_written_by_its_own_program(self):
        installation = self.installation
        for name, program in SERVICES.items():
            with self.subTest(service=name):
                unit = os.path.join(installation.unit_dir, name + ".service")
                fields = read_unit(unit)
                self.assertEqual(unquote_word(fields["ExecStart"][0]), installation.program(program))
                self.assertEqual(fields["User"], [installation.account])
                self.assertEqual([unquote_word(value) for value in fields["Environment"]],
                                 ["VNT_INSTALL_ROOT=" + installation.root])
                for key, value in (("Type", "notify"), ("Restart", "on-failure"), ("KillMode", "mixed"),
                                   ("StandardError", "journal"), ("WantedBy", "multi-user.target")):
                    self.assertEqual(fields[key], [value], key)
                # Enabled: started at boot.
                link = os.path.join(installation.unit_dir, "multi-user.target.wants", name + ".service")
                self.assertEqual(os.path.realpath(link), unit)
                self.assertIn(name, installation.run([installation.program("vntservices"), "list"],
                                                     environment=dict(installation.environment,
                                                                      VNT_SYSTEMD_UNIT_DIR=installation.unit_dir))
                              .stdout)
        units = [os.path.join(installation.unit_dir, name + ".service") for name in SERVICES]
        verified = installation.run(["systemd-analyze", "verify"] + units, check=False)
        self.assertEqual((verified.returncode, verified.stdout + verified.stderr), (0, ""))

    def test_da_each_unit_puts_its_service_in_a_sandbox(self):
        installation = self.installation
        # The folders the services write, as vntservices makes them the account's.
        with open(installation.program("vntservices")) as script:
            listing = re.search(r"\nwritable=\(\n(.*?)\n\)\n", script.read(), re.S).group(1)
        top_folders = [folder for folder in shlex.split(listing) if "/" not in folder]
        for name in SERVICES:
            with self.subTest(service=name):
                unit = os.path.join(installation.unit_dir, name + ".service")
                fields = read_unit(unit)
                wanted = dict(SANDBOX, **SANDBOX_OF_SERVICE.get(name, {}))
                for key, value in wanted.items():
                    self.assertEqual(fields.get(key), None if value is None else [value], key)
                # Each writable folder, and nothing else of the root.
                self.assertEqual(unit_words(fields["ReadWritePaths"][0]),
                                 ["-%s/%s" % (installation.root, folder) for folder in top_folders])
                # systemd's own rating of the unit's exposure: at most 5.0 of 10 ("OK").
                rated = installation.run(["systemd-analyze", "security", "--offline=yes", "--threshold=50",
                                          "--no-pager", unit], check=False)
                self.assertEqual(rated.returncode, 0, rated.stdout[-300:])

    def test_e_the_services_write_only_their_own_folders(self):
        installation = self.installation
        account = pwd.getpwnam(installation.account).pw_uid
        for folder in ("bin", "bin/VNTLib", "bin/reference", "share", "wwwreports"):
            with self.subTest(folder=folder):
                self.assertEqual(os.stat(os.path.join(installation.root, folder)).st_uid, 0)
        for folder in ("var/registry", "var/log", "wwwrootvnt", "VNT Relay/ReportIngestData/BufferDir"):
            with self.subTest(folder=folder):
                self.assertEqual(os.stat(os.path.join(installation.root, folder)).st_uid, account)
        # The machine's settings are the account's, though root's tools wrote them too.
        self.assertEqual(os.stat(os.path.join(installation.root, "var", "registry", "machine.db")).st_uid, account)
        for run in installation.runs.values():
            with self.subTest(service=run.name):
                self.assertEqual(os.stat("/proc/%d" % run.process.pid).st_uid, account)
                # In its sandbox: no privilege to gain, no capability to keep.
                with open("/proc/%d/status" % run.process.pid) as status:
                    fields = dict(line.rstrip("\n").split(":\t", 1) for line in status if ":\t" in line)
                self.assertEqual((fields["NoNewPrivs"], fields["CapBnd"]), ("1", "0000000000000000"))
        # Root's own settings, which its tools wrote meanwhile, lie where only root writes.
        registry = os.path.join(installation.root, "etc", "registry")
        self.assertEqual((os.stat(registry).st_uid, stat.S_IMODE(os.stat(registry).st_mode)), (0, 0o700))
        self.assertTrue(os.path.exists(os.path.join(registry, "user-0.db")))
        self.assertFalse(os.path.exists(os.path.join(installation.root, "var", "registry", "user-0.db")))

    def test_eb_the_services_found_what_they_write_writable(self):
        # A service that met the read-only system where it writes says so in
        # its journal or its log.
        logs = [run.journal_path for run in self.installation.runs.values()]
        logs += glob.glob(os.path.join(self.installation.root, "var", "log", "*"))
        for path in logs:
            with self.subTest(log=os.path.basename(path)):
                with open(path, errors="replace") as log:
                    text = log.read()
                self.assertNotIn("Read-only file system", text)

    def test_f_the_diagnostics_pass_every_check_true_here(self):
        result = self.installation.diagnostics()
        lines = result.stdout.splitlines()
        self.assertRegex(lines[-1], r"^\d+ out of 21 tests passed$", result.stdout + result.stderr)
        outcomes = {}
        for line in lines[:-1]:
            tag, text = line[:8].strip(), line[8:]
            outcomes[text.split(":")[0]] = (tag, text)
        self.assertEqual(len(outcomes), 21, result.stdout)
        # The one warning that is true of a server: no agent runs on it. Gather
        # connectivity is true only where the internet is reached.
        allowed = {"WARNING": ["The service does not exist"],
                   "FAILED": ["VNTGather reports it is not connected to the internet"]}
        for check, (tag, text) in outcomes.items():
            with self.subTest(check=check):
                if tag != "PASSED":
                    self.assertTrue(any(sentence in text for sentence in allowed.get(tag, [])), text)
        self.assertEqual(sum(tag == "WARNING" for tag, _ in outcomes.values()), 1, result.stdout)
        self.assertEqual(result.returncode, 1 if "FAILED" in result.stdout else 3, result.stdout)

    def test_g_the_journal_holds_what_the_logs_hold(self):
        runs = self.installation.runs
        self.assertIn("Listening on port %d" % self.installation.ports["root"], runs["VNTRootServer"].journal_text())
        self.assertIn(self.installation.setup_code, runs["VNTWebReportsServer"].journal_text())
        # The first web-reports administrator is logged in: a report page opens.
        page = self.installation.web.open(self.installation.web_url + "?page=CreateNewReport2&ReportType=sc",
                                          timeout=TIME_LIMIT).read().decode(errors="replace")
        self.assertIn("computers found", page)

    def test_gb_the_pdf_maker_prints_in_the_web_reports_servers_sandbox(self):
        """The PDF maker and its chromium run as the web-reports server's
        children, in its sandbox: started as the server starts it (its
        unit's account, sandbox and environment, the address on standard
        input), it prints the server's page into the server's archive."""
        installation = self.installation
        fields = read_unit(os.path.join(installation.unit_dir, "VNTWebReportsServer.service"))
        environment = dict(installation.runs["VNTWebReportsServer"].environment)
        environment.pop("NOTIFY_SOCKET")
        pdf = os.path.join(installation.root, "var", "lib", "WebReports", "archive", "package-test.pdf")
        made = subprocess.run(sandboxed_command(fields, [installation.program("VNTMakePDF"), "-", pdf,
                                                         "Printed in the sandbox", "its footer"]),
                              env=environment, input=installation.web_url + "\n", capture_output=True, text=True,
                              timeout=TIME_LIMIT)
        self.assertEqual(made.returncode, 0, made.stdout + made.stderr)
        self.assertIn("Printed in the sandbox", installation.run(["pdftotext", pdf, "-"]).stdout)
        os.unlink(pdf)

    def test_h_each_service_stops_cleanly_as_systemctl_stop_stops_it(self):
        runs = dict(self.installation.runs)
        statuses = self.installation.stop_all()
        self.assertEqual(list(statuses), list(reversed(list(SERVICES))))
        for name, status in statuses.items():
            with self.subTest(service=name):
                self.assertEqual(status, 0, runs[name].journal_text()[-2000:])
                self.assertTrue(any("STOPPING=1" in message.split("\n") for message in runs[name].notifications),
                                runs[name].notifications)

    def vntservices_install(self):
        installation = self.installation
        environment = dict(installation.environment, VNT_SYSTEMD_UNIT_DIR=installation.unit_dir,
                           VNT_SERVICE_ACCOUNT=installation.account)
        return installation.run([installation.program("vntservices"), "install"], environment=environment,
                                check=False)

    def test_i_installing_again_keeps_the_settings_and_the_boot_choices(self):
        installation = self.installation
        link = os.path.join(installation.unit_dir, "multi-user.target.wants", "VNTWebReportsServer.service")
        os.unlink(link)  # as "systemctl disable" does
        again = self.vntservices_install()
        self.assertEqual(again.returncode, 0, again.stdout + again.stderr)
        self.assertNotIn("Created the service account", again.stdout)
        self.assertFalse(os.path.lexists(link))
        self.assertTrue(os.path.lexists(os.path.join(installation.unit_dir, "multi-user.target.wants",
                                                     "VNTRootServer.service")))
        port = installation.run([installation.program("vntreg"), "get", PRODUCT, "Port"]).stdout.strip()
        self.assertEqual(port, str(installation.ports["root"]))

    def test_j_a_link_the_account_planted_is_never_followed(self):
        installation = self.installation
        target = os.path.join(installation.work, "not-the-account's")
        os.mkdir(target, 0o700)
        archive = os.path.join(installation.root, "var", "lib", "WebReports", "archive")
        os.rmdir(archive)
        os.symlink(target, archive)
        try:
            refused = self.vntservices_install()
        finally:
            os.unlink(archive)
            os.mkdir(archive)
        self.assertEqual(refused.returncode, 1)
        self.assertIn(archive + " is a symbolic link", refused.stderr)
        self.assertEqual((os.stat(target).st_uid, stat.S_IMODE(os.stat(target).st_mode)), (0, 0o700))


    def as_account(self, arguments):
        installation = self.installation
        home = pwd.getpwnam(installation.account).pw_dir
        return installation.run(["runuser", "-u", installation.account, "--"] + arguments,
                                environment=dict(installation.environment, HOME=home))

    def test_k_root_reads_no_settings_store_the_account_wrote(self):
        installation = self.installation
        registry = os.path.join(installation.root, "var", "registry")
        key, name = "HKCU\\Software\\Vantrel\\VNEAdmin", "DebugOut"  # where root's administration tool logs
        # The account writes a store of its own and puts it where root's lay
        # before: the old version's root tools read it.
        self.as_account([installation.program("vntreg"), "set", key, name, "REG_SZ", "/etc/chosen-by-the-account"])
        uid = pwd.getpwnam(installation.account).pw_uid
        self.as_account(["sh", "-c", 'cd "$1" && for s in "" -wal -shm; do if [ -e "user-$2.db$s" ]; then '
                         'mv -f "user-$2.db$s" "user-0.db$s"; fi; done', "sh", registry, str(uid)])
        read = installation.run([installation.program("vntreg"), "get", key, name], check=False)
        self.assertEqual(read.returncode, 1, read.stdout)
        self.assertIn("not found", read.stderr)
        # An upgrade leaves it where it is, unread, and root's own store as it was.
        again = self.vntservices_install()
        self.assertEqual(again.returncode, 0, again.stdout + again.stderr)
        self.assertIn("Left user-0.db-wal, user-0.db in %s unread" % registry, again.stdout)
        self.assertEqual(os.stat(os.path.join(registry, "user-0.db")).st_uid, uid)
        self.assertEqual(installation.run([installation.program("vntreg"), "get", key, name], check=False).returncode,
                         1)

    def test_l_roots_settings_of_an_earlier_version_move_at_upgrade(self):
        installation = self.installation
        registry = os.path.join(installation.root, "var", "registry")
        own = os.path.join(installation.root, "etc", "registry")
        key = "HKCU\\Software\\Vantrel\\PackageTest"
        # Root's store as an earlier version left it: root's alone, in the
        # account's registry folder, with its log (root's tools never close it).
        earlier = os.path.join(installation.work, "earlier")
        installation.run([installation.program("vntreg"), "set", key, "Kept", "REG_SZ", "from the earlier version"],
                         environment=dict(installation.environment, VNT_INSTALL_ROOT=earlier))
        for folder in (registry, own):
            for path in glob.glob(os.path.join(folder, "user-0.db*")):
                os.unlink(path)
        for suffix in ("", "-wal"):
            shutil.copy2(os.path.join(earlier, "etc", "registry", "user-0.db" + suffix), registry)
        again = self.vntservices_install()
        self.assertEqual(again.returncode, 0, again.stdout + again.stderr)
        self.assertIn("Moved user-0.db-wal, user-0.db of %s to %s." % (registry, own), again.stdout)
        self.assertFalse(glob.glob(os.path.join(registry, "user-0.db*")))
        self.assertEqual(installation.run([installation.program("vntreg"), "get", key, "Kept"]).stdout,
                         "from the earlier version\n")

    def test_m_a_link_swapped_in_during_the_installation_is_never_followed(self):
        """The account swaps one of its folders with a link to a folder of
        root's again and again while root installs: root never follows it,
        where a look for a link before a change by name loses the race."""
        installation = self.installation
        target = os.path.join(installation.work, "root's folder")
        os.mkdir(target, 0o700)
        with open(os.open(os.path.join(target, "x.log"), os.O_WRONLY | os.O_CREAT, 0o644), "w") as file:
            file.write("root's\n")
        os.chmod(os.path.join(target, "x.log"), 0o644)
        folder = os.path.join(installation.root, "var", "lib", "WebReports")
        # renameat2(RENAME_EXCHANGE) puts the link and the folder in each other's place at once.
        swap = ("import ctypes, os, sys\n"
                "libc = ctypes.CDLL(None, use_errno=True)\n"
                "os.symlink(sys.argv[2], 'archive-link')\n"
                "while True: libc.renameat2(-100, b'archive', -100, b'archive-link', 2)\n")
        home = pwd.getpwnam(installation.account).pw_dir
        swapper = subprocess.Popen(["runuser", "-u", installation.account, "--", "python3", "-c", swap, folder, target],
                                   cwd=folder, env=dict(installation.environment, HOME=home),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            wait_for(lambda: os.path.lexists(os.path.join(folder, "archive-link")), "the account's link", TIME_LIMIT,
                     swapper)
            refused = 0
            for _ in range(20):
                run = self.vntservices_install()
                if run.returncode != 0:
                    self.assertIn("is a symbolic link, which is not followed", run.stderr)
                    refused += 1
        finally:
            os.killpg(swapper.pid, signal.SIGKILL)
            swapper.wait()
            for name in ("archive", "archive-link"):
                if os.path.islink(os.path.join(folder, name)):
                    os.unlink(os.path.join(folder, name))
                elif os.path.isdir(os.path.join(folder, name)) and name != "archive":
                    os.rename(os.path.join(folder, name), os.path.join(folder, "archive"))
        self.assertGreater(refused, 0)  # the race was met
        self.assertEqual((os.stat(target).st_uid, stat.S_IMODE(os.stat(target).st_mode)), (0, 0o700))
        status = os.stat(os.path.join(target, "x.log"))
        self.assertEqual((status.st_uid, stat.S_IMODE(status.st_mode)), (0, 0o644))


def main():
    global ARGUMENTS
    parser = argparse.ArgumentParser()
    parser.add_argument("--release-build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the installation's folder and account")
    ARGUMENTS, rest = parser.parse_known_args()
    if not os.path.exists(os.path.join(ARGUMENTS.release_build, "CPackConfig.cmake")):
        print("No release build at %s to make the package of (scripts/test builds it)." % ARGUMENTS.release_build)
        sys.exit(SKIPPED)
    if os.geteuid() != 0:
        print("The package test needs root: it creates a service account and runs the services as it.")
        sys.exit(SKIPPED)
    for tool in ("cpack", "dpkg-deb", "dpkg", "readelf", "openssl", "runuser", "useradd", "unshare", "setpriv",
                 "systemd-analyze", "pdftotext"):
        if shutil.which(tool) is None:
            print("%s is not installed (scripts/install-deps)." % tool)
            sys.exit(SKIPPED)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
