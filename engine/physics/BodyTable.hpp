#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/PhysicsTypes.hpp"

namespace Engine {

// The bodies of a physics server by handle: freed slots are reused with a new generation, so a
// stale handle finds nothing. Iteration runs in slot order, which depends only on the order of
// creation and destruction, never on addresses.
template <class T>
class BodyTable {
  public:
    BodyHandle Add(T value) {
        uint32_t index;
        if (!m_Free.empty()) {
            index = m_Free.back();
            m_Free.pop_back();
        } else {
            index = static_cast<uint32_t>(m_Slots.size());
            m_Slots.emplace_back();
        }
        m_Slots[index].value = std::make_unique<T>(std::move(value));
        return {index, m_Slots[index].generation};
    }

    bool Remove(BodyHandle handle) {
        if (Find(handle) == nullptr) {
            return false;
        }
        Slot& slot = m_Slots[handle.index];
        slot.value.reset();
        ++slot.generation;
        m_Free.push_back(handle.index);
        return true;
    }

    T* Find(BodyHandle handle) {
        if (handle.index == 0 || handle.index >= m_Slots.size()) {
            return nullptr;
        }
        Slot& slot = m_Slots[handle.index];
        return slot.generation == handle.generation ? slot.value.get() : nullptr;
    }
    const T* Find(BodyHandle handle) const { return const_cast<BodyTable*>(this)->Find(handle); }

    // The handle of the live body in a slot (for back-pointers that store only the index).
    BodyHandle HandleAt(uint32_t index) const {
        if (index == 0 || index >= m_Slots.size() || !m_Slots[index].value) {
            return {};
        }
        return {index, m_Slots[index].generation};
    }

    template <class F>
    void ForEach(F visit) {
        for (uint32_t i = 1; i < m_Slots.size(); ++i) {
            if (m_Slots[i].value) {
                visit(BodyHandle{i, m_Slots[i].generation}, *m_Slots[i].value);
            }
        }
    }

  private:
    struct Slot {
        // Boxed, so a body stays put while the table grows.
        std::unique_ptr<T> value;
        uint32_t generation = 1;
    };
    // Slot 0 stays empty so that a default handle never finds anything.
    std::vector<Slot> m_Slots = std::vector<Slot>(1);
    std::vector<uint32_t> m_Free;
};

}  // namespace Engine
