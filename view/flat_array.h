// A growable array of plain values for the drawing's large arrays (points, strokes, labels):
// it grows by doubling through realloc, which moves a large block's pages rather than
// copying them into fresh ones, so that growing costs neither a copy nor the old block's
// memory beside the new at the peak.
#pragma once

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

template <typename T>
class FlatArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    FlatArray() = default;
    FlatArray(const FlatArray& other) { *this = other; }
    FlatArray(FlatArray&& other) noexcept { swap(other); }
    FlatArray& operator=(const FlatArray& other)
    {
        if (this != &other) {
            clear();
            reserve(other.count);
            if (other.count) std::memcpy(items, other.items, other.count * sizeof(T));
            count = other.count;
        }
        return *this;
    }
    FlatArray& operator=(FlatArray&& other) noexcept
    {
        FlatArray gone(std::move(*this));
        swap(other);
        return *this;
    }
    ~FlatArray() { std::free(items); }

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    size_t capacity() const { return room; }
    T* data() { return items; }
    const T* data() const { return items; }
    T& operator[](size_t i) { return items[i]; }
    const T& operator[](size_t i) const { return items[i]; }
    T& back() { return items[count - 1]; }
    const T& back() const { return items[count - 1]; }
    T* begin() { return items; }
    T* end() { return items + count; }
    const T* begin() const { return items; }
    const T* end() const { return items + count; }

    void push_back(const T& item)
    {
        if (count == room) {
            const T kept = item;  // item may be one of the array's own, which growing moves
            reserve(room < 16 ? 16 : 2 * room);
            items[count++] = kept;
            return;
        }
        items[count++] = item;
    }
    void clear() { count = 0; }
    void reserve(size_t wanted)
    {
        if (wanted <= room) return;
        if (wanted > size_t(-1) / sizeof(T)) throw std::bad_alloc();
        void* grown = std::realloc(items, wanted * sizeof(T));
        if (!grown) throw std::bad_alloc();
        items = static_cast<T*>(grown);
        room = wanted;
    }

private:
    void swap(FlatArray& other) noexcept
    {
        std::swap(items, other.items);
        std::swap(count, other.count);
        std::swap(room, other.room);
    }
    T* items = nullptr;
    size_t count = 0, room = 0;
};
