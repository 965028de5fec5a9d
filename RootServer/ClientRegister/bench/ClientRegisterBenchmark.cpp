// The client register's speed on a list of 100,000 computers, each beside a
// reference measured on the same machine in the same run:
//
//   RegisterKnown        a known agent registers again (the list's Register)
//   RegisterNew          a new agent gets its id (run last: the list grows)
//   ReadSettings         the ClientRegister settings every request reads afresh
//   CurrentSettings      the same kept until anything in the registry changes
//   MapAssign            reference: the same record stored in a std::map of 100,000
//   WriteList            one whole-list write (copy, format, write, flush, rename)
//   WriteSameBytes       reference: the same bytes written, flushed and renamed
//   NotifyAll/default    UDP notifications to the 100,000 agents with the default
//                        batches (BatchCount 100, BatchDelay 1000 ms), a few cycles
//   NotifyAll/raised     the same with BatchCount 1,000,000 and BatchDelay 0
//   SendmmsgLoop         reference: the same datagrams to the same addresses by a
//                        plain sendmmsg loop
//   HTTPRegister         registrations over HTTP with the VNTRootServer program
//                        (8 simulated agents at a time, the same 100,000 listed)
//   HTTPVersion          reference: "Version" requests over the same road, which
//                        do no list work
//
// The agents' addresses are 127.1.0.0 and up; one socket bound to the
// notification port on every local address counts what arrives.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ReportIngest/Testing/SimulatedAgents.h"
#include "RootServer/ClientRegister/ClientNotifications.h"
#include "RootServer/ClientRegister/ClientNotificationsInternal.h"
#include "RootServer/ClientRegister/ClientRegistrationList.h"
#include "RootServer/ClientRegister/NotificationPacket.h"
#include "RootServer/ClientRegister/NotificationPacketInternal.h"
#include "RootServer/ClientRegister/PingQueue.h"
#include "RootServer/ClientRegister/PingTypes.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

constexpr std::uint32_t kComputers = 100000;
constexpr std::uint32_t kFirstAddress = (127u << 24) | (1u << 16);

// A private installation root with a registration list of 100,000 computers.
class Bench {
public:
    static Bench& The() {
        static Bench bench;
        return bench;
    }

    ClientRegistrationList& List() { return *list_; }
    const std::string& ListPath() const { return listPath_; }
    std::uint16_t Port() const { return port_; }
    std::uint64_t Received() const { return received_; }
    std::vector<std::uint64_t> Ids() const { return ids_; }

private:
    Bench() {
        ::setenv("VNT_INSTALL_ROOT", root_.c_str(), 1);
        listPath_ = root_ + "/ClientRegisterData/registrationlist.txt";
        WriteConfigurationString(1, kClientRegisterSection, kClientRegisterSubsection, "RegistrationList Location",
                                 ConstData(listPath_));
        std::filesystem::create_directories(root_ + "/ClientRegisterData");
        const std::uint32_t now = static_cast<std::uint32_t>(std::time(nullptr));
        std::string text;
        for (std::uint32_t i = 0; i < kComputers; ++i) {
            ClientRegistrationListItem item;
            item.computerID = 1000000 + i;
            item.address = kFirstAddress + i;
            item.registrationTime = now;
            item.registrationSequence = 1;
            AppendRegistrationLine(text, item);
            ids_.push_back(item.computerID);
        }
        std::ofstream(listPath_) << text;
        list_ = std::make_unique<ClientRegistrationList>(ClientRegisterConfiguration());

        socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int buffer = 64 * 1024 * 1024;
        if (::setsockopt(socket_, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer) != 0)
            ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        socklen_t length = sizeof any;
        ::bind(socket_, reinterpret_cast<sockaddr*>(&any), sizeof any);
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&any), &length);
        port_ = ntohs(any.sin_port);
        receiver_ = std::thread([this] {
            char data[64][64];
            iovec vectors[64];
            mmsghdr messages[64];
            while (!stop_) {
                pollfd ready{socket_, POLLIN, 0};
                if (::poll(&ready, 1, 100) <= 0) continue;
                std::memset(messages, 0, sizeof messages);
                for (int i = 0; i < 64; ++i) {
                    vectors[i] = iovec{data[i], sizeof data[i]};
                    messages[i].msg_hdr.msg_iov = &vectors[i];
                    messages[i].msg_hdr.msg_iovlen = 1;
                }
                const int count = ::recvmmsg(socket_, messages, 64, MSG_DONTWAIT, nullptr);
                if (count > 0) received_ += static_cast<std::uint64_t>(count);
            }
        });
    }
    ~Bench() {
        stop_ = true;
        receiver_.join();
        ::close(socket_);
        list_.reset();
    }

    test_support::TemporaryFolder temporary_{"vntclientregister_bench"};
    const std::string root_ = temporary_.Path();
    std::string listPath_;
    std::unique_ptr<ClientRegistrationList> list_;
    std::vector<std::uint64_t> ids_;
    int socket_ = -1;
    std::uint16_t port_ = 0;
    std::thread receiver_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> received_{0};
};

void RegisterKnown(benchmark::State& state) {
    ClientRegistrationList& list = Bench::The().List();
    // The registration sequence numbers only go up, across the runs too.
    static std::uint32_t sequence = 2;
    static std::uint32_t index = 0;
    for (auto _ : state) {
        std::uint64_t id = 1000000 + index;
        list.Register(id, 0, false, false, kFirstAddress + index, sequence, false);
        if (++index == kComputers) {
            index = 0;
            ++sequence;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RegisterKnown)->Unit(benchmark::kMicrosecond);

// What every request pays before its work: the settings read afresh.
void ReadSettings(benchmark::State& state) {
    Bench::The();
    for (auto _ : state) benchmark::DoNotOptimize(ClientRegisterConfiguration());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReadSettings)->Unit(benchmark::kMicrosecond);

// What a request pays with the settings kept until the registry changes.
void CurrentSettings(benchmark::State& state) {
    Bench::The();
    for (auto _ : state) benchmark::DoNotOptimize(CurrentClientRegisterConfiguration());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CurrentSettings)->Unit(benchmark::kMicrosecond);

void MapAssign(benchmark::State& state) {
    std::map<std::uint64_t, ClientRegistrationListItem> map;
    for (std::uint32_t i = 0; i < kComputers; ++i) map[1000000 + i].computerID = 1000000 + i;
    std::uint32_t index = 0;
    for (auto _ : state) {
        ClientRegistrationListItem item;
        item.computerID = 1000000 + index;
        item.registrationTime = static_cast<std::uint32_t>(std::time(nullptr));
        map[item.computerID] = item;
        benchmark::DoNotOptimize(map);
        if (++index == kComputers) index = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MapAssign)->Unit(benchmark::kMicrosecond);

void WriteList(benchmark::State& state) {
    ClientRegistrationList& list = Bench::The().List();
    for (auto _ : state) list.WriteIfLoaded();
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(Bench::The().ListPath()));
}
BENCHMARK(WriteList)->Unit(benchmark::kMillisecond)->Iterations(5);

void WriteSameBytes(benchmark::State& state) {
    const std::string path = Bench::The().ListPath() + ".reference";
    std::ifstream in(Bench::The().ListPath(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto _ : state) {
        const int file = ::open((path + ".tmp").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            state.SkipWithError("write");
        ::fsync(file);
        ::close(file);
        std::filesystem::rename(path + ".tmp", path);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(WriteSameBytes)->Unit(benchmark::kMillisecond)->Iterations(5);

// Queues a ForceRefresh for every computer and runs the queue's cycles
// until it is empty or the cycle limit is reached; datagrams per second.
void NotifyAll(benchmark::State& state) {
    Bench& bench = Bench::The();
    const bool raised = state.range(0) != 0;
    PingSendSettings settings;
    settings.port = bench.Port();
    settings.batchCount = raised ? 1000000 : 100;
    settings.batchDelay = raised ? 0 : 1000;
    const int cycleLimit = raised ? 1000 : 5;
    ClientRegistrationList& list = bench.List();
    const std::uint64_t own = ReadOwnComputerID();
    const PingAddressLookup lookup = [&list, own](std::uint64_t computer) {
        return list.GetPingAddress(computer, own);
    };
    const PingPause pause = [](std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    std::uint64_t sent = 0;
    const std::uint64_t receivedBefore = bench.Received();
    for (auto _ : state) {
        PingQueue::The().Clear();
        state.PauseTiming();
        QueueClientPings(kPingForceRefresh, 0, 0, bench.Ids(), 0);
        state.ResumeTiming();
        for (int cycle = 0; cycle < cycleLimit && PingQueue::The().Size() != 0; ++cycle)
            sent += PingQueue::The().SendBatch(settings, lookup, pause);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    state.SetItemsProcessed(static_cast<std::int64_t>(sent));
    state.counters["sent"] = static_cast<double>(sent);
    state.counters["received"] = static_cast<double>(bench.Received() - receivedBefore);
    PingQueue::The().Clear();
}
BENCHMARK(NotifyAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void SendmmsgLoop(benchmark::State& state) {
    Bench& bench = Bench::The();
    const int sender = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const std::string packet = BuildPingPacket(kPingForceRefresh, 0, 0, 12345);
    std::vector<sockaddr_in> targets(kComputers);
    for (std::uint32_t i = 0; i < kComputers; ++i) {
        targets[i].sin_family = AF_INET;
        targets[i].sin_port = htons(bench.Port());
        targets[i].sin_addr.s_addr = htonl(kFirstAddress + i);
    }
    std::uint64_t sent = 0;
    const std::uint64_t receivedBefore = bench.Received();
    for (auto _ : state) {
        constexpr std::uint32_t kBatch = 64;
        mmsghdr messages[kBatch];
        iovec vector{const_cast<char*>(packet.data()), packet.size()};
        for (std::uint32_t start = 0; start < kComputers; start += kBatch) {
            const std::uint32_t count = std::min(kBatch, kComputers - start);
            std::memset(messages, 0, sizeof messages);
            for (std::uint32_t i = 0; i < count; ++i) {
                messages[i].msg_hdr.msg_name = &targets[start + i];
                messages[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
                messages[i].msg_hdr.msg_iov = &vector;
                messages[i].msg_hdr.msg_iovlen = 1;
            }
            const int done = ::sendmmsg(sender, messages, count, 0);
            if (done > 0) sent += static_cast<std::uint64_t>(done);
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::close(sender);
    state.SetItemsProcessed(static_cast<std::int64_t>(sent));
    state.counters["sent"] = static_cast<double>(sent);
    state.counters["received"] = static_cast<double>(bench.Received() - receivedBefore);
}
BENCHMARK(SendmmsgLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Last: it makes the list longer.
void RegisterNew(benchmark::State& state) {
    ClientRegistrationList& list = Bench::The().List();
    for (auto _ : state) {
        std::uint64_t id = 0;
        list.Register(id, 0, false, false, kFirstAddress, 1, false);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RegisterNew)->Unit(benchmark::kMicrosecond)->Iterations(20000);

// The VNTRootServer program on the bench's installation root.
class RunningServer {
public:
    RunningServer() {
        const std::uint16_t port = 50000 + static_cast<std::uint16_t>(::getpid() % 10000);
        WriteConfigurationString(2, "VNTRelay", "HTTPServer", "PortNumber", ConstData(std::to_string(port)));
        WriteConfigurationString(2, "VNTRelay", "HTTPServer", "HostName", ConstData("127.0.0.1"));
        WriteConfigurationString(2, "VNTRelay", "HTTPServer", "LogFilePath", ConstData("server.log"));
        port_ = port;
        const std::string program = VNT_ROOTSERVER_PATH;
        char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>("-d"), nullptr};
        ::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, arguments, environ);
        // Ready once it answers.
        for (int i = 0; i < 200; ++i) {
            if (!ExchangeFromAddress(kFirstAddress, "127.0.0.1", port_, "GET /x HTTP/1.0\r\n\r\n").empty()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~RunningServer() {
        ::kill(pid_, SIGINT);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    std::uint16_t Port() const { return port_; }

private:
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

RunningServer& Server() {
    Bench::The();
    static RunningServer server;
    return server;
}

void HTTPRegister(benchmark::State& state) {
    SimulatedAgentsOptions options;
    options.serverPort = Server().Port();
    options.firstAddress = (127u << 24) | (3u << 16);
    options.count = 5000;
    SimulatedAgents agents(options);
    agents.RegisterAll();  // the first request loads the list of 100,000
    std::size_t registered = 0;
    for (auto _ : state) registered += agents.RegisterAll();
    state.SetItemsProcessed(static_cast<std::int64_t>(registered));
}
BENCHMARK(HTTPRegister)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void HTTPVersion(benchmark::State& state) {
    const std::uint16_t port = Server().Port();
    std::int64_t answered = 0;
    for (auto _ : state) {
        std::atomic<std::int64_t> ok{0};
        std::vector<std::thread> clients;
        for (int c = 0; c < 8; ++c) {
            clients.emplace_back([&, c] {
                for (int i = 0; i < 625; ++i) {
                    const std::string reply = ExchangeFromAddress(
                        (127u << 24) | (4u << 16) | static_cast<std::uint32_t>(c * 1000 + i), "127.0.0.1", port,
                        "GET /cgi-bin/vivazododuvo/ClientRegister.exe?RequestType=Version HTTP/1.0\r\n\r\n");
                    if (reply.rfind("HTTP/1.1 200", 0) == 0) ++ok;
                }
            });
        }
        for (std::thread& client : clients) client.join();
        answered += ok;
    }
    state.SetItemsProcessed(answered);
}
BENCHMARK(HTTPVersion)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
