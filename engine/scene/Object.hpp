#pragma once

#include <cstdint>

namespace Engine {

// A generational id: the slot an object occupies and how many objects used that slot before.
// An id whose object was freed reads as gone, even after another object took the slot.
struct ObjectId {
    uint32_t index = 0;
    uint32_t generation = 0;
    friend bool operator==(ObjectId, ObjectId) = default;
};

// Base of everything a handle may point at (scene objects and components). Main thread only.
class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId Id() const { return m_Id; }
    // The live object with this id, or null when it has been freed. Inline: every handle's
    // Get() comes here, many times a frame.
    static Object* Find(ObjectId id) {
        if (id.index >= s_SlotCount) {
            return nullptr;
        }
        const Slot& slot = s_Slots[id.index];
        return slot.generation == id.generation ? slot.object : nullptr;
    }

  private:
    friend struct ObjectTable;
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    // The table's slots as of its last growth (slot 0 stays empty, so a default id never
    // finds anything); none before the first object and after the table is gone.
    static inline const Slot* s_Slots = nullptr;
    static inline uint32_t s_SlotCount = 0;

    ObjectId m_Id;
};

// A handle that never dangles: Get() is null once the object is freed.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(T* object) : m_Id(object != nullptr ? object->Id() : ObjectId{}) {}  // NOLINT: implicit

    T* Get() const { return static_cast<T*>(Object::Find(m_Id)); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    ObjectId Id() const { return m_Id; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.m_Id == b.m_Id; }

  private:
    ObjectId m_Id;
};

}  // namespace Engine
