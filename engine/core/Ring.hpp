#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace Engine {

// A queue over one array it keeps, oldest first: adding at the back and taking from the front
// reuse the same places, so a ring that has held its most never allocates again. It grows
// (doubling) only when something is added while it is full.
template <class T>
class Ring {
  public:
    explicit Ring(std::size_t capacity = 0) : m_Items(capacity) {}

    std::size_t Size() const { return m_Count; }
    bool Empty() const { return m_Count == 0; }
    std::size_t Capacity() const { return m_Items.size(); }

    // 0 is the oldest.
    T& operator[](std::size_t index) { return m_Items[Place(index)]; }
    const T& operator[](std::size_t index) const { return m_Items[Place(index)]; }
    T& Front() { return (*this)[0]; }
    const T& Front() const { return (*this)[0]; }
    T& Back() { return (*this)[m_Count - 1]; }
    const T& Back() const { return (*this)[m_Count - 1]; }

    void PushBack(T item) {
        if (m_Count == m_Items.size()) {
            Grow();
        }
        m_Items[Place(m_Count)] = std::move(item);
        ++m_Count;
    }
    void PopFront() {
        m_First = Place(1);
        --m_Count;
    }
    void Clear() {
        m_First = 0;
        m_Count = 0;
    }

  private:
    std::size_t Place(std::size_t index) const {
        const std::size_t place = m_First + index;
        return place < m_Items.size() ? place : place - m_Items.size();
    }
    void Grow() {
        std::vector<T> items(m_Items.empty() ? 8 : m_Items.size() * 2);
        for (std::size_t i = 0; i < m_Count; ++i) {
            items[i] = std::move((*this)[i]);
        }
        m_Items = std::move(items);
        m_First = 0;
    }

    std::vector<T> m_Items;
    std::size_t m_First = 0;
    std::size_t m_Count = 0;
};

}  // namespace Engine
