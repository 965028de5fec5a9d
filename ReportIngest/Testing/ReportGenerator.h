#pragma once
// Writes valid Results Messages for simulated computers, for tests and
// benchmarks of the fill service: header (computer ID, name, user, epoch,
// report-number range), Patchel results of external sites, action results,
// action-site properties (computer name, client administrators, relay
// status and plain ones), analysis properties of external sites, and
// statistics. Each computer keeps its own report numbers, so consecutive
// reports of one computer follow each other without gaps. Messages can be
// written as plain buffer files or as compressed "PRFILE:" bundles.

#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Time/Instant.h"

// Row IDs of the action-site property rows the generator writes by
// default, so a test can map them to the reserved analyses.
inline constexpr std::uint32_t kGeneratedComputerNameRow = 1;
inline constexpr std::uint32_t kGeneratedAdministratorsRow = 2;
inline constexpr std::uint32_t kGeneratedRelayRow = 3;
inline constexpr std::uint32_t kGeneratedFirstPlainPropertyRow = 10;
inline constexpr std::uint32_t kGeneratedFirstStatisticRow = 500;

struct GeneratedSite {
    std::string Name;
    std::uint32_t Version = 1;
    std::string URL;
    // The site's Patchel IDs; empty: 1..PatchelsPerSite.
    std::vector<std::uint32_t> PatchelIDs;
    // The site's analyses reported on (their IDs as the sections'
    // PatchelContext); empty: 100.. for AnalysesPerSite of them.
    std::vector<std::uint32_t> AnalysisIDs;
};

struct ReportGeneratorOptions {
    std::uint32_t ComputerCount = 10;
    std::uint32_t FirstComputerID = 1000;
    std::string MessageVersion = "1.4";  // "1.2", "1.3" or "1.4"
    std::string ActionSiteEpoch;         // empty: no epoch line
    std::string ActionSiteURL = "http://root.example:52311/cgi-bin/vngather.exe/actionsite";
    std::uint32_t ActionSiteVersion = 1;
    std::vector<GeneratedSite> Sites = {
        {"Updates for Testing", 12, "http://sites.example/cgi-bin/vngather.exe/testupdates"}};
    std::uint32_t PatchelsPerSite = 20;       // Patchel IDs 1..N of each site
    std::uint32_t ActionsPerComputer = 5;     // action IDs 10.. (when ActionIDs is empty)
    std::vector<std::uint32_t> ActionIDs;     // the actions reported instead, when given
    bool ActionsFixed = false;                // every action ran and is no longer relevant ("Fixed")
    std::uint32_t PropertiesPerComputer = 6;  // plain action-site property rows
    std::uint32_t AnalysesPerSite = 1;        // analysis sections per site (PatchelContext 100..)
    std::uint32_t PropertiesPerAnalysis = 3;
    std::uint32_t StatisticsPerComputer = 2;              // action-site statistic rows (half of them timed)
    std::vector<std::string> Administrators = {"admin"};  // "Client Administrators" values
    // The rows of the reserved properties of the action site (0: not
    // reported), its property IDs when the site is a real one.
    std::uint32_t ComputerNameRow = kGeneratedComputerNameRow;
    std::uint32_t AdministratorsRow = kGeneratedAdministratorsRow;
    std::uint32_t RelayRow = kGeneratedRelayRow;
    std::uint32_t Seed = 1;
    Instant Date;  // report time; 0 means now at construction
};

// What the generator wrote, summed over the messages it made.
struct GeneratedCounts {
    std::uint64_t Messages = 0;
    std::uint64_t PatchelEntries = 0;
    std::uint64_t ActionRows = 0;
    std::uint64_t PropertyRows = 0;   // rows of retrieved-properties sections
    std::uint64_t StatisticRows = 0;  // of which statistics (descriptor rows)
};

class ReportGenerator {
public:
    explicit ReportGenerator(ReportGeneratorOptions options);

    const ReportGeneratorOptions& GetOptions() const { return options_; }
    std::uint32_t ComputerID(std::uint32_t index) const { return options_.FirstComputerID + index; }
    // The highest report number sent so far by a computer (0 before its first).
    std::uint32_t LastReportNumber(std::uint32_t index) const { return lastReport_.at(index); }
    // Sets it, e.g. to start near the top of the 32-bit range.
    void SetLastReportNumber(std::uint32_t index, std::uint32_t number) { lastReport_.at(index) = number; }

    // The next report of one computer: a full refresh has the range
    // (0, last + 1), a regular report (last + 1, last + 1).
    std::string MakeReport(std::uint32_t index, bool fullRefresh);
    // One report of every computer, in computer order.
    std::vector<std::string> MakeRound(bool fullRefresh);

    const GeneratedCounts& GetCounts() const { return counts_; }

private:
    void AppendHeader(std::string& text, std::uint32_t index, std::uint32_t start, std::uint32_t end, bool full);
    void AppendPatchelSections(std::string& text, std::uint32_t index);
    void AppendActionSection(std::string& text, std::uint32_t index);
    void AppendActionSiteProperties(std::string& text, std::uint32_t index, bool full);
    void AppendAnalysisSections(std::string& text, std::uint32_t index);
    std::uint32_t Random();

    ReportGeneratorOptions options_;
    std::vector<std::uint32_t> lastReport_;
    std::uint64_t state_;
    GeneratedCounts counts_;
};

// Buffer-file names: 16 upper-case hexadecimal digits of the file number.
std::string FormatBufferFileName(std::uint64_t fileNumber);

// Writes each message as its own buffer file, under "_" + name first and
// then renamed, as the root server does. Returns the next unused number.
std::uint64_t WritePlainReportFiles(const FileLocation& directory, const std::vector<std::string>& messages,
                                    std::uint64_t firstFileNumber);

// The bytes of a compressed bundle holding the records: "PRFILE:", the
// record's length (8 bytes, big-endian), the record. Records may themselves
// be bundles.
std::string MakeReportBundle(const std::vector<std::string>& records, bool deflated = true);

// Writes a bundle as one file with the compressed file writer.
void WriteReportBundleFile(const FileLocation& file, const std::vector<std::string>& records, bool deflated = true);
