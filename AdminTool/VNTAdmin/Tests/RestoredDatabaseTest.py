#!/usr/bin/env python3
"""The server database restored from a backup under a running deployment,
each way a PostgreSQL administrator restores one: a dump restored in place
(pg_restore --clean --if-exists), a dump restored into a new database, the
whole cluster copied back from its files, and a point-in-time recovery to a
restore point. The deployment is the one the administrator's road of
AdminTool/README.md makes (its blocks up to the start of the services),
on a PostgreSQL cluster of the test's own, so that it can be stopped and
copied; two simulated agents hold the action site and hear its
notifications.

Each walk: the backup; an action made after it, which the agents gather and
report as fixed; the restore; then the next action. It must get an
identifier never handed out before, a site version whose version vector is
past every one the agents heard of (the mirror serves it, the
notification announces it), which the agents gather without the lost
action; and their results show under the new action only.

Usage: RestoredDatabaseTest.py --build DIR --source DIR"""

import os
import re
import secrets
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest
import urllib.parse
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "Shared", "TestSupport", "python"))
sys.path.insert(0, HERE)
from AdministratorsRoadTest import road_blocks  # noqa: E402
from vnttest.database import private_database_environment  # noqa: E402
from vnttest.ports import unused_port  # noqa: E402
from vnttest.results import suite_arguments, suite_status  # noqa: E402
from vnttest.waiting import wait_for  # noqa: E402

ARGUMENTS = None
TIME_LIMIT = 300
PG_BIN = os.environ.get("VNT_PG_BINDIR", "/usr/lib/postgresql/15/bin")
AGENTS = ("127.1.0.1", "127.1.0.2")
# The road's blocks up to the one that starts the services and installs.
ROAD_BLOCKS = 6


def versions_of(listing):
    """The Source-versions of a listing as a tuple to compare (trailing
    zeros dropped), () when it names none."""
    found = re.search(rb"^Source-versions: *([0-9, ]*)\r?$", listing, re.MULTILINE)
    numbers = [int(n) for n in re.split(rb"[ ,]+", found.group(1).strip())] if found else []
    while numbers and numbers[-1] == 0:
        numbers.pop()
    return tuple(numbers)


class Cluster:
    """The test's own PostgreSQL cluster, made and started by scripts/db-start
    with its WAL archived, so that the test can stop it, copy it back and
    recover it to a point."""

    def __init__(self, work):
        self.folder = os.path.join(work, "postgres")
        # The WAL archive, the dumps and the base backup: the cluster's
        # account writes them.
        self.archive = os.path.join(work, "wal-archive")
        self.files = os.path.join(work, "backups")
        os.makedirs(self.archive)
        os.makedirs(self.files)
        os.environ.update({"VNT_DB_DIR": self.folder, "VNT_DB_PORT": str(unused_port()), "VNT_DB_FSYNC": "off"})
        self.start()
        self.environment = private_database_environment(ARGUMENTS.source)
        self.environment["PGPASSWORD"] = self.environment["VNT_DB_PASSWORD"]
        self.data = os.path.join(self.folder, "data")
        if os.getuid() == 0:
            for folder in (self.archive, self.files):
                shutil.chown(folder, self.environment["VNT_DB_OS_USER"], self.environment["VNT_DB_OS_USER"])
        with open(os.path.join(self.data, "postgresql.conf"), "a") as conf:
            conf.write("archive_mode = on\narchive_command = 'cp %%p %s/%%f'\n" % self.archive)
        self.stop()
        self.start()

    def script(self, name):
        run = subprocess.run([os.path.join(ARGUMENTS.source, "scripts", name)], capture_output=True, text=True,
                             timeout=TIME_LIMIT)
        assert run.returncode == 0, run.stdout + run.stderr

    def start(self):
        self.script("db-start")

    def stop(self):
        self.script("db-stop")

    def as_server(self, *arguments):
        """A PostgreSQL program run as the cluster's own account."""
        prefix = ["runuser", "-u", self.environment["VNT_DB_OS_USER"], "--"] if os.getuid() == 0 else []
        run = subprocess.run(prefix + list(arguments), env=self.environment, capture_output=True, text=True,
                             timeout=TIME_LIMIT)
        assert run.returncode == 0, "%s: %s%s" % (arguments, run.stdout, run.stderr)
        return run.stdout

    def client(self, program, *arguments):
        return self.as_server(os.path.join(PG_BIN, program), "-h", self.environment["VNT_DB_SOCKET_DIR"], "-p",
                              self.environment["VNT_DB_PORT"], "-U", self.environment["VNT_DB_USER"],
                              *arguments)

    def sql(self, database, statement):
        return self.client("psql", "-X", "-tA", "-v", "ON_ERROR_STOP=1", "-d", database, "-c", statement).strip()

    def copy_data(self, source, target):
        """The data folder copied whole, its owner and modes kept."""
        shutil.rmtree(target, ignore_errors=True)
        subprocess.run(["cp", "-a", source, target], check=True, timeout=TIME_LIMIT)


class Deployment:
    """The road's deployment with its services running, and the simulated
    agents' notifications."""

    def __init__(self):
        self.work = tempfile.mkdtemp(prefix="vnt-restored-")
        # The cluster's own account reaches its folders below.
        os.chmod(self.work, 0o755)
        self.cluster = Cluster(self.work)
        self.database = "restored_" + secrets.token_hex(4)
        self.deployment = os.path.join(self.work, "deployment")
        self.ports = {name: unused_port() for name in ("root_port", "udp_port", "reports_port", "content_port")}
        self.environment = dict(self.cluster.environment, bin=os.path.abspath(ARGUMENTS.build),
                                deployment=self.deployment, database=self.database,
                                **{name: str(port) for name, port in self.ports.items()})
        self.notifications = []
        for address in AGENTS:
            listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            listener.bind((address, self.ports["udp_port"]))
            listener.setblocking(False)
            self.notifications.append(listener)
        blocks = road_blocks(os.path.join(ARGUMENTS.source, "AdminTool", "README.md"))[:ROAD_BLOCKS]
        self.road = subprocess.Popen(["bash", "-c", "set -euo pipefail\n" + "\n".join(blocks)],
                                     cwd=ARGUMENTS.source, env=self.environment, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True, start_new_session=True)
        output, _ = self.road.communicate(timeout=TIME_LIMIT)
        assert self.road.returncode == 0, output
        root = os.path.join(self.deployment, "root")
        self.run_environment = dict(self.environment, VNT_INSTALL_ROOT=root, PGPASSFILE=os.path.join(root, "pgpass"))
        self.database_options = ["--dsn", self.environment["VNT_DB_DSN"], "--database", self.database, "--user",
                                 self.environment["VNT_DB_USER"], "--password-file",
                                 os.path.join(self.cluster.folder, "superuser-password")]
        with open(os.path.join(self.deployment, "hello.sh"), "w") as script:
            script.write("echo hello\n")
        self.received = []

    def program(self, *parts):
        return os.path.join(ARGUMENTS.build, *parts)

    def run(self, arguments):
        run = subprocess.run(arguments, env=self.run_environment, capture_output=True, text=True, timeout=TIME_LIMIT)
        assert run.returncode == 0, "%s: %s%s" % (arguments, run.stdout, run.stderr)
        return run.stdout

    def action(self, name):
        """An action signed with the administrator's key and propagated; its
        identifier and what the run said."""
        keys = os.path.join(self.deployment, "admin-keys")
        said = self.run([self.program("AdminTool", "VNTAdmin", "VNTAdmin"), "action"] + self.database_options +
                        ["--operator", "admin", "--key", os.path.join(keys, "publisher.pvk"), "--certificate",
                         os.path.join(keys, "publisher.crt"), "--key-password-file",
                         os.path.join(self.deployment, "pki", "admin-password"), "--name", name, "--script",
                         os.path.join(self.deployment, "hello.sh"), "--relevance", "true"])
        found = re.search(r'^Action (\d+) "%s" is signed and propagated\.$' % re.escape(name), said, re.MULTILINE)
        assert found, said
        return int(found.group(1)), said

    def agents(self):
        """The two agents gather the action site into the folder they keep
        (as agents keep what they hold) and report every action of it as
        fixed; the identifiers of the version they gathered."""
        said = self.run([self.program("ReportIngest", "Testing", "vntagents"), "--server",
                         "http://127.0.0.1:%d" % self.ports["root_port"], "--udp-port", str(self.ports["udp_port"]),
                         "--count", str(len(AGENTS)), "--masthead", os.path.join(self.deployment, "ActionSite.apxm"),
                         "--gather-folder", os.path.join(self.deployment, "agents"), "--reports"])
        found = re.search(r"^gathered version (\d+) of \S+/actionsite: \d+ actions(?: \(([0-9, ]*)\))?$", said,
                          re.MULTILINE)
        assert found, said
        assert "%d reports taken" % len(AGENTS) in said, said
        return {int(n) for n in (found.group(2) or "").split(", ") if n}

    def query(self, statement):
        return self.cluster.sql(self.database, statement)

    def wait_for_results(self, action):
        """Until the filling service filed both agents' results of the
        action as fixed."""
        wait_for(lambda: self.query("select count(*) from ACTIONRESULTS where ActionID = %d and State = 3" % action)
                 == str(len(AGENTS)), "both agents' results of action %d" % action, process=None,
                 retry_on=(AssertionError,))

    def served_listing(self):
        """The action site's listing as the root server's gather mirror
        serves it to agents."""
        url = "http://127.0.0.1:%d/cgi-bin/vivazododuvo/VNTGatherMirror.exe?url=%s" % (
            self.ports["root_port"],
            urllib.parse.quote("http://127.0.0.1:%d/cgi-bin/vngather.exe/actionsite" % self.ports["root_port"],
                               safe=""))
        request = urllib.request.Request(url, headers={"User-Agent": "Vantrel Agent 9.5.0"})
        with urllib.request.urlopen(request, timeout=60) as reply:
            return reply.read()

    def drain_notifications(self):
        """The notifications the agents heard since the last call, as
        (type, argument) pairs."""
        heard = []
        for listener in self.notifications:
            while True:
                try:
                    packet = listener.recv(64)
                except BlockingIOError:
                    break
                if packet.startswith(b"VNT1") and packet.endswith(b"DONE") and len(packet) in (21, 25):
                    heard.append((int.from_bytes(packet[9:13], "big"), int.from_bytes(packet[13:17], "big")))
        self.received += heard
        return heard

    def remove(self):
        try:
            os.killpg(self.road.pid, 15)
        except ProcessLookupError:
            pass
        for listener in self.notifications:
            listener.close()
        try:
            self.cluster.stop()
        finally:
            shutil.rmtree(self.work, ignore_errors=True)


class RestoredDatabaseTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deployment = Deployment()
        cls.addClassCleanup(cls.deployment.remove)
        deployment = cls.deployment
        first, _ = deployment.action("Before any backup")
        assert first in deployment.agents()
        deployment.wait_for_results(first)
        cls.handed_out = {first}
        cls.served_versions = {versions_of(deployment.served_listing())}

    def walk(self, kind, backup, restore):
        deployment = self.deployment
        backup()
        deployment.drain_notifications()
        lost, _ = deployment.action("After the backup: " + kind)
        self.handed_out.add(lost)
        self.assertIn(lost, deployment.agents())
        deployment.wait_for_results(lost)
        self.served_versions.add(versions_of(deployment.served_listing()))
        # What the agents heard of the lost action's version, among it.
        wait_for(deployment.drain_notifications, "the notification of action %d's version" % lost)
        heard_before = set(deployment.received)

        restore()
        self.assertEqual(deployment.query("select count(*) from ACTION_DEFS where ID = %d" % lost), "0",
                         "the restore took the database back to the backup")
        new, said = deployment.action("After the restore: " + kind)
        print("%s: the action after the backup got %d, the next after the restore %d; the mirror served %s before"
              % (kind, lost, new, max(self.served_versions)), flush=True)
        self.assertNotIn(new, self.handed_out, "a restored database hands out an identifier again")
        self.assertRegex(said, r"(?m)^The server database was (behind the sites its root server serves .*: it was "
                               r"restored from an older backup|restored from a backup into another database)",
                         "the run says it found the database restored")
        self.handed_out.add(new)

        # The version reaches the agents: the mirror serves a version vector
        # past every one served before, the agents hear of it as of a
        # version they never heard of, and gather it without the lost action.
        served = wait_for(lambda: max(self.served_versions) < versions_of(deployment.served_listing()),
                          "the mirror serving a version past %s" % (max(self.served_versions),))
        self.assertTrue(served)
        self.served_versions.add(versions_of(deployment.served_listing()))
        heard = wait_for(lambda: [pair for pair in deployment.drain_notifications() if pair not in heard_before],
                         "a notification of the new version")
        self.assertTrue(heard)
        gathered = deployment.agents()
        self.assertIn(new, gathered)
        self.assertNotIn(lost, gathered)

        # Their results show under the new action, and under no other.
        deployment.wait_for_results(new)
        self.assertEqual(deployment.query("select count(*) from ACTIONRESULTS where ActionID = %d" % lost), "0")
        self.assertEqual(deployment.query("select count(*) from ACTIONRESULTS r where not exists "
                                          "(select 1 from ACTION_DEFS a where a.ID = r.ActionID)"), "0")

    def test_a_a_dump_restored_in_place(self):
        deployment = self.deployment
        dump = os.path.join(deployment.cluster.files, "in-place.dump")
        self.walk("in place",
                  lambda: deployment.cluster.client("pg_dump", "-Fc", "-f", dump, "-d", deployment.database),
                  lambda: deployment.cluster.client("pg_restore", "--clean", "--if-exists", "-d", deployment.database,
                                                    dump))

    def test_b_a_dump_restored_into_a_new_database(self):
        deployment = self.deployment
        dump = os.path.join(deployment.cluster.files, "new-database.dump")

        def restore():
            deployment.cluster.client("dropdb", "--force", deployment.database)
            deployment.cluster.client("createdb", deployment.database)
            deployment.cluster.client("pg_restore", "-d", deployment.database, dump)
        self.walk("into a new database",
                  lambda: deployment.cluster.client("pg_dump", "-Fc", "-f", dump, "-d", deployment.database), restore)

    def test_c_the_whole_cluster_copied_back_from_its_files(self):
        cluster = self.deployment.cluster
        copy = os.path.join(self.deployment.work, "data-copy")

        def backup():
            cluster.stop()
            cluster.copy_data(cluster.data, copy)
            cluster.start()

        def restore():
            cluster.stop()
            cluster.copy_data(copy, cluster.data)
            cluster.start()
        self.walk("the whole cluster from files", backup, restore)

    def test_d_a_point_in_time_recovery(self):
        cluster = self.deployment.cluster
        base = os.path.join(cluster.files, "base-backup")

        def backup():
            cluster.client("pg_basebackup", "-D", base, "-c", "fast")
            cluster.sql("postgres", "select pg_create_restore_point('before the lost action')")
            segment = cluster.sql("postgres", "select pg_walfile_name(pg_switch_wal())")
            wait_for(lambda: os.path.exists(os.path.join(cluster.archive, segment)),
                     "the archive of the restore point's WAL segment " + segment)

        def restore():
            cluster.stop()
            cluster.copy_data(base, cluster.data)
            with open(os.path.join(cluster.data, "postgresql.auto.conf"), "a") as conf:
                conf.write("restore_command = 'cp %s/%%f %%p'\nrecovery_target_name = 'before the lost action'\n"
                           "recovery_target_action = 'promote'\n" % cluster.archive)
            open(os.path.join(cluster.data, "recovery.signal"), "w").close()
            cluster.start()
        self.walk("a point-in-time recovery", backup, restore)


if __name__ == "__main__":
    ARGUMENTS, rest = suite_arguments()
    sys.exit(suite_status(rest))
