#include "Sharewell/HTTP/Server/BodySpool.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/HTTP/Server/HTTPServerErrors.h"
#include "Sharewell/HTTP/Server/PlaceShares.h"

BodySpool::BodySpool(std::string folder, std::uint64_t maxBodySize, std::uint64_t totalLimit)
    : folder_(folder.empty() ? SystemTemporaryDirectory().GetSystemPath() : std::move(folder)),
      maxBodySize_(maxBodySize),
      totalLimit_(totalLimit) {}

bool BodySpool::Takes(std::uint64_t contentLength) const {
    return maxBodySize_ > 0 && totalLimit_ > 0 && contentLength <= maxBodySize_;
}

DescriptorHandle BodySpool::CreateFile() const {
    DescriptorHandle file(::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (file.IsOpen()) return file;
    // File systems without nameless files: a unique name, removed at once.
    std::string pattern = folder_ + "/vantrel-body-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    file = DescriptorHandle(::mkostemp(name.data(), O_CLOEXEC));
    if (!file.IsOpen()) {
        throw BodySpoolError("cannot create a file in the body spool " + folder_ + ": " + std::strerror(errno));
    }
    ::unlink(name.data());
    return file;
}

std::uint64_t BodySpool::HeldBy(std::uint32_t address) const {
    const auto found = heldByAddress_.find(address);
    return found == heldByAddress_.end() ? 0 : found->second;
}

std::uint64_t BodySpool::ShareOf(std::uint32_t address) const {
    return FairShareOfPlaces(totalLimit_, heldByAddress_.size(), HeldBy(address) == 0, kMostSharePercent);
}

bool BodySpool::OthersHold(std::uint32_t address) const {
    return heldByAddress_.size() > (HeldBy(address) > 0 ? 1u : 0u);
}

BodySpool::Body& BodySpool::Begin(std::uint32_t address, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    return bodies_.emplace_back(address, now);
}

void BodySpool::Take(Body& body, std::uint64_t bytes) {
    held_ += bytes;
    body.bytes_ += bytes;
    heldByAddress_[body.address_] += bytes;
}

void BodySpool::Release(Body& body, std::uint64_t bytes) {
    bytes = std::min(bytes, body.bytes_);
    body.bytes_ -= bytes;
    held_ -= std::min(held_, bytes);
    const auto found = heldByAddress_.find(body.address_);
    if (found == heldByAddress_.end()) return;
    found->second -= std::min(found->second, bytes);
    if (found->second == 0) heldByAddress_.erase(found);
}

void BodySpool::CutLocked(Body& body, Cut why) {
    Release(body, body.bytes_);
    body.cut_.store(why, std::memory_order_release);
}

bool BodySpool::CutForRoom(std::uint32_t address, std::uint64_t own, std::uint64_t share, Clock::time_point now) {
    RoomGiver<Body> giver(share, own);
    for (Body& body : bodies_) {
        if (body.address_ == address || !body.open_ || body.bytes_ == 0 || body.GetCut() != Cut::kNone) continue;
        if (now - body.began_ < kLeastAgeToCut) continue;
        giver.Consider(body, HeldBy(body.address_), body.bytes_, now - body.began_);
    }
    if (!giver.Chosen()) return false;
    CutLocked(*giver.Chosen(), Cut::kRoomForAnother);
    return true;
}

bool BodySpool::Reserve(Body& body, std::uint64_t bytes, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (body.GetCut() != Cut::kNone) return false;
    if (held_ + bytes <= totalLimit_) {
        Take(body, bytes);
        return true;
    }
    // At the total: shared while another address holds bytes too.
    if (!OthersHold(body.address_)) return false;
    const std::uint64_t share = ShareOf(body.address_);
    if (share == 0) return false;
    // A body of an address above its share streams its rest: it gets no
    // room, and its plug-in takes the rest as it comes.
    const std::uint64_t own = HeldBy(body.address_) + bytes;
    if (own > share) return false;
    while (held_ + bytes > totalLimit_)
        if (!CutForRoom(body.address_, own, share, now)) return false;
    Take(body, bytes);
    return true;
}

void BodySpool::GiveBack(Body& body, std::uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    Release(body, bytes);
}

void BodySpool::Close(Body& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    body.open_ = false;
}

void BodySpool::End(Body& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    Release(body, body.bytes_);
    bodies_.remove_if([&body](const Body& candidate) { return &candidate == &body; });
}

std::uint64_t BodySpool::GetBytesHeld() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
}

std::uint64_t BodySpool::GetBytesHeld(std::uint32_t address) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return HeldBy(address);
}
