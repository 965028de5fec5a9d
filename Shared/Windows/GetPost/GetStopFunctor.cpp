#include "Windows/GetPost/GetStopFunctor.h"

bool GetStopFunctor::IsStopRequested() { return false; }

bool GetStopFunctor::ShouldStop() { return IsStopRequested(); }

GetStopFunctor::~GetStopFunctor() = default;

bool GetStopAdapter::ShouldStop() { return stop_ ? stop_() : false; }
