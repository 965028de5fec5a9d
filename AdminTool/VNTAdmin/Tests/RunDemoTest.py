"""The demo deployment of scripts/run, made afresh up to the point where the
run says how to try it, with a build, an installation root, databases and
ports of the test's own (VNT_RUN_BUILD, VNT_RUN_ROOT, VNT_RUN_DATABASE,
VNT_RUN_REPORTING_DATABASE, VNT_ROOT_PORT, VNT_REPORTS_PORT, VNT_GATHER_PORT,
VNT_CONTENT_PORT). On the running deployment, as a first visitor of the web
reports would, the test creates the first administrator with the set-up
code the server printed, then checks the pages against the database: All
Patchels shows as many Patchels as the server database holds for the demo
content site, All Tasks and All Baselines the site's task and baseline, and
the database holds a result of each of the site's Patchels, tasks and
baselines from each of the run's four agents, and the values of its
analysis's properties, and the relevance page names the site's wizard (its
wizard file checked against the schema beside the run's web-reports
server). The commands the run prints to try from another shell work there
as printed, the diagnostics' database login among them, and the pages
wrote no web-reports debug log. Then an interrupt stops the
run, which says that its services stopped.

Before it, a run whose web-reports port another program's connection holds
as its own end (the port refuses connections, so only binding it shows it
taken); after it, a run on the same installation whose filling service
finds the buffer directory locked, as another filling service would hold
it. Each ends with a status other than 0, says nothing
of how to try it, and prints the failing service's reason last; the second
stops the services it had started first. The databases and folders are
removed whatever happens."""

import argparse
import fcntl
import html
import http.cookiejar
import os
import re
import secrets
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "Shared", "TestSupport",
                                "python"))
from vnttest.database import private_database_environment  # noqa: E402
from vnttest import waiting  # noqa: E402
from vnttest.ports import unused_port  # noqa: E402

READY = "Try it from another shell"
WAIT_SECONDS = 600
PASSWORD = "run-demo-7"

PATCHELS_SQL = ("select count(*) from EXTERNAL_OBJECT_DEFS o join SITENAMEMAP s on s.Sitename = o.Sitename "
                "where o.IsPatchel = 1 and s.SiteURL like '%%/sites/DemoContent' and %s")
VALUES_SQL = ("select count(*) from QUESTIONRESULTS r join SITENAMEMAP s on s.SiteID = r.SiteID "
              "where s.SiteURL like '%/sites/DemoContent'")
RESULTS_SQL = ("select count(*) from PATCHELRESULTS r join SITENAMEMAP s on s.SiteID = r.SiteID "
               "where s.SiteURL like '%/sites/DemoContent'")


class Reports:
    """The web-reports server over plain HTTP, with its own cookies."""

    def __init__(self, port):
        self.base = "http://127.0.0.1:%d/webreports" % port
        self.opener = urllib.request.build_opener(urllib.request.HTTPCookieProcessor(http.cookiejar.CookieJar()))

    def get(self, query=""):
        with self.opener.open(self.base + ("?" + query if query else ""), timeout=60) as answer:
            return answer.read().decode("latin-1")

    def create_first_administrator(self, code):
        token = re.search(r'name="FormToken" value="([0-9a-f]+)"', self.get()).group(1)
        fields = {"NewUserUsername": "admin", "NewUserPassword": PASSWORD, "NewUserPassword2": PASSWORD,
                  "SetupCode": code, "FormToken": token}
        with self.opener.open(self.base, urllib.parse.urlencode(fields).encode(), timeout=60) as answer:
            answer.read()

    def found(self, report_type, noun):
        page = self.get("page=CreateNewReport2&ReportType=" + report_type)
        counts = re.findall(r"\((\d+) %s found\." % noun, page)
        return int(counts[0]) if counts else None


def wait_for(condition, what):
    """The shared bounded wait, with the demo's longer bound (it builds and
    starts every service)."""
    return waiting.wait_for(condition, what, WAIT_SECONDS)


def failed_start(source, environment, what):
    """Runs scripts/run, which must fail: its status and what it printed."""
    run = subprocess.run([os.path.join(source, "scripts", "run")], cwd=source, env=environment,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=WAIT_SECONDS,
                         start_new_session=True)
    printed = run.stdout
    if run.returncode == 0 or READY in printed:
        sys.exit("scripts/run with %s did not fail at its start (status %d):\n%s" % (what, run.returncode, printed))
    return printed.rstrip("\n").split("\n")


def check_held_port(source, environment):
    """The run whose web-reports port a connection holds, before the port
    served anything (a connection the server closed would leave it in
    TIME_WAIT, which a bind without SO_REUSEADDR refuses)."""
    # A connection whose own end is the web-reports port: a connect to the
    # port is refused, and a bind of it fails.
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen()
    holder = socket.socket()
    holder.bind(("127.0.0.1", int(environment["VNT_REPORTS_PORT"])))
    holder.connect(listener.getsockname())
    # The run as the README gives it, which builds before it starts anything:
    # the held port is said before the build. The build tool on the path
    # only notes that it was called.
    tools = tempfile.mkdtemp(prefix="vnt-run-demo-tools-")
    called = os.path.join(tools, "cmake-called")
    with open(os.path.join(tools, "cmake"), "w") as cmake:
        cmake.write("#!/bin/sh\necho \"$@\" >>%s\nexit 1\n" % called)
    os.chmod(os.path.join(tools, "cmake"), 0o755)
    unbuilt = {name: value for name, value in environment.items() if name != "VNT_RUN_BUILD"}
    unbuilt["PATH"] = tools + os.pathsep + environment.get("PATH", os.defpath)
    try:
        lines = failed_start(source, unbuilt, "its web-reports port held by a connection")
    finally:
        holder.close()
        listener.close()
    built = os.path.exists(called)
    shutil.rmtree(tools, ignore_errors=True)
    expected = "Stop what holds it, or run with another port (VNT_REPORTS_PORT=...)."
    if lines[-1] != expected or "Port %s, for the web-reports server, cannot be bound" % (
            environment["VNT_REPORTS_PORT"]) not in lines[-2]:
        sys.exit("the run with a held port did not end saying so:\n%s" % "\n".join(lines))
    if built:
        sys.exit("the run with a held port built before it said so:\n%s" % "\n".join(lines))
    print("\n".join(lines))


def check_locked_buffer(source, environment):
    """The run whose filling service finds its buffer directory locked."""
    buffer = os.path.join(environment["VNT_RUN_ROOT"], "VNT Relay", "ReportIngestData", "BufferDir")
    descriptor = os.open(buffer, os.O_RDONLY | os.O_DIRECTORY)
    try:
        fcntl.flock(descriptor, fcntl.LOCK_EX | fcntl.LOCK_NB)
        lines = failed_start(source, environment, "its buffer directory locked")
    finally:
        os.close(descriptor)
    reason = "Another filling service is already working on the buffer directory %s" % buffer
    stopped = [n for n, line in enumerate(lines) if line.startswith("The services stopped.")]
    if reason not in lines[-1] or not stopped or stopped[-1] >= len(lines) - 2 or not any(
            line.startswith("The service ReportIngest ended with exit status 1") for line in lines[stopped[-1]:]):
        sys.exit("the run whose filling service could not start did not end with its reason:\n%s"
                 % "\n".join(lines))
    print("\n".join(lines))


def banner_lines(text):
    """The lines the run prints for another shell: those that set it up
    (export, source) and the commands to try, as printed."""
    start = text.index(READY)
    lines = [line.strip() for line in text[start:text.index("Ctrl-C stops the services", start)].splitlines()]
    lines = lines[next(n for n, line in enumerate(lines) if line.endswith("):")) + 1:]
    setup = [line for line in lines if line.startswith(("export ", "source "))]
    return setup, [line for line in lines if line and line not in setup]


def check_the_banners_shell(text):
    """Each command the run prints, other than the agents', run as printed
    in a new shell set up by the printed lines alone: the test's own
    settings of the installation and of the private PostgreSQL left out.
    The diagnostics' login check among them passes (before, the banner
    named scripts/db-env for the query only, and the check failed)."""
    setup, commands = banner_lines(text)
    fresh = {name: value for name, value in os.environ.items()
             if not name.startswith(("VNT_DB_", "ODBC", "PG")) and name not in ("VNT_INSTALL_ROOT", "LANG")}
    tried = [command for command in commands if "vntagents" not in command]
    if len(setup) != 2 or not any("VNTDiagnostics" in command for command in tried):
        sys.exit("the run names no shell set-up or no diagnostics:\n%s" % text[text.index(READY):])
    for command in tried:
        result = subprocess.run(["bash", "-c", "\n".join(["set -e"] + setup + [command])], env=fresh,
                                capture_output=True, text=True, timeout=WAIT_SECONDS)
        if "VNTDiagnostics" in command:
            if "PASSED  Services Log Into Their Databases: Test succeeded" not in result.stdout:
                sys.exit("the diagnostics' login check failed in the shell the run sets up:\n%s%s"
                         % (result.stdout, result.stderr))
        elif result.returncode != 0:
            sys.exit("%s failed in the shell the run sets up:\n%s%s" % (command, result.stdout, result.stderr))


def check_diagnostics_and_a_second_database(build, environment, login, database, reports):
    """On the running demo, as its reader would from another shell: the
    diagnostics' login check reads the password file the services read
    (not this shell's own); and a second database listed among the
    web-reports server's databases without a deployment is named with its
    way out, with the build's own vntreg, which run as printed removes it."""
    # The private PostgreSQL's data source, as scripts/run gives its
    # services, and no password file of this shell's own.
    shell = {name: value for name, value in login.items() if name != "PGPASSFILE"}
    shell["VNT_INSTALL_ROOT"] = environment["VNT_RUN_ROOT"]
    diagnostics = subprocess.run([os.path.join(build, "Diagnostics", "Application", "VNTDiagnostics"), "--text"],
                                 env=shell, capture_output=True, text=True, timeout=WAIT_SECONDS)
    if "PASSED  Services Log Into Their Databases: Test succeeded" not in diagnostics.stdout:
        sys.exit("the diagnostics' login check failed on the running demo:\n%s%s" % (diagnostics.stdout,
                                                                                     diagnostics.stderr))
    second = database + "_second"
    listed = subprocess.run([os.path.join(build, "AdminTool", "VNTAdmin", "VNTAdmin"), "upgrade", "--dsn",
                             login["VNT_DB_DSN"], "--database", second, "--user", login["VNT_DB_USER"],
                             "--password-file", os.path.join(login["VNT_DB_DIR"], "superuser-password"), "--yes",
                             "--create-database", "--list-in-web-reports"], env=shell,
                            capture_output=True, text=True, timeout=WAIT_SECONDS)
    if listed.returncode != 0:
        sys.exit("the second database could not be listed:\n%s%s" % (listed.stdout, listed.stderr))

    def line():
        page = html.unescape(re.sub(r"<[^>]+>", " ", reports.get("page=ViewErrors")))
        return next((text for text in page.splitlines() if "'%s' has not been initialized" % second in text), None)
    said = wait_for(line, "the line of the second database on View Errors")
    vntreg = os.path.join(os.path.abspath(build), "Tools", "SettingsTool", "vntreg")
    removal = re.search(r"or (%s delete '[^']+')\)" % re.escape(vntreg), said)
    if "serves the action site of the database '%s'" % database not in said or not removal:
        sys.exit("the line of a database without a deployment names no way out with the build's programs:\n" + said)
    removed = subprocess.run(["bash", "-c", removal.group(1)], env=shell, capture_output=True, text=True,
                             timeout=WAIT_SECONDS)
    if removed.returncode != 0:
        sys.exit("the removal printed for the second database failed:\n%s%s" % (removed.stdout, removed.stderr))
    wait_for(lambda: second not in reports.get("page=ViewErrors"), "the second database gone from View Errors")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    arguments = parser.parse_args()

    work = tempfile.mkdtemp(prefix="vnt-run-demo-")
    database = "demo_" + secrets.token_hex(5)
    reports_port = unused_port()
    environment = dict(os.environ)
    environment.update({
        "VNT_RUN_BUILD": os.path.abspath(arguments.build),
        "VNT_RUN_ROOT": os.path.join(work, "root"),
        "VNT_RUN_DATABASE": database,
        "VNT_RUN_REPORTING_DATABASE": database + "_reports",
        "VNT_ROOT_PORT": str(unused_port()),
        "VNT_REPORTS_PORT": str(reports_port),
        "VNT_CONTENT_PORT": str(unused_port()),
        "VNT_GATHER_PORT": str(unused_port()),
    })
    database_environment = private_database_environment(arguments.source)
    query = os.path.join(arguments.build, "Tools", "DatabaseQuery", "vntdb")

    def sql(statement):
        return subprocess.run([query, "--database", database, "--no-header", statement], env=database_environment,
                              capture_output=True, text=True, check=True).stdout.strip()

    check_held_port(arguments.source, environment)
    output_path = os.path.join(work, "run.out")
    output = open(output_path, "w+")
    run = subprocess.Popen([os.path.join(arguments.source, "scripts", "run"), "--fresh"], cwd=arguments.source,
                           env=environment, stdout=output, stderr=subprocess.STDOUT, start_new_session=True)

    def printed():
        with open(output_path, errors="replace") as text:
            return text.read()

    try:
        wait_for(lambda: READY in printed() or run.poll() is not None, "the run to say how to try it")
        if run.poll() is not None:
            sys.exit("scripts/run ended with status %s before it was ready:\n%s" % (run.returncode, printed()))
        text = printed()
        gathered = re.search(r"gathered version 1 of \S+/sites/DemoContent: (\d+) Patchels, tasks and baselines, "
                             r"1 analysis$", text, re.MULTILINE)
        if not gathered or not re.search(r"^4 reports taken$", text, re.MULTILINE):
            sys.exit("the agents did not gather the demo content site and report on it:\n%s" % text)
        log = os.path.join(environment["VNT_RUN_ROOT"], "var", "log", "VNTWebReportsServer.log")

        def setup_code():
            try:
                with open(log, errors="replace") as status:
                    codes = re.findall(r"set-up code ([0-9a-f]{4}(?:-[0-9a-f]{4}){3})", status.read())
            except OSError:
                return None
            return codes[-1] if codes else None

        reports = Reports(reports_port)
        code = wait_for(setup_code, "the web-reports server's set-up code")
        # The code comes once the server listens, so whoever waits for it
        # finds a server that serves.
        with open(log, errors="replace") as status:
            text = status.read()
        if text.find("WebReportsServer: Listening on port %d" % reports_port) < 0 or text.find(
                "WebReportsServer: Listening on port %d" % reports_port) > text.find("set-up code " + code):
            sys.exit("the web-reports server wrote its set-up code before it listened:\n%s" % text[-3000:])
        reports.create_first_administrator(code)

        # The pages against the database, once the site loader, the filling
        # service and the server's refresh have caught up.
        patchels = wait_for(lambda: int(sql(PATCHELS_SQL % "convert_from(o.Fields, 'UTF8') not like "
                                                           "'%<Name>Patchel Type</Name>%'")),
                            "the site loader to load the content site")
        wait_for(lambda: reports.found("tf", "Patchels") == patchels,
                 "All Patchels to show the %d Patchels of the database" % patchels)
        for report_type, noun, kind in (("tl", "Task", "Task"), ("bl", "Baseline", "Baseline")):
            held = int(sql(PATCHELS_SQL % ("convert_from(o.Fields, 'UTF8') like '%%<Contents>%s</Contents>%%'"
                                           % kind)))
            if held != 1:
                sys.exit("the database holds %d %ss of the content site, not 1" % (held, kind))
            wait_for(lambda: reports.found(report_type, noun) == held, "the %s list to show the site's %s"
                     % (noun, noun))
        # The analysis is no Patchel of the results: its properties' values
        # are results of their own.
        everything = int(sql(PATCHELS_SQL % "convert_from(o.Fields, 'UTF8') not like "
                                            "'%<Contents>Analysis</Contents>%'"))
        if everything != int(gathered.group(1)):
            sys.exit("the database holds %d Patchels, tasks and baselines of the content site, the agents gathered %s"
                     % (everything, gathered.group(1)))
        wait_for(lambda: int(sql(RESULTS_SQL)) == 4 * everything,
                 "a result of each of the %d Patchels, tasks and baselines from each agent" % everything)
        wait_for(lambda: int(sql(VALUES_SQL)) == 4 * 3, "the values of the analysis's three properties from each agent")
        wizards = "page=EvaluateRelevance&expr=" + urllib.parse.quote(
            '(name of it & " / " & dashboard id of it) of vnt wizards')
        wait_for(lambda: "Demo Status Wizard / DemoStatus" in reports.get(wizards),
                 "the relevance page to name the content site's wizard")

        check_diagnostics_and_a_second_database(arguments.build, environment, database_environment, database, reports)
        check_the_banners_shell(printed())
        # The web-reports debug log, which nothing bounds, is off in the
        # demo as in the package: its pages above wrote none.
        debug_log = os.path.join(environment["VNT_RUN_ROOT"], "var", "log", "WebReportsDebug.log")
        if os.path.exists(debug_log) and os.path.getsize(debug_log) > 0:
            sys.exit("the demo wrote the web-reports debug log (%d bytes)" % os.path.getsize(debug_log))

        os.killpg(run.pid, signal.SIGINT)
        run.wait(timeout=120)
        if "The services stopped." not in printed():
            sys.exit("the run did not say that its services stopped:\n%s" % printed()[-3000:])
        print(printed())
        check_locked_buffer(arguments.source, environment)
    finally:
        if run.poll() is None:
            os.killpg(run.pid, signal.SIGTERM)
            try:
                run.wait(timeout=120)
            except subprocess.TimeoutExpired:
                os.killpg(run.pid, signal.SIGKILL)
                run.wait()
        output.close()
        for name in (database, database + "_reports", database + "_second"):
            subprocess.run([query, "--database", "postgres", "drop database if exists %s with (force)" % name],
                           env=database_environment, capture_output=True, check=False)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
