#include "RootServer/Settings/RegImpSetting.h"

RegImpSetting::RegImpSetting(HKEY root, const std::string& sectionPath, std::string name)
    : root_(root), keyPath_(sectionPath + "\\" + name), name_(std::move(name)) {}

RegImpSetting::~RegImpSetting() = default;

void RegImpSetting::ForgetState() {
    keyState_ = KeyState::Unknown;
    deletedState_ = DeletedState::Unknown;
    valueState_ = PartState::Unknown;
    value_.clear();
    dateState_ = PartState::Unknown;
    date_ = kNoDate;
}

bool RegImpSetting::Exists() {
    // A key that holds neither value is no setting, whichever question
    // loaded the key first.
    if (keyState_ != KeyState::Absent) {
        Load();
        if (valueState_ == PartState::Absent && dateState_ == PartState::Absent) keyState_ = KeyState::Absent;
    }
    return keyState_ == KeyState::Exists;
}

bool RegImpSetting::IsDeleted() {
    if (deletedState_ == DeletedState::Unknown) {
        Load();
        deletedState_ = valueState_ == PartState::Absent && dateState_ == PartState::Loaded ? DeletedState::Deleted
                                                                                            : DeletedState::NotDeleted;
    }
    return deletedState_ == DeletedState::Deleted;
}

const std::string& RegImpSetting::GetValue() {
    if (valueState_ == PartState::Unknown) {
        if (LoadValue()) {
            valueState_ = PartState::Loaded;
        } else {
            valueState_ = PartState::Absent;
            value_.clear();
        }
    }
    return value_;
}

Instant RegImpSetting::GetEffectiveDate() {
    if (dateState_ == PartState::Unknown) {
        if (LoadEffectiveDate()) {
            dateState_ = PartState::Loaded;
        } else {
            dateState_ = PartState::Absent;
            date_ = kNoDate;
        }
    }
    return date_;
}
