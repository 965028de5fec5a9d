"""The server every page benchmark measures, started the same way: a kept
deployment of the size asked for (bench_deployment.py) listed but switched
off; VNTWebReportsServer of its own on VNT_BENCH_SERVER_CPUS, its debug log
and its timed refreshes off (a refresh comes only when a benchmark asks for
one); the first administrator and a user restricted by a saved filter
(bench_checks.RESTRICTING_PROPERTY); the resident memory noted, the
database switched on and the load timed until the pages show what the
database holds; then the memory per result beside PostgreSQL's size of the
same rows. Free memory and disk are watched meanwhile (bench_support.py)."""

import time

import bench_deployment
from bench_checks import RESTRICTING_PROPERTY, RESTRICTING_VALUE, Truth, check_all_computers, check_all_patchels
from bench_support import (MachineWatch, conditions, create_restricted_user, fetch, kill_process,
                           log_in_first_administrator, pin_server, process_memory_kb)
from webreports_deployment import Deployment

DATABASE_NAME = "Main"
RESTRICTED_USER = "relays"
AGGREGATE_KEY = "HKLM\\SOFTWARE\\Vantrel\\Veroridira Dezovu\\AggregateIngest"


def add_arguments(parser, computers=10000, patchels=1000):
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--seconds", type=int, default=10)
    parser.add_argument("--connections", type=int, default=16)
    parser.add_argument("--computers", type=int, default=computers)
    parser.add_argument("--patchels", type=int, default=patchels)
    parser.add_argument("--rebuild", action="store_true", help="build the kept deployment again")
    parser.add_argument("--drop", action="store_true", help="drop the kept deployment at the end")


class BenchServer:
    """The started and loaded server, as a context: url, cookies and truths
    by user ("admin" and RESTRICTED_USER), the deployment, its database and
    record, the load's seconds and the memory figures."""

    def __init__(self, arguments):
        self.arguments = arguments
        self.deployment = Deployment(arguments.build, arguments.source)
        self.watch = MachineWatch(self.deployment.environment["VNT_DB_DIR"], bench_deployment.tablespace_folder(),
                                  self.deployment.root)
        self.database = None

    def __enter__(self):
        self.watch.__enter__()
        self.watch.stops.append(lambda: kill_process(self.deployment.process))
        try:
            self._start()
        except BaseException as error:
            self.__exit__(type(error), error, None)
            raise
        return self

    def __exit__(self, kind, error, trace):
        try:
            self.deployment.stop()
            if self.arguments.drop and self.database:
                bench_deployment.drop_database(self.deployment, self.database)
        finally:
            self.watch.__exit__(kind, error, trace)
        # A failure that the watch caused says why.
        if kind is not None and self.watch.reason:
            raise RuntimeError("the benchmark stopped: " + self.watch.reason) from error

    def _start(self):
        arguments, deployment = self.arguments, self.deployment
        print("conditions: " + conditions(), flush=True)
        self.database, self.record = bench_deployment.prepare(deployment, self.watch, arguments.computers,
                                                              arguments.patchels, arguments.rebuild, DATABASE_NAME,
                                                              enabled=False)
        print("deployment %s: %s" % (self.database, bench_deployment.describe(self.record)), flush=True)
        deployment.registry(AGGREGATE_KEY, "RefreshSeconds", "86400")
        deployment.start(debug_log=False)
        pin_server(deployment.process)
        self.url = deployment.url
        self.cookies = {"admin": log_in_first_administrator(self.url, deployment.setup_code())}
        self.cookies[RESTRICTED_USER] = create_restricted_user(self.url, self.cookies["admin"], RESTRICTED_USER,
                                                               "Relays", RESTRICTING_PROPERTY, RESTRICTING_VALUE)
        self.truths = {"admin": Truth(deployment, self.database, False),
                       RESTRICTED_USER: Truth(deployment, self.database, True)}
        before_kb = process_memory_kb(deployment.process.pid, "VmRSS")
        started = time.monotonic()
        deployment.enable_enterprise_database(DATABASE_NAME)
        self.load_seconds = self.wait_for_load(started)
        print("the server loaded the deployment in %.1f s (until the pages showed its counts)" % self.load_seconds,
              flush=True)
        self.memory = self.memory_figures(before_kb)

    def wait_for_load(self, started, timeout=3600):
        """Waits until every database is loaded and the pages show what the
        database holds (All Computers every computer, All Patchels the first
        Patchels' counts); gives the seconds from the start."""
        cookie, truth = self.cookies["admin"], self.truths["admin"]
        computers = self.url + "webreports?page=CreateNewReport2&ReportType=sc"
        patchels = self.url + "webreports?page=CreateNewReport2&ReportType=tf"
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.watch.raise_if_stopped()
            if not self.deployment.alive():
                raise RuntimeError("the server ended while loading")
            try:
                if fetch(self.url + "webreports?page=RefreshStoreOnly", cookie).strip().endswith(b"1") and \
                        not check_all_computers(fetch(computers, cookie), truth, {}) and \
                        not check_all_patchels(fetch(patchels, cookie), truth, {}):
                    return time.monotonic() - started
            except OSError:
                pass
            time.sleep(2)
        raise RuntimeError("the pages did not show the database's counts within %d s" % timeout)

    def memory_figures(self, before_kb):
        pid = self.deployment.process.pid
        after_kb = process_memory_kb(pid, "VmRSS")
        peak_kb = process_memory_kb(pid, "VmHWM")
        total, heap, rows = self.deployment.sql(
            "select pg_total_relation_size('patchelresults'), pg_relation_size('patchelresults'), count(*) from "
            "PATCHELRESULTS", database=self.database).split("\t")
        rows = int(rows)
        figures = {"before": before_kb, "after": after_kb, "peak": peak_kb, "rows": rows,
                   "server": (after_kb - before_kb) * 1024.0 / rows, "postgres": int(total) / rows,
                   "heap": int(heap) / rows, "postgres MB": int(total) // (1024 * 1024)}
        print("memory: " + describe_memory(figures), flush=True)
        return figures

    def figures(self):
        """The lines of the deployment, its load and its memory."""
        arguments = self.arguments
        return ["deployment: %s computers with %s Patchel results each (%s results), %s"
                % ("{:,}".format(arguments.computers), "{:,}".format(arguments.patchels),
                   "{:,}".format(self.memory["rows"]), bench_deployment.describe(self.record)),
                "load: %.1f s until the pages showed the database's counts" % self.load_seconds,
                "memory: " + describe_memory(self.memory)]


def describe_memory(figures):
    return ("the server %.0f bytes a result (%d MB resident after the load, %d MB before, peak %d MB); "
            "PostgreSQL %.0f bytes a row with its indexes (%d MB), %.0f in the table alone"
            % (figures["server"], figures["after"] // 1024, figures["before"] // 1024, figures["peak"] // 1024,
               figures["postgres"], figures["postgres MB"], figures["heap"]))
