#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/Physics.hpp"
#include "engine/scene/Scene.hpp"

namespace Testing {

// What one component heard from the physics world, in order.
struct Heard {
    Engine::PhysicsEventType type;
    Engine::SceneObject* other;
    std::string otherTag;
    std::vector<glm::vec3> points;
    glm::vec3 relativeVelocity;
};

// Records every contact and trigger callback into a list the test owns, so the record outlives
// the component (and shows a call made after the component was freed).
class ContactLog final : public Engine::Component {
  public:
    explicit ContactLog(std::vector<Heard>* heard = nullptr) : m_Heard(heard) {
        if (m_Heard == nullptr) {
            m_Heard = &m_Own;
        }
    }

    const std::vector<Heard>& Entries() const { return *m_Heard; }
    int Count(Engine::PhysicsEventType type) const {
        int count = 0;
        for (const Heard& entry : *m_Heard) {
            count += entry.type == type ? 1 : 0;
        }
        return count;
    }

    void OnContactBegin(const Engine::Contact& c) override {
        Add(Engine::PhysicsEventType::ContactBegin, c);
    }
    void OnContactEnd(const Engine::Contact& c) override {
        Add(Engine::PhysicsEventType::ContactEnd, c);
    }
    void OnTriggerEnter(const Engine::Contact& c) override {
        Add(Engine::PhysicsEventType::TriggerEnter, c);
    }
    void OnTriggerExit(const Engine::Contact& c) override {
        Add(Engine::PhysicsEventType::TriggerExit, c);
    }

  private:
    void Add(Engine::PhysicsEventType type, const Engine::Contact& c) {
        m_Heard->push_back({type, c.other, c.otherTag, c.points, c.relativeVelocity});
    }

    std::vector<Heard> m_Own;
    std::vector<Heard>* m_Heard;
};

// A scene with a physics world and helpers to build boxes and run it.
class PhysicsScene : public ::testing::Test {
  protected:
    explicit PhysicsScene(std::string_view backend = "bullet")
        : m_World(m_Scene.AddSystem<Engine::PhysicsWorld>(backend)) {}

    // A static slab tagged "Road" whose top face is y = 0.
    Engine::SceneObject* Road() {
        Engine::SceneObject* road = m_Scene.CreateObject("Road");
        road->SetTag("Road");
        road->GetTransform().SetPosition({0.0f, -0.5f, 0.0f});
        road->AddComponent<Engine::BoxCollider>()->SetSize({100.0f, 1.0f, 100.0f});
        return road;
    }

    // A dynamic box of the given size and mass.
    Engine::RigidBody* Box(const std::string& name, const glm::vec3& position,
                           const glm::vec3& size = glm::vec3(1.0f), float mass = 1.0f) {
        Engine::SceneObject* object = m_Scene.CreateObject(name);
        object->GetTransform().SetPosition(position);
        object->AddComponent<Engine::BoxCollider>()->SetSize(size);
        auto* body = object->AddComponent<Engine::RigidBody>();
        body->SetMass(mass);
        return body;
    }

    void Steps(int count) {
        for (int i = 0; i < count; ++i) {
            m_Scene.Frame(Engine::Time::kFixedDeltaTime);
        }
    }

    Engine::Scene m_Scene;
    Engine::PhysicsWorld& m_World;
};

}  // namespace Testing
