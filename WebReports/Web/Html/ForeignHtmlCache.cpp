#include "WebReports/Web/Html/ForeignHtmlCache.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <utility>

#include "WebReports/Web/Html/ForeignHtmlCacheInternal.h"
#include "WebReports/Web/Html/HtmlAttributes.h"

namespace {

// What a kept entry costs besides its markup: its key, its place in the
// map and in the list of the most recent.
constexpr std::size_t kEntryOverhead = 256;

void Absorb(crypto_generichash_state& state, std::string_view bytes) {
    const std::uint64_t size = bytes.size();
    unsigned char length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<unsigned char>(size >> (8 * i));
    crypto_generichash_update(&state, length, sizeof length);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// A waiting view's content in a temporary file of its own, which the
// system deletes when it is closed, until the view's run comes; the view
// holds none of it meanwhile. A file that cannot be made or written leaves
// the content where it was.
class SetAsideContent {
public:
    explicit SetAsideContent(std::string& html) : file_(std::tmpfile()) {
        if (file_ == nullptr) return;
        if (std::fwrite(html.data(), 1, html.size(), file_) != html.size() || std::fflush(file_) != 0) {
            std::fclose(file_);
            file_ = nullptr;
            return;
        }
        size_ = html.size();
        std::string().swap(html);
    }
    SetAsideContent(const SetAsideContent&) = delete;
    SetAsideContent& operator=(const SetAsideContent&) = delete;
    ~SetAsideContent() {
        if (file_ != nullptr) std::fclose(file_);
    }

    bool Holds() const { return file_ != nullptr; }
    void TakeBack(std::string& html) {
        if (file_ == nullptr) return;
        html.resize(size_);
        std::rewind(file_);
        if (std::fread(html.data(), 1, size_, file_) != size_)
            throw std::runtime_error("A waiting view's content could not be read back from its temporary file.");
    }

private:
    std::FILE* file_;
    std::size_t size_ = 0;
};

}  // namespace

ForeignHtmlCache::ForeignHtmlCache(Limits limits, Sanitizer sanitizer)
    : limits_(limits), sanitizer_(std::move(sanitizer)) {}

// The content and everything else the markup depends on, each with its
// length, so that no two places and contents give the same bytes.
ForeignHtmlCache::Digest ForeignHtmlCache::DigestOf(std::string_view html, const ForeignHtmlPlace& place) {
    [[maybe_unused]] const int ready = sodium_init();
    crypto_generichash_state state;
    Digest digest{};
    crypto_generichash_init(&state, nullptr, 0, digest.size());
    Absorb(state, "foreign markup for a frame");
    Absorb(state, std::to_string(place.ownOrigins.size()));
    for (const std::string& origin : place.ownOrigins) Absorb(state, origin);
    // The base address by its path: the sanitizer reads nothing else of it,
    // and the host a request reached the server by makes no new markup.
    std::string_view base = place.baseAddress;
    if (const std::size_t scheme = base.find("://"); scheme != std::string_view::npos)
        base = base.substr(std::min(base.size(), base.find('/', scheme + 3)));
    Absorb(state, base);
    Absorb(state, place.filesVersion);
    Absorb(state, html);
    crypto_generichash_final(&state, digest.data(), digest.size());
    return digest;
}

std::shared_ptr<const FramedForeignHtml> ForeignHtmlCache::Get(std::string html, const ForeignHtmlPlace& place,
                                                               std::string_view viewer) {
    // Files read beside the content may change while it stays the same: the
    // markup is kept by their version too, and not at all without one.
    const bool kept = !place.files || !place.filesVersion.empty();
    const Digest key = kept ? DigestOf(html, place) : Digest{};
    std::unique_lock lock(lock_);
    if (kept) {
        if (const auto found = entries_.find(key); found != entries_.end()) {
            recent_.splice(recent_.begin(), recent_, found->second.recent);
            ++shared_;
            return found->second.markup;
        }
        if (const auto found = pending_.find(key); found != pending_.end()) {
            const std::shared_ptr<Job> job = found->second;
            std::string().swap(html);
            ++shared_;
            Enqueue(std::string(viewer), job);
            return AwaitOther(lock, job);
        }
    }
    const auto job = std::make_shared<Job>();
    job->bytes = html.size();
    if (kept) pending_[key] = job;
    Enqueue(std::string(viewer), job);
    // A view that waits for its turn holds its content within the bytes
    // of all waiting views, else sets it aside until its turn.
    std::optional<SetAsideContent> setAside;
    bool held = false;
    if (!job->granted && waitingBytes_ + job->bytes > limits_.waitingBytes) {
        lock.unlock();
        setAside.emplace(html);
        lock.lock();
        if (setAside->Holds()) ++setAside_;
    }
    if (!job->granted && !(setAside && setAside->Holds())) {
        held = true;
        waitingBytes_ += job->bytes;
    }
    ++waiting_;
    changed_.wait(lock, [&] { return job->granted; });
    --waiting_;
    if (held) waitingBytes_ -= job->bytes;
    lock.unlock();
    std::shared_ptr<const FramedForeignHtml> made;
    std::exception_ptr failure;
    try {
        if (setAside) setAside->TakeBack(html);
        SanitizedForeignHtml sanitized = sanitizer_(html, place);
        std::string().swap(html);
        made = std::make_shared<const FramedForeignHtml>(
            FramedForeignHtml{HtmlAttributes::EscapeValue(sanitized.markup), sanitized.scriptsLeftOut});
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    --runs_;
    runningBytes_ -= job->bytes;
    ++sanitized_;
    job->done = true;
    job->result = made;
    job->failure = failure;
    if (kept) {
        pending_.erase(key);
        if (made) Keep(key, made);
    }
    Grant();
    changed_.notify_all();
    if (failure) std::rethrow_exception(failure);
    return made;
}

std::shared_ptr<const FramedForeignHtml> ForeignHtmlCache::AwaitOther(std::unique_lock<std::mutex>& lock,
                                                                      const std::shared_ptr<Job>& job) {
    ++waiting_;
    changed_.wait(lock, [&] { return job->done; });
    --waiting_;
    if (job->failure) std::rethrow_exception(job->failure);
    return job->result;
}

void ForeignHtmlCache::Enqueue(const std::string& viewer, const std::shared_ptr<Job>& job) {
    if (job->granted) return;
    std::deque<std::shared_ptr<Job>>& queue = queues_[viewer];
    if (queue.empty()) turns_.push_back(viewer);
    queue.push_back(job);
    Grant();
}

void ForeignHtmlCache::Grant() {
    bool started = false;
    while (runs_ < limits_.runs && !turns_.empty()) {
        const std::string viewer = turns_.front();
        std::deque<std::shared_ptr<Job>>& queue = queues_[viewer];
        // A job another viewer's turn started already.
        while (!queue.empty() && queue.front()->granted) queue.pop_front();
        if (queue.empty()) {
            queues_.erase(viewer);
            turns_.pop_front();
            continue;
        }
        const std::shared_ptr<Job> job = queue.front();
        // It waits, in its turn, for room among the bytes being read.
        if (runs_ > 0 && runningBytes_ + job->bytes > limits_.runBytes) break;
        job->granted = true;
        ++runs_;
        runningBytes_ += job->bytes;
        mostRuns_ = std::max(mostRuns_, runs_);
        started = true;
        queue.pop_front();
        turns_.pop_front();
        if (queue.empty())
            queues_.erase(viewer);
        else
            turns_.push_back(viewer);
    }
    if (started) changed_.notify_all();
}

void ForeignHtmlCache::Keep(const Digest& key, const std::shared_ptr<const FramedForeignHtml>& markup) {
    const std::size_t bytes = markup->escapedMarkup.size() + kEntryOverhead;
    if (bytes > limits_.bytes) return;
    while (bytes_ + bytes > limits_.bytes && !recent_.empty()) {
        const auto oldest = entries_.find(recent_.back());
        bytes_ -= oldest->second.bytes;
        entries_.erase(oldest);
        recent_.pop_back();
    }
    recent_.push_front(key);
    entries_[key] = Entry{markup, bytes, recent_.begin()};
    bytes_ += bytes;
}

ForeignHtmlCache::State ForeignHtmlCache::Now() const {
    const std::lock_guard lock(lock_);
    return {entries_.size(), bytes_, runs_, mostRuns_, waiting_, waitingBytes_, setAside_, sanitized_, shared_};
}

std::shared_ptr<const FramedForeignHtml> SanitizeForeignHtmlForFrame(std::string html, const ForeignHtmlPlace& place,
                                                                     std::string_view viewer) {
    // Never destroyed: a request still running at exit keeps using it.
    static ForeignHtmlCache* const cache = new ForeignHtmlCache(ForeignHtmlCache::Limits{}, SanitizeForeignHtml);
    return cache->Get(std::move(html), place, viewer);
}
