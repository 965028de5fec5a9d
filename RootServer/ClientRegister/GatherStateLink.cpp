/*
 * Keeps one process-wide pointer in an atomic, so installing and reading it need no lock; nothing
 * here deletes the link.
 */
#include "RootServer/ClientRegister/GatherStateLink.h"

#include <atomic>

namespace {

std::atomic<GatherStateLink*>& Link() {
    static std::atomic<GatherStateLink*> link{nullptr};
    return link;
}

}  // namespace

GatherStateLink::~GatherStateLink() = default;

void InstallGatherStateLink(GatherStateLink* link) { Link().store(link); }

GatherStateLink* GetGatherStateLink() { return Link().load(); }
