"""The services of the installation started in the console as an
administrator would before the installation is finished: on an installation
root holding only the package's default settings (default-settings.reg, as
"vntservices install" applies it) and no database settings, and on one whose
ports another program's connections hold as their own ends. Every service
that cannot start ends with a status other than 0 and says why, in words
naming what is missing, on standard error and in its own log; the
web-reports server prints no set-up code, and its debug log, which the
package's defaults leave off, is not written until the web-reports README's
line turns it on (and no more once its other line turns it off). The root
server started as systemd starts its unit tells it READY=1 only once it
listens: never when its port is held. The programs are the build's own."""

import argparse
import os
import secrets
import shlex
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Shared", "TestSupport",
                                "python"))
from vnttest.ports import unused_port  # noqa: E402

CLIENT = r"HKLM\Software\Vantrel\DoravavuveVorovu\Settings\Client"
PRODUCT = r"HKLM\Software\Vantrel\Veroridira Dezovu"
DATABASE_KEY = PRODUCT + r"\Database"
SECONDS = 120

BUILD = None
SOURCE = None


def program(path):
    return os.path.join(BUILD, path)


def debug_log_switches():
    """The arguments of vntreg in the web-reports README's two lines that turn
    the server's debug log on and off ("The debug log")."""
    with open(os.path.join(SOURCE, "WebReports", "README.md"), encoding="utf-8") as readme:
        section = readme.read().split("\n## The debug log\n", 1)[1].split("\n## ", 1)[0]
    lines = [shlex.split(line.strip())[1:] for line in section.splitlines() if line.startswith("    vntreg ")]
    assert len(lines) == 2 and lines[0][-1] == "1" and lines[1][-1] == "0", lines
    return lines


class HeldPorts:
    """Connections whose own ends are the given ports: nothing listens there
    (a connect is refused), yet a server cannot bind them."""

    def __init__(self, ports):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen()
        self.holders = []
        for port in ports:
            holder = socket.socket()
            holder.bind(("127.0.0.1", port))
            holder.connect(self.listener.getsockname())
            self.holders.append(holder)

    def close(self):
        for holder in self.holders:
            holder.close()
        self.listener.close()


class ServiceStartTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="vnt-service-start-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.environment = dict(os.environ, VNT_INSTALL_ROOT=self.root, NOTIFY_SOCKET="")
        for variable in ("ODBCINI", "ODBCSYSINI", "PGPASSFILE"):
            self.environment.pop(variable, None)
        os.makedirs(os.path.join(self.root, "var", "log"))
        os.makedirs(os.path.join(self.root, "VNT Relay", "ReportIngestData", "BufferDir"))
        with open(os.path.join(SOURCE, "Packaging", "default-settings.reg"), encoding="utf-8") as template:
            settings = template.read().replace("%ROOT%", self.root)
        self.reg("import", "--keep", "-", input=settings)

    def reg(self, *arguments, input=None):
        subprocess.run([program("Tools/SettingsTool/vntreg"), *arguments], env=self.environment, input=input,
                       text=True, check=True, stdout=subprocess.DEVNULL)

    def log(self, name):
        try:
            with open(os.path.join(self.root, "var", "log", name), errors="replace") as text:
                return text.read()
        except FileNotFoundError:
            return ""

    def refused(self, path, log, sentence):
        """Runs the service in the console; it must end by itself with
        status 1, the sentence on standard error and in the log."""
        run = subprocess.run([program(path), "-d"], env=self.environment, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=SECONDS)
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertIn(sentence, run.stderr)
        self.assertIn(sentence, self.log(log))
        self.assertNotIn("Unexpected exception", run.stderr)
        return run

    def test_services_without_database_settings_say_what_is_missing(self):
        self.refused("ReportIngest/Service/ReportIngest", "ReportIngest.log",
                     "The filling service cannot start: DSN of " + DATABASE_KEY +
                     " (the server database's data source, with Database and User beside it; the default, "
                     "VNT_vivazododuvo, is not a data source here) is not set.")
        self.refused("SiteLoader/Service/SiteLoader", "SiteLoader.log",
                     "The site loader cannot start: DSN of " + DATABASE_KEY + " (the server database's data "
                     "source, with Database and User beside it; the default, VNT_vivazododuvo, is not a data "
                     "source here) is not set.")
        run = self.refused("WebReports/Server/VNTWebReportsServer", "VNTWebReportsServer.log",
                           r"The web-reports server cannot start: its settings are missing: "
                           r"HKLM\SOFTWARE\Vantrel\Veroridira Dezovu\AggregateIngest (the reporting database")
        self.assertNotIn("set-up code", run.stdout + self.log("VNTWebReportsServer.log"))
        debug_log = os.path.join(self.root, "var", "log", "WebReportsDebug.log")
        self.assertFalse(os.path.exists(debug_log), self.log("WebReportsDebug.log")[:500])
        # The web-reports README's lines that turn it on and off again.
        on, off = debug_log_switches()
        self.reg(*on)
        self.refused("WebReports/Server/VNTWebReportsServer", "VNTWebReportsServer.log",
                     r"The web-reports server cannot start: its settings are missing")
        self.assertIn("The web-reports server cannot start: its settings are missing", self.log("WebReportsDebug.log"))
        self.reg(*off)
        size = os.path.getsize(debug_log)
        self.refused("WebReports/Server/VNTWebReportsServer", "VNTWebReportsServer.log",
                     r"The web-reports server cannot start: its settings are missing")
        self.assertEqual(os.path.getsize(debug_log), size)

    def test_servers_whose_port_is_held_say_so(self):
        ports = {"VNTRelay": unused_port(), "GatherService": unused_port(), "WebReports": unused_port()}
        for section, port in ports.items():
            self.reg("set", "%s\\_%s_HTTPServer_HostName" % (CLIENT, section), "value", "REG_SZ", "127.0.0.1")
            self.reg("set", "%s\\_%s_HTTPServer_PortNumber" % (CLIENT, section), "value", "REG_SZ", str(port))
        # The web-reports server's settings are whole: only its port stops it.
        aggregate = PRODUCT + r"\AggregateIngest"
        self.reg("set", aggregate, "LocalDBDSN", "REG_SZ", "nowhere")
        held = HeldPorts(ports.values())
        self.addCleanup(held.close)
        for path, log, who, section in (
                ("RootServer/Service/VNTRootServer", "VNTRootServer.log", "The root server", "VNTRelay"),
                ("Tools/VNTGather/VNTGather", "VNTGather.log", "The gather forwarding service", "GatherService"),
                ("WebReports/Server/VNTWebReportsServer", "VNTWebReportsServer.log", "The web-reports server",
                 "WebReports")):
            with self.subTest(program=path):
                run = self.refused(path, log, "%s cannot start: Unable to bind to port %d: Address already in use"
                                   % (who, ports[section]))
                if section == "WebReports":
                    self.assertNotIn("set-up code", run.stdout + self.log(log))

    def notified_start(self, port):
        """The root server started as systemd starts a Type=notify unit (no
        switch, a notification socket): what it told the socket until it
        said READY=1 or ended, whether the port took a connection as soon as
        READY=1 came, and the process (running, or ended)."""
        path = os.path.join(self.root, "notify-%s" % secrets.token_hex(4))
        notify = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        notify.bind(path)
        self.addCleanup(notify.close)
        environment = dict(self.environment, NOTIFY_SOCKET=path, INVOCATION_ID=secrets.token_hex(16))
        server = subprocess.Popen([program("RootServer/Service/VNTRootServer")], env=environment, cwd="/",
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: server.poll() is None and (server.kill(), server.wait()))
        told, listening = [], None
        notify.settimeout(0.2)
        deadline = time.monotonic() + SECONDS
        while time.monotonic() < deadline and not any("READY=1" in line.split("\n") for line in told):
            try:
                told.append(notify.recv(4096).decode())
            except socket.timeout:
                if server.poll() is not None:
                    break
        if any("READY=1" in line.split("\n") for line in told):
            probe = socket.socket()
            listening = probe.connect_ex(("127.0.0.1", port)) == 0
            probe.close()
        return told, listening, server

    def test_the_root_server_is_ready_for_systemd_only_once_it_listens(self):
        port = unused_port()
        self.reg("set", CLIENT + "\\_VNTRelay_HTTPServer_HostName", "value", "REG_SZ", "127.0.0.1")
        self.reg("set", CLIENT + "\\_VNTRelay_HTTPServer_PortNumber", "value", "REG_SZ", str(port))
        held = HeldPorts([port])
        told, _, server = self.notified_start(port)
        held.close()
        self.assertFalse(any("READY=1" in line.split("\n") for line in told), told)
        self.assertEqual(server.wait(SECONDS), 1, told)
        self.assertIn("cannot start: Unable to bind to port %d" % port, self.log("VNTRootServer.log"))

        told, listening, server = self.notified_start(port)
        self.assertIsNone(server.poll(), told)
        self.assertTrue(listening, "READY=1 came before the port took connections: %s" % told)
        server.terminate()
        self.assertEqual(server.wait(SECONDS), 0)


def main():
    global BUILD, SOURCE
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    arguments, rest = parser.parse_known_args()
    BUILD = os.path.abspath(arguments.build)
    SOURCE = os.path.abspath(arguments.source)
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
