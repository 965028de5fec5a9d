/*
 * Evaluates a checked expression by pulling values through a tree of nodes, then offers the
 * builders that assemble that tree. Values travel as untyped pointers to arena storage, to
 * constants inside nodes, or to data that other values already hold, so a node's type and plural
 * flag must be right before evaluation starts. A consumer's sink travels down through Each, and
 * its false answer travels back up to stop the walks in between. NoSuchObject is ordinary control
 * flow: One throws it, and most Each paths turn it into no values. The its slots are shared state,
 * filled by the whose and it-of nodes before the expressions that read them run.
 */
#include "Platform/Engine/Nodes.h"

#include <cstring>

#include "Platform/Engine/Builtins.h"
#include "Platform/Engine/EngineErrors.h"

namespace {

// Storage for a value of a type, with the value recorded for destruction
// once make has built it there.
template <typename Make>
void* MakeValue(Evaluation& evaluation, const TypeInfo& type, Make&& make) {
    void* result = evaluation.arena.Allocate(type.size);
    make(result);
    // Reached only when make returns normally. An adapter that throws leaves its storage
    // unregistered, so destroy does not run on a value that was never built.
    evaluation.arena.Own(result, type.destroy);
    return result;
}

// A bool needs no destruction, so the storage is not registered with Own.
bool* MakeBoolean(Evaluation& evaluation, bool value) {
    auto* result = static_cast<bool*>(evaluation.arena.Allocate(sizeof(bool)));
    *result = value;
    return result;
}

// The caller must pass a non-null pointer to a bool; the cast is unchecked.
bool ReadBoolean(void* value) { return *static_cast<const bool*>(value); }

// Runs the destroy function of an iteration or aggregation state on every
// way out.
class StateGuard {
public:
    StateGuard(InspectorStateDestroy destroy, void* state) : destroy_(destroy), state_(state) {}
    // A copied guard would destroy the same state a second time.
    StateGuard(const StateGuard&) = delete;
    StateGuard& operator=(const StateGuard&) = delete;
    ~StateGuard() {
        // A null destroy means the state needs no teardown.
        if (destroy_ == nullptr) return;
        // Destructors are noexcept by default, so an exception leaving this one would end the
        // process through std::terminate.
        try {
            destroy_(state_);
        } catch (...) {
            // Nothing more can be done for a state that fails to go.
        }
    }

private:
    InspectorStateDestroy destroy_;
    void* state_;
};

// The value's bytes live in the node itself, so One allocates nothing and returns the same pointer
// on each call. That pointer is valid as long as the node.
class ConstantNode : public Node {
public:
    void* One(Evaluation&) override { return storage_; }

    // Raw bytes big and aligned enough for an integer, a bool or an inspector_string; the builders
    // below fill them in. For a string, the bytes point into text_.
    alignas(std::max_align_t) unsigned char storage_[sizeof(inspector_string)] = {};
    std::string text_;
};

// ConstantNode answers One directly, but here the value comes from Each. One is sent back to
// Node::One, which calls Each, finds a single value and returns it.
class PluralConstantNode : public ConstantNode {
public:
    void* One(Evaluation& evaluation) override { return Node::One(evaluation); }
    bool Each(Evaluation&, ValueSink sink) override { return sink(storage_); }
};

class ItNode : public Node {
public:
    explicit ItNode(std::size_t slot) : slot_(slot) {}
    // Reads whatever the enclosing whose or it-of node last stored in the slot. Evaluated outside
    // such a node, the slot would hold no meaningful value.
    void* One(Evaluation& evaluation) override { return const_cast<void*>(evaluation.its[slot_]); }
    std::size_t Slot() const { return slot_; }

private:
    std::size_t slot_;
};

// Only Each is implemented; the inherited One therefore throws ArgumentNotUnique as soon as the
// items yield two values between them.
class ListNode : public Node {
public:
    explicit ListNode(std::vector<NodePointer> items) : items_(std::move(items)) {}
    bool Each(Evaluation& evaluation, ValueSink sink) override {
        // Items run left to right, and a false answer must leave the loop at once, or later items
        // would feed a sink that has asked to stop.
        for (auto& item : items_)
            if (!item->Each(evaluation, sink)) return false;
        return true;
    }

private:
    std::vector<NodePointer> items_;
};

class TupleNode : public Node {
public:
    explicit TupleNode(std::vector<NodePointer> components) : components_(std::move(components)) {}

    void* One(Evaluation& evaluation) override {
        // A plural tuple goes through Each so that a second combination is noticed and reported.
        if (plural) return Node::One(evaluation);
        std::vector<void*> values;
        for (auto& component : components_) values.push_back(component->One(evaluation));
        return Build(evaluation, values);
    }

    bool Each(Evaluation& evaluation, ValueSink sink) override {
        if (!plural) return Node::Each(evaluation, sink);
        std::vector<void*> values(components_.size());
        return Combine(evaluation, values, 0, sink);
    }

private:
    // Fills position i with each value of component i and recurses for the rest, so the last
    // component varies fastest. Components with 2 and 3 values give 6 tuples; a component without
    // values gives none. A false from the sink unwinds through all the levels.
    bool Combine(Evaluation& evaluation, std::vector<void*>& values, std::size_t i, ValueSink& sink) {
        // The values vector is reused between combinations. Build copies its pointers into new
        // cells, so tuples already handed out do not change.
        if (i == components_.size()) return sink(Build(evaluation, values));
        return components_[i]->Each(evaluation, [&](void* value) {
            values[i] = value;
            return Combine(evaluation, values, i + 1, sink);
        });
    }

    // Lays the cells out in one block and links them in order: for two values, cells[0].next is
    // &cells[1] and cells[1].next is null. Cells point at the component values without copying
    // them, so those values must live as long as the tuple.
    static void* Build(Evaluation& evaluation, const std::vector<void*>& values) {
        auto* cells =
            static_cast<InspectorTupleCell*>(evaluation.arena.Allocate(sizeof(InspectorTupleCell) * values.size()));
        for (std::size_t i = 0; i < values.size(); ++i) {
            cells[i].value = values[i];
            cells[i].next = i + 1 < values.size() ? &cells[i + 1] : nullptr;
        }
        return cells;
    }

    std::vector<NodePointer> components_;
};

class IfNode : public Node {
public:
    IfNode(NodePointer condition, NodePointer then, NodePointer otherwise)
        : condition_(std::move(condition)), then_(std::move(then)), otherwise_(std::move(otherwise)) {}
    void* One(Evaluation& evaluation) override { return Branch(evaluation).One(evaluation); }
    bool Each(Evaluation& evaluation, ValueSink sink) override {
        Node* branch;
        // The try covers the condition alone. What the chosen branch throws from its own Each
        // passes through unchanged.
        try {
            branch = &Branch(evaluation);
        } catch (const NoSuchObject&) {
            if (plural) throw;  // a plural result does not hide a missing condition
            return true;
        }
        return branch->Each(evaluation, sink);
    }

private:
    // The branch not chosen is not evaluated, so its errors do not surface.
    Node& Branch(Evaluation& evaluation) { return ReadBoolean(condition_->One(evaluation)) ? *then_ : *otherwise_; }
    NodePointer condition_, then_, otherwise_;
};

class LogicNode : public Node {
public:
    LogicNode(bool isAnd, NodePointer left, NodePointer right)
        : isAnd_(isAnd), left_(std::move(left)), right_(std::move(right)) {}
    void* One(Evaluation& evaluation) override {
        bool left = ReadBoolean(left_->One(evaluation));
        // Short circuit for both operators. With "and", a false left differs from isAnd_ (true)
        // and is the answer; with "or", a true left differs from isAnd_ (false) and is the answer.
        // Otherwise the right operand alone decides, and its missing value or error counts only
        // then.
        if (left != isAnd_) return MakeBoolean(evaluation, left);
        return MakeBoolean(evaluation, ReadBoolean(right_->One(evaluation)));
    }

private:
    bool isAnd_;
    NodePointer left_, right_;
};

class NotNode : public Node {
public:
    explicit NotNode(NodePointer operand) : operand_(std::move(operand)) {}
    void* One(Evaluation& evaluation) override {
        return MakeBoolean(evaluation, !ReadBoolean(operand_->One(evaluation)));
    }

private:
    NodePointer operand_;
};

class ExistsNode : public Node {
public:
    explicit ExistsNode(NodePointer operand) : operand_(std::move(operand)) {}
    void* One(Evaluation& evaluation) override {
        bool found = false;
        // The first value settles the answer, so the sink stops the walk there. An operand whose
        // Each yields nothing gives false rather than NoSuchObject.
        operand_->Each(evaluation, [&](void*) {
            found = true;
            return false;
        });
        return MakeBoolean(evaluation, found);
    }

private:
    NodePointer operand_;
};

class CountNode : public Node {
public:
    explicit CountNode(NodePointer operand) : operand_(std::move(operand)) {}
    // Walks the operand to its end and gives 0 when there are no values. An error part way through
    // escapes, and no partial count is returned.
    void* One(Evaluation& evaluation) override {
        integer count = 0;
        operand_->Each(evaluation, [&](void*) {
            ++count;
            return true;
        });
        auto* result = static_cast<integer*>(evaluation.arena.Allocate(sizeof(integer)));
        *result = count;
        return result;
    }

private:
    NodePointer operand_;
};

class OperatorNode : public Node {
public:
    OperatorNode(std::shared_ptr<OperatorEntry> entry, NodePointer left, NodePointer right, bool swapped, bool negated)
        : entry_(std::move(entry)),
          left_(std::move(left)),
          right_(std::move(right)),
          swapped_(swapped),
          negated_(negated) {}

    void* One(Evaluation& evaluation) override {
        // Operands are evaluated in the order written, even when swapped, so the failure raised
        // first does not depend on which way round the operator was registered.
        void* left = left_->One(evaluation);
        void* right = right_ ? right_->One(evaluation) : nullptr;
        // Only the adapter's arguments change places: values 1 and 2 as written reach it as 2 and
        // 1.
        if (swapped_) std::swap(left, right);
        // The adapter's result is sized and destroyed by the type it really builds. When negated,
        // that value is then read as a bool and a new, inverted bool is returned in its place.
        const TypeInfo& resultType = negated_ ? *resultType_ : *type;
        void* result = MakeValue(evaluation, resultType, [&](void* storage) {
            if (entry_->unary)
                entry_->unaryAdapter(storage, left, entry_->userData);
            else
                entry_->binaryAdapter(storage, left, right, entry_->userData);
        });
        if (!negated_) return result;
        return MakeBoolean(evaluation, !ReadBoolean(result));
    }

    // What the operator entry itself yields, before any negation. The builders set it together
    // with type, and a negated One dereferences it.
    TypeHandle resultType_;

    // The engine's own "=" as written, left to right: a whose clause of this
    // shape may take a find.
    bool IsPlainBuiltinEquality() const {
        return entry_->builtin && !entry_->unary && entry_->code == kBinaryEqual && !swapped_ && !negated_;
    }
    const OperatorEntry& Entry() const { return *entry_; }
    Node& Left() const { return *left_; }
    Node& Right() const { return *right_; }

private:
    std::shared_ptr<OperatorEntry> entry_;
    NodePointer left_, right_;
    bool swapped_, negated_;
};

// Maps a conversion over the values of its operand.
class MappingNode : public Node {
public:
    explicit MappingNode(NodePointer operand) : operand_(std::move(operand)) {}
    void* One(Evaluation& evaluation) override {
        // One on a plural operand must go through Each, or a second value would go unnoticed.
        if (plural) return Node::One(evaluation);
        return Convert(evaluation, operand_->One(evaluation));
    }
    bool Each(Evaluation& evaluation, ValueSink sink) override {
        if (!plural) return Node::Each(evaluation, sink);
        return operand_->Each(evaluation, [&](void* value) {
            void* converted;
            try {
                converted = Convert(evaluation, value);
            } catch (const NoSuchObject&) {
                // A value that cannot be converted is dropped and the walk goes on. The sink is
                // called outside the try, so a NoSuchObject thrown by the consumer is not mistaken
                // for a failed conversion.
                return true;
            }
            return sink(converted);
        });
    }

protected:
    virtual void* Convert(Evaluation& evaluation, void* value) = 0;
    NodePointer operand_;
};

class CastNode : public MappingNode {
public:
    CastNode(std::shared_ptr<CastEntry> entry, NodePointer operand)
        : MappingNode(std::move(operand)), entry_(std::move(entry)) {}

protected:
    void* Convert(Evaluation& evaluation, void* value) override {
        return MakeValue(evaluation, *type, [&](void* storage) { entry_->adapter(storage, value, entry_->userData); });
    }

private:
    std::shared_ptr<CastEntry> entry_;
};

class TextConversionNode : public MappingNode {
public:
    TextConversionNode(std::unique_ptr<TextConverter> converter, NodePointer operand)
        : MappingNode(std::move(operand)), converter_(std::move(converter)) {}

protected:
    void* Convert(Evaluation& evaluation, void* value) override {
        auto* result = static_cast<inspector_string*>(evaluation.arena.Allocate(sizeof(inspector_string)));
        *result = converter_->ToString(evaluation, value);
        return result;
    }

private:
    std::unique_ptr<TextConverter> converter_;
};

class SubstringNode : public MappingNode {
public:
    SubstringNode(bool first, NodePointer count, NodePointer operand)
        : MappingNode(std::move(operand)), first_(first), count_(std::move(count)) {}

protected:
    void* Convert(Evaluation& evaluation, void* value) override {
        // The count is evaluated again for each operand value, and a count without a value drops
        // that value as well.
        integer count = *static_cast<const integer*>(count_->One(evaluation));
        const auto& text = *static_cast<const inspector_string*>(value);
        // Counts from 0 to the full length are accepted. In a plural phrase, taking the first 3 of
        // "abcd" and "ab" yields just "abc", since MappingNode skips the value that throws.
        if (count < 0 || static_cast<std::size_t>(count) > text.length) throw NoSuchObject();
        auto* result = static_cast<inspector_string*>(evaluation.arena.Allocate(sizeof(inspector_string)));
        result->length = static_cast<std::size_t>(count);
        // The result is a view into the operand's characters, not a copy, so it depends on that
        // text staying alive. For the last 2 of "hello" the offset is 5 - 2 = 3, giving "lo".
        result->text = first_ ? text.text : text.text + (text.length - result->length);
        return result;
    }

private:
    bool first_;
    NodePointer count_;
};

class ItemNode : public MappingNode {
public:
    ItemNode(std::size_t index, NodePointer operand, bool tuple)
        : MappingNode(std::move(operand)), index_(index), tuple_(tuple) {}

protected:
    void* Convert(Evaluation&, void* value) override {
        // A value that is not a tuple stands for itself, whatever the index.
        if (!tuple_) return value;
        const auto* cell = static_cast<const InspectorTupleCell*>(value);
        // The index counts from 0 and the links are followed without an end test, so it must be
        // below the tuple's number of components.
        for (std::size_t i = 0; i < index_; ++i) cell = cell->next;
        return const_cast<void*>(cell->value);
    }

private:
    std::size_t index_;
    bool tuple_;
};

class ErrorNode : public Node {
public:
    explicit ErrorNode(NodePointer message) : message_(std::move(message)) {}
    void* One(Evaluation& evaluation) override {
        const auto& text = *static_cast<const inspector_string*>(message_->One(evaluation));
        // Copies the characters into the exception, so the message does not depend on arena
        // storage while the stack unwinds. The explicit length means no terminator is needed.
        throw UserDefinedInspectionError(std::string(text.text, text.length));
    }

private:
    NodePointer message_;
};

class WhoseNode : public Node {
public:
    WhoseNode(NodePointer base, NodePointer condition, std::size_t slot)
        : base_(std::move(base)), condition_(std::move(condition)), slot_(slot) {}

    // One (inherited) filters all the base's values first, so a singular
    // phrase with many values, whose clause and all, still names one.
    bool Each(Evaluation& evaluation, ValueSink sink) override {
        // A rejected value answers true, which keeps the base walking; an accepted one passes on
        // the sink's own answer.
        return base_->Each(evaluation, [&](void* value) { return !Accept(evaluation, value) || sink(value); });
    }

protected:
    // The clause's own values are temporaries: their memory is given back
    // (and their values destroyed) as soon as the answer is known. A clause
    // without a value leaves the element out.
    bool Accept(Evaluation& evaluation, void* value) {
        evaluation.its[slot_] = value;
        // The mark is taken after the candidate value was built, so the rollback releases what the
        // clause allocated and leaves the candidate intact for the sink.
        EvaluationArena::Mark mark = evaluation.arena.GetMark();
        bool accepted = false;
        try {
            // The answer is copied into a local because the clause's bool may itself lie in the
            // memory about to be rolled back.
            accepted = ReadBoolean(condition_->One(evaluation));
        } catch (const NoSuchObject&) {
            accepted = false;
        }
        evaluation.arena.RollBack(mark);
        return accepted;
    }

    NodePointer base_, condition_;
    std::size_t slot_;
};

class ItOfNode : public Node {
public:
    ItOfNode(NodePointer body, NodePointer object, std::size_t slot)
        : body_(std::move(body)), object_(std::move(object)), slot_(slot) {}

    void* One(Evaluation& evaluation) override {
        if (plural) return Node::One(evaluation);
        // The object must be evaluated before the body runs, since the body reads it through the
        // slot.
        evaluation.its[slot_] = object_->One(evaluation);
        return body_->One(evaluation);
    }

    bool Each(Evaluation& evaluation, ValueSink sink) override {
        if (!plural) return Node::Each(evaluation, sink);
        return object_->Each(evaluation, [&](void* value) {
            // The slot is overwritten for each object value, and the body is walked in full before
            // the next one. Three objects with two body values each give six values, grouped by
            // object.
            evaluation.its[slot_] = value;
            return body_->Each(evaluation, sink);
        });
    }

private:
    NodePointer body_, object_;
    std::size_t slot_;
};

// Covers three shapes of property. A plain one makes one adapter call for each index and object
// pair, an iterated one runs a stateful walk for each pair, and an aggregate folds all the
// object's values into at most one result. The entry's kind picks the path in both One and Each.
class PropertyNode : public Node {
public:
    PropertyNode(PropertyUse use, NodePointer index, NodePointer object)
        : use_(std::move(use)), index_(std::move(index)), object_(std::move(object)) {}

    void* One(Evaluation& evaluation) override {
        const PropertyEntry& entry = *use_.entry;
        if (entry.kind == EnginePropertyKind::Aggregate) return Aggregate(evaluation);
        // An iterated property may yield several values even when the node is not marked plural,
        // so both cases use the counting One of the base class.
        if (entry.kind == EnginePropertyKind::Iterated || plural) return Node::One(evaluation);
        void* index = index_ ? index_->One(evaluation) : nullptr;
        void* object = object_ ? object_->One(evaluation) : nullptr;
        return Call(evaluation, index, object);
    }

    bool Each(Evaluation& evaluation, ValueSink sink) override {
        const PropertyEntry& entry = *use_.entry;
        if (entry.kind == EnginePropertyKind::Aggregate) {
            void* value;
            try {
                value = Aggregate(evaluation);
            } catch (const NoSuchObject&) {
                // Also reached when the index expression has no value, since Aggregate evaluates
                // it inside this try.
                return true;
            }
            return sink(value);
        }
        return EachIndex(evaluation, sink);
    }

    const PropertyEntry& Entry() const { return *use_.entry; }
    bool HasIndex() const { return index_ != nullptr; }
    Node* Object() const { return object_.get(); }

    // The values the find gives for the key, as the property's own walk
    // would give them.
    bool EachFound(Evaluation& evaluation, const FindEntry& find, void* key, ValueSink& sink) {
        // The key travels in the index position and the object is null. This fits because
        // FindForClause accepts only walks that have neither an index nor an object.
        return Walk(evaluation, key, nullptr, find.stateSize, find.construct, find.destroy, find.first, find.next,
                    find.userData, sink);
    }

private:
    bool EachIndex(Evaluation& evaluation, ValueSink& sink) {
        if (!index_) return EachObject(evaluation, nullptr, sink);
        // The index is the outer loop, and the object expression is walked afresh for each index.
        // Two indexes over three objects make six calls to Apply, with the objects evaluated
        // twice.
        return index_->Each(evaluation, [&](void* index) { return EachObject(evaluation, index, sink); });
    }

    bool EachObject(Evaluation& evaluation, void* index, ValueSink& sink) {
        if (!object_) return Apply(evaluation, index, nullptr, sink);
        return object_->Each(evaluation, [&](void* object) { return Apply(evaluation, index, object, sink); });
    }

    bool Apply(Evaluation& evaluation, void* index, void* object, ValueSink& sink) {
        const PropertyEntry& entry = *use_.entry;
        if (entry.kind == EnginePropertyKind::Iterated) return Iterate(evaluation, index, object, sink);
        void* value;
        try {
            value = Call(evaluation, index, object);
        } catch (const NoSuchObject&) {
            // A missing property on one object drops that pair and lets the others go on.
            return true;
        }
        return sink(value);
    }

    void* Call(Evaluation& evaluation, void* index, void* object) {
        const PropertyEntry& entry = *use_.entry;
        // The null sits where the iteration and aggregate adapters receive their state, which a
        // plain property does not have.
        return MakeValue(evaluation, *type,
                         [&](void* storage) { entry.adapter(storage, index, object, nullptr, entry.userData); });
    }

    bool Iterate(Evaluation& evaluation, void* index, void* object, ValueSink& sink) {
        const PropertyEntry& entry = *use_.entry;
        return Walk(evaluation, index, object, entry.stateSize, entry.construct, entry.destroy, entry.first, entry.next,
                    entry.userData, sink);
    }

    // Runs a stateful iteration: first is called once and next from then on, all on the same
    // state. Returns true when the values run out and false when the sink stopped it, which
    // callers pass on to end their own loops.
    bool Walk(Evaluation& evaluation, void* index, void* object, std::size_t stateSize,
              InspectorStateConstruct construct, InspectorStateDestroy destroy, InspectorIterationAdapter first,
              InspectorIterationAdapter next, void* userData, ValueSink& sink) {
        void* state = evaluation.arena.Allocate(stateSize);
        if (construct != nullptr) construct(state);
        // Set up after construct, so a construct that throws is not followed by destroy. From here
        // on, each way out of the loop destroys the state.
        StateGuard guard(destroy, state);
        InspectorIterationAdapter step = first;
        for (;;) {
            // A step ends the walk by throwing NoSuchObject or by returning
            // null without building a value (nothing to destroy then).
            void* value = evaluation.arena.Allocate(type->size);
            try {
                if (step(value, index, object, state, userData) == nullptr) return true;
            } catch (const NoSuchObject&) {
                return true;
            }
            // Registered only once the step has built a value, and before the sink runs, so the
            // value is still destroyed if the sink throws.
            evaluation.arena.Own(value, type->destroy);
            if (!sink(value)) return false;
            step = next;
        }
    }

    void* Aggregate(Evaluation& evaluation) {
        const PropertyEntry& entry = *use_.entry;
        // Start, add and result (operations 1, 3 and 5) serve every
        // aggregate and get the index when there is one; the other three
        // positions are never called.
        void* index = index_ ? index_->One(evaluation) : nullptr;
        void* state = evaluation.arena.Allocate(entry.stateSize);
        if (entry.construct != nullptr) entry.construct(state);
        StateGuard guard(entry.destroy, state);
        // Runs one operation for its effect on the state. Whatever it writes into the storage is
        // ignored, and a null operation is skipped.
        auto feed = [&](InspectorAggregateOperation operation, void* element) {
            if (operation == nullptr) return;
            try {
                MakeValue(evaluation, *type,
                          [&](void* storage) { operation(storage, index, element, state, entry.userData); });
            } catch (const NoSuchObject&) {
                // The normal answer of start and add.
            }
        };
        // For three elements the calls are start, add, add, add, result. For none they are start
        // and result, so the result operation decides whether an empty aggregate has a value.
        feed(entry.operations[0], nullptr);
        object_->Each(evaluation, [&](void* element) {
            feed(entry.operations[2], element);
            return true;
        });
        InspectorAggregateOperation result = entry.operations[4];
        if (result == nullptr) throw NoSuchObject();
        // The result is built while the guard still holds the state; the state is destroyed only
        // after this call returns.
        return MakeValue(evaluation, *type,
                         [&](void* storage) { result(storage, index, nullptr, state, entry.userData); });
    }

    PropertyUse use_;
    NodePointer index_, object_;
};

// A whose clause "<key> of it = <value>" over a walk that offers a find by
// that key: the value is evaluated once and the find gives the elements the
// walk would keep, each still put to the clause. When the value fails (no
// value, or an error), the walk runs as written, so that every failure and
// every answer stays the walk's.
class FindWhoseNode : public WhoseNode {
public:
    FindWhoseNode(NodePointer base, NodePointer condition, std::size_t slot, PropertyNode& walk, Node& value,
                  std::shared_ptr<FindEntry> find)
        : WhoseNode(std::move(base), std::move(condition), slot), walk_(walk), value_(value), find_(std::move(find)) {}

    bool Each(Evaluation& evaluation, ValueSink sink) override {
        void* key = nullptr;
        try {
            key = value_.One(evaluation);
        } catch (...) {
            // The plain walk meets the failure while testing an element, so a walk without
            // elements still gives an empty answer instead of an error.
            return WhoseNode::Each(evaluation, sink);
        }
        // Accept stores each found element in the slot and runs the whole clause on it, so an
        // element that the find gives but the clause rejects is left out.
        auto keep = [&](void* value) { return !Accept(evaluation, value) || sink(value); };
        // A ValueSink holds just the address of its function, so keep must stay alive until
        // EachFound returns. EachFound takes the sink by non-const reference, hence the named
        // object.
        ValueSink kept(keep);
        return walk_.EachFound(evaluation, *find_, key, kept);
    }

private:
    PropertyNode& walk_;  // the base, owned by WhoseNode
    Node& value_;         // the right side of the condition, owned by it
    std::shared_ptr<FindEntry> find_;
};

// The find of the base's walk that the clause asks for, or null: the clause
// is the engine's "=" of the key's type with the key of "it" (used nowhere
// else) on the left.
std::shared_ptr<FindEntry> FindForClause(Node& base, Node& condition, std::size_t slot, std::size_t itUses) {
    auto* walk = dynamic_cast<PropertyNode*>(&base);
    auto* equality = dynamic_cast<OperatorNode*>(&condition);
    // With a single use of "it", which the checks below place on the left, the right side cannot
    // depend on the element. That is what allows it to be evaluated once.
    if (walk == nullptr || equality == nullptr || itUses != 1) return nullptr;
    if (walk->Entry().kind != EnginePropertyKind::Iterated || walk->HasIndex() || walk->Object() != nullptr ||
        walk->Entry().finds.empty() || !equality->IsPlainBuiltinEquality())
        return nullptr;
    auto* key = dynamic_cast<PropertyNode*>(&equality->Left());
    if (key == nullptr || key->HasIndex() || key->plural) return nullptr;
    auto* it = dynamic_cast<ItNode*>(key->Object());
    // An "it" of another slot belongs to an enclosing phrase and does not name the element being
    // filtered.
    if (it == nullptr || it->Slot() != slot) return nullptr;
    // Both operands of the equality, and the value itself, must have exactly the key's type. A
    // converted key would be a different node on the left and fail the cast above, so the find
    // receives a key of the type it is registered for.
    const std::string& keyType = key->Entry().resultType;
    if (equality->Entry().leftType != keyType || equality->Entry().rightType != keyType ||
        equality->Right().type->name != keyType || equality->Right().plural)
        return nullptr;
    // Keys are matched by the identity of the property entry, not by name, so another property of
    // the same name does not qualify.
    for (const std::shared_ptr<FindEntry>& find : walk->Entry().finds)
        if (find->key.get() == &key->Entry()) return find;
    return nullptr;
}

}  // namespace

// Draws at most two values from Each: none throws NoSuchObject, one is returned, and a second
// stops the walk and throws ArgumentNotUnique. The errors are raised after Each has returned, not
// from inside the sink.
void* Node::One(Evaluation& evaluation) {
    void* first = nullptr;
    bool found = false;
    bool second = false;
    Each(evaluation, [&](void* value) {
        if (found) {
            second = true;
            return false;
        }
        first = value;
        found = true;
        return true;
    });
    if (second) throw ArgumentNotUnique();
    if (!found) throw NoSuchObject();
    return first;
}

// Calls One, while the default One calls Each. A node type that overrode neither would recurse
// without end.
bool Node::Each(Evaluation& evaluation, ValueSink sink) {
    void* value;
    try {
        value = One(evaluation);
    } catch (const NoSuchObject&) {
        return true;
    }
    // Outside the try, so a NoSuchObject from the consumer is not taken for a missing value here.
    return sink(value);
}

std::unique_ptr<TextConverter> TextConverter::For(const Registry& registry, const TypeHandle& type) {
    auto converter = std::unique_ptr<TextConverter>(new TextConverter());
    converter->type_ = type;
    // A converter with neither a cast nor components is how ToString recognises plain strings.
    if (type->name == "string") return converter;
    if (type->IsTuple()) {
        for (const TypeHandle& component : type->components) {
            auto item = For(registry, component);
            // One component without a text form makes the whole tuple unconvertible.
            if (!item) return nullptr;
            converter->components_.push_back(std::move(item));
        }
        return converter;
    }
    const auto* casts = registry.FindCasts("string");
    if (casts == nullptr) return nullptr;
    int best = -1;
    for (const auto& cast : *casts) {
        if (cast->resultType != "string") continue;
        int distance = registry.Distance(*type, cast->sourceType);
        if (distance < 0 || !registry.FindType(cast->sourceType)) continue;
        // The nearest source type wins, and at equal distance the higher order does. Given
        // distance 2 with order 5, then 1 with order 3, then 1 with order 9, the third is kept.
        // cast_ is set whenever best is not negative, so the order comparison has a cast to read.
        if (best < 0 || distance < best || (distance == best && cast->order > converter->cast_->order)) {
            best = distance;
            converter->cast_ = cast;
        }
    }
    if (!converter->cast_) return nullptr;
    // Kept because ToString needs the size and destroy function of the cast's result.
    converter->castResult_ = registry.FindType("string");
    return converter;
}

void TextConverter::Append(Evaluation& evaluation, const void* value, std::string& text) const {
    // Append and ToString call each other: tuples are put together here and single values there.
    // This test in both of them keeps the recursion moving towards the components.
    if (!components_.empty()) {
        const auto* cell = static_cast<const InspectorTupleCell*>(value);
        for (std::size_t i = 0; i < components_.size() && cell != nullptr; ++i, cell = cell->next) {
            if (i > 0) text += ", ";
            // The outermost tuple gets no brackets, only those inside it: 1 paired with the tuple
            // of a and b reads "1, ( a, b )".
            bool nested = !components_[i]->components_.empty();
            if (nested) text += "( ";
            components_[i]->Append(evaluation, cell->value, text);
            if (nested) text += " )";
        }
        return;
    }
    inspector_string s = ToString(evaluation, value);
    text.append(s.text, s.length);
}

inspector_string TextConverter::ToString(Evaluation& evaluation, const void* value) const {
    if (!components_.empty()) {
        std::string text;
        Append(evaluation, value, text);
        return MakeEngineString(text);
    }
    if (!cast_) return *static_cast<const inspector_string*>(value);
    void* result =
        MakeValue(evaluation, *castResult_, [&](void* storage) { cast_->adapter(storage, value, cast_->userData); });
    // Copies out the pointer and length only. The cast's result stays owned by the arena, so the
    // text should be used before the arena rolls back past it.
    return *static_cast<const inspector_string*>(result);
}

NodePointer MakeIntegerConstant(integer value) {
    auto node = std::make_unique<ConstantNode>();
    std::memcpy(node->storage_, &value, sizeof(value));
    return node;
}

NodePointer MakeStringConstant(std::string text) {
    auto node = std::make_unique<ConstantNode>();
    // The text must be in its final place before data() is taken. A short std::string keeps its
    // characters inside the object, so a pointer taken before the move would refer to the old one.
    node->text_ = std::move(text);
    inspector_string value{node->text_.data(), node->text_.size()};
    std::memcpy(node->storage_, &value, sizeof(value));
    return node;
}

NodePointer MakeBooleanConstant(bool value, bool plural) {
    // The plural form needs its own class, because ConstantNode's Each goes through Node::Each and
    // One, and its One does not count values.
    std::unique_ptr<ConstantNode> node =
        plural ? std::make_unique<PluralConstantNode>() : std::make_unique<ConstantNode>();
    node->storage_[0] = value ? 1 : 0;
    node->plural = plural;
    return node;
}

NodePointer MakeIt(std::size_t slot) { return std::make_unique<ItNode>(slot); }
NodePointer MakeList(std::vector<NodePointer> items) { return std::make_unique<ListNode>(std::move(items)); }
// Sets the type but not plural, which stays false unless the caller changes it; TupleNode uses
// that flag to choose between one tuple and all combinations.
NodePointer MakeTuple(std::vector<NodePointer> components, TypeHandle type) {
    auto node = std::make_unique<TupleNode>(std::move(components));
    node->type = std::move(type);
    return node;
}
NodePointer MakeIf(NodePointer condition, NodePointer then, NodePointer otherwise) {
    return std::make_unique<IfNode>(std::move(condition), std::move(then), std::move(otherwise));
}
NodePointer MakeAnd(NodePointer left, NodePointer right) {
    return std::make_unique<LogicNode>(true, std::move(left), std::move(right));
}
NodePointer MakeOr(NodePointer left, NodePointer right) {
    return std::make_unique<LogicNode>(false, std::move(left), std::move(right));
}
NodePointer MakeNot(NodePointer operand) { return std::make_unique<NotNode>(std::move(operand)); }
NodePointer MakeExists(NodePointer operand) { return std::make_unique<ExistsNode>(std::move(operand)); }
NodePointer MakeCount(NodePointer operand) { return std::make_unique<CountNode>(std::move(operand)); }

NodePointer MakeUnaryOperator(std::shared_ptr<OperatorEntry> entry, TypeHandle result, NodePointer operand) {
    auto node = std::make_unique<OperatorNode>(std::move(entry), std::move(operand), nullptr, false, false);
    node->type = result;
    node->resultType_ = result;
    return node;
}

NodePointer MakeBinaryOperator(std::shared_ptr<OperatorEntry> entry, TypeHandle result, NodePointer left,
                               NodePointer right, bool swapped, bool negated) {
    auto node = std::make_unique<OperatorNode>(std::move(entry), std::move(left), std::move(right), swapped, negated);
    node->type = result;
    node->resultType_ = std::move(result);
    return node;
}

NodePointer MakeCast(std::shared_ptr<CastEntry> entry, TypeHandle result, NodePointer operand) {
    // Read before the operand is moved into the node, after which the pointer is null. The
    // builders below follow the same order.
    bool plural = operand->plural;
    auto node = std::make_unique<CastNode>(std::move(entry), std::move(operand));
    node->type = std::move(result);
    node->plural = plural;
    return node;
}

NodePointer MakeTextConversion(std::unique_ptr<TextConverter> converter, NodePointer operand) {
    bool plural = operand->plural;
    auto node = std::make_unique<TextConversionNode>(std::move(converter), std::move(operand));
    node->plural = plural;
    return node;
}

NodePointer MakeProperty(PropertyUse use, NodePointer index, NodePointer object) {
    // Copied out first because use is moved into the node on the next line. The plural flag is
    // left at false for the caller to set.
    TypeHandle result = use.result;
    auto node = std::make_unique<PropertyNode>(std::move(use), std::move(index), std::move(object));
    node->type = std::move(result);
    return node;
}

NodePointer MakeWhose(NodePointer base, NodePointer condition, std::size_t slot, std::size_t itUses) {
    TypeHandle type = base->type;
    bool plural = base->plural;
    std::unique_ptr<WhoseNode> node;
    if (std::shared_ptr<FindEntry> find = FindForClause(*base, *condition, slot, itUses)) {
        // FindForClause has already confirmed both dynamic types, so static casts are enough. The
        // references stay valid after the moves below, since moving a unique_ptr leaves the node
        // where it is.
        auto& walk = static_cast<PropertyNode&>(*base);
        Node& value = static_cast<OperatorNode&>(*condition).Right();
        node =
            std::make_unique<FindWhoseNode>(std::move(base), std::move(condition), slot, walk, value, std::move(find));
    } else {
        node = std::make_unique<WhoseNode>(std::move(base), std::move(condition), slot);
    }
    node->type = std::move(type);
    node->plural = plural;
    return node;
}

NodePointer MakeItOf(NodePointer body, NodePointer object, std::size_t slot) {
    TypeHandle type = body->type;
    // Several objects give several results even when the body is singular, so either side makes
    // the whole plural.
    bool plural = body->plural || object->plural;
    auto node = std::make_unique<ItOfNode>(std::move(body), std::move(object), slot);
    node->type = std::move(type);
    node->plural = plural;
    return node;
}

NodePointer MakeSubstring(bool first, NodePointer count, NodePointer operand) {
    TypeHandle type = operand->type;
    bool plural = operand->plural;
    auto node = std::make_unique<SubstringNode>(first, std::move(count), std::move(operand));
    node->type = std::move(type);
    node->plural = plural;
    return node;
}

NodePointer MakeItem(std::size_t index, NodePointer operand) {
    TypeHandle operandType = operand->type;
    bool plural = operand->plural;
    bool tuple = operandType->IsTuple();
    auto node = std::make_unique<ItemNode>(index, std::move(operand), tuple);
    // For a tuple, the index must lie within its components; any other operand keeps its own type,
    // matching ItemNode, which returns such a value unchanged.
    node->type = tuple ? operandType->components[index] : operandType;
    node->plural = plural;
    return node;
}

NodePointer MakeError(NodePointer message) { return std::make_unique<ErrorNode>(std::move(message)); }

bool IsErrorNode(const Node& node) { return dynamic_cast<const ErrorNode*>(&node) != nullptr; }
