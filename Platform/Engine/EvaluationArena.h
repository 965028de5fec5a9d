#pragma once
// Memory of one evaluation: values, inspector allocations and iteration
// states live here until the evaluation's values are released. Values of
// types with a destroy function are recorded when they are made and
// destroyed exactly once, in reverse order, when their memory is given back.
// A mark lets a loop give back what one pass made (a whose clause's
// temporaries) while keeping everything made before it.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "Platform/Engine/EngineInterface.h"

class EvaluationArena {
public:
    struct Mark {
        std::size_t chunk = 0;
        std::size_t used = 0;
        std::size_t owned = 0;
    };

    EvaluationArena() = default;
    EvaluationArena(const EvaluationArena&) = delete;
    EvaluationArena& operator=(const EvaluationArena&) = delete;
    ~EvaluationArena();

    // n zeroed bytes aligned for any scalar.
    void* Allocate(std::size_t n);
    // Destroys value with destroy when the memory is given back.
    void Own(void* value, InspectorDestroyValue destroy);

    Mark GetMark() const;
    // Destroys the values recorded after the mark and reuses their memory.
    void RollBack(const Mark& mark);
    // Destroys every value and frees all memory.
    void Release();

    std::size_t OwnedValueCount() const { return owned_.size(); }

private:
    struct Chunk {
        std::unique_ptr<std::byte[]> data;
        std::size_t size = 0;
        std::size_t used = 0;
    };

    void DestroyFrom(std::size_t first);

    std::vector<Chunk> chunks_;
    std::size_t current_ = 0;
    std::vector<std::pair<void*, InspectorDestroyValue>> owned_;
};
