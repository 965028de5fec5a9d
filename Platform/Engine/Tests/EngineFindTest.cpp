// A walk's find by a key: the whose clauses that take it give the walk's
// answers without walking, every other clause walks, and a registration
// names a walk and a key that fit.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Platform/Engine/Tests/EngineTestSupport.h"
#include "Platform/Engine/Tests/TestInspector.h"

namespace {

enum class Answered { ByFind, ByWalk, ByNeither };

struct FindCase {
    const char* expression;
    const char* expected;  // values joined by "|", or "!" and the error text
    Answered answered;
};

std::string JoinedAnswer(const Answer& answer) {
    if (!answer.ok) return "!" + answer.error;
    std::string text;
    for (std::size_t i = 0; i < answer.values.size(); ++i) text += (i ? "|" : "") + answer.values[i];
    return text;
}

class EngineFindTest : public ::testing::TestWithParam<FindCase> {
protected:
    TestInspector inspector_{10};
};

TEST_P(EngineFindTest, GivesTheWalksAnswer) {
    const FindCase& c = GetParam();
    const long walkBefore = TestObjectStepCounts().walk.load();
    const long findBefore = TestObjectStepCounts().find.load();
    EXPECT_EQ(JoinedAnswer(EvaluateExpression(c.expression)), c.expected) << c.expression;
    const long walked = TestObjectStepCounts().walk.load() - walkBefore;
    const long found = TestObjectStepCounts().find.load() - findBefore;
    switch (c.answered) {
        case Answered::ByFind:
            EXPECT_EQ(walked, 0) << c.expression;
            EXPECT_GT(found, 0) << c.expression;
            break;
        case Answered::ByWalk:
            EXPECT_GT(walked, 0) << c.expression;
            EXPECT_EQ(found, 0) << c.expression;
            break;
        case Answered::ByNeither:
            EXPECT_EQ(walked, 0) << c.expression;
            EXPECT_EQ(found, 0) << c.expression;
            break;
    }
}

const char kAllNames[] = "object 1|object 2|object 3|object 4|object 5|object 6|object 7|object 8|object 9|object 10";

const FindCase kFindCases[] = {
    // Exactly "<key> of it = <value>": the find.
    {"names of objects whose (id of it = 3)", "object 3", Answered::ByFind},
    {"names of objects whose (ID OF IT = 3)", "object 3", Answered::ByFind},
    {"names of objects whose ((id of it) = 3)", "object 3", Answered::ByFind},
    {"names of objects whose (id of it = 11)", "", Answered::ByFind},
    {"names of objects whose (id of it = -1)", "", Answered::ByFind},
    {"names of objects whose (id of it = id of object 2 + 1)", "object 3", Answered::ByFind},
    {"names of objects whose (id of it = total of (1; 2))", "object 3", Answered::ByFind},
    {"object whose (id of it = 4)", "#4", Answered::ByFind},
    {"object whose (id of it = 40)", "!Singular expression refers to nonexistent object.", Answered::ByFind},
    {"exists objects whose (id of it = 11)", "False", Answered::ByFind},
    {"names of objects whose (id of it = 2) whose (id of it = 2)", "object 2", Answered::ByFind},
    {"names of objects whose (id of it = 2) whose (id of it = 3)", "", Answered::ByFind},
    {"(names of objects whose (id of it = 3), id of it) of objects whose (id of it = 1)", "object 3, 1",
     Answered::ByFind},
    // "it" twice, another order, another property, another operator, more
    // than one condition: the walk.
    {"names of objects whose (id of it = id of it)", kAllNames, Answered::ByWalk},
    {"names of objects whose (id of it = 3 + id of it - id of it)", "object 3", Answered::ByWalk},
    {"names of objects whose (3 = id of it)", "object 3", Answered::ByWalk},
    {"names of objects whose (parity of it = \"odd\" )", "object 1|object 3|object 5|object 7|object 9",
     Answered::ByWalk},
    {"names of objects whose (id of it != 3)",
     "object 1|object 2|object 4|object 5|object 6|object 7|object 8|object 9|object 10", Answered::ByWalk},
    {"names of objects whose (id of it = 3 or id of it = 4)", "object 3|object 4", Answered::ByWalk},
    {"names of objects whose (id of it = 3 and true)", "object 3", Answered::ByWalk},
    {"names of objects whose (it = object 3)", "object 3", Answered::ByWalk},
    {"names of objects whose (id of it * 1 = 3)", "object 3", Answered::ByWalk},
    // A value that fails leaves the clause to the walk, whose answer it is.
    {"number of objects whose (id of it = missing)", "0", Answered::ByWalk},
    {"number of objects whose (id of it = custom failure)", "!custom failure text", Answered::ByWalk},
    // A walk without a find, and clauses that never run.
    {"ids of specials whose (id of it = 2)", "2", Answered::ByNeither},
    {"ids of objects whose (id of it = \"3\")", "!The operator \"=\" is not defined.", Answered::ByNeither},
    {"ids of objects whose (id of it = (3; 4))", "!A singular expression is required.", Answered::ByNeither},
};
INSTANTIATE_TEST_SUITE_P(EngineFinds, EngineFindTest, ::testing::ValuesIn(kFindCases));

TEST(EngineFind, AFailingValueOverAnEmptyWalkIsNoError) {
    TestInspector inspector(0);
    EXPECT_EQ(JoinedAnswer(EvaluateExpression("number of objects whose (id of it = custom failure)")), "0");
    EXPECT_EQ(JoinedAnswer(EvaluateExpression("number of objects whose (id of it = 1)")), "0");
}

struct FindRecords {
    alignas(std::max_align_t) unsigned char type[kTypeRecordSize] = {};
    alignas(std::max_align_t) unsigned char walk[kRecordSize] = {};
    alignas(std::max_align_t) unsigned char indexedWalk[kRecordSize] = {};
    alignas(std::max_align_t) unsigned char key[kRecordSize] = {};
    alignas(std::max_align_t) unsigned char otherKey[kRecordSize] = {};
    alignas(std::max_align_t) unsigned char find[kRecordSize] = {};
};

void* NoStep(void*, const void*, const void*, void*, void*) { return nullptr; }
void* NoValueHere(void*, const void*, const void*, void*, void*) { throw NoSuchObject(); }

TEST(EngineFind, ARegistrationNamesAWalkAndAKeyOfItsValues) {
    FindRecords r;
    const std::size_t before = Count_Inspector_Registrations();
    Register_Type(r.type, kTypeRecordSize, "find test value", sizeof(integer), nullptr, nullptr, nullptr);
    Register_Iterated_Property(r.walk, kRecordSize, "find test value", "find test values", "", "", "find test value", 0,
                               nullptr, nullptr, NoStep, NoStep, nullptr, nullptr);
    Register_Iterated_Property(r.indexedWalk, kRecordSize, "find test value", "find test values", "integer", "",
                               "find test value", 0, nullptr, nullptr, NoStep, NoStep, nullptr, nullptr);
    Register_Property(r.key, kRecordSize, "find test key", "find test keys", "", "find test value", "integer",
                      NoValueHere, nullptr, nullptr);
    Register_Property(r.otherKey, kRecordSize, "find test other key", "find test other keys", "", "integer", "integer",
                      NoValueHere, nullptr, nullptr);
    const auto registerFind = [&](const void* walk, const void* key) {
        Register_Iterated_Property_Find(r.find, kRecordSize, walk, key, 0, nullptr, nullptr, NoStep, NoStep, nullptr,
                                        nullptr);
    };
    EXPECT_THROW(registerFind(r.indexedWalk, r.key), std::invalid_argument) << "a walk with an index";
    EXPECT_THROW(registerFind(r.key, r.key), std::invalid_argument) << "no walk";
    EXPECT_THROW(registerFind(r.walk, r.otherKey), std::invalid_argument) << "a key of other values";
    EXPECT_THROW(registerFind(r.walk, r.walk), std::invalid_argument) << "a key that walks";
    EXPECT_THROW(registerFind(r.walk, r.find), std::invalid_argument) << "a record not registered";
    EXPECT_THROW(Register_Iterated_Property_Find(r.find, kRecordSize - 1, r.walk, r.key, 0, nullptr, nullptr, NoStep,
                                                 NoStep, nullptr, nullptr),
                 std::invalid_argument);
    EXPECT_EQ(Count_Inspector_Registrations(), before + 5) << "no refused find counts";
    registerFind(r.walk, r.key);
    EXPECT_EQ(Count_Inspector_Registrations(), before + 6);
    EXPECT_THROW(registerFind(r.walk, r.key), std::invalid_argument) << "a record registered twice";
    EXPECT_EQ(JoinedAnswer(EvaluateExpression("number of find test values whose (find test key of it = 1)")), "0");
    // Undoing the walk first leaves the find unused until it is undone too.
    Unregister_Property(r.walk);
    Unregister_Property(r.indexedWalk);
    Unregister_Iterated_Property_Find(r.find);
    Unregister_Iterated_Property_Find(r.find);
    Unregister_Property(r.otherKey);
    Unregister_Property(r.key);
    Unregister_Type(r.type);
    EXPECT_EQ(Count_Inspector_Registrations(), before);
}

}  // namespace
