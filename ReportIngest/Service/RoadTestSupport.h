#pragma once
// What the road tests of the filling service share: posts to a running root
// server from an address of the test's choice, relays (root servers of their
// own installation roots forwarding to a parent), and reports of the shapes
// honest computers send that compress far better than the generator's
// (one property of many equal values, a long value).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "ReportIngest/Settings/ReportIngestSettings.h"
#include "RootServer/Testing/RunningRootServer.h"
#include "Sharewell/Base/StringPL.h"
#include "Sharewell/HTTP/Server/HTTPServerTestSupport.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryValues.h"

namespace road_test {

inline const char* const kPostResultsTarget = "/cgi-bin/vivazododuvo/PostResults.exe";
inline const char* const kPostResultsKey = "Software\\Vantrel\\Veroridira Dezovu\\PostResults";

// Posts the body to the root server's PostResults from the source address:
// "taken", or the answer's text.
inline std::string PostFrom(std::uint32_t port, const std::string& body, const std::string& source) {
    http_test::TestClient client(port, std::chrono::seconds(120), source.c_str());
    client.Send(std::string("POST ") + kPostResultsTarget +
                " HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    const http_test::ParsedResponse answer = client.ReceiveResponse();
    return answer.Header("x-vantrel-zazadivi-status") == "1" ? std::string("taken") : answer.body;
}

// A relay: a root server in an installation root of its own, forwarding
// what it is sent to the parent's PostResults every second. The caller's
// installation root is in use again once it is built.
class RunningRelay {
public:
    // `prepare` writes more settings of the relay's root, or report files
    // into its buffer directory (the path it is given), before it starts.
    RunningRelay(const TemporaryInstallationRoot& callerRoot, std::uint32_t parentPort,
                 const std::function<void(const std::string& buffer)>& prepare = nullptr)
        : buffer_(root_.Path() + "/buffer") {
        root_.Use();
        std::filesystem::create_directories(buffer_);
        EXPECT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, kReportIngestKey));
        EXPECT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, StringPL(kReportIngestKey), StringPL("BufferDir"),
                                        StringPL(buffer_.c_str())));
        const std::string parent = "http://127.0.0.1:" + std::to_string(parentPort) + kPostResultsTarget;
        EXPECT_TRUE(WriteConfigurationString(2, "VNTRelay", "PostResults", "ParentRelayURL", ConstData(parent)));
        EXPECT_TRUE(WriteConfigurationNumber(2, "VNTRelay", "PostResults", "ResultTimeLimit", 0));
        if (prepare) prepare(buffer_);
        server_ = std::make_unique<rootserver_program_test::RunningRootServer>(root_);
        callerRoot.Use();
    }
    RunningRelay(const RunningRelay&) = delete;
    RunningRelay& operator=(const RunningRelay&) = delete;

    bool IsRunning() const { return server_->IsRunning(); }
    std::uint32_t Port() const { return server_->Port(); }
    const std::string& Buffer() const { return buffer_; }
    rootserver_program_test::RunningRootServer& Server() { return *server_; }
    // The report files waiting to be forwarded ("_" names are not).
    std::size_t Waiting() const {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(buffer_))
            if (entry.path().filename().string()[0] != '_') ++count;
        return count;
    }

private:
    TemporaryInstallationRoot root_;
    std::string buffer_;
    std::unique_ptr<rootserver_program_test::RunningRootServer> server_;
};

// The report with one property more in its action-site properties: `count`
// values of `value` (a plural property; one value is a singular one).
inline std::string WithRepeatedProperty(std::string report, std::uint32_t row, const std::string& value,
                                        std::size_t count) {
    const std::size_t section = report.find("SiteSubType: RetrievedProperties");
    const std::size_t end = section == std::string::npos ? std::string::npos : report.find("===\n", section);
    if (end == std::string::npos) return report;
    const std::string id = std::to_string(row);
    std::string rows;
    rows.reserve((id.size() + value.size() + 3) * count + 8);
    if (count != 1) rows += id + "m:\n";
    for (std::size_t index = 0; index < count; ++index) rows += id + ": " + value + "\n";
    report.insert(end, rows);
    return report;
}

// The report made `bytes` long by one property whose value is text that
// compresses about as reports do (decimal numbers of a fixed sequence).
inline std::string WithLongProperty(std::string report, std::uint32_t row, std::size_t bytes, std::uint64_t seed) {
    const std::size_t rowBytes = std::to_string(row).size() + 3;  // "ROW: " and the line's end
    if (report.size() + rowBytes + 1 > bytes) return report;
    const std::size_t length = bytes - report.size() - rowBytes;
    std::string value;
    value.reserve(length + 16);
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 1;
    while (value.size() < length) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        value += std::to_string((state >> 33) % 100000);
        value += '+';
    }
    value.resize(length);
    if (value.back() == '+') value.back() = '0';
    return WithRepeatedProperty(std::move(report), row, value, 1);
}

}  // namespace road_test
