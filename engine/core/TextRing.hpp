#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "engine/core/Ring.hpp"

namespace Engine {

// Texts kept oldest first in storage the ring owns: at most a fixed number of them (a text
// added to a full ring drops the oldest), their bytes one after the other in a circular
// buffer that grows (doubling) only when the texts kept no longer fit. So once it has held its
// largest load it keeps further texts without allocating. Each text carries a small value of
// the caller's (its kind, its parts' lengths).
template <class Meta>
class TextRing {
  public:
    // `maxCount` at least 1; `bytes` is the buffer to start with.
    TextRing(std::size_t maxCount, std::size_t bytes)
        : m_Slots(std::max<std::size_t>(maxCount, 1)),
          m_MaxCount(std::max<std::size_t>(maxCount, 1)),
          m_Buffer(new char[std::max<std::size_t>(bytes, 1)]),
          m_Capacity(std::max<std::size_t>(bytes, 1)) {}

    std::size_t Size() const { return m_Slots.Size(); }
    bool Empty() const { return m_Slots.Empty(); }
    std::size_t MaxCount() const { return m_MaxCount; }
    // The bytes of the texts kept.
    std::size_t Bytes() const { return m_Bytes; }

    // 0 is the oldest.
    std::string_view Text(std::size_t index) const {
        const Slot& slot = m_Slots[index];
        return {m_Buffer.get() + slot.offset, slot.size};
    }
    const Meta& MetaAt(std::size_t index) const { return m_Slots[index].meta; }
    Meta& MetaAt(std::size_t index) { return m_Slots[index].meta; }

    // Adds the pieces, joined, as one text.
    void Push(std::initializer_list<std::string_view> pieces, const Meta& meta) {
        if (m_Slots.Size() == m_MaxCount) {
            PopFront();
        }
        std::size_t size = 0;
        for (const std::string_view piece : pieces) {
            size += piece.size();
        }
        const std::size_t offset = Place(size);
        char* out = m_Buffer.get() + offset;
        for (const std::string_view piece : pieces) {
            if (!piece.empty()) {
                std::memcpy(out, piece.data(), piece.size());
                out += piece.size();
            }
        }
        m_Slots.PushBack({offset, size, meta});
        m_Bytes += size;
    }
    void PopFront() {
        m_Bytes -= m_Slots.Front().size;
        m_Slots.PopFront();
    }
    void Clear() {
        m_Slots.Clear();
        m_Bytes = 0;
    }

  private:
    struct Slot {
        std::size_t offset = 0;
        std::size_t size = 0;
        Meta meta{};
    };

    // Where `size` new bytes go: after the newest text, else at the buffer's start when the
    // oldest leaves room there, else in a larger buffer.
    std::size_t Place(std::size_t size) {
        if (m_Slots.Empty()) {
            if (size > m_Capacity) {
                Grow(size);
            }
            return 0;
        }
        const std::size_t head = m_Slots.Front().offset;
        const Slot& newest = m_Slots.Back();
        const std::size_t tail = newest.offset + newest.size;
        if (newest.offset >= head) {
            // In use: [head, tail).
            if (m_Capacity - tail >= size) {
                return tail;
            }
            if (head >= size) {
                return 0;
            }
        } else if (head - tail >= size) {
            // In use: [head, end) and [0, tail).
            return tail;
        }
        Grow(size);
        return m_Bytes;
    }
    // Moves the texts, packed from the start, into a buffer with room for `size` more.
    void Grow(std::size_t size) {
        const std::size_t capacity = std::max(m_Capacity * 2, m_Bytes + size);
        std::unique_ptr<char[]> buffer(new char[capacity]);
        std::size_t offset = 0;
        for (std::size_t i = 0; i < m_Slots.Size(); ++i) {
            Slot& slot = m_Slots[i];
            if (slot.size > 0) {
                std::memcpy(buffer.get() + offset, m_Buffer.get() + slot.offset, slot.size);
            }
            slot.offset = offset;
            offset += slot.size;
        }
        m_Buffer = std::move(buffer);
        m_Capacity = capacity;
    }

    Ring<Slot> m_Slots;
    std::size_t m_MaxCount;
    std::unique_ptr<char[]> m_Buffer;
    std::size_t m_Capacity;
    std::size_t m_Bytes = 0;
};

}  // namespace Engine
