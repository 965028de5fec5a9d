// "tuple string item": the items of a string that holds a tuple in the
// engine's written form; and the two context flags that tell an expression
// which kind of host evaluates it.

#include <string_view>

#include "Inspectors/SessionInspect/Families.h"
#include "Sharewell/Base/TypeTexts.h"

namespace SessionInspect {

namespace {

using string = inspector_string;

// A cursor on the items of a tuple text: the current item runs to the first
// comma at parenthesis depth 0, which must be followed by a blank
// (BadTupleString); unbalanced parentheses raise MismatchedParentheses.
class TupleCursor {
public:
    explicit TupleCursor(std::string_view text) : text_(text) { Read(0); }

    bool AtEnd() const { return stripped_.data() == text_.data() + text_.size(); }
    std::string_view Item() const { return stripped_; }
    void Advance() { Read(next_); }

private:
    void Read(std::size_t start) {
        const std::string_view rest = text_.substr(start);
        const std::size_t comma = FindAtDepthZero(rest, ',');
        if (comma == rest.size()) {
            next_ = text_.size();
        } else {
            if (comma + 1 >= rest.size() || rest[comma + 1] != ' ') throw BadTupleString();
            next_ = start + comma + 2;
        }
        stripped_ = UnwrapTupleElement(rest.substr(0, comma));
        if (stripped_.empty()) stripped_ = text_.substr(start, 0);
    }

    std::string_view text_;
    std::string_view stripped_;
    std::size_t next_ = 0;
};

// The items in order; a malformed item ends the iteration, and the item
// before it is not returned either.
struct ItemWalk {
    string* Start(string* out, void*, const string* tuple) {
        try {
            cursor_ = TupleCursor(ViewOf(*tuple));
        } catch (const BadTupleString&) {
            throw NoSuchObject();
        }
        return Next(out, nullptr, tuple);
    }
    string* Next(string* out, void*, const string*) {
        if (cursor_.AtEnd()) return nullptr;  // the end of the walk
        const std::string_view item = cursor_.Item();
        try {
            cursor_.Advance();
        } catch (const BadTupleString&) {
            throw NoSuchObject();
        }
        *out = string{item.data(), item.size()};
        return out;
    }

    TupleCursor cursor_{std::string_view()};
};

string* ItemAt(string* out, const integer* index, void*, const string* tuple) {
    try {
        TupleCursor cursor(ViewOf(*tuple));
        for (integer advanced = 0; !cursor.AtEnd() && advanced < *index; ++advanced) cursor.Advance();
        if (cursor.AtEnd()) throw NoSuchObject();
        *out = string{cursor.Item().data(), cursor.Item().size()};
        return out;
    } catch (const BadTupleString&) {
        throw NoSuchObject();
    }
}

bool* InConsoleContext(bool* out) {
    *out = Context().IsConsoleContext();
    return out;
}

bool* InWebReportsContext(bool* out) {
    *out = Context().IsWebReportsContext();
    return out;
}

}  // namespace

void RegisterContextFlags(RegistrationList& list) {
    list.Property<bool>("in console context", "in console contexts", kNone, kNone, kBoolean, &InConsoleContext);
    list.Property<bool>("in web reports context", "in web reports contexts", kNone, kNone, kBoolean,
                        &InWebReportsContext);
}

void RegisterTupleStrings(RegistrationList& list) {
    list.Iterated<ItemWalk, string, NoValue, string>("tuple string item", "tuple string items", kNone, kString, kString,
                                                     &ItemWalk::Start, &ItemWalk::Next);
    list.Property<string, integer, string>("tuple string item", "tuple string items", kInteger, kString, kString,
                                           &ItemAt);
}

}  // namespace SessionInspect
