/*
 * Gives each Object a slot in one shared table and takes it back on destruction, the last freed
 * being reused first. Publish has to follow any growth, because the vector may move its storage
 * while Find reads through the raw pointer.
 */
#include "engine/scene/Object.hpp"

#include <vector>

namespace Engine {

struct ObjectTable {
    std::vector<Object::Slot> slots{Object::Slot{}};
    std::vector<uint32_t> free;

    ~ObjectTable() {
        Object::s_Slots = nullptr;
        Object::s_SlotCount = 0;
    }
    void Publish() const {
        Object::s_Slots = slots.data();
        Object::s_SlotCount = static_cast<uint32_t>(slots.size());
    }
};

namespace {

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
        table.Publish();
    }
    table.slots[index].object = this;
    m_Id = {index, table.slots[index].generation};
}

Object::~Object() {
    ObjectTable& table = Table();
    Slot& slot = table.slots[m_Id.index];
    slot.object = nullptr;
    // Outdates the ids handed out: an object at generation 1 leaves its slot at 2, which the next
    // occupant's id carries.
    ++slot.generation;
    table.free.push_back(m_Id.index);
}

}  // namespace Engine
