#pragma once
// Which scheduled activities are due, and running them: one cycle of the
// scheduling thread of the web-reports sessions. Ended activities lose their
// next attempt; then every active activity, in ascending number, is tested
// for its creator (a data context acting for the creator, with the
// creator's visibility) and run when due, one after the other. While the
// error list is not empty nothing is tested or run. An activity whose
// creator no longer exists, or may not schedule (a read-only user), is
// switched off instead of being run.

// Installs the cycle as the sessions' activity runner and the relevance
// evaluation of the activities' conditions.
void InstallScheduledActivityRuns();
