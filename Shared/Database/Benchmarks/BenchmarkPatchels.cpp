/*
 * Builds the SQL that fills the benchmarks' action site on the server itself, so that no row data
 * is sent from the client. Both statements draw the numbers g from the same generate_series, which
 * keeps the object rows and their version rows in step. The XML of the fields is an SQL expression
 * that refers to g and works only inside such a select.
 */
#include "Database/Benchmarks/BenchmarkPatchels.h"
#include "Database/Benchmarks/BenchmarkPatchelsInternal.h"

namespace {

// The fields of Patchel g.
const char kFieldsSQL[] =
    "convert_to('<?xml version=\"1.0\" encoding=\"UTF-8\"?><Object>' || "
    "'<Fields><Name>Title</Name><Number>0</Number><Contents>Security update ' || g || '</Contents></Fields>' || "
    "'<Fields><Name>Relevance</Name><Number>1</Number><Contents>exists file \"system32\\kernel' || g || "
    "'.dll\" whose (version of it &lt; \"10.0.' || g || '\")</Contents></Fields>' || "
    "'<Fields><Name>Description</Name><Number>0</Number><Contents>' || repeat('A fix for a flaw in the kernel. ', 30) "
    "|| '</Contents></Fields>' || "
    "'<Fields><Name>x-vnt-severity</Name><Number>0</Number><Contents>Critical</Contents></Fields>' || "
    "'<Fields><Name>__FieldCount</Name><Number>0</Number><Contents>5</Contents></Fields></Object>', 'UTF8')";

}  // namespace

std::vector<std::string> ActionSitePatchelStatements(std::size_t count) {
    const std::string series = " from generate_series(1, " + std::to_string(count) + ") g";
    // Version and LatestVersion are both int4send(g), four big-endian bytes (258 gives 00 00 01
    // 02), because readers join the tables on their equality. A count of 0 inserts nothing.
    return {std::string("insert into LOCAL_OBJECT_DEFS (ID, IsPatchel, Version, ParentID, CreationTime, UserName, "
                        "ContentType, Name, Fields) select g, 1, int4send(g), 0, '2024-01-01', 'loader', 0, "
                        "'Patchel ' || g, ") +
                kFieldsSQL + series,
            "insert into VERSIONS (Sitename, ID, IsPatchel, LatestVersion, FirstVersion) select 'ActionSite', g, 1, "
            "int4send(g), int4send(g)" +
                series};
}
