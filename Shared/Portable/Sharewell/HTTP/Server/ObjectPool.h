#pragma once
// A pool of connection objects of one class with a fixed limit. Objects are
// built in place when asked for and stay at stable addresses until the pool
// destroys them all; a protocol reuses the closed ones rather than giving
// single objects back.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

template <class T>
class ObjectPool {
public:
    explicit ObjectPool(std::size_t capacity) : capacity_(capacity) {}
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;
    ~ObjectPool() { DestroyAll(); }

    std::size_t GetCapacity() const { return capacity_; }
    // Never below the number of objects already built.
    void SetCapacity(std::size_t capacity) { capacity_ = capacity < objects_.size() ? objects_.size() : capacity; }
    std::size_t GetCount() const { return objects_.size(); }
    T* Get(std::size_t index) const { return index < objects_.size() ? objects_[index].get() : nullptr; }

    // A new object built from the arguments, or null when the pool is full. A
    // constructor that throws leaves the pool as it was.
    template <class... Arguments>
    T* Create(Arguments&&... arguments) {
        if (objects_.size() >= capacity_) return nullptr;
        objects_.push_back(std::make_unique<T>(std::forward<Arguments>(arguments)...));
        return objects_.back().get();
    }

    // Destroys every object, the last built first.
    void DestroyAll() {
        while (!objects_.empty()) objects_.pop_back();
    }

private:
    std::vector<std::unique_ptr<T>> objects_;
    std::size_t capacity_;
};
