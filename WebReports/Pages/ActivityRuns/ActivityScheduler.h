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

// The server has begun to stop (its service was told to stop; its HTTP
// listener closes next, which the PDF maker reads the report page from): a
// run that fails from then on was cut by the stop, not failed by its
// report, and its timed attempt is put back for the next start; no further
// activity starts. Safe to call from any thread.
void NoteServerStopping(bool stopping = true);
