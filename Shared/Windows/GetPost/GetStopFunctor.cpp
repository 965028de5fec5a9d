#include "Windows/GetPost/GetStopFunctor.h"

bool GetStopFunctor::IsStopRequested() { return false; }

bool GetStopFunctor::ShouldStop() { return IsStopRequested(); }

bool GetStopFunctor::ShouldPumpMessages() { return false; }

GetStopFunctor::~GetStopFunctor() = default;

bool GetStopAdapter::ShouldStop() { return stop_ ? stop_() : false; }

bool GetStopAdapter::ShouldPumpMessages() { return static_cast<bool>(stop_); }
