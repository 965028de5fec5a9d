#pragma once
// The checked form of an expression: a tree of nodes, each knowing its type
// and whether it is plural, and how to produce its values.
//
// A singular node produces its one value with One, which throws NoSuchObject
// when there is none. Each produces every value in turn, handing it to a
// sink that answers false to stop; for a singular node that is its one value
// or nothing. A node implements at least one of the two; the other follows:
// One of a node whose values come one by one takes the first and raises
// ArgumentNotUnique when there is a second.

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Platform/Engine/Evaluation.h"
#include "Platform/Engine/Registry.h"

class ValueSink {
public:
    template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, ValueSink>) ValueSink(F&& function)  // NOLINT: lambdas convert
        : object_(const_cast<void*>(static_cast<const void*>(&function))),
          call_([](void* object, void* value) { return (*static_cast<std::remove_reference_t<F>*>(object))(value); }) {}
    bool operator()(void* value) const { return call_(object_, value); }

private:
    void* object_;
    bool (*call_)(void*, void*);
};

class Node {
public:
    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    virtual ~Node() = default;

    virtual void* One(Evaluation& evaluation);
    virtual bool Each(Evaluation& evaluation, ValueSink sink);

    TypeHandle type;
    bool plural = false;
};
using NodePointer = std::unique_ptr<Node>;

// Writes values of one type as text: strings as they are, tuples item by
// item (", " between items, nested tuples in "( " and " )"), other types by
// their "string" cast.
class TextConverter {
public:
    // null when values of the type have no text.
    static std::unique_ptr<TextConverter> For(const Registry& registry, const TypeHandle& type);

    void Append(Evaluation& evaluation, const void* value, std::string& text) const;
    // The value's text as an engine string (the value itself for strings).
    inspector_string ToString(Evaluation& evaluation, const void* value) const;

private:
    TypeHandle type_;
    std::shared_ptr<CastEntry> cast_;
    TypeHandle castResult_;
    std::vector<std::unique_ptr<TextConverter>> components_;
};

// Node builders, used by the parser.
NodePointer MakeIntegerConstant(integer value);
NodePointer MakeStringConstant(std::string text);
NodePointer MakeBooleanConstant(bool value, bool plural);
NodePointer MakeIt(std::size_t slot);
NodePointer MakeList(std::vector<NodePointer> items);
NodePointer MakeTuple(std::vector<NodePointer> components, TypeHandle type);
NodePointer MakeIf(NodePointer condition, NodePointer then, NodePointer otherwise);
NodePointer MakeAnd(NodePointer left, NodePointer right);
NodePointer MakeOr(NodePointer left, NodePointer right);
NodePointer MakeNot(NodePointer operand);
NodePointer MakeExists(NodePointer operand);
NodePointer MakeCount(NodePointer operand);
NodePointer MakeUnaryOperator(std::shared_ptr<OperatorEntry> entry, TypeHandle result, NodePointer operand);
NodePointer MakeBinaryOperator(std::shared_ptr<OperatorEntry> entry, TypeHandle result, NodePointer left,
                               NodePointer right, bool swapped, bool negated);
NodePointer MakeCast(std::shared_ptr<CastEntry> entry, TypeHandle result, NodePointer operand);
NodePointer MakeTextConversion(std::unique_ptr<TextConverter> converter, NodePointer operand);
struct PropertyUse {
    std::shared_ptr<PropertyEntry> entry;
    TypeHandle result;
    TypeHandle objectType;  // the declared object (element) type, for aggregates
    bool pluralForm = false;
};
NodePointer MakeProperty(PropertyUse use, NodePointer index, NodePointer object);
// itUses: how often the clause writes "it" of its slot. A clause that is
// exactly "<key> of it = <value>" over a walk with a find by that key
// (EngineInterface.h, Register_Iterated_Property_Find) takes the find.
NodePointer MakeWhose(NodePointer base, NodePointer condition, std::size_t slot, std::size_t itUses);
NodePointer MakeItOf(NodePointer body, NodePointer object, std::size_t slot);
NodePointer MakeSubstring(bool first, NodePointer count, NodePointer operand);
NodePointer MakeItem(std::size_t index, NodePointer operand);
NodePointer MakeError(NodePointer message);

bool IsErrorNode(const Node& node);
