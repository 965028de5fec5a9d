// The inspector frame against the real engine: registrations of every shape
// made through the frame's classes, evaluated the way a host evaluates, and
// the life of the values and states the adapters make.

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "Inspectors/Frame/InspectorHelpers.h"
#include "Inspectors/Frame/InspectorHelpersInternal.h"
#include "Inspectors/Frame/InspectorRegistrations.h"
#include "WebReports/Base/Relevance/LinkedEngine.h"
#include "WebReports/Base/Relevance/RelevanceEvaluationInternal.h"

namespace {

// A value type that owns memory and counts the instances alive.
struct Counted {
    static std::atomic<int> alive;

    Counted() { ++alive; }
    explicit Counted(const std::string& value) : text(new std::string(value)) { ++alive; }
    Counted(const Counted& other) : text(other.text ? new std::string(*other.text) : nullptr) { ++alive; }
    Counted& operator=(const Counted& other) {
        std::string* copy = other.text ? new std::string(*other.text) : nullptr;
        delete text;
        text = copy;
        return *this;
    }
    ~Counted() {
        delete text;
        --alive;
    }

    std::string* text = nullptr;
};
std::atomic<int> Counted::alive{0};

inspector_string EngineString(const std::string& text) {
    return MakeInspectorString(text.data(), text.data() + text.size());
}

std::string Text(const inspector_string& s) { return std::string(s.text, s.length); }

Counted* MakeCounted(Counted* result, const inspector_string* text) {
    *result = Counted(Text(*text));
    return result;
}

inspector_string* TextOfCounted(inspector_string* result, void*, const Counted* counted) {
    *result = EngineString(*counted->text);
    return result;
}

inspector_string* CountedAsString(inspector_string* result, const Counted* counted) {
    *result = EngineString("counted " + *counted->text);
    return result;
}

Counted* ReverseCounted(Counted* result, const Counted* counted) {
    *result = Counted(std::string(counted->text->rbegin(), counted->text->rend()));
    return result;
}

bool* CountedEqual(bool* result, const Counted* left, const Counted* right) {
    *result = *left->text == *right->text;
    return result;
}

integer* Answer(integer* result) {
    *result = 42;
    return result;
}

integer* Scaled(integer* result, const integer* factor, void*, const integer* value) {
    *result = *factor * *value;
    return result;
}

integer* TupleSum(integer* result, const InspectorTupleCell* pair) {
    *result = TupleItem<integer>(pair, 0) + TupleItem<integer>(pair, 1);
    return result;
}

integer* Missing(integer*) { throw NoSuchObject(); }

struct FrameContext : InspectorContext {
    std::string name;
};

inspector_string* HostName(inspector_string* result) {
    *result = EngineString(GetHostContext<FrameContext>().name);
    return result;
}

// Iterates the characters of a string; counts the states alive.
class LetterState {
public:
    static std::atomic<int> alive;

    LetterState() { ++alive; }
    LetterState(const LetterState&) = delete;
    LetterState& operator=(const LetterState&) = delete;
    ~LetterState() { --alive; }

    inspector_string* Start(inspector_string* result, void* unused, const inspector_string* text) {
        position_ = 0;
        return Next(result, unused, text);
    }
    inspector_string* Next(inspector_string* result, void*, const inspector_string* text) {
        if (position_ >= text->length) throw NoSuchObject();
        *result = inspector_string{text->text + position_, 1};
        ++position_;
        return result;
    }

private:
    std::size_t position_ = 0;
};
std::atomic<int> LetterState::alive{0};

// "frame word": three counted words, with a find by their text that counts
// its first steps.
class WordState {
public:
    static std::atomic<int> finds;

    Counted* Start(Counted* result) {
        position_ = 0;
        return Next(result);
    }
    Counted* Next(Counted* result) {
        static const char* const kWords[] = {"one", "two", "three"};
        if (position_ >= 3) return nullptr;
        *result = Counted(kWords[position_++]);
        return result;
    }
    Counted* Find(Counted* result, const inspector_string* text) {
        ++finds;
        for (position_ = 0; position_ < 3;) {
            Next(result);
            if (*result->text == Text(*text)) return result;
        }
        return nullptr;
    }
    Counted* FoundNext(Counted*, const inspector_string*) { return nullptr; }

private:
    int position_ = 0;
};
std::atomic<int> WordState::finds{0};

// Joins strings with a separator; the state owns its buffer.
class JoinState {
public:
    inspector_string* Start(inspector_string*, const inspector_string*, const inspector_string*) {
        text_.clear();
        first_ = true;
        throw NoSuchObject();
    }
    inspector_string* Add(inspector_string*, const inspector_string* separator, const inspector_string* element) {
        if (!first_) text_ += Text(*separator);
        first_ = false;
        text_ += Text(*element);
        throw NoSuchObject();
    }
    inspector_string* Result(inspector_string* result, const inspector_string*, const inspector_string*) {
        *result = EngineString(text_);
        return result;
    }

private:
    std::string text_;
    bool first_ = true;
};

// The frame's registrations of every kind, made in this order and undone in
// reverse when the group goes.
struct FrameVocabulary {
    TypeRegistration countedType{"frame counted", sizeof(Counted), &DestroyValue<Counted>};
    PropertyRegistration<Counted, inspector_string> counted{"frame counted", "frame counteds", "string", "",
                                                            "frame counted", &MakeCounted};
    PropertyRegistration<inspector_string, NoValue, Counted> text{"frame text",    "frame texts", "",
                                                                  "frame counted", "string",      &TextOfCounted};
    CastRegistration<inspector_string, Counted> asString{"string", "frame counted", "string", &CountedAsString};
    UnaryOperatorRegistration<Counted, Counted> reverse{kUnaryMinus, "frame counted", "frame counted", &ReverseCounted};
    BinaryOperatorRegistration<bool, Counted, Counted> equal{kBinaryEqual, "frame counted", "frame counted", "boolean",
                                                             &CountedEqual};
    PropertyRegistration<integer> answer{"frame answer", "frame answers", "", "", "integer", &Answer};
    PropertyRegistration<integer, integer, integer> scaled{"frame scaled", "frame scaleds", "integer",
                                                           "integer",      "integer",       &Scaled};
    PropertyRegistration<integer, InspectorTupleCell> sum{
        "frame sum", "frame sums", TupleTypeName({"integer", "integer"}), "", "integer", &TupleSum};
    PropertyRegistration<integer> missing{"frame missing", "frame missings", "", "", "integer", &Missing};
    PropertyRegistration<inspector_string> host{"frame host", "frame hosts", "", "", "string", &HostName};
    IteratedPropertyRegistration<LetterState, inspector_string, NoValue, inspector_string> letters{
        "frame letter", "frame letters", "", "string", "string", &LetterState::Start, &LetterState::Next};
    AggregatePropertyRegistration<JoinState, inspector_string, inspector_string, inspector_string> joined{
        "frame joined", "frame joineds", "string", "string",           "string", &JoinState::Start,
        nullptr,        &JoinState::Add, nullptr,  &JoinState::Result, nullptr};
    IteratedPropertyRegistration<WordState, Counted> words{"frame word",      "frame words",   "", "", "frame counted",
                                                           &WordState::Start, &WordState::Next};
    IteratedPropertyFindRegistration<WordState, Counted, inspector_string> wordsByText{
        words.Record(), text.Record(), &WordState::Find, &WordState::FoundNext};
    AggregatePropertyRegistration<JoinState, inspector_string, inspector_string, inspector_string> noResult{
        "frame unfinished",
        "frame unfinisheds",
        "string",
        "string",
        "string",
        &JoinState::Start,
        nullptr,
        &JoinState::Add,
        nullptr,
        nullptr,
        nullptr};
};
constexpr std::size_t kFrameVocabularySize = 16;

std::string Evaluate(const std::string& expression, InspectorContext* context = nullptr) {
    static const EngineEntryPointTable engine = LinkedEngineEntryPoints();
    try {
        const RelevanceAnswers answers = EvaluateRelevanceExpression(engine, context, expression, "string");
        std::string joined;
        for (std::size_t i = 0; i < answers.values.size(); ++i) joined += (i ? "|" : "") + answers.values[i];
        return joined;
    } catch (const RelevanceStringEvaluationError& failure) {
        return "!" + std::string(failure.GetMessage());
    }
}

struct Case {
    const char* expression;
    const char* expected;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.expression; }

class InspectorFrameExpression : public ::testing::TestWithParam<Case> {
protected:
    FrameVocabulary vocabulary_;
};

TEST_P(InspectorFrameExpression, GivesValuesThroughTheAdapters) {
    EXPECT_EQ(Evaluate(GetParam().expression), GetParam().expected) << GetParam().expression;
}

const Case kCases[] = {
    {"frame answer", "42"},
    {"frame scaled 3 of 14", "42"},
    {"frame sum (40, 2)", "42"},
    {"frame text of frame counted \"abc\"", "abc"},
    {"frame counted \"abc\"", "counted abc"},
    {"- frame counted \"abc\"", "counted cba"},
    {"frame counted \"ab\" = frame counted \"ab\"", "True"},
    {"frame counted \"ab\" = - frame counted \"ab\"", "False"},
    {"frame letters of \"abc\"", "a|b|c"},
    {"number of frame letters of \"\"", "0"},
    {"frame texts of frame counteds (\"x\"; \"y\")", "x|y"},
    {"frame joined \", \" of (\"a\"; \"b\"; \"c\")", "a, b, c"},
    {"frame joined \", \" of (\"a\"; \"b\") whose (false)", ""},
    {"frame unfinished \", \" of (\"a\"; \"b\")", "!Singular expression refers to nonexistent object."},
    {"frame missing", "!Singular expression refers to nonexistent object."},
    {"frame host", "!No inspector context."},
    {"frame texts of frame words", "one|two|three"},
    {"frame texts of frame words whose (frame text of it = \"two\")", "two"},
    {"frame texts of frame words whose (frame text of it = \"four\")", ""},
};
INSTANTIATE_TEST_SUITE_P(Shapes, InspectorFrameExpression, ::testing::ValuesIn(kCases));

TEST(InspectorFrame, ValuesAndStatesAreDestroyedOnce) {
    {
        FrameVocabulary vocabulary;
        EXPECT_EQ(Evaluate("frame texts of frame counteds (\"x\"; \"y\"; \"z\")"), "x|y|z");
        EXPECT_EQ(Evaluate("(- frame counted \"ab\") = frame counted \"ba\""), "True");
        EXPECT_EQ(Evaluate("frame letters of (\"ab\"; \"c\")"), "a|b|c");
        EXPECT_EQ(Evaluate("exists frame letters whose (it = \"b\") of \"abc\""), "True");
        const int finds = WordState::finds.load();
        EXPECT_EQ(Evaluate("frame words whose (frame text of it = \"three\")"), "counted three");
        EXPECT_EQ(WordState::finds.load(), finds + 1) << "the find answered";
    }
    EXPECT_EQ(Counted::alive.load(), 0);
    EXPECT_EQ(LetterState::alive.load(), 0);
}

TEST(InspectorFrame, AGroupUnregistersEverythingItRegistered) {
    const std::size_t before = Count_Inspector_Registrations();
    {
        FrameVocabulary vocabulary;
        EXPECT_EQ(Count_Inspector_Registrations(), before + kFrameVocabularySize);
        EXPECT_EQ(Evaluate("frame answer"), "42");
    }
    EXPECT_EQ(Count_Inspector_Registrations(), before);
    EXPECT_EQ(Evaluate("frame answer"), "!This expression could not be parsed.");
}

TEST(InspectorFrame, HostContextIsReachedByItsClass) {
    FrameVocabulary vocabulary;
    FrameContext frameContext;
    frameContext.name = "web reports";
    InspectorContext otherContext;
    EXPECT_EQ(Evaluate("frame host", &frameContext), "web reports");
    EXPECT_EQ(Evaluate("frame host", &otherContext), "!No inspector context.");
}

TEST(InspectorFrame, AdapterWithoutStorageCallsNothing) {
    static bool called = false;
    InspectorAdapters::EvaluatorRecord<integer* (*)(integer*)> record;
    record.payload = [](integer* result) {
        called = true;
        return result;
    };
    EXPECT_EQ(
        (InspectorAdapters::PropertyAdapter<integer, NoValue, NoValue>(nullptr, nullptr, nullptr, nullptr, &record)),
        nullptr);
    EXPECT_FALSE(called);
}

TEST(InspectorFrame, TypeNamesAreBuiltOnceAndKept) {
    EXPECT_STREQ(TupleTypeName({"vnt action", "vnt computer"}), "( vnt action, vnt computer )");
    EXPECT_STREQ(TupleTypeName({"string", "html attribute list", "html"}), "( string, html attribute list, html )");
    EXPECT_EQ(TupleTypeName({"a", "b"}), TupleTypeName({"a", "b"}));
    EXPECT_STREQ(SetTypeName("vnt computer"), "vnt computer set");
    EXPECT_EQ(SetTypeName("vnt computer"), SetTypeName("vnt computer"));
}

TEST(InspectorFrame, FloatingPointsCarryTheirErrorBound) {
    const floating_point zero = MakeFloatingPoint(0.0);
    EXPECT_EQ(zero.value, 0.0);
    EXPECT_EQ(zero.error, 0x1p-53);
    const floating_point eight = MakeFloatingPoint(8.0);
    EXPECT_EQ(eight.error, 8.0 * 0x1p-53);
    EXPECT_EQ(MakeFloatingPoint(1e-310).error, 2.2250738585072014e-308);
    EXPECT_EQ(eight.flags, 0u);
}

}  // namespace
