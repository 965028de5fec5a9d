"""The benchmarks' enterprise databases, kept on the private PostgreSQL
between runs: one named database per size ("vntbench_<computers>x<Patchels>"),
filled through the filling service's passes with the generated reports of
that many computers (IDs from 1000), each carrying a result of every
Patchel of the generated site; the Patchels' severities spread over
Critical, Important, Moderate and Low (ID mod 4), so that the Overview has
top issues; one sample of the relevant-issue counts; the index by Patchel a
database administrator would create for the pages' SQL (the primary key
already leads with ComputerID); statistics gathered. The database's comment
records its size, its result count and how long each step took; a database
whose comment does not say it is complete, or that no longer holds its
results, is built again.

Filling a database of 100,000 computers with 200 results each through the
passes takes minutes, not hours, so the benchmark fills every size that way
rather than copying rows into the tables behind the filling service's
back.

VNT_BENCH_TABLESPACE names a folder (a tmpfs, say, where the disk of the
private PostgreSQL is short) for a tablespace that the kept databases are
made in; their Patchel results are then an unlogged table, so that neither
the fill nor the refresh rounds write the results into the write-ahead log
on that disk (a crash of PostgreSQL empties the table, and the next run
builds the database again)."""

import json
import os
import shutil
import subprocess
import time

SEVERITIES = ("Critical", "Important", "Moderate", "Low")
FIELD_COUNT = "<Fields><Name>__FieldCount</Name><Number>0</Number><Contents>%d</Contents></Fields>"
# On-disk size of one Patchel result with its indexes, and of one computer's
# other rows, both measured on filled databases (with room to spare).
BYTES_PER_RESULT = 200
BYTES_PER_COMPUTER = 20000
TABLESPACE = "vntbench_space"


def kept_name(computers, patchels):
    return "vntbench_%dx%d" % (computers, patchels)


def tablespace_folder():
    return os.environ.get("VNT_BENCH_TABLESPACE") or None


def server_sql(deployment, statement):
    return deployment.sql(statement, database=deployment.environment["VNT_DB_NAME"])


def database_comment(deployment, database):
    """The database's comment as a dictionary, None when the database does
    not exist ({} when its comment is no record of a completed build)."""
    text = server_sql(deployment, "select shobj_description(oid, 'pg_database') from pg_database where datname = '%s'"
                      % database)
    if not text:
        return None
    try:
        record = json.loads(text)
    except ValueError:
        return {}
    return record if isinstance(record, dict) else {}


def holds_its_results(deployment, database, record):
    try:
        return int(deployment.sql("select count(*) from PATCHELRESULTS", database=database)) == record.get("results")
    except (subprocess.CalledProcessError, ValueError):
        return False


def drop_database(deployment, database):
    server_sql(deployment, "drop database if exists %s with (force)" % database)
    # The tablespace goes with its last database.
    if tablespace_folder() and not server_sql(
            deployment, "select 1 from pg_database d join pg_tablespace t on t.oid = d.dattablespace "
            "where t.spcname = '%s'" % TABLESPACE):
        server_sql(deployment, "drop tablespace if exists %s" % TABLESPACE)


def ensure_tablespace(deployment):
    """The tablespace in VNT_BENCH_TABLESPACE's folder, made when missing
    (the folder belongs to PostgreSQL's own user)."""
    folder = tablespace_folder()
    if server_sql(deployment, "select count(*) from pg_tablespace where spcname = '%s'" % TABLESPACE) == "1":
        return
    os.makedirs(folder, exist_ok=True)
    owner = deployment.environment.get("VNT_DB_OS_USER", "vntdb")
    if os.geteuid() == 0:
        shutil.chown(folder, owner, owner)
    server_sql(deployment, "create tablespace %s location '%s'" % (TABLESPACE, folder.replace("'", "''")))


def prepare(deployment, watch, computers, patchels, rebuild=False, name="Main", enabled=True):
    """Lists the kept database of the size in the deployment (under the
    name), building it first when it is missing, incomplete, without its
    results or rebuild is asked for; the generated site is trusted. Gives
    the database's name and record: computers, Patchels, when and in how
    many seconds each step ran, and whether it was built by this call."""
    database = kept_name(computers, patchels)
    record = database_comment(deployment, database)
    if rebuild or not record or not record.get("complete") or not holds_its_results(deployment, database, record):
        if record is not None:
            drop_database(deployment, database)
        record = build(deployment, watch, database, computers, patchels)
        record["built now"] = True
    else:
        record["built now"] = False
    deployment.use_enterprise_database(name, database, enabled)
    deployment.trust_generated_site(len(deployment.enterprise_databases) - 1)
    return database, record


def build(deployment, watch, database, computers, patchels):
    """Builds the database as the module says; a failure drops it."""
    folder = tablespace_folder()
    megabytes = (computers * patchels * BYTES_PER_RESULT + computers * BYTES_PER_COMPUTER) // (1024 * 1024)
    watch.require_disk(megabytes, "the deployment of %d computers with %d Patchels" % (computers, patchels),
                       folder or deployment.environment["VNT_DB_DIR"])
    print("building the deployment %s: %d computers with %d Patchel results each%s"
          % (database, computers, patchels, " in the tablespace at %s" % folder if folder else ""), flush=True)
    if folder:
        ensure_tablespace(deployment)

    def in_tablespace(name):
        server_sql(deployment, "alter database %s set tablespace %s" % (name, TABLESPACE))
        deployment.sql("alter table PATCHELRESULTS set unlogged", database=name)

    # Short of disk the fill's connections are ended with the database, which
    # ends the fill.
    stop = lambda: drop_database(deployment, database)  # noqa: E731
    watch.stops.append(stop)
    try:
        began = time.time()
        seed, generate, fill = deployment.fill_enterprise_database(database, computers, patchels,
                                                                   after_create=in_tablespace if folder else None)
        watch.raise_if_stopped()
        sql = lambda statement: deployment.sql(statement, database=database)  # noqa: E731
        steps = time.monotonic()
        sql("update EXTERNAL_OBJECT_DEFS set Fields = convert_to(replace(convert_from(Fields, 'UTF8'), '%s', "
            "'<Fields><Name>Source Severity</Name><Number>0</Number><Contents>' || "
            "(array['%s'])[ID %% 4 + 1] || '</Contents></Fields>%s'), 'UTF8') where IsPatchel = 1"
            % (FIELD_COUNT % 3, "','".join(SEVERITIES), FIELD_COUNT % 4))
        # One sample of the relevant-issue counts, as a server takes now and then.
        sql("select update_historical_counts()")
        severities = time.monotonic() - steps
        steps = time.monotonic()
        sql("create index if not exists BENCH_PATCHELRESULTS_BY_PATCHEL on PATCHELRESULTS (SiteID, ID)")
        indexed = time.monotonic() - steps
        steps = time.monotonic()
        sql("vacuum analyze")
        analysed = time.monotonic() - steps
        record = {"complete": True, "computers": computers, "patchels": patchels,
                  "results": int(sql("select count(*) from PATCHELRESULTS")), "built": began,
                  "tablespace": folder, "seconds": {
                      "create and seed": round(seed, 1), "generate reports": round(generate, 1),
                      "fill passes": round(fill, 1), "severities": round(severities, 1),
                      "index by Patchel": round(indexed, 1), "vacuum analyze": round(analysed, 1)}}
        server_sql(deployment, "comment on database %s is '%s'" % (database, json.dumps(record).replace("'", "''")))
        return record
    except BaseException:
        drop_database(deployment, database)
        watch.raise_if_stopped()
        raise
    finally:
        watch.stops.remove(stop)


def describe(record):
    """One line of how the deployment was made and how long it took."""
    steps = ", ".join("%s %.0f s" % (step, seconds) for step, seconds in record["seconds"].items())
    when = time.strftime("%Y-%m-%d %H:%M", time.localtime(record["built"]))
    where = " (in the tablespace at %s, its results unlogged)" % record["tablespace"] if record.get("tablespace") \
        else ""
    return "%s on %s%s: %s" % ("built now" if record.get("built now") else "kept, built", when, where, steps)
