#pragma once
// The upload manager of one service run: created at start when the relay has
// a parent to forward uploads to, stopped after the run (waiting up to 30
// seconds) and destroyed; a worker that would not stop is left to end with
// the process.

#include <memory>
#include <string>

// True when the section's UploadManager ParentURL setting is empty.
bool IsUploadManagerDisabledFor(const char* section);

class UploadManagerHolder {
public:
    UploadManagerHolder();
    UploadManagerHolder(const UploadManagerHolder&) = delete;
    UploadManagerHolder& operator=(const UploadManagerHolder&) = delete;
    ~UploadManagerHolder();

    // Creates the manager (not paused, no chunk file) and sets its parent relay host.
    void Create(const char* section, const std::string& parentRelayHost);
    bool Exists() const;
    // Stops the manager, then destroys it when its worker has ended;
    // otherwise lets go of it.
    void ReleaseAfterRun();

private:
    struct Holder;
    std::unique_ptr<Holder> holder_;
};
