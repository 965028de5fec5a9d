#include "WebReports/Base/ReportProgress/LocaleCollation.h"

#include <unicode/ucol.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/CodePage/CodePage.h"
#include "Sharewell/CodePage/SingleByteCodePage.h"

namespace {

// Short texts are decoded into a buffer on the stack; sorting compares the
// same few hundred bytes many times, so no allocation per comparison.
constexpr std::size_t kStackUnits = 256;

class DecodedText {
public:
    DecodedText(const SingleByteCodePage& page, std::string_view bytes) : size_(bytes.size()) {
        char16_t* out = stack_.data();
        if (bytes.size() > kStackUnits) {
            heap_.resize(bytes.size());
            out = heap_.data();
        }
        for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = page.Decode(static_cast<unsigned char>(bytes[i]));
        data_ = out;
    }
    DecodedText(const DecodedText&) = delete;
    DecodedText& operator=(const DecodedText&) = delete;

    const UChar* Data() const { return data_; }
    int32_t Size() const { return static_cast<int32_t>(size_); }

private:
    std::array<char16_t, kStackUnits> stack_;
    std::vector<char16_t> heap_;
    const char16_t* data_ = nullptr;
    std::size_t size_;
};

int Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// Letters, digits, space, "-" and ".": the root order puts them, one
// primary weight each, as ASCII does with letter case folded (space, "-",
// ".", digits, letters), so a text of only these compares the same by its
// bytes.
bool IsPlainText(std::string_view text) {
    for (const char c : text) {
        const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ' ||
                           c == '-' || c == '.';
        if (!plain) return false;
    }
    return true;
}

}  // namespace

struct TextCollator::Impl {
    UCollator* collator = nullptr;
    bool rootOrder = false;  // the locale tailors nothing of the root order
};

TextCollator::TextCollator(const std::string& localeName) : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    impl_->collator = ucol_open(localeName.c_str(), &status);
    if (U_FAILURE(status)) {
        impl_->collator = nullptr;
        return;
    }
    // Secondary strength: base letters and accents count, letter case does not.
    ucol_setStrength(impl_->collator, UCOL_SECONDARY);
    int32_t length = 0;
    ucol_getRules(impl_->collator, &length);
    impl_->rootOrder = length == 0;
}

TextCollator::~TextCollator() {
    if (impl_->collator != nullptr) ucol_close(impl_->collator);
}

int TextCollator::Compare(std::string_view a, std::string_view b) const {
    // Sorting a table compares its texts many times; most are plain.
    if (impl_->collator != nullptr && impl_->rootOrder && IsPlainText(a) && IsPlainText(b))
        return Sign(CompareIgnoringCase(ConstData(a), ConstData(b)));
    return CompareThroughCollation(a, b);
}

int TextCollator::CompareThroughCollation(std::string_view a, std::string_view b) const {
    const SingleByteCodePage* page = FindSingleByteCodePage(GetAnsiCodePage());
    // Without collation data (or a code page) the texts still sort, by
    // their bytes with ASCII case folded, rather than all comparing equal.
    if (impl_->collator == nullptr || page == nullptr) return Sign(CompareIgnoringCase(ConstData(a), ConstData(b)));
    const DecodedText x(*page, a);
    const DecodedText y(*page, b);
    switch (ucol_strcoll(impl_->collator, x.Data(), x.Size(), y.Data(), y.Size())) {
        case UCOL_LESS: return -1;
        case UCOL_GREATER: return 1;
        default: return 0;
    }
}

std::string UserCollationLocaleName() {
    std::string name;
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            name = value;
            break;
        }
    }
    name = name.substr(0, name.find_first_of(".@"));
    if (name == "C" || name == "POSIX") name.clear();
    return name;
}

int CompareTextsInUserLocale(std::string_view a, std::string_view b) {
    static const std::string localeName = UserCollationLocaleName();
    thread_local const TextCollator collator(localeName);
    return collator.Compare(a, b);
}
