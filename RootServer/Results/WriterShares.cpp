#include "RootServer/Results/WriterShares.h"

#include "Sharewell/HTTP/Server/PlaceShares.h"

void WriterShares::SetWriterCount(std::size_t writers) {
    std::lock_guard<std::mutex> lock(mutex_);
    writers_ = writers;
}

std::size_t WriterShares::HeldBy(std::uint32_t address) const {
    const auto found = heldByAddress_.find(address);
    return found == heldByAddress_.end() ? 0 : found->second;
}

bool WriterShares::CutForRoom(std::uint32_t address, std::size_t own, std::uint64_t share, Clock::time_point now) {
    // RoomGiver's choice, among the posts on a writer whose bodies still
    // stream.
    RoomGiver<Entry> giver(share, own);
    for (Entry& post : posts_) {
        if (post.address == address || !post.running || post.cut || now - post.began < kLeastAgeToCut) continue;
        const std::uint64_t holding = HeldBy(post.address);
        if (!giver.MayGive(holding)) continue;
        const std::uint64_t arrived = post.body.arrived ? post.body.arrived() : post.body.length;
        if (arrived >= post.body.length) continue;  // whole: its writer is free soon
        giver.Consider(post, holding, arrived, now - post.began);
    }
    Entry* const victim = giver.Chosen();
    if (!victim) return false;
    victim->cut = true;
    if (victim->body.end) victim->body.end();
    return true;
}

void WriterShares::StopWanting(Entry& entry) {
    if (!entry.wantsRoom) return;
    entry.wantsRoom = false;
    --wanting_;
}

void WriterShares::GiveRoomToWaiting(Clock::time_point now) {
    if (wanting_ == 0) return;
    for (Entry& waiting : posts_) {
        if (!waiting.wantsRoom) continue;
        // Its own address holds it already: the share of the addresses
        // holding, as it was the newcomer's when it came.
        const std::uint64_t share = FairShareOfPlaces(writers_, heldByAddress_.size(), false, kMostSharePercent);
        if (share > 0 && CutForRoom(waiting.address, HeldBy(waiting.address), share, now)) StopWanting(waiting);
        if (wanting_ == 0) return;
    }
}

bool WriterShares::Admit(std::uint32_t address, Body body, Place& place, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    GiveRoomToWaiting(now);
    bool wantsRoom = false;
    if (writers_ > 0 && posts_.size() >= writers_) {
        // At the limit: shared while another address holds writers too.
        const std::size_t own = HeldBy(address);
        const bool othersHold = heldByAddress_.size() > (own > 0 ? 1u : 0u);
        const std::uint64_t share = FairShareOfPlaces(writers_, heldByAddress_.size(), own == 0, kMostSharePercent);
        if (othersHold && share > 0) {
            if (own + 1 > share) return false;
            // Within its share: the writer of a post cut for it, or, for an
            // address holding none yet, a wait for the next one free. An
            // address holding writers already that finds none to take is
            // refused: waiting, its post would hold up the newcomers behind
            // it until a writer of a slow post is free.
            if (!CutForRoom(address, own + 1, share, now)) {
                if (own > 0) return false;
                wantsRoom = true;
            }
        }
    }
    place = posts_.insert(posts_.end(), Entry{address, now, std::move(body), false, false, wantsRoom});
    wanting_ += wantsRoom ? 1 : 0;
    ++heldByAddress_[address];
    return true;
}

void WriterShares::Started(Place place) {
    std::lock_guard<std::mutex> lock(mutex_);
    place->running = true;
    StopWanting(*place);
}

void WriterShares::Leave(Place place) {
    std::lock_guard<std::mutex> lock(mutex_);
    StopWanting(*place);
    const auto found = heldByAddress_.find(place->address);
    if (found != heldByAddress_.end() && --found->second == 0) heldByAddress_.erase(found);
    posts_.erase(place);
}

bool WriterShares::IsCut(Place place, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    GiveRoomToWaiting(now);
    return place->cut;
}

std::size_t WriterShares::GetHeld() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return posts_.size();
}

std::size_t WriterShares::GetHeld(std::uint32_t address) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return HeldBy(address);
}
