/*
 * Rations the memory for request bodies, so that large uploads wait for room and one claimant
 * cannot take it all. Constructing a Turn books its bytes or queues until Grant books them, and
 * destroying it returns them and serves those waiting. Claimants with waiters take turns in
 * order_, each with a first-come queue of its own; all of this state is guarded by lock_.
 */
#include "WebReports/Web/Router/RequestBodyTurns.h"

#include <algorithm>
#include <utility>

#include "Sharewell/Format/LocalizedTexts.h"

namespace {

[[noreturn]] void ThrowRequestBodiesBusy() {
    throw RequestBodiesBusy(LocalizeText("The server is busy with other large requests; try again in a moment."));
}

}  // namespace

RequestBodyTurns& RequestBodyTurns::Instance() {
    // Never destroyed: a request still running at exit keeps using it.
    static RequestBodyTurns* const turns = new RequestBodyTurns();
    return *turns;
}

bool RequestBodyTurns::Fits(const std::string& claimant, std::uint64_t bytes) const {
    const auto own = held_.find(claimant);
    if (own != held_.end() && own->second + bytes > limits_.bytesOfClaimant) return false;
    // A body larger than the whole limit still gets in when nothing else is held; otherwise it
    // could never run. With a limit of 100, a body of 150 fits at 0 held but not at 1.
    return bytes_ == 0 || bytes_ + bytes <= limits_.bytes;
}

void RequestBodyTurns::Take(const std::string& claimant, std::uint64_t bytes) {
    bytes_ += bytes;
    mostBytes_ = std::max(mostBytes_, bytes_);
    held_[claimant] += bytes;
    ++heldTurns_;
    ++given_;
}

void RequestBodyTurns::Grant() {
    bool granted = false;
    for (std::size_t at = 0; at < order_.size();) {
        // A copy, because the erase below destroys the element while the name is still needed.
        const std::string claimant = order_[at];
        std::deque<Waiter*>& queue = queues_[claimant];
        Waiter* const first = queue.front();
        const auto own = held_.find(claimant);
        // A claimant at its own bound lets the next one go first.
        if (own != held_.end() && own->second + first->bytes > limits_.bytesOfClaimant) {
            ++at;
            continue;
        }
        // The room freed is whoever's turn it is.
        if (bytes_ > 0 && bytes_ + first->bytes > limits_.bytes) break;
        first->granted = true;
        Take(claimant, first->bytes);
        queue.pop_front();
        --waiting_;
        granted = true;
        order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(at));
        if (queue.empty())
            queues_.erase(claimant);
        else
            order_.push_back(claimant);
    }
    // All waiters share one condition, so each must wake to check its own flag.
    if (granted) changed_.notify_all();
}

void RequestBodyTurns::Withdraw(const std::string& claimant, const Waiter* waiter) {
    std::deque<Waiter*>& queue = queues_[claimant];
    queue.erase(std::find(queue.begin(), queue.end(), waiter));
    --waiting_;
    if (queue.empty()) {
        queues_.erase(claimant);
        order_.erase(std::find(order_.begin(), order_.end(), claimant));
    }
    // The waiter may have held the room for those behind it.
    Grant();
}

RequestBodyTurns::Turn::Turn(RequestBodyTurns& turns, std::string claimant, std::uint64_t bytes,
                             std::chrono::milliseconds wait)
    : owner_(turns), claimant_(std::move(claimant)), bytes_(bytes) {
    std::unique_lock lock(owner_.lock_);
    // Newcomers may not pass those already queued, even when their body would fit.
    if (owner_.order_.empty() && owner_.Fits(claimant_, bytes_)) {
        owner_.Take(claimant_, bytes_);
        return;
    }
    const auto waiting = owner_.queues_.find(claimant_);
    if (waiting != owner_.queues_.end() && waiting->second.size() >= owner_.limits_.waitersOfClaimant) {
        ++owner_.refused_;
        ThrowRequestBodiesBusy();
    }
    Waiter waiter{bytes_, false};
    std::deque<Waiter*>& queue = owner_.queues_[claimant_];
    if (queue.empty()) owner_.order_.push_back(claimant_);
    queue.push_back(&waiter);
    ++owner_.waiting_;
    owner_.Grant();
    if (owner_.changed_.wait_for(lock, wait, [&waiter] { return waiter.granted; })) return;
    // The waiter lives on this stack frame, so its pointer must leave the queue before the throw.
    owner_.Withdraw(claimant_, &waiter);
    ++owner_.refused_;
    ThrowRequestBodiesBusy();
}

RequestBodyTurns::Turn::~Turn() {
    const std::lock_guard lock(owner_.lock_);
    owner_.bytes_ -= bytes_;
    --owner_.heldTurns_;
    const auto own = owner_.held_.find(claimant_);
    if ((own->second -= bytes_) == 0) owner_.held_.erase(own);
    owner_.Grant();
}

RequestBodyTurns::State RequestBodyTurns::Now() const {
    const std::lock_guard lock(lock_);
    return {bytes_, mostBytes_, heldTurns_, waiting_, given_, refused_};
}
