#pragma once
// What only ForeignHtmlCache.cpp and its tests use: the cache as a class of
// its own, with its bounds and its sanitizer given, so that a test can hold
// runs and watch the turns.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "WebReports/Web/Html/ForeignHtmlCache.h"

class ForeignHtmlCache {
public:
    struct Limits {
        std::size_t bytes = kForeignHtmlCacheBytes;
        std::size_t runs = kForeignSanitizingRunsAtOnce;
        std::size_t runBytes = kForeignSanitizingBytesAtOnce;
        std::size_t waitingBytes = kForeignWaitingBytesHeld;
    };
    using Sanitizer = std::function<SanitizedForeignHtml(std::string_view html, const ForeignHtmlPlace& place)>;

    // What it holds and has done.
    struct State {
        std::size_t entries = 0;
        std::size_t bytes = 0;
        std::size_t runs = 0;            // running now
        std::size_t mostRunsAtOnce = 0;  // ever
        std::size_t viewsWaiting = 0;    // for a run, theirs or another's
        std::size_t waitingBytes = 0;    // of content that views waiting for their run hold
        std::uint64_t setAside = 0;      // contents set aside into a file while their view waited
        std::uint64_t sanitized = 0;     // runs done
        std::uint64_t shared = 0;        // views given markup made or being made for another view
    };

    ForeignHtmlCache(Limits limits, Sanitizer sanitizer);

    std::shared_ptr<const FramedForeignHtml> Get(std::string html, const ForeignHtmlPlace& place,
                                                 std::string_view viewer);
    State Now() const;

private:
    using Digest = std::array<unsigned char, 32>;
    // One sanitizing run, made by the view that asked first; the views that
    // ask for the same markup meanwhile wait for it.
    struct Job {
        std::size_t bytes = 0;
        bool granted = false;
        bool done = false;
        std::shared_ptr<const FramedForeignHtml> result;
        std::exception_ptr failure;
    };
    struct Entry {
        std::shared_ptr<const FramedForeignHtml> markup;
        std::size_t bytes = 0;
        std::list<Digest>::iterator recent;
    };

    static Digest DigestOf(std::string_view html, const ForeignHtmlPlace& place);
    // The job waits in the viewer's queue for its turn.
    void Enqueue(const std::string& viewer, const std::shared_ptr<Job>& job);
    // Starts the jobs whose turn it is, while runs are free.
    void Grant();
    std::shared_ptr<const FramedForeignHtml> AwaitOther(std::unique_lock<std::mutex>& lock,
                                                        const std::shared_ptr<Job>& job);
    void Keep(const Digest& key, const std::shared_ptr<const FramedForeignHtml>& markup);

    const Limits limits_;
    const Sanitizer sanitizer_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::map<Digest, Entry> entries_;
    std::list<Digest> recent_;  // most recently shown first
    std::size_t bytes_ = 0;
    std::map<Digest, std::shared_ptr<Job>> pending_;
    std::map<std::string, std::deque<std::shared_ptr<Job>>> queues_;
    std::deque<std::string> turns_;  // the viewers with a queue, whose turn comes first first
    std::size_t runs_ = 0;
    std::size_t runningBytes_ = 0;
    std::size_t mostRuns_ = 0;
    std::size_t waiting_ = 0;
    std::size_t waitingBytes_ = 0;
    std::uint64_t setAside_ = 0;
    std::uint64_t sanitized_ = 0;
    std::uint64_t shared_ = 0;
};
