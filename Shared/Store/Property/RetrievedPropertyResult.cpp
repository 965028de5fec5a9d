/*
 * Builds and orders answer records. The first constructor checks a result row, cuts its text into
 * pooled values and derives the error flags; the second takes its values as given.
 * RetrievedPropertyResultLess then decides which records count as the same answer, which lets
 * PropertyResultSet keep just one of them.
 */
#include "Store/Property/RetrievedPropertyResult.h"

#include <cstring>

#include "Sharewell/Base/Exceptions.h"

namespace {

bool StartsWith(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

RetrievedPropertyResult::RetrievedPropertyResult(std::uint32_t resultsCount, bool isPlural, bool isFailure,
                                                 ConstData text) {
    if (!isPlural && resultsCount != 1) throw ExceptionPL("Invalid question result: !(isPlural || resultsCount == 1)");
    if (isFailure && resultsCount == 0) throw ExceptionPL("Invalid question result: !(!isFailure || resultsCount > 0)");
    // Count and text must agree on emptiness, which also makes the read of end[-1] in the next
    // check valid.
    if ((resultsCount == 0) != text.empty())
        throw ExceptionPL("Invalid question result: !(!resultsCount == text.IsEmpty())");
    if (resultsCount != 0 && text.end[-1] != '\n')
        throw ExceptionPL("Invalid question result: !(!resultsCount || text[ text.GetLength() - 1 ] == '\\n')");

    values_.reserve(resultsCount);
    ResultValuePool& pool = ResultValuePool::Instance();
    const char* start = text.begin;
    // Each newline closes a value, so "a\n\nb\n" yields "a", an empty value and "b", and needs a
    // count of 3.
    for (const char* p = text.begin; p != text.end; ++p) {
        if (*p != '\n') continue;
        values_.push_back(pool.Intern(ConstData(start, p)));
        start = p + 1;
    }
    if (values_.size() != resultsCount)
        throw ExceptionPL("Invalid question result: !(resultsCount == m_results.size())");

    if (isPlural) flags_ |= IsPluralFlag;
    if (isFailure) {
        flags_ |= IsFailureFlag;
        // back() needs a value, and the checks above guarantee one: a failure has a count of at
        // least 1, and the count equals the number of values.
        const std::string& last = *values_.back();
        if (StartsWith(last, "The operator \"") && EndsWith(last, "\" is not defined."))
            flags_ |= UndefinedOperatorFlag;
        if (StartsWith(last, "User-defined error: ")) flags_ |= UserDefinedErrorFlag;
    }
}

RetrievedPropertyResult::RetrievedPropertyResult(const std::vector<std::string>& values) : flags_(IsPluralFlag) {
    values_.reserve(values.size());
    for (const std::string& value : values) values_.push_back(ResultValuePool::Instance().Intern(value));
}

std::uint32_t RetrievedPropertyResult::EstimateMemoryUse() const {
    return static_cast<std::uint32_t>(sizeof(*this) + values_.capacity() * sizeof(SharedText));
}

bool RetrievedPropertyResultLess::operator()(const RetrievedPropertyResultPtr& a,
                                             const RetrievedPropertyResultPtr& b) const {
    // The two error flags are derived from the failure flag and the last value, so they are not
    // compared. Attachments are not compared either: results that differ only there count as
    // equal.
    if (a->IsFailure() != b->IsFailure()) return !a->IsFailure();
    if (a->IsPlural() != b->IsPlural()) return !a->IsPlural();
    const auto& left = a->GetValues();
    const auto& right = b->GetValues();
    const std::size_t common = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < common; ++i) {
        // The locale's multibyte comparison: byte order of the ANSI texts.
        const int order = std::strcmp(left[i]->c_str(), right[i]->c_str());
        if (order != 0) return order < 0;
    }
    // Reached when one list begins with the other. Equal lists give false both ways, which is how
    // std::set recognises a duplicate.
    return left.size() < right.size();
}
