/*
 * Gathers into one comparable value what a page's derived figures depend on, for KeptByDataState
 * to match requests against.
 */
#include "WebReports/Data/StoreWalks/KeptByDataState.h"

std::optional<SessionDataState> SessionDataState::Of(WebReportsDataContext& context) {
    // Read after the version, so a change to the data during the gathering shows when Get compares
    // versions again.
    std::optional<std::vector<std::uint64_t>> version = context.GetGlobalState().GetDataVersion();
    if (!version) return std::nullopt;
    SessionDataState state;
    state.version = std::move(*version);
    for (const auto& [database, set] : context.GetVisibleComputerSets()) state.computers.emplace_back(database, set);
    for (const auto& [database, set] : context.GetVisiblePatchelSets()) state.patchels.emplace_back(database, set);
    SessionsSnapshot snapshot;
    if (context.GetSessions(snapshot) && snapshot.sessions != nullptr)
        for (const auto& [database, session] : *snapshot.sessions)
            if (context.AcceptsDatabase(database)) state.databases.push_back(database);
    return state;
}
