#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Object.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/tween/Ease.hpp"
#include "engine/tween/Spline.hpp"
#include "engine/tween/Tween.hpp"

namespace Engine {

class SceneObject;

enum class Axis : uint8_t { X, Y, Z };

// How a path tween walks its waypoints.
struct PathOptions {
    PathType type = PathType::Linear;
    // The duration argument is a speed in units per second; the duration follows from the length.
    bool speedBased = false;
    // Waypoints in the parent's space (local position) instead of world space.
    bool local = false;
    // Turn the object to face along the path as it walks.
    bool orient = false;
    // With orient: look at the point this fraction of the path ahead; 0 faces along the tangent.
    float lookAhead = 0.0f;
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    // The path starts where the object is when the tween starts; false: at the first waypoint.
    bool startAtCurrent = true;
};

// The tween engine of one scene: scaled and real-time tweens advance in the scene's animation
// step (after the per-frame steps and tasks), fixed-step tweens in every physics step. A tween
// created during a frame starts in that frame's update without advancing, so its first change
// comes with the next frame's time step. Each tween has a target (the tweened scene object, or
// the object passed to a value tween): killing by target stops them, and a tween whose target
// has been destroyed ends quietly without its completion callback. Tweens run whether or not
// their target is active; pause them where that matters. Main thread only.
class Tweens final : public SceneSystem {
  public:
    SystemOrder Order() const override { return SystemOrder::Tweens; }
    Tweens() = default;
    ~Tweens() override;
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    // The scene's tween system, added to the scene when it has none yet.
    static Tweens& Of(Scene& scene);

    // Transform tweens; the target is the object.
    Tween Move(SceneObject& object, const glm::vec3& to, float duration);
    Tween LocalMove(SceneObject& object, const glm::vec3& to, float duration);
    Tween MoveAxis(SceneObject& object, Axis axis, float to, float duration);
    Tween LocalMoveAxis(SceneObject& object, Axis axis, float to, float duration);
    // Turn to world (or local) Euler angles in degrees, along the shorter arc.
    Tween Rotate(SceneObject& object, const glm::vec3& euler, float duration);
    Tween LocalRotate(SceneObject& object, const glm::vec3& euler, float duration);
    // Turn to face a world point; the facing is worked out when the tween starts.
    Tween LookAt(SceneObject& object, const glm::vec3& point, float duration,
                 const glm::vec3& up = glm::vec3(0.0f, 1.0f, 0.0f));
    Tween Scale(SceneObject& object, const glm::vec3& to, float duration);
    Tween Scale(SceneObject& object, float to, float duration) {
        return Scale(object, glm::vec3(to), duration);
    }
    // Swing the local scale out by `punch` and back to where it was: `vibrato` half-swings,
    // each smaller than the last, the swings back `elasticity` times as far. Linear unless eased.
    Tween PunchScale(SceneObject& object, const glm::vec3& punch, float duration, int vibrato = 1,
                     float elasticity = 1.0f);
    // Walk through the waypoints over `duration` seconds (or at that speed, see PathOptions).
    Tween Path(SceneObject& object, std::span<const glm::vec3> waypoints, float duration,
               const PathOptions& options = {});
    // Make room, at load, for `count` more tweens at once, each a Path of that many waypoints
    // with those options, so that starting and ending them in play takes no heap.
    void ReservePaths(std::size_t count, std::size_t waypoints, const PathOptions& options);

    // A value of float, double, int64_t, glm::vec2/3/4 (colours are vec4) or glm::quat, read
    // through the getter when the tween starts and written through the setter. The optional
    // target bounds the tween's life and lets Kill(target) find it.
    template <class T>
    Tween To(std::function<T()> getter, std::function<void(const T&)> setter, T end, float duration,
             const Object* target = nullptr) {
        static_assert(kTweenable<T>, "no tween blending for this type");
        return Add(
            std::make_unique<ValueAction<T>>(std::move(getter), std::move(setter), std::move(end)),
            duration, target);
    }
    // A value from one given number to another, written through the setter.
    template <class T>
    Tween Value(T from, T to, float duration, std::function<void(const T&)> setter,
                const Object* target = nullptr) {
        return To<T>([from] { return from; }, std::move(setter), std::move(to), duration, target);
    }
    // Any other action.
    Tween Add(std::unique_ptr<TweenAction> action, float duration, const Object* target);

    // Stop every tween of the target, each completed first when asked; returns how many.
    int Kill(const Object& target, bool complete = false) { return Kill(target.Id(), complete); }
    int Kill(ObjectId target, bool complete = false);
    int KillAll(bool complete = false);
    bool IsTweening(const Object& target) const;
    // Tweens that exist now (playing, paused or kept).
    std::size_t ActiveCount() const { return m_Active; }

    void BeginFrame(Scene& scene) override { m_Scene = &scene; }
    void FixedStep(Scene& scene) override;
    void Animate(Scene& scene) override;

  private:
    friend class Tween;

    template <class T>
    static constexpr bool kTweenable =
        std::is_same_v<T, float> || std::is_same_v<T, double> || std::is_same_v<T, int64_t> ||
        std::is_same_v<T, glm::vec2> || std::is_same_v<T, glm::vec3> ||
        std::is_same_v<T, glm::vec4> || std::is_same_v<T, glm::quat>;

    struct Record {
        std::unique_ptr<TweenAction> action;
        std::function<void()> onComplete;
        ObjectId target;
        // Seconds on the tween's clock since it was (re)started, delay included.
        double position = 0.0;
        float delay = 0.0f;
        float duration = 0.0f;
        int loops = 1;
        // Frame (and fixed step, or -1) the tween was created in: it does not advance there.
        uint64_t bornFrame = 0;
        int64_t bornFixedStep = -1;
        uint32_t generation = 1;
        Ease ease = kDefaultEase;
        LoopType loopType = LoopType::Restart;
        TweenUpdate update = TweenUpdate::Scaled;
        bool used = false;
        bool hasTarget = false;
        bool playing = true;
        bool started = false;
        bool complete = false;
        bool autoKill = true;
    };

    static Record* RecordOf(const Tween& tween);
    Record* Find(uint32_t slot, uint32_t generation);
    void Pass(bool fixed, float deltaTime);
    void Advance(uint32_t slot, double step);
    void StartIfNeeded(uint32_t slot);
    void ApplyAt(Record& record, double time);
    // Write the end value and call the completion callback; the tween is discarded when
    // `discard` is set or it auto-kills.
    void Finish(uint32_t slot, bool discard);
    void Release(uint32_t slot);
    void FlushReleased();

    Scene* m_Scene = nullptr;
    std::vector<Record> m_Records;
    std::vector<uint32_t> m_Free;
    // Slots released during an update: their actions may be running, so they are freed after it.
    std::vector<uint32_t> m_Released;
    // The tweens a kill of a target is ending (kills from their callbacks add theirs after).
    std::vector<Tween> m_Killing;
    std::size_t m_Active = 0;
    int64_t m_FixedSteps = 0;
    bool m_Updating = false;
};

}  // namespace Engine
