#include "RootServer/ClientRegister/RelayTree.h"

#include <unordered_set>

void RelayTree::LeaveParent(RelayTreeNode& node) {
    const auto parent = nodes_.find(node.parentID);
    if (parent == nodes_.end()) return;
    --parent->second.childCount;
    if (node.isRelay) --parent->second.relayChildCount;
}

void RelayTree::SetParent(std::uint64_t computer, std::uint64_t parent, bool isRelay) {
    auto found = nodes_.find(computer);
    if (found == nodes_.end()) {
        found = nodes_.emplace(computer, RelayTreeNode{computer, 0, 0, 0, true, isRelay}).first;
    } else if (found->second.hasParent) {
        LeaveParent(found->second);
    }
    RelayTreeNode& node = found->second;
    node.parentID = parent;
    node.isRelay = isRelay;
    node.hasParent = true;

    // Emplacing may move nodes around in the table; "node" stays valid
    // (unordered_map keeps references to its elements).
    const auto parentNode = nodes_.find(parent);
    if (parentNode == nodes_.end()) {
        nodes_.emplace(parent, RelayTreeNode{parent, 0, isRelay ? 1u : 0u, 1, false, true});
    } else {
        ++parentNode->second.childCount;
        if (isRelay) ++parentNode->second.relayChildCount;
    }
}

void RelayTree::Remove(std::uint64_t computer) {
    const auto found = nodes_.find(computer);
    if (found == nodes_.end() || !found->second.hasParent) return;
    LeaveParent(found->second);
    found->second.hasParent = false;
}

std::uint64_t RelayTree::FindRoute(std::uint64_t computer, std::uint64_t ownComputerID) const {
    std::uint64_t route = 0;
    if (!TryFindRoute(computer, ownComputerID, route)) throw NoRoutingAvailable();
    return route;
}

bool RelayTree::TryFindRoute(std::uint64_t computer, std::uint64_t ownComputerID, std::uint64_t& route) const {
    std::unordered_set<std::uint64_t> visited;
    std::uint64_t current = computer;
    while (true) {
        const auto found = nodes_.find(current);
        if (found == nodes_.end() || !found->second.hasParent) return false;
        const std::uint64_t parent = found->second.parentID;
        if (parent == ownComputerID || parent == current) {
            route = current;
            return true;
        }
        visited.insert(current);
        if (visited.count(parent)) return false;
        current = parent;
    }
}

const RelayTreeNode* RelayTree::Find(std::uint64_t computer) const {
    const auto found = nodes_.find(computer);
    return found == nodes_.end() ? nullptr : &found->second;
}

std::uint32_t RelayTree::GetChildCount(std::uint64_t parent) const {
    const RelayTreeNode* node = Find(parent);
    return node ? node->childCount : 0;
}

std::uint32_t RelayTree::GetChildRelayCount(std::uint64_t parent) const {
    const RelayTreeNode* node = Find(parent);
    return node ? node->relayChildCount : 0;
}
