/*
 * Keeps one process-wide list that maps lower-cased paths to plug-ins, which enter it in their
 * constructor and leave it in their destructor. Find serves single requests, while StartAll,
 * StopAll and AllStopped pass over a copy of the list. One mutex guards the list and is not held
 * while a plug-in's own methods run.
 */
#include "Sharewell/HTTP/Server/HTTPPlugIn.h"

#include <algorithm>
#include <thread>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Log/StatusUpdater.h"

namespace {

std::string Lowered(std::string_view path) {
    std::string lowered(path);
    for (char& c : lowered) c = AsciiLower(c);
    return lowered;
}

}  // namespace

HTTPPlugIn::HTTPPlugIn(const char* path) { HTTPPlugInRegistry::Instance().Register(*this, path ? path : ""); }

HTTPPlugIn::~HTTPPlugIn() { HTTPPlugInRegistry::Instance().Unregister(*this); }

void HTTPPlugIn::Start() {}

void HTTPPlugIn::Stop() {}

// The default suits a plug-in without work of its own: it does not hold up StopAllAndWait.
bool HTTPPlugIn::IsStopped() { return true; }

HTTPPlugInRegistry& HTTPPlugInRegistry::Instance() {
    // Never destroyed: static plug-ins unregister themselves at exit, in an
    // order that no registry object could be sure to outlive.
    static HTTPPlugInRegistry* const registry = new HTTPPlugInRegistry();
    return *registry;
}

void HTTPPlugInRegistry::Register(HTTPPlugIn& plugIn, std::string_view path) {
    std::string name = Lowered(path);
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& entry : entries_) {
        if (entry.first == name) {
            // Replacing in place keeps the path's position in the start and stop order. Unregister
            // compares pointers, so the displaced plug-in's destructor leaves this entry alone.
            entry.second = &plugIn;
            return;
        }
    }
    entries_.emplace_back(std::move(name), &plugIn);
}

void HTTPPlugInRegistry::Unregister(HTTPPlugIn& plugIn) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry.second == &plugIn; }),
        entries_.end());
}

HTTPPlugIn* HTTPPlugInRegistry::Find(std::string_view path) {
    std::string name = Lowered(path);
    std::lock_guard<std::mutex> lock(mutex_);
    for (;;) {
        for (const auto& entry : entries_) {
            if (entry.first == name) return entry.second;
        }
        // The longest path wins: "cgi-bin\a\b.exe" is tried whole, then as "cgi-bin\a", then as
        // "cgi-bin".
        const std::size_t separator = name.rfind('\\');
        if (separator == std::string::npos) return nullptr;
        name.resize(separator);
    }
}

// The copy lets Start or Stop call the registry without deadlocking on its mutex. The pointers are
// not owned, so the plug-ins must outlive the pass.
std::vector<HTTPPlugIn*> HTTPPlugInRegistry::Snapshot() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<HTTPPlugIn*> plugIns;
    for (const auto& entry : entries_) plugIns.push_back(entry.second);
    return plugIns;
}

void HTTPPlugInRegistry::StartAll() {
    for (HTTPPlugIn* plugIn : Snapshot()) plugIn->Start();
}

void HTTPPlugInRegistry::StopAll() {
    for (HTTPPlugIn* plugIn : Snapshot()) plugIn->Stop();
}

bool HTTPPlugInRegistry::AllStopped() {
    for (HTTPPlugIn* plugIn : Snapshot()) {
        if (!plugIn->IsStopped()) return false;
    }
    return true;
}

bool HTTPPlugInRegistry::StopAllAndWait(StatusUpdater& status, int attempts, std::chrono::milliseconds interval) {
    StopAll();
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // Testing before the pause returns at once when everything has already stopped.
        if (AllStopped()) return true;
        std::this_thread::sleep_for(interval);
    }
    status.LogMessage(kPlugInsWouldNotStopMessage);
    return false;
}
