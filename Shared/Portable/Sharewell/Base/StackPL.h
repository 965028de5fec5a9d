#pragma once
// The own stack: a singly linked list with an entry count. Pushing puts a
// copy on top; popping or reading the top of an empty stack raises
// EmptyStackPLException.

#include <cstddef>
#include <utility>

#include "Sharewell/Base/Exceptions.h"

template <typename T>
class StackPL {
    struct Node {
        T element;
        Node* below;
    };

public:
    StackPL() = default;
    StackPL(const StackPL&) = delete;
    StackPL& operator=(const StackPL&) = delete;
    ~StackPL() { RemoveAll(); }

    void Push(const T& element) { Link(new Node{element, top_}); }
    void Push(T&& element) { Link(new Node{std::move(element), top_}); }

    // Removes the top entry and returns it.
    T Pop() {
        Node* node = Checked();
        T element = std::move(node->element);
        top_ = node->below;
        --count_;
        delete node;
        return element;
    }

    T& Top() { return Checked()->element; }
    const T& Top() const { return Checked()->element; }

    std::size_t GetCount() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }

    void RemoveAll() noexcept {
        while (top_) {
            Node* below = top_->below;
            delete top_;
            top_ = below;
        }
        count_ = 0;
    }

private:
    void Link(Node* node) {
        top_ = node;
        ++count_;
    }

    Node* Checked() const {
        if (!top_) throw EmptyStackPLException();
        return top_;
    }

    Node* top_ = nullptr;
    std::size_t count_ = 0;
};
