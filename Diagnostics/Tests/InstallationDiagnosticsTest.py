#!/usr/bin/env python3
"""VNTDiagnostics against a whole installation of its own: the root server,
the filling service, the site loader, the gather service and the web-reports
server, each installed as a service with its own "-i" into a private unit
folder and running in the console, on free ports, with their databases on the
project's private PostgreSQL, and an agent stand-in.

Every check passes, also with every service removed but still running in
the console (as scripts/run starts them); then each service is stopped (and
one removed) and each setting broken in turn, and only the matching checks
fail, with their sentences. Last, the program's window is started under Xvfb and found.

Usage: InstallationDiagnosticsTest.py --build BUILD_DIR --source SOURCE_DIR"""

import json
import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Shared", "TestSupport",
                                "python"))
from vnttest.ports import unused_port  # noqa: E402
from vnttest.processes import stop_process  # noqa: E402
from vnttest.results import suite_arguments, suite_status  # noqa: E402
from vnttest.waiting import log_matches, wait_for, wait_for_log  # noqa: E402

ARGUMENTS = None
ALL_CHECKS = [
    "no_webserver", "client_register_failed", "postresults_failed", "vntgathermirror_failed",
    "vntgathermirrornew_failed", "vntmirrorrequest_failed", "vntgather_connectivity_failure",
    "hostname_not_localhost", "is_domain_controller", "not_running_win2kserver", "no_client",
    "sql_tcpip_not_enabled", "reportingest_no_install", "reportingest_no_run", "siteloader_no_install",
    "siteloader_no_run", "mirrorservice_no_install", "mirrorservice_no_run", "services_database_login",
    "webreports_database_disabled", "vntreports_execute_web"]
PLUG_IN_CHECKS = ["client_register_failed", "postresults_failed", "vntgathermirror_failed",
                  "vntgathermirrornew_failed", "vntmirrorrequest_failed"]
SERVER_KEY = "HKLM\\Software\\Vantrel\\Veroridira Dezovu"
CLIENT_KEY = "HKLM\\Software\\Vantrel\\DoravavuveVorovu\\Settings\\Client"
AGENT_SERVICE = "VNTClient"
NOT_RUNNING = "The service exists, but is not running"
DOES_NOT_EXIST = "The service does not exist"
TIME_LIMIT = 60


class Installation:
    """The deployment of the web-reports tests, grown into a whole server."""

    def __init__(self, build, source):
        sys.path.insert(0, os.path.join(source, "WebReports", "Server", "Tests"))
        from webreports_deployment import Deployment
        self.web = Deployment(build, source)
        self.build = build
        self.root = self.web.root
        self.environment = self.web.environment
        self.environment["VNT_SYSTEMD_UNIT_DIR"] = os.path.join(self.root, "units")
        self.environment.pop("VNT_SYSTEMCTL", None)
        self.environment["NOTIFY_SOCKET"] = ""
        os.makedirs(self.environment["VNT_SYSTEMD_UNIT_DIR"])
        self.programs = {
            "VNTRootServer": self.web.tool("RootServer", "Service", "VNTRootServer"),
            "ReportIngest": self.web.tool("ReportIngest", "Service", "ReportIngest"),
            "SiteLoader": self.web.tool("SiteLoader", "Service", "SiteLoader"),
            "GatherService": self.web.tool("Tools", "VNTGather", "VNTGather"),
            "VNTWebReportsServer": self.web.tool("WebReports", "Server", "VNTWebReportsServer"),
        }
        self.processes = {}
        self.server_database = None
        self.root_port = None

    # ---- settings ----
    def settings(self, text):
        subprocess.run([self.web.tool("Tools", "SettingsTool", "vntreg"), "import", "-"],
                       input="VNTREG 1\n\n" + text, env=self.environment, capture_output=True, text=True, check=True)

    def setting(self, key, name, value, kind="REG_SZ"):
        self.web.run([self.web.tool("Tools", "SettingsTool", "vntreg"), "set", key, name, kind, str(value)])

    def read_setting(self, key, name):
        result = self.web.run([self.web.tool("Tools", "SettingsTool", "vntreg"), "get", key, name], check=False)
        return result.stdout.strip() if result.returncode == 0 else None

    def delete_setting(self, key, name):
        self.web.run([self.web.tool("Tools", "SettingsTool", "vntreg"), "delete", key, name], check=False)

    # ---- life ----
    def start(self):
        self.web.start()  # the reporting database, the web-reports settings and the server
        self.processes["VNTWebReportsServer"] = self.web.process
        environment = self.environment
        password_file = os.path.join(environment["VNT_DB_DIR"], "superuser-password")
        self.server_database = self.web.database + "_server"
        self.web.run([self.web.tool("Tools", "DatabaseSetup", "vntdbsetup"), "--dsn", environment["VNT_DB_DSN"],
                      "--database", self.server_database, "--user", environment["VNT_DB_USER"],
                      "--password-file", password_file, "--create-database", "--quiet"])
        root = self.root
        for folder in ("wwwrootvnt", "var/log", "var/lib/ReportIngestBadDocuments", "var/lib/SiteLoaderData",
                       "VNT Relay/ReportIngestData/BufferDir"):
            os.makedirs(os.path.join(root, folder), exist_ok=True)
        self.root_log = os.path.join(root, "var", "log", "VNTRootServer.log")

        def client(name, value):
            return '[%s\\_%s]\n"value"="%s"\n\n' % (CLIENT_KEY.replace("HKLM", "HKEY_LOCAL_MACHINE"), name, value)
        server = SERVER_KEY.replace("HKLM", "HKEY_LOCAL_MACHINE")
        self.settings(
            client("VNTRelay_HTTPServer_HostName", "127.0.0.1") +
            client("VNTRelay_HTTPServer_PortNumber", "0") +
            client("VNTRelay_HTTPServer_ServerRootPath", os.path.join(root, "wwwrootvnt")) +
            client("VNTRelay_HTTPServer_LogFilePath", self.root_log) +
            # No internet here: the gather service's own check is off and the
            # test reports for it (below).
            client("VNTGather_Download_CheckInternetFlag", "0") +
            client("VNTGather_Download_CheckParentFlag", "0") +
            client("VNTGather_ConnectivityTest_FailureInterval", "0") +
            client("GatherService_HTTPServer_HostName", "127.0.0.1") +
            client("GatherService_HTTPServer_PortNumber", str(unused_port())) +
            client("GatherService_HTTPServer_LogFilePath", os.path.join(root, "var", "log", "VNTGather.log")) +
            '[%s\\Database]\n"DSN"="%s"\n"Database"="%s"\n"User"="%s"\n"Password"=""\n\n' % (
                server, environment["VNT_DB_DSN"], self.server_database, environment["VNT_DB_USER"]) +
            '[%s\\ReportIngest]\n"RevocationPath"="%s"\n"BadDocumentsPath"="%s"\n"DebugOut"="%s"\n\n' % (
                server, os.path.join(root, "var", "lib", "ReportIngest"),
                os.path.join(root, "var", "lib", "ReportIngestBadDocuments"),
                os.path.join(root, "var", "log", "ReportIngest.log")) +
            '[%s\\SiteLoader]\n"DataDirectoryPath"="%s"\n"DebugOut"="%s"\n\n' % (
                server, os.path.join(root, "var", "lib", "SiteLoaderData"),
                os.path.join(root, "var", "log", "SiteLoader.log")) +
            '[%s]\n"VNTWebReportsInstalled"=dword:00000001\n\n' % server +
            # The server database among the web-reports server's, as the
            # installation lists it.
            '[%s\\AggregateIngest\\RemoteDatabases\\%s]\n"Name"="%s"\n"DSNName"="%s"\n"Username"="%s"\n'
            '"Database"="%s"\n"Disable"="0"\n\n' % (server, self.server_database, self.server_database,
                                                   environment["VNT_DB_DSN"], environment["VNT_DB_USER"],
                                                   self.server_database) +
            '[%s\\SYSTEM\\CurrentControlSet\\Control\\ProductOptions]\n"ProductType"="ServerNT"\n\n' %
            "HKEY_LOCAL_MACHINE")

        # Each service installs itself; the agent, not part of the server,
        # has a unit written for it.
        for name, program in self.programs.items():
            self.web.run([program, "-i"])
        with open(os.path.join(environment["VNT_SYSTEMD_UNIT_DIR"], AGENT_SERVICE + ".service"), "w") as unit:
            unit.write('[Unit]\nDescription=Agent stand-in\n\n[Service]\nExecStart="%s"\n'
                       'Environment="VNT_INSTALL_ROOT=%s"\n' % (sys.executable, root))

        for name in ("VNTRootServer", "ReportIngest", "SiteLoader", "GatherService", AGENT_SERVICE):
            self.start_service(name)
        # Later starts keep the port the diagnostics are told.
        self.root_port = int(self.listening_ports()[-1])
        self.setting(CLIENT_KEY + "\\_VNTRelay_HTTPServer_PortNumber", "value", self.root_port)
        self.setting(SERVER_KEY, "Port", self.root_port)
        self.setting(SERVER_KEY + "\\Installer", "Hostname", "http://127.0.0.1:%d" % self.root_port)

    def listening_ports(self):
        return log_matches(self.root_log, r"Listening on port (\d+)")

    def start_service(self, name):
        if name == AGENT_SERVICE:
            arguments = [sys.executable, "-c", "import time; time.sleep(3600)"]
        else:
            arguments = [self.programs[name], "-d"]
        report = (SERVER_KEY + "\\GatherService", "ConnectivityTestResult")
        starts = len(self.listening_ports())
        if name == "VNTRootServer":
            self.delete_setting(*report)
        # Popen returns once the program runs (its start is reported back).
        self.processes[name] = subprocess.Popen(arguments, env=self.environment, stdin=subprocess.DEVNULL,
                                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if name == "VNTWebReportsServer":
            self.web.process = self.processes[name]
        if name == "VNTRootServer":
            wait_for_log(self.root_log, r"Listening on port (\d+)", "the root server to listen", TIME_LIMIT,
                         self.processes[name], count=starts + 1)
            # Its gather service reports its connectivity check once at start;
            # the internet was there, the test says for it.
            wait_for(lambda: self.read_setting(*report) is not None, "the gather service's connectivity report",
                     TIME_LIMIT)
            self.setting(*report, 24, "REG_DWORD")

    def stop_service(self, name):
        stop_process(self.processes.pop(name, None))

    def stop(self):
        for name in list(self.processes):
            self.stop_service(name)
        if self.server_database:
            self.web.run([self.web.tool("Tools", "DatabaseQuery", "vntdb"), "--database",
                          self.environment["VNT_DB_NAME"],
                          "drop database if exists %s with (force)" % self.server_database], check=False)
        self.web.process = None
        self.web.stop()

    # ---- the tool ----
    def diagnostics(self, *arguments, environment=None):
        return subprocess.run([self.web.tool("Diagnostics", "Application", "VNTDiagnostics")] + list(arguments),
                              env=environment or self.environment, capture_output=True, text=True,
                              timeout=TIME_LIMIT)

    def checks(self, environment=None):
        """(exit status, the JSON document, {id: check})."""
        run = self.diagnostics("--json", environment=environment)
        document = json.loads(run.stdout)
        return run.returncode, document, {check["id"]: check for check in document["checks"]}


class InstallationDiagnosticsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.installation = Installation(ARGUMENTS.build, ARGUMENTS.source)
        try:
            cls.installation.start()
        except BaseException:
            cls.installation.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.installation.stop()

    def assertOnlyTheseFail(self, expected, environment=None, installed=True):
        """expected: {id: sentence} of the checks that must not pass."""
        status, document, checks = self.installation.checks(environment)
        wanted = [check for check in ALL_CHECKS if installed or check != "vntreports_execute_web"]
        self.assertEqual(list(checks), wanted)
        for check_id, check in checks.items():
            with self.subTest(check=check_id):
                if check_id in expected:
                    self.assertFalse(check["passed"], check)
                    # A pattern where the sentence ends in the driver's words.
                    if isinstance(expected[check_id], re.Pattern):
                        self.assertRegex(check["result"], expected[check_id])
                    else:
                        self.assertEqual(check["result"], expected[check_id])
                else:
                    self.assertTrue(check["passed"], check)
                    self.assertEqual(check["result"], "Test succeeded")
        failures = [i for i in expected if checks[i]["severity"] == "failure"]
        self.assertEqual(status, 1 if failures else 3 if expected else 0, document)
        return document

    def test_a_healthy_installation_passes_every_check(self):
        document = self.assertOnlyTheseFail({})
        self.assertTrue(document["webReportsInstalled"])
        self.assertEqual((document["total"], document["passed"], document["status"]), (21, 21, "passed"))
        text = self.installation.diagnostics("--text")
        self.assertEqual(text.returncode, 0, text.stdout + text.stderr)
        lines = text.stdout.splitlines()
        self.assertEqual(len(lines), 22)
        self.assertTrue(all(line.startswith("PASSED  ") for line in lines[:21]), text.stdout)
        self.assertIn("PASSED  Client Register Plugin: Test succeeded", lines)
        self.assertEqual(lines[-1], "21 out of 21 tests passed")

    def test_a_stopped_service_fails_its_running_checks(self):
        plug_ins = {check: "The GetHttp call failed with error err_SOCKET_CONNECT" for check in PLUG_IN_CHECKS}
        cases = [
            ("ReportIngest", {"reportingest_no_run": NOT_RUNNING}),
            ("SiteLoader", {"siteloader_no_run": NOT_RUNNING}),
            ("GatherService", {"mirrorservice_no_run": NOT_RUNNING}),
            ("VNTWebReportsServer", {"vntreports_execute_web": NOT_RUNNING}),
            (AGENT_SERVICE, {"no_client": NOT_RUNNING}),
            ("VNTRootServer", dict(plug_ins, no_webserver=NOT_RUNNING)),
        ]
        for service, expected in cases:
            with self.subTest(service=service):
                self.installation.stop_service(service)
                try:
                    self.assertOnlyTheseFail(expected)
                finally:
                    self.installation.start_service(service)
        self.assertOnlyTheseFail({})

    def test_a_removed_service_fails_both_of_its_checks(self):
        program = self.installation.programs["ReportIngest"]
        self.installation.web.run([program, "-u"])
        try:
            # Its process, started in the console, still runs: it is there.
            self.assertOnlyTheseFail({})
            self.installation.stop_service("ReportIngest")
            self.assertOnlyTheseFail({"reportingest_no_install": DOES_NOT_EXIST,
                                      "reportingest_no_run": DOES_NOT_EXIST})
        finally:
            self.installation.web.run([program, "-i"])
            if "ReportIngest" not in self.installation.processes:
                self.installation.start_service("ReportIngest")
        self.assertOnlyTheseFail({})

    def test_services_started_in_the_console_without_units_pass(self):
        """The shape of scripts/run: every service started with "-d", none
        installed, no setting that says web reports are installed."""
        installation = self.installation
        installation.delete_setting(SERVER_KEY, "VNTWebReportsInstalled")
        for program in installation.programs.values():
            installation.web.run([program, "-u"])
        try:
            self.assertEqual(os.listdir(installation.environment["VNT_SYSTEMD_UNIT_DIR"]),
                             [AGENT_SERVICE + ".service"])
            document = self.assertOnlyTheseFail({})
            self.assertTrue(document["webReportsInstalled"])
            text = installation.diagnostics("--text")
            self.assertEqual(text.returncode, 0, text.stdout + text.stderr)
            self.assertNotIn("skipping", text.stdout)
            self.assertEqual(text.stdout.splitlines()[-1], "21 out of 21 tests passed")
            # A stopped one is not there at all, and without the setting
            # the web-reports check goes with its server.
            cases = [
                ("SiteLoader", {"siteloader_no_install": DOES_NOT_EXIST, "siteloader_no_run": DOES_NOT_EXIST}, True),
                ("GatherService", {"mirrorservice_no_install": DOES_NOT_EXIST,
                                   "mirrorservice_no_run": DOES_NOT_EXIST}, True),
                ("VNTWebReportsServer", {}, False),
            ]
            for service, expected, installed in cases:
                with self.subTest(service=service):
                    installation.stop_service(service)
                    try:
                        self.assertOnlyTheseFail(expected, installed=installed)
                    finally:
                        installation.start_service(service)
        finally:
            for program in installation.programs.values():
                installation.web.run([program, "-i"])
            installation.setting(SERVER_KEY, "VNTWebReportsInstalled", 1, "REG_DWORD")
        self.assertOnlyTheseFail({})

    def test_without_a_display_the_window_is_refused_with_the_console_choices(self):
        environment = dict(self.installation.environment)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            environment.pop(name, None)
        for switch in ([], ["/minimalUI"]):
            with self.subTest(switch=switch or "full interface"):
                run = self.installation.diagnostics(*switch, environment=environment)
                self.assertEqual(run.returncode, 2, run.stdout + run.stderr)
                self.assertIn("there is no display to show the window on", run.stderr)
                self.assertIn("give --text or --json", run.stderr)

    def test_each_broken_setting_fails_its_check(self):
        installation = self.installation
        closed = unused_port()
        odbc = os.path.join(installation.root, "closed-odbc.ini")
        with open(odbc, "w") as data_sources:
            data_sources.write("[vntdb_closed]\nServername = 127.0.0.1\nPort = %d\n" % closed)
        closed_environment = dict(installation.environment, ODBCINI=odbc)
        cases = [
            ("the root server's port", SERVER_KEY, "Port", str(closed), "REG_SZ", None,
             {check: "The GetHttp call failed with error err_SOCKET_CONNECT" for check in PLUG_IN_CHECKS}),
            ("the installer's host name", SERVER_KEY + "\\Installer", "Hostname", "http://192.0.2.1:52311",
             "REG_SZ", None, {"hostname_not_localhost": "The hostname 192.0.2.1 does not refer to this machine"}),
            ("the gather service's report", SERVER_KEY + "\\GatherService", "ConnectivityTestResult", "8",
             "REG_DWORD", None,
             {"vntgather_connectivity_failure": "VNTGather reports it is not connected to the internet"}),
            ("the product type", "HKLM\\SYSTEM\\CurrentControlSet\\Control\\ProductOptions", "ProductType",
             "LanmanNT", "REG_SZ", None, {"is_domain_controller": "The machine is a domain controller"}),
            ("the data source", SERVER_KEY + "\\Database", "DSN", "vntdb_closed", "REG_SZ", closed_environment,
             {"sql_tcpip_not_enabled": "TCP/IP does not appear to be enabled on SQL Server",
              "services_database_login": re.compile(r"^The services cannot log into the server database .* \(data "
                                                    r"source vntdb_closed, ")}),
            ("the program of a service", SERVER_KEY + "\\Diagnostics\\Processes", "ReportIngest", "NoSuchProgram",
             "REG_SZ", None, {"reportingest_no_run": NOT_RUNNING}),
        ]
        for what, key, name, value, kind, environment, expected in cases:
            with self.subTest(setting=what):
                before = installation.read_setting(key, name)
                installation.setting(key, name, value, kind)
                try:
                    self.assertOnlyTheseFail(expected, environment)
                finally:
                    if before is None:
                        installation.delete_setting(key, name)
                    else:
                        installation.setting(key, name, before, kind)

        # The password file the running services read (PGPASSFILE of the
        # filling service, started in the console), with another password than
        # the login's: the check reads that file whatever this process's own
        # environment names.
        services_file = installation.environment["PGPASSFILE"]
        with open(services_file) as file:
            right = file.read()
        refused = re.compile(r"^The services cannot log into the server database %s as %s \(data source %s, the "
                             r"password in %s\): .*password authentication failed" % (
                                 re.escape(installation.server_database),
                                 re.escape(installation.environment["VNT_DB_USER"]),
                                 re.escape(installation.environment["VNT_DB_DSN"]), re.escape(services_file)))
        with open(services_file, "w") as file:
            file.write(re.sub(r":([^:\n]*)$", r":not-\1", right, flags=re.M))
        try:
            self.assertOnlyTheseFail({"services_database_login": refused},
                                     dict(installation.environment, PGPASSFILE=os.devnull))
        finally:
            with open(services_file, "w") as file:
                file.write(right)

        # The web-reports server's entry of the server database, switched
        # off as the server switches a database off after failed connections:
        # every service runs and logs in, and only the check that says so fails.
        # Switched off before it names its database, so that the running
        # web-reports server never tries it and writes a reason of its own.
        entry = SERVER_KEY + "\\AggregateIngest\\RemoteDatabases\\" + installation.server_database
        for name, value in (("Disable", "1"),
                            ("DisabledReason", "on 2026-01-02 03:04:05 after 5 failed connections in a row")):
            installation.setting(entry, name, value)
        try:
            self.assertOnlyTheseFail({"webreports_database_disabled": re.compile(
                r"^The database '%s' was switched off by the web-reports server: on 2026-01-02 03:04:05 after 5 failed "
                r"connections in a row\.  .*Disable REG_SZ 0" % re.escape(installation.server_database))})
        finally:
            installation.setting(entry, "Disable", "0")
            installation.delete_setting(entry, "DisabledReason")
        # The server database renamed and set under its new name, while the
        # web-reports server's entry still names the old one: it reports over
        # it no longer, and the check says so, naming it.
        renamed = installation.server_database + "main"
        installation.setting(SERVER_KEY + "\\Database", "Database", renamed)
        try:
            self.assertOnlyTheseFail({"webreports_database_disabled": re.compile(
                r"^The web-reports server does not list the server database '%s' \(the setting Database\\Database "
                r"names it\) among its databases \(it lists %s\)" % (
                    re.escape(renamed), re.escape(installation.server_database))),
                "services_database_login": re.compile(r"^The services cannot log into the server database %s " %
                                                      re.escape(renamed))})
        finally:
            installation.setting(SERVER_KEY + "\\Database", "Database", installation.server_database)

        # Without web reports (the setting says none, and their server is
        # neither installed nor running) their check is not run at all.
        installation.setting(SERVER_KEY, "VNTWebReportsInstalled", 0, "REG_DWORD")
        try:
            self.assertOnlyTheseFail({})  # the server's unit and process tell
            program = installation.programs["VNTWebReportsServer"]
            installation.web.run([program, "-u"])
            installation.stop_service("VNTWebReportsServer")
            try:
                document = self.assertOnlyTheseFail({}, installed=False)
                self.assertFalse(document["webReportsInstalled"])
                self.assertIn("Web Reports not installed, skipping tests.", installation.diagnostics("--text").stdout)
            finally:
                installation.web.run([program, "-i"])
                installation.start_service("VNTWebReportsServer")
        finally:
            installation.setting(SERVER_KEY, "VNTWebReportsInstalled", 1, "REG_DWORD")
        self.assertOnlyTheseFail({})

    def start_display(self):
        """An Xvfb server of the test's own on the first display number free,
        which the server itself picks and reports once it listens (choosing
        the number beforehand races other servers starting); its address."""
        read, write = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten",
                                   "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        os.close(write)
        self.addCleanup(stop_process, server)
        reported = b""
        with os.fdopen(read, "rb", buffering=0) as pipe:
            os.set_blocking(pipe.fileno(), False)

            def number():
                nonlocal reported
                try:
                    reported += pipe.read(16) or b""
                except BlockingIOError:
                    pass
                return reported.endswith(b"\n")
            wait_for(number, "Xvfb to report its display", seconds=TIME_LIMIT, process=server)
        return ":" + reported.decode().strip()

    def test_the_window_starts_under_xvfb(self):
        if not shutil.which("Xvfb") or not shutil.which("xwininfo"):
            self.skipTest("Xvfb and xwininfo are needed")
        installation = self.installation
        script = (
            '"$1" $2 & program=$!\n'
            'for i in $(seq 600); do\n'
            '  if xwininfo -root -tree | grep -q \'"VNTDiagnostics"\'; then\n'
            '    xwininfo -name VNTDiagnostics | grep -E "Width|Height"; kill $program; wait $program; exit 0\n'
            '  fi\n'
            '  kill -0 $program 2>/dev/null || exit 3\n'
            '  sleep 0.1\n'
            'done\n'
            'kill $program; exit 4\n')
        environment = dict(installation.environment)
        environment.pop("QT_QPA_PLATFORM", None)
        environment["DISPLAY"] = self.start_display()
        for switch in ("", "/minimalUI"):
            with self.subTest(switch=switch or "full interface"):
                run = subprocess.run(
                    ["sh", "-c", script, "sh", installation.web.tool("Diagnostics", "Application", "VNTDiagnostics"),
                     switch],
                    env=environment, capture_output=True, text=True, timeout=TIME_LIMIT * 2)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                self.assertRegex(run.stdout, r"Width: +\d+")


def main():
    global ARGUMENTS
    ARGUMENTS, rest = suite_arguments()
    return suite_status(rest)


if __name__ == "__main__":
    sys.exit(main())
