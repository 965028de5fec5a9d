#pragma once
// The status updater through which session loading and other long
// web-reports work report progress: status text, position (0), step (1),
// range (0 to 1000) and a name (the database a cache file is loading for).
// It never asks to stop. Copies copy every field.

#include <string>

#include "Sharewell/Log/StatusUpdater.h"

class WebReportsStatusUpdater : public StatusUpdater {
public:
    WebReportsStatusUpdater() = default;
    WebReportsStatusUpdater(const WebReportsStatusUpdater& other);
    WebReportsStatusUpdater& operator=(const WebReportsStatusUpdater& other);

    // To the "debug" log.
    void LogMessage(std::string_view text) override;
    void SetStatus(std::string_view text) override { status_ = std::string(text); }
    // The position grows by the step, capped at the range's high end.
    void Step() override;
    void SetProgress(int value) override { position_ = value; }
    void SetRange(int low, int high) override {
        low_ = low;
        high_ = high;
    }
    // Sets the step.
    void SetValue(int value) override { step_ = value; }

    // (position - low) / (high - low) when high > low and the position lies
    // in (low, high]; else 0.
    double GetFraction() const;
    const std::string& GetStatus() const { return status_; }
    int GetPosition() const { return position_; }
    const std::string& GetName() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

private:
    std::string status_;
    int position_ = 0;
    int step_ = 1;
    int low_ = 0;
    int high_ = 1000;
    std::string name_;
};
