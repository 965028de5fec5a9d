#include "RootServer/Results/WriterShares.h"

#include <algorithm>

#include "Sharewell/HTTP/Server/PlaceShares.h"

void WriterShares::SetWriterCount(std::size_t writers) {
    std::lock_guard<std::mutex> lock(mutex_);
    writers_ = writers;
}

std::size_t WriterShares::StreamedBy(std::uint32_t address) const {
    const auto found = holdings_.find(address);
    return found == holdings_.end() ? 0 : found->second.streamed;
}

std::uint64_t WriterShares::ShareOfHolders() const {
    return FairShareOfPlaces(writers_, holdings_.size(), false, kMostSharePercent);
}

bool WriterShares::IsSlowStream(const Entry& post, Clock::time_point now, double* rate) const {
    if (!post.running || !post.streamed || post.cut || now - post.started < kLeastAgeToCut) return false;
    const std::uint64_t arrived = post.body.arrived ? post.body.arrived() : post.body.length;
    if (arrived >= post.body.length) return false;  // whole: its writer is free soon
    // The pace of its body since its writer took it (what came while it
    // waited for one is no measure of its client).
    const double seconds = std::chrono::duration<double>(now - post.started).count();
    const double pace = static_cast<double>(arrived - std::min(arrived, post.arrivedAtStart)) / seconds;
    if (rate) *rate = pace;
    const double rest = static_cast<double>(post.body.length - arrived);
    return rest > pace * std::chrono::duration<double>(kMostRestToKeep).count();
}

bool WriterShares::StreamsSlowly(std::uint32_t address, Clock::time_point now) const {
    const auto found = holdings_.find(address);
    if (found != holdings_.end() && found->second.cutForPace) return true;
    return std::any_of(posts_.begin(), posts_.end(),
                       [&](const Entry& post) { return post.address == address && IsSlowStream(post, now); });
}

void WriterShares::Cut(Entry& post) {
    post.cut = true;
    Holding& holding = holdings_[post.address];
    --holding.streamed;
    --streamedHeld_;
    // Every cut is of a post arriving slowly, or of one beyond the share of
    // an address whose posts do.
    holding.cutForPace = true;
    if (post.body.end) post.body.end();
}

void WriterShares::TrimSlowStreams(Clock::time_point now) {
    if (writers_ == 0 || posts_.size() < writers_ || holdings_.size() < 2) return;
    const std::uint64_t share = ShareOfHolders();
    if (share == 0 || streamedHeld_ <= share) return;
    for (auto& [address, holding] : holdings_) {
        if (holding.streamed <= share || !StreamsSlowly(address, now)) continue;
        // Its newest waiting streamed posts first: they are answered by the
        // next writer free, ahead of every other post, and give their
        // plug-in slots back.
        bool refusedWaiting = false;
        for (auto waiting = holding.waiting.rbegin(); waiting != holding.waiting.rend() && holding.streamed > share;
             ++waiting) {
            if (!(*waiting)->streamed || (*waiting)->cut) continue;
            Cut(**waiting);
            StopWanting(**waiting);
            (*waiting)->roomMade = true;
            roomMade_.push_front(*waiting);
            refusedWaiting = true;
        }
        // Then its slowest on writers, down to its share, and one at least
        // when the posts refused find every writer taken and none about to
        // come free.
        bool freeing =
            std::any_of(posts_.begin(), posts_.end(), [](const Entry& post) { return post.running && post.cut; });
        for (; holding.streamed > share || (refusedWaiting && !freeing && running_ >= writers_); freeing = true) {
            Entry* slowest = nullptr;
            double slowestRate = 0;
            for (Entry& post : posts_) {
                double rate = 0;
                if (post.address != address || !IsSlowStream(post, now, &rate)) continue;
                if (!slowest || rate < slowestRate) {
                    slowest = &post;
                    slowestRate = rate;
                }
            }
            if (!slowest) break;
            Cut(*slowest);
        }
    }
}

bool WriterShares::CutForRoom(std::uint32_t address, std::size_t own, std::uint64_t share, Clock::time_point now) {
    // RoomGiver's choice, among the streamed posts arriving slowly.
    RoomGiver<Entry> giver(share, own);
    for (Entry& post : posts_) {
        if (post.address == address || !IsSlowStream(post, now)) continue;
        const std::uint64_t holding = StreamedBy(post.address);
        if (!giver.MayGive(holding)) continue;
        const std::uint64_t arrived = post.body.arrived();
        giver.Consider(post, holding, arrived - std::min(arrived, post.arrivedAtStart), now - post.started);
    }
    Entry* const victim = giver.Chosen();
    if (!victim) return false;
    Cut(*victim);
    return true;
}

void WriterShares::StopWanting(Entry& entry) {
    if (!entry.wantsRoom) return;
    entry.wantsRoom = false;
    --wanting_;
}

void WriterShares::MadeRoomFor(Place place) {
    StopWanting(*place);
    place->roomMade = true;
    roomMade_.push_back(place);
}

void WriterShares::TakeOutOfTurn(Place place) {
    if (place->roomMade) roomMade_.erase(std::remove(roomMade_.begin(), roomMade_.end(), place), roomMade_.end());
    const auto found = holdings_.find(place->address);
    if (found == holdings_.end()) return;
    std::deque<Place>& waiting = found->second.waiting;
    waiting.erase(std::remove(waiting.begin(), waiting.end(), place), waiting.end());
    if (waiting.empty()) turns_.erase(std::remove(turns_.begin(), turns_.end(), place->address), turns_.end());
}

void WriterShares::GiveRoomToWaiting(Clock::time_point now) {
    if (wanting_ == 0 || runningStreamed_ == 0) return;
    // Its own address holds the waiting post already: the share of the
    // addresses holding, as it was when it came. Nothing to look for while
    // no address streams more than that.
    const std::uint64_t share = ShareOfHolders();
    std::size_t most = 0;
    for (const auto& [address, holding] : holdings_) most = std::max(most, holding.streamed);
    if (share == 0 || most <= share) return;
    for (Place waiting = posts_.begin(); waiting != posts_.end(); ++waiting) {
        if (!waiting->wantsRoom) continue;
        const std::size_t own = std::max<std::size_t>(StreamedBy(waiting->address), 1);
        if (CutForRoom(waiting->address, own, share, now))
            MadeRoomFor(waiting);
        else if (own == 1)
            return;  // nothing may be cut for anyone now
        if (wanting_ == 0) return;
    }
}

bool WriterShares::Admit(std::uint32_t address, Body body, Work work, Place& place, Clock::time_point now) {
    // Whether the body still arrives: such a post may hold its writer for as
    // long as its client takes.
    const bool streamed = body.arrived && body.arrived() < body.length;
    std::lock_guard<std::mutex> lock(mutex_);
    GiveRoomToWaiting(now);
    if (streamed && writers_ > 0 && posts_.size() >= writers_) {
        // At the limit: shared while another address holds posts too.
        const bool holds = holdings_.count(address) > 0;
        const bool othersHold = holdings_.size() > (holds ? 1u : 0u);
        const std::uint64_t share = FairShareOfPlaces(writers_, holdings_.size(), !holds, kMostSharePercent);
        if (othersHold && share > 0 && StreamedBy(address) + 1 > share && StreamsSlowly(address, now)) return false;
    }
    place = posts_.insert(posts_.end(), Entry{address, std::move(body), std::move(work), streamed});
    Holding& holding = holdings_[address];
    ++holding.posts;
    holding.streamed += streamed ? 1 : 0;
    streamedHeld_ += streamed ? 1 : 0;
    if (holding.waiting.empty()) turns_.push_back(address);
    holding.waiting.push_back(place);
    if (writers_ > 0 && running_ >= writers_) {
        // Every writer taken: the writer of a post cut for it now, or once
        // one may be.
        const std::uint64_t share = ShareOfHolders();
        const std::size_t own = std::max<std::size_t>(holding.streamed, 1);
        if (share > 0 && runningStreamed_ > 0 && CutForRoom(address, own, share, now)) {
            place->roomMade = true;
            roomMade_.push_back(place);
        } else {
            place->wantsRoom = true;
            ++wanting_;
        }
    }
    TrimSlowStreams(now);
    return true;
}

bool WriterShares::TakeNext(Place& place, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!roomMade_.empty()) {
        place = roomMade_.front();
    } else if (!turns_.empty()) {
        const std::uint32_t address = turns_.front();
        place = holdings_[address].waiting.front();
        // The address's next post waits for its next turn.
        turns_.pop_front();
        turns_.push_back(address);
    } else {
        return false;
    }
    TakeOutOfTurn(place);
    place->roomMade = false;
    place->running = true;
    place->started = now;
    place->arrivedAtStart = place->body.arrived ? place->body.arrived() : 0;
    ++running_;
    runningStreamed_ += place->streamed ? 1 : 0;
    StopWanting(*place);
    return true;
}

void WriterShares::RunNext() {
    Place place;
    if (!TakeNext(place)) return;
    try {
        place->work(place);
    } catch (...) {
        Leave(place);
        throw;
    }
    Leave(place);
}

void WriterShares::Leave(Place place) {
    std::lock_guard<std::mutex> lock(mutex_);
    StopWanting(*place);
    const auto found = holdings_.find(place->address);
    if (place->running) {
        --running_;
        runningStreamed_ -= place->streamed ? 1 : 0;
    } else {
        TakeOutOfTurn(place);  // it never ran
    }
    if (found != holdings_.end()) {
        const std::size_t streamed = place->streamed && !place->cut ? 1 : 0;
        found->second.streamed -= streamed;
        streamedHeld_ -= streamed;
        if (--found->second.posts == 0) holdings_.erase(found);
    }
    posts_.erase(place);
}

bool WriterShares::IsCut(Place place, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    GiveRoomToWaiting(now);
    TrimSlowStreams(now);
    return place->cut;
}

std::size_t WriterShares::GetHeld() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return posts_.size();
}

std::size_t WriterShares::GetHeld(std::uint32_t address) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = holdings_.find(address);
    return found == holdings_.end() ? 0 : found->second.posts;
}
