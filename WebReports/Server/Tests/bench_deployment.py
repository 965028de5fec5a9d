"""The benchmarks' enterprise databases, kept on the private PostgreSQL
between runs: one named database per size ("vntbench_<computers>x<Patchels>"),
filled through the filling service's passes with the generated reports of
that many computers (IDs from 1000), each carrying a result of every
Patchel of the generated site; the Patchels' severities spread over
Critical, Important, Moderate and Low (ID mod 4), so that the Overview has
top issues; the index by Patchel a database administrator would create for
the pages' SQL (the primary key already leads with ComputerID); statistics
gathered. The database's comment records its size and how long each step
took; a database whose comment does not say it is complete is built again.

Filling a database of 100,000 computers with 200 results each through the
passes takes minutes, not hours, so the benchmark fills every size that way
rather than copying rows into the tables behind the filling service's
back."""

import json
import time


SEVERITIES = ("Critical", "Important", "Moderate", "Low")
FIELD_COUNT = "<Fields><Name>__FieldCount</Name><Number>0</Number><Contents>%d</Contents></Fields>"
# On-disk size of one Patchel result with its indexes, and of one computer's
# other rows, both measured on filled databases (with room to spare).
BYTES_PER_RESULT = 200
BYTES_PER_COMPUTER = 20000


def kept_name(computers, patchels):
    return "vntbench_%dx%d" % (computers, patchels)


def database_comment(deployment, database):
    """The database's comment as a dictionary, None when the database does
    not exist (or its comment is no record of a completed build)."""
    text = deployment.sql("select shobj_description(oid, 'pg_database') from pg_database where datname = '%s'"
                          % database, database=deployment.environment["VNT_DB_NAME"])
    if not text:
        return None
    try:
        record = json.loads(text)
    except ValueError:
        return {}
    return record if isinstance(record, dict) else {}


def drop_database(deployment, database):
    deployment.sql("drop database if exists %s with (force)" % database,
                   database=deployment.environment["VNT_DB_NAME"])


def prepare(deployment, watch, computers, patchels, rebuild=False, name="Main", enabled=True):
    """Lists the kept database of the size in the deployment (under the
    name), building it first when it is missing, incomplete or rebuild is
    asked for; the generated site is trusted. Gives the database's record:
    computers, Patchels, when and in how many seconds each step ran, and
    whether it was built by this call."""
    database = kept_name(computers, patchels)
    record = database_comment(deployment, database)
    if rebuild or not record or not record.get("complete"):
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
    results = computers * patchels
    watch.require_disk((results * BYTES_PER_RESULT + computers * BYTES_PER_COMPUTER) // (1024 * 1024),
                       "the deployment of %d computers with %d Patchels" % (computers, patchels))
    print("building the deployment %s: %d computers with %d Patchel results each" % (database, computers, patchels),
          flush=True)
    # Short of disk the fill's connections are ended with the database, which
    # ends the fill.
    stop = lambda: drop_database(deployment, database)  # noqa: E731
    watch.stops.append(stop)
    try:
        began = time.time()
        seed, generate, fill = deployment.fill_enterprise_database(database, computers, patchels)
        watch.raise_if_stopped()
        steps = time.monotonic()
        sql = lambda statement: deployment.sql(statement, database=database)  # noqa: E731
        sql("update EXTERNAL_OBJECT_DEFS set Fields = convert_to(replace(convert_from(Fields, 'UTF8'), '%s', "
            "'<Fields><Name>Source Severity</Name><Number>0</Number><Contents>' || "
            "(array['%s'])[ID %% 4 + 1] || '</Contents></Fields>%s'), 'UTF8') where IsPatchel = 1"
            % (FIELD_COUNT % 3, "','".join(SEVERITIES), FIELD_COUNT % 4))
        severities = time.monotonic() - steps
        # One sample of the relevant-issue counts, as a server takes now and then.
        sql("select update_historical_counts()")
        steps = time.monotonic()
        sql("create index if not exists BENCH_PATCHELRESULTS_BY_PATCHEL on PATCHELRESULTS (SiteID, ID)")
        indexed = time.monotonic() - steps
        steps = time.monotonic()
        sql("vacuum analyze")
        analysed = time.monotonic() - steps
        record = {"complete": True, "computers": computers, "patchels": patchels, "built": began,
                  "seconds": {"create and seed": round(seed, 1), "generate reports": round(generate, 1),
                              "fill passes": round(fill, 1), "severities": round(severities, 1),
                              "index by Patchel": round(indexed, 1), "vacuum analyze": round(analysed, 1)}}
        deployment.sql("comment on database %s is '%s'" % (database, json.dumps(record).replace("'", "''")),
                       database=deployment.environment["VNT_DB_NAME"])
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
    return "%s on %s: %s" % ("built now" if record.get("built now") else "kept, built", when, steps)
