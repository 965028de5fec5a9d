#pragma once
// Where each registered computer sits below this server: a node per computer
// with a known parent and per computer that is a parent, with the parent's
// counts of children and of children that are relays. Not locked: the
// registration list guards it with its record lock.

#include <cstdint>
#include <unordered_map>

#include "Sharewell/Base/Exceptions.h"

// The route search found no way to this server (a missing node, a computer
// without a parent, or a loop).
VNT_DECLARE_EXCEPTION(NoRoutingAvailable, DebuggableException);

struct RelayTreeNode {
    std::uint64_t computerID = 0;
    std::uint64_t parentID = 0;
    std::uint32_t relayChildCount = 0;
    std::uint32_t childCount = 0;
    bool hasParent = false;
    bool isRelay = false;
};

class RelayTree {
public:
    // Records the computer's parent, moving its count from an old parent.
    void SetParent(std::uint64_t computer, std::uint64_t parent, bool isRelay);
    // Takes the computer away from its parent's counts; its node stays.
    void Remove(std::uint64_t computer);
    void Clear() { nodes_.clear(); }

    // The computer on the computer's path whose parent is this server (own
    // id) or itself: the topmost relay below this server. NoRoutingAvailable
    // when the path breaks off or loops.
    std::uint64_t FindRoute(std::uint64_t computer, std::uint64_t ownComputerID) const;
    // The same without the exception: false when there is no route (the
    // usual case of an agent that names no parent, so it must stay cheap).
    bool TryFindRoute(std::uint64_t computer, std::uint64_t ownComputerID, std::uint64_t& route) const;

    std::uint32_t GetChildCount(std::uint64_t parent) const;
    std::uint32_t GetChildRelayCount(std::uint64_t parent) const;
    // The node, or null.
    const RelayTreeNode* Find(std::uint64_t computer) const;
    std::size_t Size() const { return nodes_.size(); }

private:
    void LeaveParent(RelayTreeNode& node);

    std::unordered_map<std::uint64_t, RelayTreeNode> nodes_;
};
