#pragma once
// The update frequency of a masthead: one of eleven period names.

#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Time/Instant.h"

// The period of a name, compared with ASCII case and surrounding blanks
// ignored: "fifteen minutes" 900 s, "half hour" 1800 s, "hour" 3600 s,
// "eight hours" 28800 s, "half day" 43200 s, "day" 86400 s, "two days"
// 172800 s, "week" 604800 s, "two weeks" 1209600 s, "month" 2592000 s,
// "two months" 5184000 s; any other name gives 86400 s.
TimeInterval ParseMastheadPeriod(ConstData name);

// A DataReceiver that collects a period name (a header value) and gives its
// period.
class MastheadPeriodMaker : public DataReceiver {
public:
    void Begin() override { name_.clear(); }
    void Receive(ConstData data) override { name_.append(data.begin, data.size()); }

    TimeInterval GetPeriod() const { return ParseMastheadPeriod(name_); }
    const std::string& GetName() const { return name_; }

private:
    std::string name_;
};
