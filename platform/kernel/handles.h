// Handle tables. Every handle the platform gives out, of any kind, comes from one
// counter that never goes back, so a stale handle never names a newer object.
// Values start high, clear of the small numbers that stand for system colour
// brushes and resource ids.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace kernel {

std::uintptr_t NextHandleValue();

template <typename T>
class HandleTable {
public:
    std::uintptr_t Add(std::unique_ptr<T> object) {
        std::uintptr_t value = NextHandleValue();
        objects_.emplace(value, std::move(object));
        return value;
    }
    T* Find(std::uintptr_t value) const {
        auto it = objects_.find(value);
        return it == objects_.end() ? nullptr : it->second.get();
    }
    template <typename H>
    T* Find(H handle) const {
        return Find(reinterpret_cast<std::uintptr_t>(handle));
    }
    std::unique_ptr<T> Remove(std::uintptr_t value) {
        auto it = objects_.find(value);
        if (it == objects_.end()) return nullptr;
        std::unique_ptr<T> object = std::move(it->second);
        objects_.erase(it);
        return object;
    }
    template <typename H>
    std::unique_ptr<T> Remove(H handle) {
        return Remove(reinterpret_cast<std::uintptr_t>(handle));
    }
    std::size_t Size() const { return objects_.size(); }
    template <typename F>
    void ForEach(F f) const {
        for (auto& [value, object] : objects_) f(value, *object);
    }

private:
    std::unordered_map<std::uintptr_t, std::unique_ptr<T>> objects_;
};

}  // namespace kernel
