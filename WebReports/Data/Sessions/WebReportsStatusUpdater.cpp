#include "WebReports/Data/Sessions/WebReportsStatusUpdater.h"

#include "Sharewell/Log/LogStream.h"

WebReportsStatusUpdater::WebReportsStatusUpdater(const WebReportsStatusUpdater& other)
    : StatusUpdater(),
      status_(other.status_),
      position_(other.position_),
      step_(other.step_),
      low_(other.low_),
      high_(other.high_),
      name_(other.name_) {}

WebReportsStatusUpdater& WebReportsStatusUpdater::operator=(const WebReportsStatusUpdater& other) {
    status_ = other.status_;
    position_ = other.position_;
    step_ = other.step_;
    low_ = other.low_;
    high_ = other.high_;
    name_ = other.name_;
    return *this;
}

void WebReportsStatusUpdater::LogMessage(std::string_view text) { LogStream("debug") << text; }

void WebReportsStatusUpdater::Step() {
    position_ += step_;
    if (position_ > high_) position_ = high_;
}

double WebReportsStatusUpdater::GetFraction() const {
    const long long span = static_cast<long long>(high_) - low_;
    const long long done = static_cast<long long>(position_) - low_;
    if (span <= 0 || done <= 0 || done > span) return 0.0;
    return static_cast<double>(done) / static_cast<double>(span);
}
