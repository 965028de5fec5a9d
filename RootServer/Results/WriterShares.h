#pragma once
// WriterShares: the PostResults writers' posts, in turns by address, and the
// writers shared between the posting addresses as the HTTP server's
// connection places are (Sharewell/HTTP/Server/PlaceShares.h). A post holds
// a writer from its start until its handler ends; before that it waits in
// its address's turn. A post whose body was all there when it came (the
// ordinary report, in memory or in the body spool) holds its writer for its
// flushes only: such posts are never refused here, however many come at
// once, and wait their turns. A post whose body still streams (longer than
// the body spool takes, or finding it full) holds its writer for as long as
// its client takes to send it, up to the request time-out: those are the
// posts the share bounds.
//
// Turns: each writer that comes free takes the oldest waiting post of the
// next address in turn, so that a burst from one address waits behind
// another address's post for one turn at most; a post a writer was cut for
// goes first.
//
// A streamed post arrives slowly once it has been on its writer for a
// second or more and the rest of its body, at the pace it came since its
// writer took it, would take more than ten seconds: a long report sent at
// an ordinary pace never does, a body held open at a few hundred bytes a
// second does within its first seconds.
//
// At the limit (as many posts as writers, waiting or on one) an address's
// share is the writers divided among the addresses holding posts and one
// more for a newcomer, a quarter at most; the streamed posts of an address
// count against it. While another address holds posts too:
// - a streamed post of an address at or above its share whose posts arrive
//   slowly (one on a writer does, or one was cut since the address last
//   held none) is refused at once;
// - such an address above its share loses its streamed posts beyond it,
//   its newest waiting ones first (answered by the next writer free, ahead
//   of every other post, so that they give their plug-in slots back), then
//   its slowest on writers;
// - a post that finds every writer taken, of an address within its share,
//   takes the writer of the slowest post arriving slowly of the address
//   with the most streamed posts, above its share and above the asker's own
//   with its post, which is cut (its body ended: its handler answers that
//   it may try again); with none to cut it waits its turn, and takes the
//   writer of the first post that may be cut for it once one may (the
//   running posts look for that as their bodies arrive).
// Streamed posts that arrive at a good pace wait their turns as any other.
// An address alone keeps every writer it takes (agents behind one address),
// its posts waiting in turn. Safe from any thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <unordered_map>

class WriterShares {
public:
    using Clock = std::chrono::steady_clock;
    // The most an address's share is, in percent of the writers.
    static constexpr std::uint64_t kMostSharePercent = 25;
    // A post on its writer for less than this keeps it whatever its pace.
    static constexpr std::chrono::seconds kLeastAgeToCut{1};
    // A streamed post whose rest, at the pace its body came since its
    // writer took it, would take longer than this arrives slowly.
    static constexpr std::chrono::seconds kMostRestToKeep{10};

    // What the shares need of a post's body: the bytes arrived so far, and
    // how to end it (its reads fail from then on). Both are called under
    // the shares' lock, while the post is held.
    struct Body {
        std::uint64_t length = 0;
        std::function<std::uint64_t()> arrived;
        std::function<void()> end;
    };

    struct Entry;
    using Place = std::list<Entry>::iterator;
    // What a writer does with the post (its place given for IsCut).
    using Work = std::function<void(Place)>;
    struct Entry {
        std::uint32_t address;
        Body body;
        Work work;
        bool streamed = false;  // its body still arrived when it came
        bool running = false;   // on a writer (not waiting for one)
        bool cut = false;
        bool wantsRoom = false;            // waiting with every writer taken, nothing cut for it yet
        bool roomMade = false;             // the next writer free serves it (a post was cut for it, or it was cut)
        Clock::time_point started;         // on its writer since
        std::uint64_t arrivedAtStart = 0;  // of its body then
    };

    // writers: how many there are; 0: no limit.
    explicit WriterShares(std::size_t writers = 0) : writers_(writers) {}
    WriterShares(const WriterShares&) = delete;
    WriterShares& operator=(const WriterShares&) = delete;

    // Before the first post: how many writers there are.
    void SetWriterCount(std::size_t writers);

    // A post of the address: its place, waiting for its turn, or false when
    // it is refused (above).
    bool Admit(std::uint32_t address, Body body, Work work, Place& place, Clock::time_point now = Clock::now());
    // For a writer that came free: the next waiting post in turns by
    // address, on its writer from now on; false when none waits.
    bool TakeNext(Place& place, Clock::time_point now = Clock::now());
    // For a writer that came free: takes the next post, does its work and
    // lets it leave.
    void RunNext();
    // The post's handler ended (or it never ran): its writer is free.
    void Leave(Place place);
    // Whether the post was cut to give its writer to another address's.
    // Asked by a running post as its body arrives: a post waiting for room
    // is given it first, when a post may be cut for it now.
    bool IsCut(Place place, Clock::time_point now = Clock::now());

    // Posts held (waiting or on a writer), all addresses' or one's.
    std::size_t GetHeld() const;
    std::size_t GetHeld(std::uint32_t address) const;

private:
    struct Holding {
        std::size_t posts = 0;     // waiting or on a writer
        std::size_t streamed = 0;  // of those, streamed ones not cut
        std::deque<Place> waiting;
        // A post of the address was cut for its pace since it last held
        // none: its posts are known to arrive slowly.
        bool cutForPace = false;
    };

    // The address's streamed posts not cut, waiting or on a writer.
    std::size_t StreamedBy(std::uint32_t address) const;
    // Whether the streamed post, on its writer a second or more, arrives
    // slowly (its pace there to `rate`); whether one of the address's does
    // or did (a post of it cut since it last held none).
    bool IsSlowStream(const Entry& post, Clock::time_point now, double* rate = nullptr) const;
    bool StreamsSlowly(std::uint32_t address, Clock::time_point now) const;
    // Cuts the post: its body ends, and it counts no more in its address's
    // streamed posts.
    void Cut(Entry& post);
    // At the limit, an address streaming slowly past its share has its
    // streamed posts beyond it cut, its newest waiting ones first.
    void TrimSlowStreams(Clock::time_point now);
    // The share of an address holding posts, at the limit.
    std::uint64_t ShareOfHolders() const;
    // Cuts the slowest streamed post on a writer that gives way to a post
    // of the address whose streamed posts with it are `own`; false when
    // none may.
    bool CutForRoom(std::uint32_t address, std::size_t own, std::uint64_t share, Clock::time_point now);
    // Cuts a post for each waiting post that one may be cut for now.
    void GiveRoomToWaiting(Clock::time_point now);
    void StopWanting(Entry& entry);
    // A post was cut for the waiting one: it takes the next writer free.
    void MadeRoomFor(Place place);
    // Out of its address's turn (and of the posts with room made for them).
    void TakeOutOfTurn(Place place);

    std::size_t writers_;
    mutable std::mutex mutex_;
    std::list<Entry> posts_;
    std::unordered_map<std::uint32_t, Holding> holdings_;  // addresses holding posts only
    std::deque<std::uint32_t> turns_;                      // addresses with posts waiting, in turn
    std::deque<Place> roomMade_;                           // posts a writer was cut for, first first
    std::size_t running_ = 0;
    std::size_t runningStreamed_ = 0;
    std::size_t streamedHeld_ = 0;  // streamed posts not cut, all addresses'

    std::size_t wanting_ = 0;  // entries with wantsRoom
};
