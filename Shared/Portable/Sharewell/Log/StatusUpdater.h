#pragma once
// The progress and status sink of a long operation: it shows or logs texts,
// follows progress within a range, and tells whether the user asked to stop.

#include <string_view>

class StatusUpdater {
public:
    StatusUpdater() = default;
    StatusUpdater(const StatusUpdater&) = delete;
    StatusUpdater& operator=(const StatusUpdater&) = delete;
    virtual ~StatusUpdater();

    // One line of the operation's log.
    virtual void LogMessage(std::string_view text) = 0;
    // The operation's current status text.
    virtual void SetStatus(std::string_view text) = 0;
    // Progress within a range; an updater that shows none keeps these
    // defaults, which do nothing.
    virtual void Step() {}
    virtual void SetProgress(int) {}
    virtual void SetRange(int, int) {}
    virtual void SetValue(int) {}
    // Whether the user asked to stop; never, unless an updater can tell.
    virtual bool IsAbortRequested() { return false; }
};

// A status updater whose own range (0 to 1000 unless set) covers the stretch
// low..high of a parent updater's progress. Positions are mapped onto that
// stretch; texts, steps and the abort question go to the parent unchanged.
class StatusUpdaterSubRange : public StatusUpdater {
public:
    StatusUpdaterSubRange(StatusUpdater& parent, int low, int high);

    void LogMessage(std::string_view text) override;
    void SetStatus(std::string_view text) override;
    void Step() override;
    void SetProgress(int value) override;
    // Sets this updater's own range; the parent's range stays.
    void SetRange(int low, int high) override;
    void SetValue(int value) override;
    bool IsAbortRequested() override;

    // The parent position of an own position, clamped to the own range.
    int MapToParent(int value) const;

private:
    StatusUpdater& parent_;
    int parentLow_;
    int parentHigh_;
    int ownLow_ = 0;
    int ownHigh_ = 1000;
};
