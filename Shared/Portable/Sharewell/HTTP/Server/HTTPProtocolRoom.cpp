// Making room at the connection limit: which connection gives its place to
// a new client, and which event loop of the group closes it.
//
// The places are shared between the client addresses that hold them. An
// address's fair share is the limit divided among the addresses holding
// places and one more for a newcomer, at most connectionSharePerAddress of
// the limit. The room for a newcomer is taken from the address holding the
// most places, and only from an address that holds more than the newcomer's
// own, so that no address is pushed below another by the move; while any
// address holds more than its share, only from such an address, so that
// nobody within its share pays for another's excess. Within that address
// the connection idle longest goes first, then the slowest request or
// response under way. Among equals (every address within its share, the
// newcomer's holding as many as the one that gives) the room comes from the
// idle or slowest connection of any of them. A response counts once its address holds more than
// its share (whatever its pace: one address filling the server with
// downloads it never reads), or when the client takes it below the minimum
// send rate. A newcomer of the address holding the most takes only its own
// idle connection's place: agents behind one address keep every place
// while no other address contends, and at the limit never push each other
// out. Below the limit no address is bounded.

#include <algorithm>
#include <limits>

#include "Sharewell/HTTP/Server/HTTPProtocol.h"
#include "Sharewell/HTTP/Server/PlaceShares.h"

bool HTTPProtocol::GoesFirst(const RoomRank& a, const RoomRank& b) {
    if (a.places != b.places) return a.places > b.places;
    // A slow request and a slow response are judged alike, by their pace.
    const bool aIdle = a.kind == RoomRank::kIdle;
    const bool bIdle = b.kind == RoomRank::kIdle;
    if (aIdle != bIdle) return aIdle;
    return a.measure < b.measure;
}

HTTPProtocol::RoomRules HTTPProtocol::RulesFor(std::size_t newcomerPlaces) {
    RoomRules rules;
    rules.newcomerPlaces = newcomerPlaces;
    const ConnectionsPerAddress& addresses = group_->addressConnections_;
    const std::uint64_t share = FairShareOfPlaces(GetMaxConnections(), addresses.Addresses(), newcomerPlaces == 0,
                                                  settings_.connectionSharePerAddress);
    if (share == 0) return rules;  // no shares: the room comes from anyone's connection
    rules.sharing = true;
    rules.share = static_cast<std::size_t>(share);
    rules.anyAboveShare = addresses.MostHeld() > rules.share;
    rules.equalsMayGive = !rules.anyAboveShare && newcomerPlaces > 0 && newcomerPlaces <= rules.share;
    return rules;
}

HTTPConnection* HTTPProtocol::FindRoom(Clock::time_point now, const RoomRules& rules, RoomRank& rank,
                                       Clock::time_point& due) {
    HTTPConnection* found = nullptr;
    const std::size_t count = GetConnectionCount();
    for (std::size_t i = 0; i < count; ++i) {
        HTTPConnection* connection = GetConnection(i);
        if (!connection || !connection->addressPlaces_ || connection->state_ == HTTPConnection::kClosed) continue;
        const std::size_t places = connection->addressPlaces_->load(std::memory_order_relaxed);
        if (rules.sharing &&
            (places < rules.newcomerPlaces || (places == rules.newcomerPlaces && !rules.equalsMayGive) ||
             (rules.anyAboveShare && places <= rules.share)))
            continue;  // the move would be unfair to this address
        RoomRank candidate;
        candidate.places = rules.sharing ? places : 0;
        Clock::time_point old;
        if (connection->idle_) {
            const Clock::time_point since = IdleSince(*connection);
            old = since + HTTPConnection::kLeastIdleToMakeRoom;
            candidate.kind = RoomRank::kIdle;
            candidate.measure = std::chrono::duration<double>(since.time_since_epoch()).count();
        } else {
            old = connection->headBegan_ + HTTPConnection::kLeastAgeToMakeRoom;
            std::uint64_t arrived = 0;
            double rate = 0;
            bool tooSlow = false;
            if (connection->RequestUnderWay(arrived)) {
                candidate.kind = RoomRank::kSlowRequest;
                candidate.measure = now > connection->headBegan_
                                        ? static_cast<double>(arrived) /
                                              std::chrono::duration<double>(now - connection->headBegan_).count()
                                        : std::numeric_limits<double>::infinity();
            } else if (connection->ResponseUnderWay(now, rate, tooSlow)) {
                // A response at a good pace counts only against an address
                // above its share; one below the minimum rate always does.
                if (!tooSlow && !(rules.sharing && places > rules.share)) continue;
                candidate.kind = RoomRank::kSlowResponse;
                candidate.measure = rate;
            } else {
                continue;  // answered by a plug-in at work, closing, or waiting for the server
            }
        }
        if (now < old) {
            due = std::min(due, old);  // too young to be closed yet
            continue;
        }
        if (!found || GoesFirst(candidate, rank)) {
            found = connection;
            rank = candidate;
        }
    }
    return found;
}

void HTTPProtocol::PublishRoomOffer(Clock::time_point now) {
    RoomRank rank;
    Clock::time_point due = Clock::time_point::max();
    const bool found = FindRoom(now, RulesFor(0), rank, due) != nullptr;
    {
        std::lock_guard<std::mutex> lock(offerMutex_);
        offered_ = found;
        offer_ = rank;
    }
    roomDue_ = due.time_since_epoch().count();
}

HTTPProtocol::Clock::time_point HTTPProtocol::RoomDue() const { return Clock::time_point(Clock::duration(roomDue_)); }

HTTPProtocol::Clock::time_point HTTPProtocol::GroupRoomDue() const {
    Clock::time_point due = Clock::time_point::max();
    for (HTTPProtocol* member : GetLoopGroup()) due = std::min(due, member->RoomDue());
    return due;
}

HTTPProtocol* HTTPProtocol::LoopDueToMakeRoom(Clock::time_point now) const {
    if (RoomDue() <= now) return const_cast<HTTPProtocol*>(this);
    for (HTTPProtocol* member : GetLoopGroup())
        if (member->RoomDue() <= now) return member;
    return nullptr;
}

HTTPProtocol* HTTPProtocol::LoopWithBestOffer() const {
    HTTPProtocol* found = nullptr;
    RoomRank best;
    for (HTTPProtocol* member : GetLoopGroup()) {
        RoomRank rank;
        {
            std::lock_guard<std::mutex> lock(member->offerMutex_);
            if (!member->offered_) continue;
            rank = member->offer_;
        }
        // On a tie this loop takes it: no wake-up of another needed.
        if (!found || GoesFirst(rank, best) || (!GoesFirst(best, rank) && member == this)) {
            found = member;
            best = rank;
        }
    }
    return found;
}

bool HTTPProtocol::CloseOldestIdleOf(std::uint32_t clientAddress) {
    // However short a while it has waited: a request of the address's own
    // that may be on its way is its own to lose, not another address's.
    for (HTTPConnection* connection = idleOldest_; connection; connection = connection->idleNext_) {
        if (connection->GetClientAddress() != clientAddress) continue;
        connection->CloseNow(false);
        return true;
    }
    return false;
}

HTTPProtocol* HTTPProtocol::LoopToMakeRoom() {
    const Clock::time_point now = Clock::now();
    PublishRoomOffer(now);
    // A loop whose connection has grown old enough since its last look
    // offers from an out-of-date look (it publishes once a second): it looks
    // afresh first when asked, and hands the room on should another's offer
    // still go first. Its own look just now ended this loop's due time.
    if (HTTPProtocol* due = LoopDueToMakeRoom(now); due && due != this) return due;
    return LoopWithBestOffer();
}

const char* HTTPProtocol::MakePlaceAtLimit(std::uint32_t clientAddress) {
    // The room made here may be taken by another loop first, once or twice
    // in a race.
    const ConnectionsPerAddress& addresses = group_->addressConnections_;
    const std::size_t places = addresses.Count(clientAddress);
    const RoomRules rules = RulesFor(places);
    const bool holdsMost = rules.sharing && places > 0 && places >= addresses.MostHeld() && !rules.equalsMayGive;
    for (int attempt = 0; attempt < 3; ++attempt) {
        bool made = false;
        if (!holdsMost) {
            RoomRank rank;
            Clock::time_point due = Clock::time_point::max();
            if (HTTPConnection* room = FindRoom(Clock::now(), rules, rank, due)) {
                made = true;
                switch (rank.kind) {
                    case RoomRank::kIdle: room->CloseNow(false); break;
                    case RoomRank::kSlowRequest:
                        room->CloseToMakeRoom("a slow request closed to make room at the connection limit");
                        break;
                    case RoomRank::kSlowResponse:
                        room->CloseToMakeRoom("a slow response closed to make room at the connection limit");
                        break;
                }
            }
        }
        // Else a connection of its own idle, if it has one here.
        if (!made && !CloseOldestIdleOf(clientAddress)) break;
        if (ReserveConnection()) {
            KeepReservation();
            return nullptr;
        }
    }
    return holdsMost ? "a connection beyond the address's share at the connection limit"
                     : "no room at the connection limit";
}

void HTTPProtocol::MakeRoomAsked() {
    // Several loops may have asked for the same client, and another loop
    // may have made room meanwhile.
    if (!ClientWaiting()) {
        EndRestsForRoom();
        return;
    }
    if (group_->OpenConnections() >= GetMaxConnections()) {
        // The loop whose offer goes first now makes the room: this one's
        // connection may have begun a request since, or another loop's
        // connection may have become the one to close.
        HTTPProtocol* room = LoopToMakeRoom();
        if (room != this) {
            if (room) {
                room->closeIdleAsked_ = true;
                room->WakeLoop();
            } else {
                EndRestsForRoom();  // nobody can yet: the loops that asked look again when one may
            }
            return;
        }
    }
    // Accepted here whether this loop's listener rests or not (the room made
    // once the client's address is known): the loops that asked rest until
    // now.
    AcceptConnections();
    EndRestsForRoom();
}

void HTTPProtocol::EndRestsForRoom() {
    for (HTTPProtocol* member : GetLoopGroup()) {
        if (member == this || !member->restingForRoom_) continue;
        member->restEndAsked_ = true;
        member->WakeLoop();
    }
}
