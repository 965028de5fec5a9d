#pragma once
// WriterShares: the PostResults writers shared between the posting
// addresses as the HTTP server's connection places are (Sharewell/HTTP/
// Server/PlaceShares.h). A post holds a writer from its launch (queued or
// running) until its handler ends, and a post whose body still arrives
// (streamed to the plug-in: longer than the body spool takes, or finding it
// full) holds it for as long as its client takes to send it, up to the
// request time-out.
//
// Below the limit (every writer's post taken, none waiting) nobody is
// bounded. At the limit an address's share is the writers divided among the
// addresses holding them and one more for a newcomer, a quarter at most:
// while another address holds writers too, a post of an address at or above
// its share is refused at once; a post of an address within it takes the
// writer of the slowest streamed post on a writer (under way for a second
// or more) of the address holding the most, above its share, which is cut
// (its body ended: its handler answers that it may try again). With
// nothing to cut, a post of an address that holds no writer yet (an
// ordinary agent's) waits for the next one free, as every post did before,
// and takes the writer of the first post that may be cut for it once one
// may (the running posts look for that as their bodies arrive: a newcomer
// that came while every writer's post was just begun does not wait out
// their bodies); one of an address that holds writers already is refused
// at once, so that the posts waiting are those that made room and the
// newcomers. An
// address alone keeps every writer it takes (agents behind one address),
// its posts waiting in turn. Safe from any thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <unordered_map>

class WriterShares {
public:
    using Clock = std::chrono::steady_clock;
    // The most an address's share is, in percent of the writers.
    static constexpr std::uint64_t kMostSharePercent = 25;
    // A post younger than this keeps its writer whatever its pace.
    static constexpr std::chrono::seconds kLeastAgeToCut{1};

    // What the shares need of a post's body: the bytes arrived so far, and
    // how to end it (its reads fail from then on). Both are called under
    // the shares' lock, while the post holds its writer.
    struct Body {
        std::uint64_t length = 0;
        std::function<std::uint64_t()> arrived;
        std::function<void()> end;
    };

    struct Entry;
    using Place = std::list<Entry>::iterator;
    struct Entry {
        std::uint32_t address;
        Clock::time_point began;
        Body body;
        bool running = false;  // on a writer (not waiting for one)
        bool cut = false;
        bool wantsRoom = false;  // a newcomer waiting with nothing cut for it yet
    };

    // writers: how many there are; 0: no limit.
    explicit WriterShares(std::size_t writers = 0) : writers_(writers) {}
    WriterShares(const WriterShares&) = delete;
    WriterShares& operator=(const WriterShares&) = delete;

    // Before the first post: how many writers there are.
    void SetWriterCount(std::size_t writers);

    // A post of the address: its place among the writers' posts, or false
    // when it is refused (above).
    bool Admit(std::uint32_t address, Body body, Place& place, Clock::time_point now = Clock::now());
    // The post is on a writer now (it waited for one until then).
    void Started(Place place);
    // The post's handler ended: its writer is free.
    void Leave(Place place);
    // Whether the post was cut to give its writer to another address's.
    // Asked by a running post as its body arrives: a newcomer waiting for
    // room is given it first, when a post may be cut for it now.
    bool IsCut(Place place, Clock::time_point now = Clock::now());

    std::size_t GetHeld() const;
    std::size_t GetHeld(std::uint32_t address) const;

private:
    std::size_t HeldBy(std::uint32_t address) const;
    // Cuts the slowest streamed post on a writer that gives way to a post
    // of the address holding `own` with it; false when none may.
    bool CutForRoom(std::uint32_t address, std::size_t own, std::uint64_t share, Clock::time_point now);
    // Cuts a post for each waiting newcomer that one may be cut for now.
    void GiveRoomToWaiting(Clock::time_point now);
    void StopWanting(Entry& entry);

    std::size_t writers_;
    mutable std::mutex mutex_;
    std::list<Entry> posts_;
    std::unordered_map<std::uint32_t, std::size_t> heldByAddress_;  // addresses holding writers only
    std::size_t wanting_ = 0;                                       // entries with wantsRoom
};
