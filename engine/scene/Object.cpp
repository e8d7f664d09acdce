#include "engine/scene/Object.hpp"

#include <vector>

namespace Engine {

namespace {

struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};

struct ObjectTable {
    // Slot 0 stays empty so that a default id never finds anything.
    std::vector<Slot> slots{Slot{}};
    std::vector<uint32_t> free;
};

ObjectTable& Table() {
    static ObjectTable table;
    return table;
}

}  // namespace

Object::Object() {
    ObjectTable& table = Table();
    uint32_t index;
    if (!table.free.empty()) {
        index = table.free.back();
        table.free.pop_back();
    } else {
        index = static_cast<uint32_t>(table.slots.size());
        table.slots.emplace_back();
    }
    table.slots[index].object = this;
    m_Id = {index, table.slots[index].generation};
}

Object::~Object() {
    ObjectTable& table = Table();
    Slot& slot = table.slots[m_Id.index];
    slot.object = nullptr;
    ++slot.generation;
    table.free.push_back(m_Id.index);
}

Object* Object::Find(ObjectId id) {
    ObjectTable& table = Table();
    if (id.index == 0 || id.index >= table.slots.size()) {
        return nullptr;
    }
    const Slot& slot = table.slots[id.index];
    return slot.generation == id.generation ? slot.object : nullptr;
}

}  // namespace Engine
