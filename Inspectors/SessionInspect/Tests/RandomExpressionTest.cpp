// Random expressions over the session vocabulary: none may crash, leak (the
// sanitizer build checks both) or give two answers for one deployment.
//
// By default the test replays the saved set random-expressions.txt, one
// expression a line, in seconds. A campaign generates new ones for as long
// as it is told:
//
//   VNT_RANDOM_EXPRESSION_SECONDS=300 [VNT_RANDOM_EXPRESSION_SEED=7]
//   [VNT_RANDOM_EXPRESSION_SAVE=/tmp/new-set.txt] session_inspect_test
//       --gtest_filter='RandomExpressionTest.*'
//
// It learns the vocabulary by parsing: every phrase written in the
// library's sources, tried alone, with an index and over an example of every
// type found so far, until no new type turns up; the engine's own type check
// says which combinations exist and what they give. It then builds random
// expressions of those pieces (with "whose", "it", counts, comparisons,
// tuples and casts, and now and then a piece of the wrong type), evaluates
// each for an administrator twice and for a restricted login once, and
// prints what the answers were. The save file gets every expression that
// first reached a piece, which makes a replay set that covers the
// vocabulary.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Inspectors/SessionInspect/Tests/SessionInspectDeployment.h"
#include "Platform/Engine/EngineEntryPoints.h"

namespace {

// The type of a parsed expression, or "" when the engine refuses it.
std::string TypeOf(const std::string& expression) {
    InspectorExpressionHandle* handle = Create_New_Inspector_Expression(nullptr);
    std::string type;
    try {
        Add_Text_To_Inspector_Expression(handle, expression.data(), expression.size());
        End_Text_Of_Inspector_Expression(handle);
        InspectorTextRange name;
        Precoercion_Type_Name_Of_Inspector_Expression(handle, &name);
        type.assign(name.begin, name.end);
    } catch (...) {
        type.clear();
    }
    Delete_Inspector_Expression(handle);
    return type;
}

// One way to make a value: a phrase with or without an index and an object.
struct Piece {
    std::string singular, plural;
    std::string indexType;   // "" for none
    std::string objectType;  // "" for none; the cast's source type for a cast
    std::string resultType;
    bool cast = false;
};

const std::map<std::string, std::vector<std::string>> kLiterals = {
    {"integer", {"0", "1", "2", "14", "1003", "-1", "4294967296"}},
    {"string",
     {"\"OS\"", "\"Hardware::Disk::Size\"", "\"x-patchel-cve\"", "\"name\"", "\"a\"", "\"\"", "\"Debian GNU/Linux 12\"",
      "\"CN=SIM-1000,OU=Lab,DC=example,DC=com\""}},
    {"boolean", {"true", "false"}},
};

class Vocabulary {
public:
    // Learns the pieces from the phrases of the library's sources.
    explicit Vocabulary(const std::string& sources) {
        std::set<std::pair<std::string, std::string>> phrases;
        std::set<std::string> casts;
        const std::regex pair("\"([a-z][a-z0-9 :_-]*)\",\\s*\"([a-z][a-z0-9 :_-]*)\"");
        const std::regex cast("Cast<[^>]*>\\(\\s*\"([a-z ]+)\"");
        for (const auto& entry : std::filesystem::directory_iterator(sources)) {
            const std::string text = ReadWholeFile(entry.path().string());
            for (std::sregex_iterator m(text.begin(), text.end(), pair), end; m != end; ++m)
                phrases.emplace((*m)[1], (*m)[2]);
            for (std::sregex_iterator m(text.begin(), text.end(), cast), end; m != end; ++m) casts.insert((*m)[1]);
        }
        for (const auto& [type, literals] : kLiterals) AddExample(type, literals.front());
        AddExample(TypeOf("now"), "now");
        std::set<std::string> probed;
        // World pieces first, then pieces over each type as types appear.
        for (const auto& [singular, plural] : phrases) Probe(singular, plural, "", "");
        for (bool grew = true; grew;) {
            grew = false;
            const auto known = examples_;
            for (const auto& [type, examples] : known) {
                if (!probed.insert(type).second) continue;
                grew = true;
                for (const auto& [singular, plural] : phrases) Probe(singular, plural, type, examples.front());
                for (const std::string& name : casts) {
                    const std::string result = TypeOf("(" + examples.front() + ") as " + name);
                    if (!result.empty())
                        Add(Piece{name, name, "", type, result, true}, "(" + examples.front() + ") as " + name);
                }
            }
        }
    }

    const std::vector<Piece>& Pieces() const { return pieces_; }
    // The types whose values have a text (what the pages ask for).
    std::vector<std::string> PrintableTypes() const {
        std::vector<std::string> types;
        for (const auto& [type, examples] : examples_)
            if (!TypeOf("(" + examples.front() + ") as string").empty()) types.push_back(type);
        return types;
    }
    std::vector<std::string> Types() const {
        std::vector<std::string> types;
        for (const auto& entry : examples_) types.push_back(entry.first);
        return types;
    }
    const std::vector<std::size_t>& Making(const std::string& type) const {
        static const std::vector<std::size_t> none;
        const auto found = making_.find(type);
        return found == making_.end() ? none : found->second;
    }

private:
    void Probe(const std::string& singular, const std::string& plural, const std::string& objectType,
               const std::string& example) {
        const std::string of = objectType.empty() ? "" : " of (" + example + ")";
        for (const char* indexType : {"", "integer", "string"}) {
            const std::string index = *indexType ? " " + kLiterals.at(indexType).front() : "";
            const std::string expression = singular + index + of;
            const std::string result = TypeOf(expression);
            if (!result.empty()) Add(Piece{singular, plural, indexType, objectType, result, false}, expression);
        }
    }
    void Add(Piece piece, const std::string& expression) {
        making_[piece.resultType].push_back(pieces_.size());
        AddExample(piece.resultType, expression);
        pieces_.push_back(std::move(piece));
    }
    void AddExample(const std::string& type, const std::string& expression) {
        if (type.empty() || type.front() == '(') return;  // tuples are built, not walked into
        examples_[type].push_back(expression);
    }

    std::vector<Piece> pieces_;
    std::map<std::string, std::vector<std::size_t>> making_;
    std::map<std::string, std::vector<std::string>> examples_;
};

class ExpressionMaker {
public:
    ExpressionMaker(const Vocabulary& vocabulary, unsigned seed)
        : vocabulary_(vocabulary), printable_(vocabulary.PrintableTypes()), random_(seed) {}

    // A random expression of a type with a text, and the pieces it used.
    std::string Make(std::set<std::size_t>& used) {
        used_ = &used;
        std::string expression = Of(Printable(), 3, {}, false).text;
        if (Chance(10)) expression = "(" + expression + ", " + Of(Printable(), 2, {}, false).text + ")";
        return expression;
    }

private:
    struct Made {
        std::string text;
        bool plural = false;
    };

    std::size_t Below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
    bool Chance(int percent) { return static_cast<int>(Below(100)) < percent; }
    std::string Printable() { return printable_[Below(printable_.size())]; }
    std::string AnyType() {
        const std::vector<std::string> types = vocabulary_.Types();
        return types[Below(types.size())];
    }

    std::string Literal(const std::string& type) {
        const auto found = kLiterals.find(type);
        if (found == kLiterals.end()) return "";
        return found->second[Below(found->second.size())];
    }

    // An expression of the type (now and then of another), with "it" of the
    // innermost whose among its; singular where the place needs one value.
    Made Of(const std::string& type, int depth, std::vector<std::string> its, bool singular) {
        if (Chance(2)) return Of(AnyType(), depth - 1, its, singular);  // a piece of the wrong type
        if (!its.empty() && its.back() == type && Chance(30)) return {"it", false};
        const std::string literal = Literal(type);
        if (!literal.empty() && (depth <= 0 || Chance(20))) return {literal, false};
        if (depth > 0) {
            switch (Below(10)) {
                case 0:
                    if (type == "boolean") return {"exists (" + Of(AnyType(), depth - 1, its, false).text + ")", false};
                    break;
                case 1:
                    if (type == "integer")
                        return {"number of (" + Of(AnyType(), depth - 1, its, false).text + ")", false};
                    break;
                case 2:
                    if (type == "boolean") {
                        const std::string compared = Chance(50) ? "integer" : "string";
                        static const char* const kOperators[] = {" = ", " < ", " contains ", " starts with ", " != "};
                        return {"(" + Of(compared, depth - 1, its, true).text + kOperators[Below(5)] +
                                    Of(compared, depth - 1, its, true).text + ")",
                                false};
                    }
                    break;
                case 3: {
                    its.push_back(type);
                    const std::string condition = Of("boolean", depth - 1, its, true).text;
                    its.pop_back();
                    const Made base = Of(type, depth - 1, its, singular);
                    return {"(" + base.text + ") whose (" + condition + ")", base.plural};
                }
                case 4:
                    if (type == "boolean")
                        return {"(" + Of("boolean", depth - 1, its, true).text + (Chance(50) ? " and " : " or ") +
                                    Of("boolean", depth - 1, its, true).text + ")",
                                false};
                    break;
                default: break;
            }
        }
        const std::vector<std::size_t>& making = vocabulary_.Making(type);
        if (making.empty()) return {literal.empty() ? "it" : literal, false};
        const std::size_t index = making[Below(making.size())];
        const Piece& piece = vocabulary_.Pieces()[index];
        if (depth <= 0 && !piece.objectType.empty()) return literal.empty() ? Leaf(type, singular) : Made{literal};
        used_->insert(index);
        if (piece.cast) {
            const Made operand = Of(piece.objectType, depth - 1, its, singular);
            return {"(" + operand.text + ") as " + piece.singular, operand.plural};
        }
        Made object;
        if (!piece.objectType.empty()) object = Of(piece.objectType, depth - 1, its, singular || Chance(50));
        const bool plural = object.plural || (!singular && Chance(40));
        std::string text = plural ? piece.plural : piece.singular;
        if (!piece.indexType.empty()) text += " " + Index(piece.indexType, depth, its);
        if (!piece.objectType.empty()) text += object.text == "it" ? " of it" : " of (" + object.text + ")";
        return {text, plural};
    }

    // A world piece of the type, else a literal.
    Made Leaf(const std::string& type, bool singular) {
        for (const std::size_t index : vocabulary_.Making(type)) {
            const Piece& piece = vocabulary_.Pieces()[index];
            if (piece.objectType.empty() && piece.indexType.empty()) {
                used_->insert(index);
                return singular ? Made{piece.singular, false} : Made{piece.plural, true};
            }
        }
        return {"1", false};
    }

    std::string Index(const std::string& type, int depth, const std::vector<std::string>& its) {
        if (Chance(80)) return Literal(type);
        return "(" + Of(type, depth - 1, its, true).text + ")";
    }

    const Vocabulary& vocabulary_;
    const std::vector<std::string> printable_;
    std::mt19937 random_;
    std::set<std::size_t>* used_ = nullptr;
};

class RandomExpressionTest : public SessionInspectDeployment {
protected:
    void SetUp() override {
        SessionInspectDeployment::SetUp();
        if (HasFatalFailure()) return;
        administrator_ = MakeDataContext(false);
        restricted_ = MakeDataContext(true);
    }
    void TearDown() override {
        restricted_.reset();
        administrator_.reset();
        SessionInspectDeployment::TearDown();
    }

    // Evaluates as both logins; the administrator's two answers agree.
    std::string Check(const std::string& expression) {
        const std::string first = Evaluate(*administrator_, expression);
        EXPECT_EQ(Evaluate(*administrator_, expression), first) << expression;
        Evaluate(*restricted_, expression);
        return first;
    }

    std::unique_ptr<SessionDataContext> administrator_, restricted_;
};

TEST_F(RandomExpressionTest, NoneBreaksTheEvaluation) {
    const char* seconds = std::getenv("VNT_RANDOM_EXPRESSION_SECONDS");
    if (seconds == nullptr || std::atoi(seconds) <= 0) {
        std::ifstream saved(SESSION_INSPECT_SOURCE "/Tests/random-expressions.txt");
        ASSERT_TRUE(saved.is_open());
        std::size_t count = 0;
        for (std::string expression; std::getline(saved, expression);)
            if (!expression.empty()) {
                Check(expression);
                ++count;
            }
        EXPECT_GT(count, 0u);
        return;
    }

    const Vocabulary vocabulary(SESSION_INSPECT_SOURCE);
    const char* seed = std::getenv("VNT_RANDOM_EXPRESSION_SEED");
    ExpressionMaker maker(vocabulary, seed != nullptr ? static_cast<unsigned>(std::atoi(seed)) : 1u);
    const char* savePath = std::getenv("VNT_RANDOM_EXPRESSION_SAVE");
    std::ofstream save;
    if (savePath != nullptr) save.open(savePath);
    std::set<std::size_t> reached;
    std::map<std::string, std::size_t> answers;  // the errors by text, "values" for the rest
    std::map<std::string, std::string> example;  // an expression that gave each
    std::size_t count = 0;
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(seconds));
    while (std::chrono::steady_clock::now() < stop && !HasFailure()) {
        std::set<std::size_t> used;
        const std::string expression = maker.Make(used);
        const std::string answer = Check(expression);
        const std::string kind = answer.rfind('!', 0) == 0 ? answer : "values";
        ++answers[kind];
        example.emplace(kind, expression);
        ++count;
        bool reachesNew = false;
        for (const std::size_t piece : used) reachesNew = reached.insert(piece).second || reachesNew;
        if (reachesNew && save.is_open()) save << expression << "\n";
    }
    std::cout << count << " expressions over " << vocabulary.Pieces().size() << " pieces of "
              << vocabulary.Types().size() << " types; " << reached.size() << " pieces reached\n";
    for (const auto& [answer, times] : answers)
        std::cout << times << "\t" << answer.substr(0, 160) << "\n\t\t" << example[answer].substr(0, 300) << "\n";
}

}  // namespace
