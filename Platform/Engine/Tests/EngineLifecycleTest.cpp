// Registration and unregistration, the life of values and expressions,
// coercion, contexts, threads, fingerprints and the version block.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Engine/ModuleVersionNote.h"
#include "Platform/Engine/Tests/EngineTestSupport.h"
#include "Platform/Engine/Tests/TestInspector.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

struct Expression {
    explicit Expression(const std::string& text, InspectorContext* context = nullptr)
        : handle(Create_New_Inspector_Expression(context)) {
        Add_Text_To_Inspector_Expression(handle, text.data(), text.size());
        End_Text_Of_Inspector_Expression(handle);
    }
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;
    ~Expression() { Delete_Inspector_Expression(handle); }

    std::vector<std::string> Values() {
        std::vector<std::string> values;
        for (const InspectorValueText* v = First_Value_Of_Inspector_Expression(handle); v != nullptr;
             v = Next_Value_Of_Inspector_Expression(handle))
            values.emplace_back(v->text, v->length);
        return values;
    }

    InspectorExpressionHandle* handle;
};

using Values = std::vector<std::string>;

TEST(EngineRegistration, UnregisteringLeavesNothingBehind) {
    const std::size_t before = Count_Inspector_Registrations();
    {
        TestInspector inspector;
        CorpusInspector corpus;
        EXPECT_GT(Count_Inspector_Registrations(), before);
        EXPECT_EQ(EvaluateExpression("number of objects").values, Values{"10"});
        EXPECT_TRUE(EvaluateExpression("exists current user").ok);
    }
    EXPECT_EQ(Count_Inspector_Registrations(), before);
    EXPECT_EQ(EvaluateExpression("number of objects").error, "This expression could not be parsed.");
    EXPECT_EQ(EvaluateExpression("exists current user").error, "This expression could not be parsed.");
    EXPECT_EQ(EvaluateExpression("\"a\" as html").error, "The operator \"as html\" is not defined.");
    // A second life registers the same way again.
    TestInspector again;
    EXPECT_EQ(EvaluateExpression("number of objects").values, Values{"10"});
}

int gReleases = 0;
void CountRelease(void* userData) {
    EXPECT_EQ(userData, &gReleases);
    ++gReleases;
}
void* ConstantSeven(void* result, const void*, const void*, void*, void*) {
    *static_cast<integer*>(result) = 7;
    return result;
}

TEST(EngineRegistration, ReleaseRunsOnceAndRecordsAreChecked) {
    alignas(16) unsigned char record[kRecordSize] = {};
    const std::size_t before = Count_Inspector_Registrations();
    gReleases = 0;
    Register_Property(record, kRecordSize, "seven", "sevens", "", "", "integer", ConstantSeven, &gReleases,
                      CountRelease);
    EXPECT_EQ(EvaluateExpression("seven * 2").values, Values{"14"});
    EXPECT_THROW(
        Register_Property(record, kRecordSize, "seven", "sevens", "", "", "integer", ConstantSeven, nullptr, nullptr),
        std::invalid_argument);
    Unregister_Property(record);
    Unregister_Property(record);
    EXPECT_EQ(gReleases, 1);
    EXPECT_EQ(Count_Inspector_Registrations(), before);
    EXPECT_THROW(Register_Property(record, kRecordSize - 1, "seven", "sevens", "", "", "integer", ConstantSeven,
                                   nullptr, nullptr),
                 std::invalid_argument);
    alignas(16) unsigned char typeRecord[kTypeRecordSize] = {};
    EXPECT_THROW(Register_Type(typeRecord, kRecordSize, "small record", 8, nullptr, nullptr, nullptr),
                 std::invalid_argument);
    EXPECT_EQ(Count_Inspector_Registrations(), before);
}

TEST(EngineRegistration, LongestRegisteredPhraseWins) {
    alignas(16) unsigned char shortRecord[kRecordSize] = {};
    alignas(16) unsigned char longRecord[kRecordSize] = {};
    Register_Property(shortRecord, kRecordSize, "first", "firsts", "", "", "integer", ConstantSeven, nullptr, nullptr);
    Register_Property(
        longRecord, kRecordSize, "first active thing", "first active things", "", "", "string",
        [](void* result, const void*, const void*, void*, void*) -> void* {
            *static_cast<inspector_string*>(result) = inspector_string{"long", 4};
            return result;
        },
        nullptr, nullptr);
    EXPECT_EQ(EvaluateExpression("first active thing").values, Values{"long"});
    EXPECT_EQ(EvaluateExpression("first + 1").values, Values{"8"});
    EXPECT_EQ(EvaluateExpression("first 2 of \"abc\"").error, "This expression could not be parsed.");
    Unregister_Property(longRecord);
    Unregister_Property(shortRecord);
    EXPECT_EQ(EvaluateExpression("first 2 of \"abc\"").values, Values{"ab"});
}

class EngineValues : public ::testing::Test {
protected:
    void SetUp() override {
        made_ = TestOwnedCounts().made.load();
        destroyed_ = TestOwnedCounts().destroyed.load();
    }
    long Made() const { return TestOwnedCounts().made.load() - made_; }
    long Destroyed() const { return TestOwnedCounts().destroyed.load() - destroyed_; }

    TestInspector inspector_{10};
    long made_ = 0;
    long destroyed_ = 0;
};

TEST_F(EngineValues, DestroyedOnceWhenTheExpressionGoes) {
    {
        Expression expression("texts of owneds of objects whose (id of it <= 4)");
        EXPECT_EQ(expression.Values(), (Values{"owned 1", "owned 2", "owned 3", "owned 4"}));
        EXPECT_EQ(Made(), 4);
        EXPECT_EQ(Destroyed(), 0);
        // Evaluating again first lets go of the previous values.
        EXPECT_EQ(expression.Values().size(), 4u);
        EXPECT_EQ(Made(), 8);
        EXPECT_EQ(Destroyed(), 4);
        Reset_Inspector_Expression(expression.handle);
        EXPECT_EQ(Destroyed(), 8);
    }
    EXPECT_EQ(Destroyed(), Made());
}

TEST_F(EngineValues, WhoseClauseTemporariesGoAtOnce) {
    Expression expression("ids of objects whose (text of owned of it ends with \"3\")");
    EXPECT_EQ(expression.Values(), Values{"3"});
    EXPECT_EQ(Made(), 10);
    EXPECT_EQ(Destroyed(), 10);
}

TEST_F(EngineValues, DestroyedOnceAfterAFailure) {
    {
        Expression expression("(texts of owneds of objects; error \"stop\")");
        EXPECT_THROW(expression.Values(), UserDefinedInspectionError);
        EXPECT_EQ(Made(), 10);
    }
    EXPECT_EQ(Destroyed(), 10);
    // An aggregate's state is destroyed when its elements fail.
    Answer answer = EvaluateExpression("joined \", \" of (names of objects; error \"late\")");
    EXPECT_EQ(answer.error, "User-defined error: late");
}

TEST_F(EngineValues, SingularUseOfPluralOrEmptyResults) {
    EXPECT_EQ(EvaluateExpression("text of owned of object").error, "Singular expression refers to non-unique object.");
    EXPECT_EQ(EvaluateExpression("text of owned of object whose (id of it = 12)").error,
              "Singular expression refers to nonexistent object.");
    EXPECT_EQ(EvaluateExpression("text of owned of object whose (id of it = 2)").values, Values{"owned 2"});
    EXPECT_EQ(Destroyed(), Made());
}

TEST(EngineCoercion, HtmlFallsBackThroughEscapedString) {
    TestInspector inspector;
    EXPECT_EQ(EvaluateExpression("\"<b>&\"", "html").values, Values{"&lt;b&gt;&amp;"});
    EXPECT_EQ(EvaluateExpression("html \"<b>x</b>\"", "html").values, Values{"<b>x</b>"});
    EXPECT_EQ(EvaluateExpression("html \"<b>\" & \"<i>\"", "html").values, Values{"<b>&lt;i&gt;"});
    EXPECT_EQ(EvaluateExpression("(1 < 2, \"a<b\")", "html").values, Values{"True, a&lt;b"});
    EXPECT_EQ(EvaluateExpression("objects whose (id of it < 3)", "html").values, (Values{"#1", "#2"}));
    EXPECT_EQ(EvaluateExpression("42", "blob").error, "The operator \"as blob\" is not defined.");
    EXPECT_EQ(EvaluateExpression("owned of object 1", "string").error, "The operator \"as string\" is not defined.");
    EXPECT_EQ(EvaluateExpression("owned of object 1", nullptr).error, "Could not convert value to required type.");
}

TEST(EngineCoercion, ConversionOfTheWrongType) {
    TestInspector inspector;
    alignas(16) unsigned char typeRecord[kTypeRecordSize] = {};
    alignas(16) unsigned char castRecord[kRecordSize] = {};
    Register_Type(typeRecord, kTypeRecordSize, "wrapped", sizeof(inspector_string), nullptr, nullptr, nullptr);
    Register_Cast(
        castRecord, kRecordSize, "wrapped", "string", "html",
        [](void* result, const void* operand, void*) -> void* {
            *static_cast<inspector_string*>(result) = *static_cast<const inspector_string*>(operand);
            return result;
        },
        nullptr, nullptr);
    EXPECT_EQ(EvaluateExpression("\"x\"", "wrapped").error,
              "The conversion \"as wrapped\" does not produce the required type.");
    Unregister_Cast(castRecord);
    Unregister_Type(typeRecord);
}

TEST(EngineExpression, TypeNamePluralityAndPieces) {
    TestInspector inspector;
    struct Expectation {
        const char* text;
        const char* type;
        bool plural;
    };
    for (const Expectation& e :
         {Expectation{"object 1", "test object", false}, Expectation{"objects", "test object", true},
          Expectation{"(1, \"a\")", "( integer, string )", false},
          Expectation{"(1; 2) whose (it > 5)", "integer", true}, Expectation{"names of object 1", "string", true},
          Expectation{"number of objects", "integer", false}}) {
        Expression expression(e.text);
        InspectorTextRange name;
        Precoercion_Type_Name_Of_Inspector_Expression(expression.handle, &name);
        EXPECT_EQ(std::string(name.begin, name.end), e.type) << e.text;
        EXPECT_EQ(Is_Inspector_Expression_Plural(expression.handle), e.plural) << e.text;
        EXPECT_EQ(Is_Inspector_Expression_Singular(expression.handle), !e.plural) << e.text;
    }
    Answer empty = EvaluateExpression("(1; 2) whose (it > 5)");
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.plural);
    EXPECT_TRUE(empty.values.empty());

    InspectorExpressionHandle* handle = Create_New_Inspector_Expression(nullptr);
    for (const char* chunk : {"number of ", "objects whose (id", " of it > 7)"})
        Add_Text_To_Inspector_Expression(handle, chunk, std::strlen(chunk));
    EXPECT_THROW(First_Value_Of_Inspector_Expression(handle), CannotEvaluateNow);
    End_Text_Of_Inspector_Expression(handle);
    const InspectorValueText* value = First_Value_Of_Inspector_Expression(handle);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(std::string(value->text, value->length), "3");
    EXPECT_EQ(Next_Value_Of_Inspector_Expression(handle), nullptr);
    Delete_Inspector_Expression(handle);
    Delete_Inspector_Expression(nullptr);
}

TEST(EngineContext, EachEvaluationSeesItsOwnContext) {
    TestInspector inspector;
    EXPECT_EQ(Get_Generic_Inspector_Context(), nullptr);
    EXPECT_THROW(Allocate_Inspector_Memory(8), CannotEvaluateNow);
    TestContext alpha("alpha");
    EXPECT_EQ(EvaluateExpression("context name", "string", &alpha).values, Values{"alpha"});
    EXPECT_EQ(EvaluateExpression("context name").error, "No inspector context.");
    EXPECT_EQ(Get_Generic_Inspector_Context(), nullptr);
}

TEST(EngineThreads, TwoThreadsEvaluateAtOnce) {
    TestInspector inspector(2000);
    std::atomic<int> failures{0};
    auto work = [&](const std::string& name) {
        TestContext context(name);
        for (int round = 0; round < 20; ++round) {
            Answer answer = EvaluateExpression(
                "context name & \":\" & (number of objects whose (parity of it = \"even\")) as string & \":\" & "
                "(total of ids of objects whose (id of it <= 100)) as string",
                "string", &context);
            if (answer.values != Values{name + ":1000:5050"}) ++failures;
        }
    };
    std::thread first(work, "first");
    std::thread second(work, "second");
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(EngineFingerprint, FeedsAndComparesFingerprints) {
    TestInspector inspector;
    Expression expression("objects whose (id of it < 3)");
    Fingerprinter outside;
    const InspectorValueText* value = First_Value_Of_Inspector_Expression_With_Fingerprint(expression.handle, &outside);
    ASSERT_NE(value, nullptr);
    EXPECT_NE(Next_Value_Of_Inspector_Expression_With_Fingerprint(expression.handle, &outside), nullptr);
    EXPECT_EQ(Next_Value_Of_Inspector_Expression_With_Fingerprint(expression.handle, &outside), nullptr);
    EXPECT_EQ(outside.bytes, 2 * sizeof(integer));  // the type's own fingerprint: the object ids
    EXPECT_TRUE(Fingerprint_Seems_Unchanged(expression.handle, &outside));
    EXPECT_TRUE(Inspector_Expression_Seems_Unchanged(expression.handle));

    Expression fresh("number of objects");
    EXPECT_FALSE(Inspector_Expression_Seems_Unchanged(fresh.handle));
    EXPECT_TRUE(Inspector_Expression_Seems_Unchanged(fresh.handle));
    EXPECT_FALSE(Fingerprint_Seems_Unchanged(fresh.handle, &outside));

    Fingerprinter a;
    Fingerprinter b;
    a << moment{1};
    b << moment{2};
    EXPECT_NE(a, b);
    EXPECT_EQ(a.bytes, 8u);
    Clear_Inspector_Caches();
}

std::string EngineLibraryPath() {
    Dl_info info{};
    EXPECT_NE(dladdr(reinterpret_cast<void*>(&Create_New_Inspector_Expression), &info), 0);
    return info.dli_fname;
}

TEST(EngineLibrary, CarriesItsVersionBlockAndAllEntryPoints) {
    std::string path = EngineLibraryPath();
    ModuleVersionValues values;
    ASSERT_TRUE(ReadModuleVersionNote(path, values)) << path;
    ASSERT_NE(FindModuleVersionValue(values, "FileVersion"), nullptr);
    EXPECT_EQ(*FindModuleVersionValue(values, "FileVersion"), "7.0.9.110");
    EXPECT_EQ(*FindModuleVersionValue(values, "FileVersion"), Engine_File_Version());
    EXPECT_EQ(*FindModuleVersionValue(values, "ModuleName"), Engine_Module_Name());
    EXPECT_EQ(FindModuleVersionValue(values, "Other"), nullptr);

    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char* name : kEngineEntryPointNames) EXPECT_NE(dlsym(library, name), nullptr) << name;
    dlclose(library);
}

TEST(EngineLibrary, FilesWithoutAVersionBlockAreRefused) {
    ModuleVersionValues values;
    EXPECT_FALSE(ReadModuleVersionNote("/nonexistent/library.so", values));
    const test_support::TemporaryFolder directory("vnt_engine_test");
    const std::string text =
        directory.Write("not-elf.so", "not an ELF file at all, but long enough to hold a header......................");
    EXPECT_FALSE(ReadModuleVersionNote(text, values));
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    EXPECT_FALSE(ReadModuleVersionNote(self, values));
}

}  // namespace
