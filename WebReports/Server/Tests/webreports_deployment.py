"""A web-reports server of its own for one test run: a temporary installation
root with the settings, a reporting database of its own on the project's
private PostgreSQL, and VNTWebReportsServer running in the console on a free
port; optionally an enterprise database of its own that the server reports
over, filled with generated computers' reports. Used by the browser and
hostile-input tests."""

import os
import re
import secrets
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "Shared", "TestSupport",
                                "python"))
from vnttest.database import private_database_environment  # noqa: E402
from vnttest.ports import unused_port  # noqa: E402,F401 - the suites take it from here too
from vnttest.processes import start_service, stop_process  # noqa: E402
from vnttest.waiting import log_matches, wait_for_log  # noqa: E402

REMOTE_DATABASES = "HKLM\\SOFTWARE\\Vantrel\\Veroridira Dezovu\\AggregateIngest\\RemoteDatabases\\"


class Deployment:
    def __init__(self, build, source):
        self.build = build
        self.source = source
        self.environment = private_database_environment(source)
        self.root = tempfile.mkdtemp(prefix="webreports-test-")
        self.environment["VNT_INSTALL_ROOT"] = self.root
        self.database = "wr_test_" + secrets.token_hex(6)
        self.enterprise_databases = []
        self.kept_databases = set()
        self.process = None
        self.port = None

    # ---- tools ----
    def tool(self, *path):
        return os.path.join(self.build, *path)

    def run(self, arguments, check=True):
        return subprocess.run(arguments, env=self.environment, capture_output=True, text=True, check=check)

    def registry(self, key, name, value, kind="REG_SZ"):
        self.run([self.tool("Tools", "SettingsTool", "vntreg"), "set", key, name, kind, value])

    def sql(self, statement, database=None):
        """Runs SQL in the reporting database (or another) and gives the output rows."""
        result = self.run([self.tool("Tools", "DatabaseQuery", "vntdb"), "--database", database or self.database,
                           "--no-header", statement])
        return result.stdout.strip()

    # ---- an enterprise database ----
    def add_enterprise_database(self, name="Main", computers=25, patchels=None, edit_reports=None, actions=()):
        """Creates a server database of its own (schema, the seed rows the
        filling service needs), runs the generated reports of that many
        computers (IDs from 1000) through the filling service's passes, and
        lists the database in the server's remote-database list. With
        patchels, the generated site has that many Patchels, defined in the
        database, and every report carries a result of each. edit_reports,
        when given, is called with the generated reports' texts (a list, in
        computer order) and may change them before they are filled. actions
        are (number, name) pairs of custom actions of the action site,
        issued and signed by the operator admin. Call before start()."""
        database = "wr_ent_" + secrets.token_hex(6)
        self.enterprise_databases.append(database)
        self.fill_enterprise_database(database, computers, patchels, edit_reports=edit_reports, actions=actions)
        self.list_enterprise_database(name, database)
        return database

    def use_enterprise_database(self, name, database, enabled=True):
        """Lists a database that exists already (one a benchmark keeps
        between runs) under the name, with its action site signed under a
        root of this installation; stop() leaves it in place."""
        self.enterprise_databases.append(database)
        self.kept_databases.add(database)
        self.sign_action_site(database)
        self.list_enterprise_database(name, database, enabled)

    def create_database(self, database):
        """An empty server database: the schema and nothing else."""
        password_file = os.path.join(self.environment["VNT_DB_DIR"], "superuser-password")
        self.run([self.tool("Tools", "DatabaseSetup", "vntdbsetup"), "--dsn", self.environment["VNT_DB_DSN"],
                  "--database", database, "--user", self.environment["VNT_DB_USER"],
                  "--password-file", password_file, "--create-database", "--quiet"])

    def fill_enterprise_database(self, database, computers, patchels=None, folder=None, after_create=None,
                                 edit_reports=None, actions=()):
        """Creates the database and fills it: the seed rows and the action
        site's masthead signed under a root of this installation, then the
        generated reports of the computers through the filling service's
        passes (vntstorefill), their files made in the folder (a new one
        under the installation root when not given) and removed after.
        after_create, when given, is called with the database's name once the
        schema is made, before any row is written; edit_reports, when given,
        with the generated reports' texts, which it may change before they
        are filled; actions, custom actions signed in (sign_action_site).
        Gives the seconds of the three steps (create and seed, generate,
        fill)."""
        began = time.monotonic()
        samples = self.tool("ReportIngest", "Testing", "vntsamplereports")
        patchel_arguments = [str(patchels)] if patchels else []
        self.create_database(database)
        if after_create:
            after_create(database)
        # The server URL before the Patchel count is the seed's own default.
        seed = self.run([samples, "seed-sql"] + (["http://127.0.0.1:1"] + patchel_arguments if patchels else [])).stdout
        subprocess.run([self.tool("Tools", "DatabaseQuery", "vntdb"), "--database", database], input=seed,
                       env=self.environment, capture_output=True, text=True, check=True)
        self.sign_action_site(database, actions)
        seeded = time.monotonic()
        folder = folder or tempfile.mkdtemp(prefix="reports-", dir=self.root)
        buffer = os.path.join(folder, "buffer")
        bad = os.path.join(folder, "bad")
        os.makedirs(buffer)
        os.makedirs(bad)
        # The first computer ID before the Patchel count is the generator's own default.
        written = self.run([samples, "reports", os.path.join(folder, "generated"), str(computers)] +
                           (["1000"] + patchel_arguments if patchels else [])).stdout.split()
        if edit_reports:
            texts = []
            for path in written:
                with open(path, encoding="latin-1", newline="") as report:
                    texts.append(report.read())
            edit_reports(texts)
            for path, text in zip(written, texts):
                with open(path, "w", encoding="latin-1", newline="") as report:
                    report.write(text)
        # The filling service takes buffer files named by a 16-digit
        # hexadecimal number, written under "_" + name first.
        for number, path in enumerate(written, 1):
            file_name = "%016X" % number
            shutil.move(path, os.path.join(buffer, "_" + file_name))
            os.rename(os.path.join(buffer, "_" + file_name), os.path.join(buffer, file_name))
        generated = time.monotonic()
        fill = dict(self.environment, VNT_FILL_DATABASE=database, VNT_FILL_USER=self.environment["VNT_DB_USER"],
                    VNT_FILL_PASSWORD=self.environment["VNT_DB_PASSWORD"])
        subprocess.run([self.tool("Tools", "StoreFill", "vntstorefill"), buffer, bad], env=fill,
                       capture_output=True, text=True, check=True)
        shutil.rmtree(folder, ignore_errors=True)
        return seeded - began, generated - seeded, time.monotonic() - generated

    def sign_action_site(self, database, actions=()):
        """The database's action-site masthead, signed under a root the
        server trusts (its anchor under etc/trust-anchors/actionsite, one
        per database, so that several databases verify side by side), and
        the custom actions given as (number, name) pairs, issued by admin
        and signed under the same root."""
        anchors = os.path.join(self.root, "etc", "trust-anchors", "actionsite")
        os.makedirs(anchors, exist_ok=True)
        masthead = os.path.join(self.root, "actionsite-masthead")
        arguments = [self.tool("WebReports", "Server", "vnttestmasthead"), masthead,
                     os.path.join(anchors, "root-%s.pem" % database)]
        for number, name in actions:
            arguments += ["--action", "%d:%s" % (number, name)]
        subprocess.run(arguments, env=dict(self.environment, VNT_FILL_DATABASE=database,
                                           VNT_FILL_USER=self.environment["VNT_DB_USER"],
                                           VNT_FILL_PASSWORD=self.environment["VNT_DB_PASSWORD"]),
                       capture_output=True, text=True, check=True)
        with open(masthead, encoding="latin-1") as text:
            literal = text.read().replace("'", "''")
        subprocess.run([self.tool("Tools", "DatabaseQuery", "vntdb"), "--database", database],
                       input="select update_adminfields('Masthead', '%s');\n" % literal, env=self.environment,
                       capture_output=True, text=True, check=True)

    def list_enterprise_database(self, name, database, enabled=True):
        """The database's entry in the server's remote-database list, and the
        data folders the sessions keep their files in."""
        for value_name, value in (("Name", name), ("DSNName", self.environment["VNT_DB_DSN"]),
                                  ("Username", self.environment["VNT_DB_USER"]), ("Password", ""),
                                  ("Database", database), ("Disable", "0" if enabled else "1")):
            self.registry(REMOTE_DATABASES + name, value_name, value)
        preferences = "HKLM\\SOFTWARE\\Vantrel\\Veroridira Dezovu\\VNTReports\\Preferences"
        for value_name, folder_name in (("Data Directory", "data"), ("Private Data Directory", "private")):
            path = os.path.join(self.root, folder_name)
            os.makedirs(path, exist_ok=True)
            self.registry(preferences, value_name, path)

    def enable_enterprise_database(self, name, enabled=True):
        """Switches a listed database on or off; the running server reads
        the list again once the settings store changed."""
        self.registry(REMOTE_DATABASES + name, "Disable", "0" if enabled else "1")

    def enterprise_sql(self, statement, index=0):
        return self.sql(statement, database=self.enterprise_databases[index])

    def trust_generated_site(self, index=0):
        """Signs the generated site's masthead under an enterprise root the
        server trusts (its anchor under etc/trust-anchors/enterprise), so
        that the server's session takes the site's Patchels. Call before
        start()."""
        url = self.enterprise_sql("select SiteURL from SITENAMEMAP where SiteID = 2", index)
        anchors = os.path.join(self.root, "etc", "trust-anchors", "enterprise")
        os.makedirs(anchors, exist_ok=True)
        masthead = os.path.join(self.root, "site-masthead-%d" % index)
        self.run([self.tool("WebReports", "Server", "vnttestmasthead"), masthead,
                  os.path.join(anchors, "site-%d.pem" % index), url])
        with open(masthead, encoding="latin-1") as text:
            literal = text.read().replace("'", "''")
        subprocess.run([self.tool("Tools", "DatabaseQuery", "vntdb"), "--database", self.enterprise_databases[index]],
                       input="update SITENAMEMAP set Masthead = '%s' where SiteID = 2;\n" % literal,
                       env=self.environment, capture_output=True, text=True, check=True)

    # ---- life ----
    def start(self, port=0, debug_log=True, create_database=True):
        """Starts the server on the port given (0: one the system picks; the
        WSDL then names port 0). Without debug_log the debug log is switched
        off (a benchmark's requests would write gigabytes of it). Without
        create_database the reporting database is named but not made."""
        self.install(port, debug_log, create_database)
        return self.launch()

    def install(self, port=0, debug_log=True, create_database=True):
        """What start() sets up before the server runs: the reporting
        database (unless create_database is false), the static files, the
        settings and the password file."""
        if create_database:
            self.run([self.tool("WebReports", "Data", "Db", "Setup", "vntreportingdbsetup"), "--database",
                      self.database, "--create-database"])
        www = os.path.join(self.root, "www")
        shutil.copytree(os.path.join(self.source, "WebReports", "Server", "wwwroot"), www)
        os.makedirs(os.path.join(www, "cgi-bin", "vntreports"), exist_ok=True)
        client = "HKLM\\Software\\Vantrel\\DoravavuveVorovu\\Settings\\Client"
        self.registry(client + "\\_WebReports_HTTPServer_HostName", "value", "127.0.0.1")
        self.registry(client + "\\_WebReports_HTTPServer_PortNumber", "value", str(port))
        self.registry(client + "\\_WebReports_HTTPServer_ServerRootPath", "value", www)
        self.status_log = os.path.join(self.root, "status.log")
        self.registry(client + "\\_WebReports_HTTPServer_LogFilePath", "value", self.status_log)
        reports = "HKLM\\SOFTWARE\\Vantrel\\Veroridira Dezovu\\VNTReports"
        database = "HKLM\\SOFTWARE\\Vantrel\\Veroridira Dezovu\\AggregateIngest"
        installer = "HKLM\\SOFTWARE\\Vantrel\\Veroridira Dezovu\\Installer"
        self.debug_log = os.path.join(self.root, "debug.log")
        self.registry(reports, "Path", os.path.join(www, "cgi-bin", "vntreports"))
        self.registry(reports, "LogPath", self.debug_log)
        self.registry(reports, "LogOn", "1" if debug_log else "0", "REG_DWORD")
        self.registry(reports + "\\Paths", "wsdl",
                      os.path.join(self.source, "WebReports", "Server", "RelevanceService.wsdl"))
        self.registry(database, "LocalDBDSN", self.environment["VNT_DB_DSN"])
        self.registry(database, "LocalDBDatabase", self.database)
        self.registry(database, "Username", self.environment["VNT_DB_USER"])
        # The password reaches the driver through a PostgreSQL password file.
        passfile = os.path.join(self.root, "pgpass")
        with open(os.open(passfile, os.O_CREAT | os.O_WRONLY, 0o600), "w") as out:
            out.write("%s:%s:*:%s:%s\n" % (self.environment["VNT_DB_HOST"], self.environment["VNT_DB_PORT"],
                                            self.environment["VNT_DB_USER"], self.environment["VNT_DB_PASSWORD"]))
        self.environment["PGPASSFILE"] = passfile
        self.registry(database, "Password", "")
        self.registry(installer, "Hostname", "127.0.0.1")

    def launch(self):
        """Starts the installed server and waits until it serves."""
        serving = r"HTTPServer: Run(?! Complete)"
        listening = r"Listening on port (\d+)"
        runs = len(log_matches(self.status_log, serving))
        ports = len(log_matches(self.status_log, listening))
        self.process, _ = start_service([self.tool("WebReports", "Server", "VNTWebReportsServer"), "-d"],
                                        self.environment, log=self.status_log)
        # This run's port (a restarted server's log holds the earlier ones
        # too); the set-up code comes after the port is bound, just before
        # the server takes its first request.
        port = wait_for_log(self.status_log, listening, "the web-reports server to listen", process=self.process,
                            count=ports + 1)
        wait_for_log(self.status_log, serving, "the web-reports server to serve", process=self.process,
                     count=runs + 1)
        self.port = int(port)
        self.url = "http://127.0.0.1:%d/" % self.port
        return self

    def restart(self):
        """Stops the server as a service is stopped (SIGTERM) and starts it
        again over the same installation and databases."""
        stop_process(self.process)
        return self.launch()

    def setup_code(self):
        """The first administrator's set-up code, from the status log."""
        with open(self.status_log, errors="replace") as log:
            found = re.findall(r"set-up code ([0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4})", log.read())
        return found[-1] if found else None

    def memory(self, field):
        """A memory field of the server's /proc status, in KiB (VmRSS, VmHWM)."""
        with open("/proc/%d/status" % self.process.pid) as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
        return 0

    def reset_memory_peak(self):
        """Sets the server's VmHWM back to its VmRSS."""
        with open("/proc/%d/clear_refs" % self.process.pid, "w") as clear:
            clear.write("5")

    def alive(self):
        return self.process is not None and self.process.poll() is None

    def stop(self):
        stop_process(self.process)
        try:
            for database in [self.database] + [name for name in self.enterprise_databases
                                               if name not in self.kept_databases]:
                self.run([self.tool("Tools", "DatabaseQuery", "vntdb"), "--database", self.environment["VNT_DB_NAME"],
                          "drop database if exists %s with (force)" % database], check=False)
        finally:
            shutil.rmtree(self.root, ignore_errors=True)


def form_token(page):
    """The anti-forgery token of a page's forms; None when it has none."""
    found = re.search(r'name="FormToken" value="([0-9a-f]{64})"', page)
    return found.group(1) if found else None
