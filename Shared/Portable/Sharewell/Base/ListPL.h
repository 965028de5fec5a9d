#pragma once
// The own singly linked list: elements are copied in at the tail and walked
// from the head with an internal cursor. Walking past the end raises
// NoMoreItemsException. Destructor, Append and Rewind are virtual, in that order.

#include <cstddef>
#include <iterator>
#include <utility>

#include "Sharewell/Base/Exceptions.h"

template <typename T>
class ListPL {
    struct Node {
        explicit Node(const T& value) : element(value) {}
        T element;
        Node* next = nullptr;
    };

public:
    ListPL() = default;
    ListPL(const ListPL& other) { AppendAll(other); }
    ListPL(ListPL&& other) noexcept { TakeFrom(other); }
    ListPL& operator=(const ListPL& other) {
        if (this != &other) {
            ListPL copy(other);
            RemoveAll();
            TakeFrom(copy);
        }
        return *this;
    }
    ListPL& operator=(ListPL&& other) noexcept {
        if (this != &other) {
            RemoveAll();
            TakeFrom(other);
        }
        return *this;
    }
    virtual ~ListPL() { RemoveAll(); }

    // Copies the element into a new node at the tail; returns the stored copy.
    // The one entry point, so that a subclass overriding it sees every append.
    virtual T& Append(const T& element) { return Link(new Node(element)); }

    // Puts the cursor back to the head. A list filled from empty starts there.
    virtual void Rewind() { cursor_ = head_; }

    // True while the cursor has an element left to give.
    bool HasMore() const { return cursor_ != nullptr; }

    // The element under the cursor, advancing the cursor past it.
    T& Next() {
        if (!cursor_) throw NoMoreItemsException();
        Node* node = cursor_;
        cursor_ = node->next;
        return node->element;
    }

    // Frees every node and zeroes count, head, tail and cursor.
    void RemoveAll() noexcept {
        Node* node = head_;
        while (node) {
            Node* next = node->next;
            delete node;
            node = next;
        }
        head_ = tail_ = cursor_ = nullptr;
        count_ = 0;
    }

    std::size_t GetCount() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }

    // First and last element; NoMoreItemsException when the list is empty.
    T& Head() { return Checked(head_)->element; }
    const T& Head() const { return Checked(head_)->element; }
    T& Tail() { return Checked(tail_)->element; }
    const T& Tail() const { return Checked(tail_)->element; }

    // Range-for support that leaves the internal cursor alone.
    template <typename Value, typename NodePtr>
    class BasicIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = Value*;
        using reference = Value&;

        BasicIterator() = default;
        explicit BasicIterator(NodePtr node) : node_(node) {}
        reference operator*() const { return node_->element; }
        pointer operator->() const { return &node_->element; }
        BasicIterator& operator++() {
            node_ = node_->next;
            return *this;
        }
        BasicIterator operator++(int) {
            BasicIterator before = *this;
            node_ = node_->next;
            return before;
        }
        bool operator==(const BasicIterator&) const = default;

    private:
        NodePtr node_ = nullptr;
    };
    using iterator = BasicIterator<T, Node*>;
    using const_iterator = BasicIterator<const T, const Node*>;

    iterator begin() { return iterator(head_); }
    iterator end() { return iterator(); }
    const_iterator begin() const { return const_iterator(head_); }
    const_iterator end() const { return const_iterator(); }

private:
    T& Link(Node* node) {
        if (tail_) {
            tail_->next = node;
        } else {
            head_ = node;
            cursor_ = node;  // a list filled from empty walks from its head
        }
        tail_ = node;
        ++count_;
        return node->element;
    }

    void AppendAll(const ListPL& other) {
        try {
            for (const T& element : other) Append(element);
        } catch (...) {
            RemoveAll();
            throw;
        }
    }

    void TakeFrom(ListPL& other) noexcept {
        head_ = std::exchange(other.head_, nullptr);
        tail_ = std::exchange(other.tail_, nullptr);
        cursor_ = std::exchange(other.cursor_, nullptr);
        count_ = std::exchange(other.count_, 0);
    }

    template <typename NodePtr>
    static NodePtr Checked(NodePtr node) {
        if (!node) throw NoMoreItemsException();
        return node;
    }

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    Node* cursor_ = nullptr;
    std::size_t count_ = 0;
};
