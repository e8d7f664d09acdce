#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/animation/AnimationClip.hpp"
#include "engine/animation/AnimationProperties.hpp"
#include "engine/scene/Object.hpp"

namespace Engine {

class SceneObject;

// A clip attached to one animated object: every curve resolved to the object at its path and
// its property, so that playing it costs no look-ups. Curves whose object or property cannot be
// found are reported once, naming the clip and the path, and left out.
class ClipBinding {
  public:
    ClipBinding(std::shared_ptr<const AnimationClip> clip, SceneObject& root);
    ~ClipBinding();
    ClipBinding(const ClipBinding&) = delete;
    ClipBinding& operator=(const ClipBinding&) = delete;

    const AnimationClip& Clip() const { return *m_Clip; }
    // Write every curve's value at a time of the clip.
    void Apply(float time);
    // Send the events whose time lies in (from, to] — [from, to] with includeFrom — in time
    // order to the animated object. Stops as soon as `keepGoing` answers false (an event
    // switched the state or disabled the animator). An event nobody handles is reported once.
    void FireEvents(float from, float to, bool includeFrom, const std::function<bool()>& keepGoing);

  private:
    // An object the clip animates, looked up once per Apply however many curves it has.
    struct Target {
        Ref<SceneObject> object;
        SceneObject* live = nullptr;
        // Rotation curves share their object's Euler angles, so animating one axis never
        // disturbs the others through a round trip via the quaternion; they are read again
        // when something else turned the object.
        bool rotated = false;
        bool touched = false;
        glm::vec3 euler{0.0f};
        // The angles last turned into the object's rotation, and the rotation they gave.
        glm::vec3 eulerWritten{0.0f};
        glm::quat written{1.0f, 0.0f, 0.0f, 0.0f};
    };
    struct Track {
        const AnimationCurve* curve = nullptr;
        std::size_t target = 0;
        AnimationProperties::Builtin builtin = AnimationProperties::Builtin::None;
        int axis = 0;
        std::unique_ptr<PropertyBinding> external;
    };

    std::size_t TargetOf(SceneObject& object);

    std::shared_ptr<const AnimationClip> m_Clip;
    Ref<SceneObject> m_Root;
    std::vector<Target> m_Targets;
    std::vector<Track> m_Tracks;
    std::vector<bool> m_Unhandled;
};

}  // namespace Engine
