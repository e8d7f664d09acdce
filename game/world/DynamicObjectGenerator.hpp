#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/Task.hpp"
#include "engine/tween/Tween.hpp"

namespace Engine {
struct PathOptions;
class Scene;
class SceneObject;
}  // namespace Engine

namespace Skarden {

// Inside a chunk: while the chunk is on the road, sends people from the spawner's shared pool
// along an authored walk, one every GeneratorInterval seconds when someone is free. A person
// who reaches the end of the walk goes back to the pool by itself; taking the chunk off the
// road (or deactivating it) calls back everyone still walking. The generator only ever acts on
// the people it has out. Main thread only.
class DynamicObjectGenerator : public Engine::Component {
  public:
    static const Engine::FieldList<DynamicObjectGenerator>& Fields();

    // Walking speed along the path, units per second.
    static constexpr float kWalkSpeed = 5.0f;

    // The walk, in the coordinates of the generator's parent (the chunk or a part of it).
    std::vector<glm::vec3> m_WayPoints;
    // Seconds between two attempts to send someone: [minimum, maximum].
    glm::vec2 GeneratorInterval{3.0f, 6.0f};

    // How the people walk.
    static Engine::PathOptions WalkOptions();
    // Make room in the scene's tweens for that many walks at once, before play.
    static void ReserveWalks(Engine::Scene& scene, std::size_t walkers);

    // The chunk was placed: (re)start sending people.
    void StartGenerate();
    // The chunk was taken off the road: stop and call everyone back to the pool.
    void RecycleAll();

    bool IsRunning() const { return m_IsRunning; }
    // The people this generator has out now.
    std::size_t PeopleOut() const { return m_DynamicObjects.size(); }

  protected:
    void OnCreate() override;
    void OnDisable() override;

  private:
    struct Walker {
        Engine::Ref<Engine::SceneObject> person;
        Engine::Tween walk;
    };
    // How many people can be out at once: a walk's time over the shortest interval, and one.
    std::size_t MostOut() const;
    Engine::Task Generate();
    void Arrived(Engine::SceneObject* person);
    // Deactivate everyone out and return them to the pool; `reparent` puts them back under the
    // spawner (not while the scene walks this chunk's children to deactivate them).
    void CallBack(bool reparent);

    std::vector<Walker> m_DynamicObjects;
    Engine::TaskHandle m_RunTask;
    bool m_IsRunning = false;
};

}  // namespace Skarden
