#include "Platform/Engine/Parser.h"

#include <limits>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <vector>

#include "Platform/Engine/EngineErrors.h"
#include "Platform/Engine/Lexer.h"

namespace {

// Words that end a phrase: no registered phrase is looked up across them.
const std::set<std::string> kPhraseStops = {"of",   "whose",    "as",   "and",   "or",    "then",   "else",
                                            "mod",  "contains", "it",   "if",    "not",   "exists", "exist",
                                            "does", "with",     "true", "false", "trues", "falses"};

struct Binary {
    std::shared_ptr<OperatorEntry> entry;
    TypeHandle result;
};

class Parser {
public:
    Parser(const Registry& registry, std::vector<Token> tokens) : registry_(registry), tokens_(std::move(tokens)) {}

    ParsedExpression Parse() {
        ParsedExpression parsed;
        if (Peek().kind == TokenKind::End) throw ParsingFailure();
        parsed.root = ParseCollection();
        if (Peek().kind != TokenKind::End) throw ParsingFailure();
        parsed.slotCount = slotCount_;
        return parsed;
    }

private:
    // Tokens.
    const Token& Peek(std::size_t ahead = 0) const {
        std::size_t i = position_ + ahead;
        return i < tokens_.size() ? tokens_[i] : tokens_.back();
    }
    bool IsWord(const char* word, std::size_t ahead = 0) const {
        const Token& token = Peek(ahead);
        return token.kind == TokenKind::Word && token.text == word;
    }
    bool IsSymbol(const char* symbol, std::size_t ahead = 0) const {
        const Token& token = Peek(ahead);
        return token.kind == TokenKind::Symbol && token.text == symbol;
    }
    void ExpectSymbol(const char* symbol) {
        if (!IsSymbol(symbol)) throw ParsingFailure();
        ++position_;
    }
    void ExpectWord(const char* word) {
        if (!IsWord(word)) throw ParsingFailure();
        ++position_;
    }
    // Index of the ")" that closes the "(" at open.
    std::size_t MatchingParenthesis(std::size_t open) const {
        int depth = 0;
        for (std::size_t i = open; i < tokens_.size(); ++i) {
            const Token& token = tokens_[i];
            if (token.kind == TokenKind::End) break;
            if (token.kind != TokenKind::Symbol) continue;
            if (token.text == "(")
                ++depth;
            else if (token.text == ")" && --depth == 0)
                return i;
        }
        throw ParsingFailure();
    }
    void SkipWhoseClauses() {
        while (IsWord("whose") && IsSymbol("(", 1)) position_ = MatchingParenthesis(position_ + 1) + 1;
    }

    // Types.
    TypeHandle Type(const char* name) const {
        TypeHandle type = registry_.FindType(name);
        if (!type) throw ParsingFailure();
        return type;
    }
    static void RequireSingular(const Node& node) {
        if (node.plural) throw SingularExpressionRequired();
    }
    static void RequireBoolean(const Node& node) {
        if (node.type->name != "boolean") throw BooleanExpressionRequired();
        RequireSingular(node);
    }
    static void RequireType(const Node& node, const char* name) {
        if (node.type->name != name) throw IncompatibleTypes();
    }

    NodePointer Typed(NodePointer node, TypeHandle type, bool plural) {
        node->type = std::move(type);
        node->plural = plural;
        return node;
    }

    // expression := tuple { ";" tuple }
    NodePointer ParseCollection() {
        std::vector<NodePointer> items;
        items.push_back(ParseTuple());
        while (IsSymbol(";")) {
            ++position_;
            items.push_back(ParseTuple());
        }
        if (items.size() == 1) return std::move(items.front());
        TypeHandle type = items.front()->type;
        for (const auto& item : items)
            if (item->type->name != type->name) throw IncompatibleTypes();
        return Typed(MakeList(std::move(items)), type, true);
    }

    // tuple := or { "," or }
    NodePointer ParseTuple() {
        std::vector<NodePointer> components;
        components.push_back(ParseOr());
        while (IsSymbol(",")) {
            ++position_;
            components.push_back(ParseOr());
        }
        if (components.size() == 1) return std::move(components.front());
        auto type = std::make_shared<TypeInfo>();
        type->size = sizeof(InspectorTupleCell);
        type->name = "( ";
        bool plural = false;
        for (const auto& component : components) {
            if (type->name.back() != ' ') type->name += ", ";
            type->name += component->type->name;
            type->components.push_back(component->type);
            plural = plural || component->plural;
        }
        type->name += " )";
        NodePointer node = MakeTuple(std::move(components), type);
        node->plural = plural;
        return node;
    }

    NodePointer ParseOr() {
        NodePointer left = ParseAnd();
        while (IsWord("or")) {
            ++position_;
            NodePointer right = ParseAnd();
            RequireBoolean(*left);
            RequireBoolean(*right);
            left = Typed(MakeOr(std::move(left), std::move(right)), Type("boolean"), false);
        }
        return left;
    }

    NodePointer ParseAnd() {
        NodePointer left = ParseNot();
        while (IsWord("and")) {
            ++position_;
            NodePointer right = ParseNot();
            RequireBoolean(*left);
            RequireBoolean(*right);
            left = Typed(MakeAnd(std::move(left), std::move(right)), Type("boolean"), false);
        }
        return left;
    }

    NodePointer ParseNot() {
        if (!IsWord("not")) return ParseRelation();
        ++position_;
        NodePointer operand = ParseNot();
        RequireBoolean(*operand);
        return Typed(MakeNot(std::move(operand)), Type("boolean"), false);
    }

    // The relation operator at the current token, consumed; "" when none.
    std::string RelationOperator() {
        const Token& token = Peek();
        if (token.kind == TokenKind::Symbol) {
            for (const char* op : {"=", "!=", "<", "<=", ">", ">="}) {
                if (token.text == op) {
                    ++position_;
                    return op;
                }
            }
            return "";
        }
        if (IsWord("contains")) {
            ++position_;
            return "contains";
        }
        if ((IsWord("starts") || IsWord("ends")) && IsWord("with", 1)) {
            std::string op = Peek().text + " with";
            position_ += 2;
            return op;
        }
        if (IsWord("does") && IsWord("not", 1) && IsWord("equal", 2)) {
            position_ += 3;
            return "!=";
        }
        return "";
    }

    NodePointer ParseRelation() {
        NodePointer left = ParseSum();
        for (;;) {
            std::string op = RelationOperator();
            if (op.empty()) return left;
            NodePointer right = ParseSum();
            left = BuildRelation(op, std::move(left), std::move(right));
        }
    }

    NodePointer ParseSum() {
        NodePointer left = ParseProduct();
        for (;;) {
            int code;
            const char* name;
            if (IsSymbol("+"))
                code = kBinaryPlus, name = "+";
            else if (IsSymbol("-"))
                code = kBinaryMinus, name = "-";
            else if (IsSymbol("&"))
                code = kBinaryConcatenate, name = "&";
            else
                return left;
            ++position_;
            NodePointer right = ParseProduct();
            left = BuildBinary(name, code, std::move(left), std::move(right));
        }
    }

    NodePointer ParseProduct() {
        NodePointer left = ParseUnary();
        for (;;) {
            int code;
            const char* name;
            if (IsSymbol("*"))
                code = kBinaryTimes, name = "*";
            else if (IsSymbol("/"))
                code = kBinaryDivide, name = "/";
            else if (IsWord("mod"))
                code = kBinaryModulo, name = "mod";
            else
                return left;
            ++position_;
            NodePointer right = ParseUnary();
            left = BuildBinary(name, code, std::move(left), std::move(right));
        }
    }

    NodePointer ParseUnary() {
        if (IsSymbol("-") && Peek(1).kind != TokenKind::Integer) {
            ++position_;
            NodePointer operand = ParseUnary();
            RequireSingular(*operand);
            Binary found = FindOperator(true, kUnaryMinus, *operand, nullptr);
            if (!found.entry) throw OperationNotDefined("-");
            return MakeUnaryOperator(found.entry, found.result, std::move(operand));
        }
        if (IsWord("exists") || IsWord("exist")) {
            ++position_;
            NodePointer operand = ParseUnary();
            return Typed(MakeExists(std::move(operand)), Type("boolean"), false);
        }
        return ParseCast();
    }

    NodePointer ParseCast() {
        NodePointer node = ParseChain();
        while (IsWord("as")) {
            ++position_;
            std::string name = MatchName(/*casts*/ true);
            if (name.empty()) {
                if (Peek().kind != TokenKind::Word) throw ParsingFailure();
                throw OperationNotDefined("as " + Peek().text);
            }
            node = BuildCast(name, std::move(node));
        }
        return node;
    }

    // The longest registered phrase (or cast name) that the words at the
    // current token spell, consumed; "" when none.
    std::string MatchName(bool casts) {
        std::vector<std::string> words;
        std::size_t length = 0;
        // Cast names may hold "of" ("time of day"); phrases never do.
        auto stops = [casts](const std::string& word) {
            return kPhraseStops.count(word) != 0 && !(casts && word == "of");
        };
        while (Peek(words.size()).kind == TokenKind::Word && !stops(Peek(words.size()).text)) {
            length += Peek(words.size()).text.size() + 1;
            words.push_back(Peek(words.size()).text);
            if (words.size() > registry_.LongestPhraseWords()) break;
        }
        std::size_t limit = std::min(words.size(), registry_.LongestPhraseWords());
        for (std::size_t n = limit; n >= 1; --n) {
            std::string phrase = words[0];
            for (std::size_t i = 1; i < n; ++i) phrase += " " + words[i];
            bool found = casts ? registry_.FindCasts(phrase) != nullptr : registry_.FindPhrase(phrase) != nullptr;
            if (found) {
                position_ += n;
                return phrase;
            }
        }
        // A long run of unknown words is reported as such.
        std::size_t run = 0;
        for (std::size_t i = 0; Peek(i).kind == TokenKind::Word && !stops(Peek(i).text); ++i)
            run += Peek(i).text.size() + (i > 0 ? 1 : 0);
        if (run > kMaximumPhraseLength) throw PhraseTooLong();
        return "";
    }

    NodePointer ParseChain() {
        const Token& token = Peek();
        switch (token.kind) {
            case TokenKind::End: throw ParsingFailure();
            case TokenKind::Integer: ++position_; return ParseWhoseClauses(IntegerLiteral(token, false));
            case TokenKind::String:
                ++position_;
                return ParseWhoseClauses(Typed(MakeStringConstant(token.text), Type("string"), false));
            case TokenKind::Symbol:
                if (token.text == "(") return ParseParenthesized();
                if (token.text == "-" && Peek(1).kind == TokenKind::Integer) {
                    position_ += 2;
                    return ParseWhoseClauses(IntegerLiteral(tokens_[position_ - 1], true));
                }
                throw ParsingFailure();
            case TokenKind::Word: break;
        }
        const std::string word = token.text;
        if (word == "it") {
            if (binders_.empty()) throw ItUsedWithoutWhose();
            ++position_;
            return ParseWhoseClauses(InnermostIt());
        }
        if (word == "true" || word == "false" || word == "trues" || word == "falses") {
            ++position_;
            bool plural = word.back() == 's';
            return ParseWhoseClauses(
                Typed(MakeBooleanConstant(word.starts_with("true"), plural), Type("boolean"), plural));
        }
        if (word == "if") return ParseIf();
        if (word == "number" && IsWord("of", 1)) {
            position_ += 2;
            NodePointer operand = ParseChain();
            return Typed(MakeCount(std::move(operand)), Type("integer"), false);
        }
        std::size_t start = position_;
        std::string phrase = MatchName(false);
        if (!phrase.empty()) return ParsePhrase(phrase);
        position_ = start;
        if (word == "first" || word == "last") return ParseSubstring(word == "first");
        if (word == "item") return ParseItem();
        if (word == "error") {
            ++position_;
            NodePointer message = ParseIndex(true);
            RequireType(*message, "string");
            RequireSingular(*message);
            return Typed(MakeError(std::move(message)), Type("string"), false);
        }
        throw ParsingFailure();
    }

    NodePointer IntegerLiteral(const Token& token, bool negative) {
        constexpr std::uint64_t kLargest = static_cast<std::uint64_t>(std::numeric_limits<integer>::max());
        if (token.integerTooLarge || token.integer > kLargest + (negative ? 1 : 0)) throw IntegerConstantTooLarge();
        integer value = negative ? static_cast<integer>(0 - token.integer) : static_cast<integer>(token.integer);
        return Typed(MakeIntegerConstant(value), Type("integer"), false);
    }

    // An index after a phrase or keyword: a literal, "-" and an integer,
    // a parenthesized expression, or "it".
    NodePointer ParseIndex(bool allowIt) {
        const Token& token = Peek();
        if (token.kind == TokenKind::Integer) {
            ++position_;
            return IntegerLiteral(token, false);
        }
        if (token.kind == TokenKind::String) {
            ++position_;
            return Typed(MakeStringConstant(token.text), Type("string"), false);
        }
        if (IsSymbol("-") && Peek(1).kind == TokenKind::Integer) {
            position_ += 2;
            return IntegerLiteral(tokens_[position_ - 1], true);
        }
        if (IsSymbol("(")) {
            ++position_;
            NodePointer inner = ParseCollection();
            ExpectSymbol(")");
            return inner;
        }
        if (allowIt && IsWord("it")) {
            if (binders_.empty()) throw ItUsedWithoutWhose();
            ++position_;
            return InnermostIt();
        }
        throw ParsingFailure();
    }

    bool CanStartIndex(bool allowIt) const {
        const Token& token = Peek();
        if (token.kind == TokenKind::Integer || token.kind == TokenKind::String) return true;
        if (IsSymbol("(")) return true;
        if (IsSymbol("-") && Peek(1).kind == TokenKind::Integer) return true;
        return allowIt && IsWord("it");
    }

    std::size_t NewSlot() {
        slotUses_.push_back(0);
        return slotCount_++;
    }

    // "it": the value of the innermost binding, whose uses are counted (a
    // whose clause that uses it once, in its key, may take a find).
    NodePointer InnermostIt() {
        const Binder& binder = binders_.back();
        ++slotUses_[binder.slot];
        return Typed(MakeIt(binder.slot), binder.type, false);
    }

    // { "whose" "(" expression ")" } after a node.
    NodePointer ParseWhoseClauses(NodePointer node) {
        while (IsWord("whose")) {
            ++position_;
            ExpectSymbol("(");
            std::size_t slot = NewSlot();
            binders_.push_back({slot, node->type});
            NodePointer condition = ParseCollection();
            binders_.pop_back();
            ExpectSymbol(")");
            RequireBoolean(*condition);
            node = MakeWhose(std::move(node), std::move(condition), slot, slotUses_[slot]);
        }
        return node;
    }

    // Whose clauses that stand before "of" are read once the object is
    // known, since "it" in them has the type of the phrase's result.
    template <typename Build>
    NodePointer WithLaterWhoseClauses(Build&& build) {
        std::size_t whoseStart = position_;
        SkipWhoseClauses();
        std::size_t whoseEnd = position_;
        NodePointer node = build();
        if (whoseEnd == whoseStart) return ParseWhoseClauses(std::move(node));
        std::size_t end = position_;
        position_ = whoseStart;
        node = ParseWhoseClauses(std::move(node));
        if (position_ != whoseEnd) throw ParsingFailure();
        position_ = end;
        return node;
    }

    NodePointer ParsePhrase(const std::string& phrase) {
        const auto* entries = registry_.FindPhrase(phrase);
        bool indexed = false;
        bool plain = false;
        for (const auto& entry : *entries) (entry->indexType.empty() ? plain : indexed) = true;
        NodePointer index;
        if (indexed && CanStartIndex(!plain)) index = ParseIndex(!plain);
        return WithLaterWhoseClauses([&]() {
            NodePointer object;
            if (IsWord("of")) {
                ++position_;
                object = ParseChain();
            }
            return BuildProperty(phrase, std::move(index), std::move(object));
        });
    }

    NodePointer ParseParenthesized() {
        std::size_t open = position_;
        std::size_t close = MatchingParenthesis(open);
        position_ = close + 1;
        SkipWhoseClauses();
        if (!IsWord("of")) {
            position_ = open + 1;
            NodePointer inner = ParseCollection();
            if (position_ != close) throw ParsingFailure();
            position_ = close + 1;
            return ParseWhoseClauses(std::move(inner));
        }
        // "( body ) of object": the body is evaluated with "it" standing for
        // each value of the object.
        std::size_t afterClose = close + 1;
        ++position_;
        NodePointer object = ParseChain();
        std::size_t end = position_;
        std::size_t slot = NewSlot();
        binders_.push_back({slot, object->type});
        position_ = open + 1;
        NodePointer body = ParseCollection();
        if (position_ != close) throw ParsingFailure();
        binders_.pop_back();
        position_ = afterClose;
        body = ParseWhoseClauses(std::move(body));
        if (!IsWord("of")) throw ParsingFailure();
        position_ = end;
        return MakeItOf(std::move(body), std::move(object), slot);
    }

    NodePointer ParseIf() {
        ++position_;
        NodePointer condition = ParseCollection();
        ExpectWord("then");
        NodePointer then = ParseCollection();
        ExpectWord("else");
        NodePointer otherwise = ParseOr();
        RequireBoolean(*condition);
        bool thenError = IsErrorNode(*then);
        bool otherwiseError = IsErrorNode(*otherwise);
        if (thenError && !otherwiseError) then->type = otherwise->type;
        if (otherwiseError && !thenError) otherwise->type = then->type;
        if (then->type->name != otherwise->type->name) throw IncompatibleTypes();
        TypeHandle type = then->type;
        bool plural = then->plural || otherwise->plural;
        return Typed(MakeIf(std::move(condition), std::move(then), std::move(otherwise)), type, plural);
    }

    NodePointer ParseSubstring(bool first) {
        ++position_;
        NodePointer count = ParseIndex(true);
        ExpectWord("of");
        NodePointer operand = ParseChain();
        if (count->type->name != "integer") throw IncompatibleTypes();
        RequireSingular(*count);
        if (operand->type->name != "string") throw OperationNotDefined(first ? "first" : "last");
        return MakeSubstring(first, std::move(count), std::move(operand));
    }

    NodePointer ParseItem() {
        ++position_;
        bool negative = false;
        if (IsSymbol("-") && Peek(1).kind == TokenKind::Integer) {
            negative = true;
            ++position_;
        }
        const Token& token = Peek();
        if (token.kind != TokenKind::Integer) throw TupleIndexNotAnIntegerLiteral();
        ++position_;
        ExpectWord("of");
        NodePointer operand = ParseChain();
        constexpr std::uint64_t kLargest = static_cast<std::uint64_t>(std::numeric_limits<integer>::max());
        if (token.integerTooLarge || token.integer > kLargest + (negative ? 1 : 0)) throw IntegerConstantTooLarge();
        integer index = negative ? static_cast<integer>(0 - token.integer) : static_cast<integer>(token.integer);
        std::size_t count = operand->type->IsTuple() ? operand->type->components.size() : 1;
        if (index < 0 || static_cast<std::uint64_t>(index) >= count) throw TupleIndexOutOfRange(index);
        return MakeItem(static_cast<std::size_t>(index), std::move(operand));
    }

    NodePointer BuildProperty(const std::string& phrase, NodePointer index, NodePointer object) {
        const auto* entries = registry_.FindPhrase(phrase);
        std::shared_ptr<PropertyEntry> best;
        TypeHandle bestResult;
        int bestDistance = -1;
        for (const auto& entry : *entries) {
            if ((index == nullptr) != entry->indexType.empty()) continue;
            if ((object == nullptr) != entry->objectType.empty()) continue;
            TypeHandle result = registry_.FindType(entry->resultType);
            if (!result) continue;
            int distance = 0;
            if (index) {
                int d = registry_.Distance(*index->type, entry->indexType);
                if (d < 0 || !registry_.FindType(entry->indexType)) continue;
                distance += d;
            }
            if (object) {
                int d = registry_.Distance(*object->type, entry->objectType);
                if (d < 0 || !registry_.FindType(entry->objectType)) continue;
                distance += d;
            }
            if (bestDistance < 0 || distance < bestDistance ||
                (distance == bestDistance && entry->order > best->order)) {
                best = entry;
                bestResult = result;
                bestDistance = distance;
            }
        }
        if (!best) throw OperationNotDefined(phrase);
        bool singularForm = best->singular == phrase;
        bool pluralForm = best->plural == phrase && (!singularForm || (object && object->plural));
        if (index && (best->kind == EnginePropertyKind::Aggregate || !pluralForm)) RequireSingular(*index);
        if (object && best->kind != EnginePropertyKind::Aggregate && !pluralForm) RequireSingular(*object);
        PropertyUse use;
        use.entry = best;
        use.result = bestResult;
        use.pluralForm = pluralForm;
        NodePointer node = MakeProperty(std::move(use), std::move(index), std::move(object));
        node->plural = pluralForm;
        return node;
    }

    Binary FindOperator(bool unary, int code, const Node& left, const Node* right) const {
        Binary best;
        int bestDistance = -1;
        std::uint64_t bestOrder = 0;
        for (const auto& entry : registry_.Operators(unary, code)) {
            TypeHandle result = registry_.FindType(entry->resultType);
            if (!result) continue;
            int distance = registry_.Distance(*left.type, entry->leftType);
            if (distance < 0) continue;
            if (right != nullptr) {
                int d = registry_.Distance(*right->type, entry->rightType);
                if (d < 0) continue;
                distance += d;
            }
            if (bestDistance < 0 || distance < bestDistance || (distance == bestDistance && entry->order > bestOrder)) {
                best = Binary{entry, result};
                bestDistance = distance;
                bestOrder = entry->order;
            }
        }
        return best;
    }

    NodePointer BuildBinary(const char* name, int code, NodePointer left, NodePointer right) {
        RequireSingular(*left);
        RequireSingular(*right);
        Binary found = FindOperator(false, code, *left, right.get());
        if (!found.entry) throw OperationNotDefined(name);
        return MakeBinaryOperator(found.entry, found.result, std::move(left), std::move(right), false, false);
    }

    NodePointer BuildRelation(const std::string& op, NodePointer left, NodePointer right) {
        RequireSingular(*left);
        RequireSingular(*right);
        struct Way {
            int code;
            bool swapped;
            bool negated;
        };
        std::vector<Way> ways;
        if (op == "=")
            ways = {{kBinaryEqual, false, false}};
        else if (op == "!=")
            ways = {{kBinaryEqual, false, true}};
        else if (op == "<")
            ways = {{kBinaryLess, false, false}, {kBinaryLessOrEqual, true, true}};
        else if (op == "<=")
            ways = {{kBinaryLessOrEqual, false, false}, {kBinaryLess, true, true}};
        else if (op == ">")
            ways = {{kBinaryLess, true, false}, {kBinaryLessOrEqual, false, true}};
        else if (op == ">=")
            ways = {{kBinaryLessOrEqual, true, false}, {kBinaryLess, false, true}};
        else if (op == "contains")
            ways = {{kBinaryContains, false, false}};
        else if (op == "starts with")
            ways = {{kBinaryStartsWith, false, false}};
        else
            ways = {{kBinaryEndsWith, false, false}};
        for (const Way& way : ways) {
            const Node& first = way.swapped ? *right : *left;
            const Node& second = way.swapped ? *left : *right;
            Binary found = FindOperator(false, way.code, first, &second);
            if (!found.entry) continue;
            if (way.negated && found.result->name != "boolean") continue;
            TypeHandle result = way.negated ? Type("boolean") : found.result;
            NodePointer node = MakeBinaryOperator(found.entry, found.result, std::move(left), std::move(right),
                                                  way.swapped, way.negated);
            node->type = result;
            return node;
        }
        throw OperationNotDefined(op);
    }

public:
    struct CastChoice {
        std::shared_ptr<CastEntry> entry;
        TypeHandle result;
    };

    // The cast of that name that suits a type best; no entry when none does.
    CastChoice FindCast(const std::string& name, const TypeInfo& type) const {
        CastChoice best;
        int bestDistance = -1;
        const auto* casts = registry_.FindCasts(name);
        if (casts == nullptr) return best;
        for (const auto& cast : *casts) {
            TypeHandle result = registry_.FindType(cast->resultType);
            if (!result) continue;
            int distance = registry_.Distance(type, cast->sourceType);
            if (distance < 0) continue;
            if (bestDistance < 0 || distance < bestDistance ||
                (distance == bestDistance && cast->order > best.entry->order)) {
                best = CastChoice{cast, result};
                bestDistance = distance;
            }
        }
        return best;
    }

    // A tuple's text, or null when one of its items has none.
    NodePointer TupleText(NodePointer& operand) {
        auto converter = TextConverter::For(registry_, operand->type);
        if (!converter) return nullptr;
        NodePointer node = MakeTextConversion(std::move(converter), std::move(operand));
        node->type = Type("string");
        return node;
    }

    // "operand as name".
    NodePointer BuildCast(const std::string& name, NodePointer operand) {
        if (name == "string" && operand->type->IsTuple()) {
            NodePointer node = TupleText(operand);
            if (!node) throw OperationNotDefined("as string");
            return node;
        }
        CastChoice cast = FindCast(name, *operand->type);
        if (!cast.entry) {
            if (operand->type->name == name) return operand;
            throw OperationNotDefined("as " + name);
        }
        return MakeCast(cast.entry, cast.result, std::move(operand));
    }

private:
    struct Binder {
        std::size_t slot;
        TypeHandle type;
    };

    const Registry& registry_;
    std::vector<Token> tokens_;
    std::size_t position_ = 0;
    std::vector<Binder> binders_;
    std::size_t slotCount_ = 0;
    std::vector<std::size_t> slotUses_;  // how often "it" of each slot is written
};

}  // namespace

ParsedExpression ParseExpression(const std::string& text) {
    std::vector<Token> tokens = Tokenize(text);
    Registry& registry = Registry::Instance();
    std::shared_lock lock(registry.Mutex());
    Parser parser(registry, std::move(tokens));
    return parser.Parse();
}

NodePointer CoerceNode(NodePointer& root, const std::string& typeName, const std::string& displayName) {
    Registry& registry = Registry::Instance();
    std::shared_lock lock(registry.Mutex());
    if (root->type->name == typeName) return std::move(root);
    Parser parser(registry, {Token{}});
    const std::string castName = CanonicalPhrase(typeName.c_str());
    // Nothing is taken from root until the whole way is known, so a failed
    // coercion leaves the expression as it was.
    if (typeName == "string" && root->type->IsTuple()) {
        NodePointer node = parser.TupleText(root);
        if (!node) throw OperationNotDefined("as " + displayName);
        return node;
    }
    Parser::CastChoice direct = parser.FindCast(castName, *root->type);
    if (direct.entry) {
        if (direct.result->name != typeName) throw ConversionHasWrongType(displayName);
        return MakeCast(direct.entry, direct.result, std::move(root));
    }
    TypeHandle stringType = registry.FindType("string");
    Parser::CastChoice fromString = parser.FindCast(castName, *stringType);
    if (root->type->name != "string" && fromString.entry) {
        if (fromString.result->name != typeName) throw ConversionHasWrongType(displayName);
        NodePointer text;
        if (root->type->IsTuple()) {
            text = parser.TupleText(root);
        } else {
            Parser::CastChoice toString = parser.FindCast("string", *root->type);
            if (toString.entry && toString.result->name == "string")
                text = MakeCast(toString.entry, toString.result, std::move(root));
        }
        if (text) return MakeCast(fromString.entry, fromString.result, std::move(text));
    }
    throw OperationNotDefined("as " + displayName);
}

std::unique_ptr<TextConverter> MakeTextConverter(const TypeHandle& type) {
    Registry& registry = Registry::Instance();
    std::shared_lock lock(registry.Mutex());
    return TextConverter::For(registry, type);
}
