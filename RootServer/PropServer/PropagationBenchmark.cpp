// Time to publish a site of 1,000 files through the propagation server
// (lock, transfer, create-diff, commit; signing and compression of the
// messages left out of the time), for the first version and for a second
// one with 10 files changed, beside copying the same files (cp -r) and
// making a compressed archive of them (tar czf) on the same machine.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "RootServer/PropServer/PropagationMessageText.h"
#include "RootServer/PropServer/PropagationServer.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"
#include "Sharewell/Trust/FileListWriter.h"
#include "Sharewell/Trust/STDFileList.h"

extern char** environ;

namespace {

using namespace propagation_test;

constexpr int kFileCount = 1000;

std::string FileContent(int index, int edition) {
    std::string text;
    for (int line = 0; text.size() < 2048; ++line) {
        text += "task " + std::to_string(index) + " line " + std::to_string(line) + " edition " +
                std::to_string(index % 100 == 0 ? edition : 0) + "\r\n";
    }
    return text;
}

std::vector<FilePart> Files(int edition) {
    std::vector<FilePart> files;
    for (int index = 0; index < kFileCount; ++index) {
        files.push_back({"task" + std::to_string(index) + ".fxf", FileContent(index, edition)});
    }
    return files;
}

double SecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int RunCommand(std::vector<std::string> arguments) {
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// A propagation server over a folder of its own, and its client's side.
class Publisher {
public:
    Publisher() {
        folder_ = (std::filesystem::temp_directory_path() / ("propagationbench" + std::to_string(getpid()))).string();
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ + "/config");
        std::filesystem::create_directories(folder_ + "/sites");
        anchors_ = pki_.GetAnchors();
        WriteBytesToFile(pki_.MakeMastheadText(kGatherURL, {}), FileLocation(folder_ + "/config/actionsite.apxm"));
        WriteBytesToFile(std::string("GatherLocation=") + kGatherLocation + "\n",
                         FileLocation(folder_ + "/config/actionsite.config"));
        PropagationServerSettings settings;
        settings.configDirectory = FileLocation(folder_ + "/config");
        settings.baseSiteArchivePath = FileLocation(folder_ + "/sites");
        server_ = std::make_unique<PropagationServer>(settings);
        server_->SetTrustAnchors(&anchors_);
    }
    ~Publisher() { std::filesystem::remove_all(folder_); }

    const std::string& Folder() const { return folder_; }

    // A signed, compressed message in a file.
    FileLocation Message(const std::string& text, const std::string& name) {
        const std::string path = folder_ + "/" + name;
        WriteBytesToFile(Compressed(folder_, pki_.Sign(text, pki_.Site(), {&pki_.Authority()})), FileLocation(path));
        return FileLocation(path);
    }
    // Dispatches a message; the reply, and in `seconds` the time until the
    // reply was complete (what the client waits; work after it is left out).
    std::string Dispatch(const FileLocation& message, double* seconds = nullptr) {
        struct TimedReply : StringReceiver {
            using StringReceiver::StringReceiver;
            void End() override { ended = std::chrono::steady_clock::now(); }
            std::chrono::steady_clock::time_point ended;
        };
        std::string reply;
        TimedReply sink(reply);
        const auto start = std::chrono::steady_clock::now();
        server_->DispatchPropagationMessage(message, sink);
        if (seconds != nullptr) *seconds = std::chrono::duration<double>(sink.ended - start).count();
        return reply;
    }

    // The signed listing the tool would send back with the files added.
    std::string Listing(const std::string& createDiffReply, const std::vector<FilePart>& files) {
        const std::string listingText = createDiffReply.substr(createDiffReply.find("MIME-Version"));
        WriteBytesToFile(listingText, FileLocation(folder_ + "/reply.listing"));
        STDFileList served;
        LoadFileList(FileLocation(folder_ + "/reply.listing"), 0, served);
        std::string text;
        StringReceiver sink(text);
        FileListWriter writer(sink);
        writer.Begin(served.GetHeader());
        for (const FilePart& file : files) {
            FileListEntry entry;
            entry.name = file.name;
            entry.type = "FILE";
            entry.size = static_cast<std::uint32_t>(file.content.size());
            entry.sha1 = ComputeHash(ConstData(file.content), GetSHA1Digest());
            entry.hasModified = true;
            entry.modified = file.time;
            writer.AddEntry(entry);
        }
        writer.End();
        return pki_.Sign(text, pki_.Site(), {&pki_.Authority()});
    }

    // The seconds of each step of the last propagation.
    double lockSeconds = 0, transferSeconds = 0, createDiffSeconds = 0, commitSeconds = 0;

    // One propagation; the seconds the client waits for the four replies.
    double Propagate(const std::vector<FilePart>& files) {
        const FileLocation lock = Message(MessageText("GetTokenAndLock", 0, {}), "lock");
        std::string reply;
        reply = Dispatch(lock, &lockSeconds);
        const std::uint32_t token = static_cast<std::uint32_t>(std::stoul(reply.substr(reply.rfind('\n') + 1)));
        const FileLocation transfer = Message(MessageText("TransferSitePackage", token, files), "transfer");
        const FileLocation createDiff = Message(MessageText("CreateDiff", token, {}), "creatediff");
        Dispatch(transfer, &transferSeconds);
        reply = Dispatch(createDiff, &createDiffSeconds);
        const std::string listing = Listing(reply, files);
        const FileLocation commit =
            Message(MessageText("CommitToPatchelServer", token, {{"__sdirlist", listing}}), "commit");
        reply = Dispatch(commit, &commitSeconds);
        if (reply.find("New version committed") == std::string::npos) throw std::runtime_error(reply);
        return lockSeconds + transferSeconds + createDiffSeconds + commitSeconds;
    }

private:
    std::string folder_;
    CommandLinePKI pki_;
    MastheadTrustAnchors anchors_;
    std::unique_ptr<PropagationServer> server_;
};

void CommitSiteOf1000Files(benchmark::State& state) {
    for (auto _ : state) {
        Publisher publisher;
        const double first = publisher.Propagate(Files(1));
        const double second = publisher.Propagate(Files(2));
        state.SetIterationTime(first + second);
        state.counters["first_version_s"] = first;
        state.counters["second_version_s"] = second;
        state.counters["second_lock_s"] = publisher.lockSeconds;
        state.counters["second_transfer_s"] = publisher.transferSeconds;
        state.counters["second_creatediff_s"] = publisher.createDiffSeconds;
        state.counters["second_commit_s"] = publisher.commitSeconds;
    }
}

// The reference: copying the 1,000 files and archiving them compressed.
void CopyAndTar1000Files(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = (std::filesystem::temp_directory_path() / "propagationreference").string();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder + "/site");
        for (const FilePart& file : Files(1)) {
            std::ofstream(folder + "/site/" + file.name, std::ios::binary) << file.content;
        }
        state.ResumeTiming();
        const double seconds = SecondsOf([&] {
            RunCommand({"cp", "-r", folder + "/site", folder + "/copy"});
            RunCommand({"tar", "czf", folder + "/site.tar.gz", "-C", folder, "site"});
        });
        state.SetIterationTime(seconds);
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(CommitSiteOf1000Files)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CopyAndTar1000Files)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
