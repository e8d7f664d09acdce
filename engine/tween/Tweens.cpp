/*
 * Runs a scene's tweens. The factory methods wrap a target's getter and setter, or a special
 * action, and pass it to Add, which stores it in a reusable record and returns a handle made of
 * slot and generation. Animate and FixedStep run Pass over the records; Advance moves a tween's
 * clock, starts its action once the delay is over, and then either applies an eased progress or
 * calls Finish. Getters, setters and callbacks may add or kill tweens midway, so records are
 * looked up again by slot after such calls, and slots released during a pass are only freed at its
 * end.
 */
#include "engine/tween/Tweens.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/scene/SceneObject.hpp"
#include "engine/scene/Transform.hpp"

namespace Engine {

namespace {

int AxisIndex(Axis axis) {
    return static_cast<int>(axis);
}

// Turns to face a point; the facing is found by the transform's own LookAt when the tween
// starts, so tweens and direct calls agree on what "facing" means.
class LookAtAction final : public TweenAction {
  public:
    LookAtAction(Transform& transform, const glm::vec3& point, const glm::vec3& up)
        : m_Transform(transform), m_Point(point), m_Up(up) {}

    // Turns the transform for real, reads the result and puts the old rotation back, so the turn
    // serves only as a measurement. The end rotation is found once; later movement of the object
    // does not change it.
    float Start(float duration) override {
        m_From = m_Transform.Rotation();
        m_Transform.LookAt(m_Point, m_Up);
        m_To = m_Transform.Rotation();
        m_Transform.SetRotation(m_From);
        return duration;
    }
    void Apply(float progress) override {
        m_Transform.SetRotation(TweenValue<glm::quat>::Blend(m_From, m_To, progress));
    }

  private:
    Transform& m_Transform;
    glm::vec3 m_Point;
    glm::vec3 m_Up;
    // Hides the flag of the same name in TweenAction. SetFrom writes that flag, which this action
    // does not read.
    glm::quat m_From{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat m_To{1.0f, 0.0f, 0.0f, 0.0f};
};

// Swings the local scale away from its starting value and back in fading half-swings. Unlike a
// blend between two values, progress 0 and 1 both give the base scale.
class PunchAction final : public TweenAction {
  public:
    // At least one half-swing is kept, because Swing divides by their number.
    PunchAction(Transform& transform, const glm::vec3& punch, int vibrato, float elasticity)
        : m_Transform(transform),
          m_Punch(punch),
          m_HalfSwings(std::max(1, vibrato)),
          m_Elasticity(elasticity) {}

    float Start(float duration) override {
        m_Base = m_Transform.LocalScale();
        return duration;
    }
    void Apply(float progress) override {
        m_Transform.SetLocalScale(m_Base + m_Punch * Swing(progress));
    }

  private:
    // Half-swing k of n has amplitude (n - k) / n, alternating out and back, so the swing dies
    // away and lands exactly on the base value at the end.
    float Swing(float progress) const {
        // Both ends return exactly 0, which the sine would miss by a rounding error. The negated
        // test also catches NaN.
        if (!(progress > 0.0f) || progress >= 1.0f) {
            return 0.0f;
        }
        const float n = static_cast<float>(m_HalfSwings);
        const float phase = progress * n;
        // Rounding can lift the phase to n when progress is just below 1; the limit keeps k on the
        // last half-swing.
        const float k = std::min(std::floor(phase), n - 1.0f);
        const bool back = static_cast<int>(k) % 2 == 1;
        // With n = 4, elasticity 0.5 and progress 0.375, the phase is 1.5 and k is 1, a backward
        // swing: amplitude 3/4 * -0.5 = -0.375, reached in full because the sine is at its peak.
        const float amplitude = (n - k) / n * (back ? -m_Elasticity : 1.0f);
        return amplitude * std::sin(std::numbers::pi_v<float> * (phase - k));
    }

    Transform& m_Transform;
    glm::vec3 m_Punch;
    int m_HalfSwings;
    float m_Elasticity;
    glm::vec3 m_Base{1.0f};
};

// Moves a transform along a PathCurve that is built when the tween starts, and can turn it to face
// the way it is going.
class PathAction final : public TweenAction {
  public:
    // The waypoints are copied, since the span's storage may be gone by the time the tween starts.
    PathAction(Transform& transform, std::span<const glm::vec3> waypoints,
               const PathOptions& options)
        : m_Transform(transform),
          m_Waypoints(waypoints.begin(), waypoints.end()),
          m_Options(options) {}

    float Start(float duration) override {
        const glm::vec3 current = Current();
        PoolVector<glm::vec3> points;
        points.reserve(m_Waypoints.size() + 1);
        if (m_Options.startAtCurrent) {
            points.push_back(current);
        }
        for (const glm::vec3& waypoint : m_Waypoints) {
            // Relative waypoints are all offsets from the starting position, not from one another:
            // from x = 1, offsets 2 and 3 lead to x = 3 and then x = 4.
            points.push_back(m_Relative ? current + waypoint : waypoint);
        }
        m_Curve = PathCurve(std::move(points), m_Options.type);
        if (m_Options.speedBased) {
            // Here the given duration is a speed: a path of length 10 at 5 takes 2 seconds. Speed
            // 0 gives a duration of 0 instead of a division by zero.
            return duration > 0.0f ? m_Curve.Length() / duration : 0.0f;
        }
        return duration;
    }

    // PointAtDistance clamps to the path, so an easing that overshoots waits at an end instead of
    // leaving the path.
    void Apply(float progress) override {
        const float length = m_Curve.Length();
        const float distance = progress * length;
        const glm::vec3 point = m_Curve.PointAtDistance(distance);
        SetCurrent(point);
        if (!m_Options.orient || length <= 0.0f) {
            return;
        }
        // Facing along the tangent is the direction to a point just ahead (or, at the very end,
        // from a point just behind).
        const float ahead = std::max(m_Options.lookAhead * length, length * 1e-3f);
        glm::vec3 direction = m_Curve.PointAtDistance(distance + ahead) - point;
        // Past the end the point ahead would be clamped to the last point and the direction would
        // shrink towards zero, so it is taken from behind instead.
        if (distance + ahead > length) {
            direction = point - m_Curve.PointAtDistance(distance - ahead);
        }
        // Coinciding points, as with repeated waypoints, give no direction; the rotation is then
        // left as it was.
        if (glm::dot(direction, direction) < 1e-12f) {
            return;
        }
        glm::vec3 target = point + direction;
        // In local mode the points are in the parent's space, so the target is converted before it
        // goes to LookAt.
        if (m_Options.local) {
            if (const Transform* parent = m_Transform.Parent()) {
                target = parent->TransformPoint(target);
            }
        }
        m_Transform.LookAt(target, m_Options.up);
    }

  private:
    glm::vec3 Current() const {
        return m_Options.local ? m_Transform.LocalPosition() : m_Transform.Position();
    }
    void SetCurrent(const glm::vec3& point) {
        if (m_Options.local) {
            m_Transform.SetLocalPosition(point);
        } else {
            m_Transform.SetPosition(point);
        }
    }

    Transform& m_Transform;
    PoolVector<glm::vec3> m_Waypoints;
    PathOptions m_Options;
    PathCurve m_Curve;

  public:
    // The pool's blocks one such tween takes: itself, its waypoints, its points and its curve's
    // distances, as Start sizes them.
    static void Reserve(std::size_t count, std::size_t waypoints, const PathOptions& options) {
        const std::size_t points = waypoints + (options.startAtCurrent ? 1 : 0);
        BlockPool::Reserve(sizeof(PathAction), count);
        BlockPool::Reserve(waypoints * sizeof(glm::vec3), count);
        // Start reserves room for the current position even when it is not added, so this size is
        // always waypoints + 1, while the distances depend on the real number of points.
        BlockPool::Reserve((waypoints + 1) * sizeof(glm::vec3), count);
        BlockPool::Reserve(PathCurve::SampleCount(points, options.type) * sizeof(float), count);
    }
};

}  // namespace

Tweens::~Tweens() = default;

// The scene is set here and not left to the first update, because Add reads its clock to mark when
// a tween was made.
Tweens& Tweens::Of(Scene& scene) {
    Tweens* tweens = scene.GetSystem<Tweens>();
    if (tweens == nullptr) {
        tweens = &scene.AddSystem<Tweens>();
        tweens->m_Scene = &scene;
    }
    return *tweens;
}

// The lambdas hold a bare Transform pointer. Passing the object as target makes Pass drop the
// tween once the object can no longer be found, before the setter would run again. The other
// factories rely on the same check.
Tween Tweens::Move(SceneObject& object, const glm::vec3& to, float duration) {
    Transform* transform = &object.GetTransform();
    return To<glm::vec3>([transform] { return transform->Position(); },
                         [transform](const glm::vec3& value) { transform->SetPosition(value); }, to,
                         duration, &object);
}

Tween Tweens::LocalMove(SceneObject& object, const glm::vec3& to, float duration) {
    Transform* transform = &object.GetTransform();
    return To<glm::vec3>(
        [transform] { return transform->LocalPosition(); },
        [transform](const glm::vec3& value) { transform->SetLocalPosition(value); }, to, duration,
        &object);
}

Tween Tweens::MoveAxis(SceneObject& object, Axis axis, float to, float duration) {
    Transform* transform = &object.GetTransform();
    const int index = AxisIndex(axis);
    return To<float>([transform, index] { return transform->Position()[index]; },
                     [transform, index](const float& value) {
                         // The whole position is read afresh and one component replaced, so tweens
                         // on the other axes can run at the same time without undoing each other.
                         glm::vec3 position = transform->Position();
                         position[index] = value;
                         transform->SetPosition(position);
                     },
                     to, duration, &object);
}

Tween Tweens::LocalMoveAxis(SceneObject& object, Axis axis, float to, float duration) {
    Transform* transform = &object.GetTransform();
    const int index = AxisIndex(axis);
    return To<float>([transform, index] { return transform->LocalPosition()[index]; },
                     [transform, index](const float& value) {
                         // Read afresh for the same reason as in MoveAxis.
                         glm::vec3 position = transform->LocalPosition();
                         position[index] = value;
                         transform->SetLocalPosition(position);
                     },
                     to, duration, &object);
}

// The angles become one quaternion and the blend takes the shorter arc: from an unrotated start, a
// three-quarter turn about one axis plays as a quarter turn the other way.
Tween Tweens::Rotate(SceneObject& object, const glm::vec3& euler, float duration) {
    Transform* transform = &object.GetTransform();
    return To<glm::quat>([transform] { return transform->Rotation(); },
                         [transform](const glm::quat& value) { transform->SetRotation(value); },
                         EulerToQuaternion(euler), duration, &object);
}

Tween Tweens::LocalRotate(SceneObject& object, const glm::vec3& euler, float duration) {
    Transform* transform = &object.GetTransform();
    return To<glm::quat>(
        [transform] { return transform->LocalRotation(); },
        [transform](const glm::quat& value) { transform->SetLocalRotation(value); },
        EulerToQuaternion(euler), duration, &object);
}

Tween Tweens::LookAt(SceneObject& object, const glm::vec3& point, float duration,
                     const glm::vec3& up) {
    return Add(std::make_unique<LookAtAction>(object.GetTransform(), point, up), duration, &object);
}

Tween Tweens::Scale(SceneObject& object, const glm::vec3& to, float duration) {
    Transform* transform = &object.GetTransform();
    return To<glm::vec3>([transform] { return transform->LocalScale(); },
                         [transform](const glm::vec3& value) { transform->SetLocalScale(value); },
                         to, duration, &object);
}

Tween Tweens::PunchScale(SceneObject& object, const glm::vec3& punch, float duration, int vibrato,
                         float elasticity) {
    Tween tween =
        Add(std::make_unique<PunchAction>(object.GetTransform(), punch, vibrato, elasticity),
            duration, &object);
    // Swing already shapes the motion over time; the default OutQuad would crowd the half-swings
    // into the beginning.
    return tween.SetEase(Ease::Linear);
}

Tween Tweens::Path(SceneObject& object, std::span<const glm::vec3> waypoints, float duration,
                   const PathOptions& options) {
    Tween tween = Add(std::make_unique<PathAction>(object.GetTransform(), waypoints, options),
                      duration, &object);
    // Linear gives a steady pace along the path in place of the default OutQuad. The caller can
    // still set another easing on the returned handle.
    return tween.SetEase(Ease::Linear);
}

void Tweens::ReservePaths(std::size_t count, std::size_t waypoints, const PathOptions& options) {
    // Records are reused once free; the lists of free and released ones can hold them all.
    const std::size_t records = m_Records.size() + count;
    m_Records.reserve(records);
    m_Free.reserve(records);
    m_Released.reserve(records);
    PathAction::Reserve(count, waypoints, options);
}

Tween Tweens::Add(std::unique_ptr<TweenAction> action, float duration, const Object* target) {
    uint32_t slot;
    if (!m_Free.empty()) {
        slot = m_Free.back();
        m_Free.pop_back();
    } else {
        slot = static_cast<uint32_t>(m_Records.size());
        // This may move all records, so a Record reference must not be used after a call that can
        // add tweens.
        m_Records.emplace_back();
    }
    Record& record = m_Records[slot];
    // The generation survives the reset, so handles to the slot's former tween still fail to
    // match.
    const uint32_t generation = record.generation;
    record = Record{};
    record.generation = generation;
    record.used = true;
    record.action = std::move(action);
    record.duration = std::max(0.0f, duration);
    if (target != nullptr) {
        record.hasTarget = true;
        // The id is kept rather than the pointer, so that Pass can ask whether the object still
        // exists.
        record.target = target->Id();
    }
    if (m_Scene != nullptr) {
        const Time& time = m_Scene->GetTime();
        // These marks let Pass give a new tween no time in the frame or fixed step it was made in.
        // Outside a fixed step the mark is -1, so the next step counts in full.
        record.bornFrame = time.FrameCount();
        record.bornFixedStep = time.InFixedStep() ? m_FixedSteps : -1;
    }
    ++m_Active;
    return Tween(this, slot, generation);
}

// Matches only the tween the handle was made for, not a later one in the same slot. The pointer
// holds only until records are added.
Tweens::Record* Tweens::Find(uint32_t slot, uint32_t generation) {
    if (slot >= m_Records.size()) {
        return nullptr;
    }
    Record& record = m_Records[slot];
    return record.used && record.generation == generation ? &record : nullptr;
}

void Tweens::FixedStep(Scene& scene) {
    m_Scene = &scene;
    Pass(true, scene.GetTime().FixedDeltaTime());
    // Counted after the pass, so tweens made by callbacks during it carry the number of the step
    // still running.
    ++m_FixedSteps;
}

void Tweens::Animate(Scene& scene) {
    m_Scene = &scene;
    Pass(false, 0.0f);
}

void Tweens::Pass(bool fixed, float fixedDelta) {
    const Time& time = m_Scene->GetTime();
    const uint64_t frame = time.FrameCount();
    // While this is set, Release keeps actions alive and slots out of reuse, so a tween can be
    // killed from within its own setter.
    m_Updating = true;
    // Tweens created by callbacks during the pass are visited too, with no time step.
    for (uint32_t slot = 0; slot < m_Records.size(); ++slot) {
        Record& record = m_Records[slot];
        if (!record.used || (record.update == TweenUpdate::Fixed) != fixed) {
            continue;
        }
        // Paused and kept tweens end with their target too.
        if (record.hasTarget && Object::Find(record.target) == nullptr) {
            Release(slot);
            continue;
        }
        // Time does not build up during a pause, and the delay stands still too.
        if (!record.playing) {
            continue;
        }
        double step = 0.0;
        if (fixed) {
            step = record.bornFixedStep == m_FixedSteps ? 0.0 : static_cast<double>(fixedDelta);
        } else if (record.bornFrame != frame) {
            step = static_cast<double>(record.update == TweenUpdate::Real ? time.UnscaledDeltaTime()
                                                                          : time.DeltaTime());
        }
        Advance(slot, step);
    }
    // Cleared before the flush, so a release triggered by freeing an action frees its slot
    // directly.
    m_Updating = false;
    FlushReleased();
}

void Tweens::StartIfNeeded(uint32_t slot) {
    if (m_Records[slot].started) {
        return;
    }
    // Set before the call, so a getter that leads back to this tween does not start it twice.
    m_Records[slot].started = true;
    // The result goes into a local and the record is looked up again afterwards, because a getter
    // may add tweens and move the records.
    const float duration = m_Records[slot].action->Start(m_Records[slot].duration);
    m_Records[slot].duration = std::max(0.0f, duration);
}

// Turns the time since the delay into a cycle and a progress within it. With duration 2 and time
// 3.5, the cycle is 1 and the progress 0.75; a yo-yo plays odd cycles backwards, so it applies
// 0.25. A duration of 0 counts as the end of a cycle.
void Tweens::ApplyAt(Record& record, double time) {
    const double duration = static_cast<double>(record.duration);
    double cycle = 0.0;
    double within = 1.0;
    if (duration > 0.0) {
        cycle = std::floor(time / duration);
        within = (time - cycle * duration) / duration;
    }
    auto progress = static_cast<float>(within);
    if (record.loopType == LoopType::Yoyo && std::fmod(cycle, 2.0) == 1.0) {
        // Reversed before the easing, so the way back retraces the way out as a mirror image.
        progress = 1.0f - progress;
    }
    record.action->Apply(EvaluateEase(record.ease, progress));
}

void Tweens::Advance(uint32_t slot, double step) {
    Record& record = m_Records[slot];
    // The position includes the delay: with delay 1, duration 2 and 3 loops, the tween finishes at
    // position 7. Until the delay is over the action is not started, so no start value is captured
    // yet.
    record.position += step;
    if (record.position < static_cast<double>(record.delay)) {
        return;
    }
    StartIfNeeded(slot);
    // Actions run outside code (getters); they may have added tweens and moved the records.
    Record& started = m_Records[slot];
    const double time = started.position - static_cast<double>(started.delay);
    const double total = static_cast<double>(started.duration) * started.loops;
    // Endless tweens have loops of -1 and thus a total that is not positive; the first test keeps
    // them from finishing. With 0 loops the tween finishes as soon as it starts.
    if (started.loops >= 0 && time >= total) {
        Finish(slot, false);
    } else {
        ApplyAt(started, time);
    }
}

void Tweens::Finish(uint32_t slot, bool discard) {
    // A tween may be completed before its first update or during its delay; it needs its start and
    // end values before the end can be written.
    StartIfNeeded(slot);
    {
        const Record& started = m_Records[slot];
        // A yo-yo with an even number of cycles ends where it began.
        const bool endsAtStart =
            started.loopType == LoopType::Yoyo && started.loops > 0 && started.loops % 2 == 0;
        started.action->Apply(EvaluateEase(started.ease, endsAtStart ? 0.0f : 1.0f));
    }
    // The setter may have added tweens and moved the records.
    Record& record = m_Records[slot];
    record.complete = true;
    record.playing = false;
    const uint32_t generation = record.generation;
    // Taken out of the record first, because Release may clear it and the slot may hold another
    // tween by the time the callback runs.
    std::function<void()> callback = std::move(record.onComplete);
    record.onComplete = nullptr;
    const bool release = discard || record.autoKill;
    if (release) {
        // Released before the callback, so inside it the handle already reads as inactive.
        Release(slot);
    }
    if (callback) {
        callback();
        // A kept tween keeps its callback for the next time it completes.
        if (!release) {
            // The callback may have killed the tween, which the generation reveals, or set a new
            // callback, which must not be overwritten.
            if (Record* kept = Find(slot, generation); kept != nullptr && !kept->onComplete) {
                kept->onComplete = std::move(callback);
            }
        }
    }
}

void Tweens::Release(uint32_t slot) {
    Record& record = m_Records[slot];
    // A second release does nothing, so a slot cannot be listed as free twice.
    if (!record.used) {
        return;
    }
    record.used = false;
    // Makes existing handles to this tween stale at once, even when the freeing itself is put off.
    ++record.generation;
    --m_Active;
    if (m_Updating) {
        // The action may be the one running right now, so it stays alive until FlushReleased.
        m_Released.push_back(slot);
        return;
    }
    record.action.reset();
    record.onComplete = nullptr;
    m_Free.push_back(slot);
}

void Tweens::FlushReleased() {
    // Freeing an action may destroy a callback that releases more; take the list first.
    while (!m_Released.empty()) {
        std::vector<uint32_t> released;
        released.swap(m_Released);
        for (uint32_t slot : released) {
            Record& record = m_Records[slot];
            // Moved into locals that are destroyed at the end of the loop body, after the last use
            // of the record. Their destructors may run code that adds tweens and so reuses the
            // slot or moves the records.
            std::unique_ptr<TweenAction> action = std::move(record.action);
            std::function<void()> callback = std::move(record.onComplete);
            record.onComplete = nullptr;
            m_Free.push_back(slot);
        }
        // The list's storage goes back for the next update's releases.
        released.clear();
        if (m_Released.empty()) {
            m_Released.swap(released);
        }
    }
}

int Tweens::Kill(ObjectId target, bool complete) {
    // Collect first: completion callbacks may start new tweens on the same target, which live
    // on. The list is kept; a kill from a callback collects and ends its own after ours.
    const std::size_t begin = m_Killing.size();
    for (uint32_t slot = 0; slot < m_Records.size(); ++slot) {
        const Record& record = m_Records[slot];
        if (record.used && record.hasTarget && record.target == target) {
            m_Killing.push_back(Tween(this, slot, record.generation));
        }
    }
    const std::size_t end = m_Killing.size();
    for (std::size_t i = begin; i < end; ++i) {
        // Copied and reached by index, because a nested Kill may grow the list and move it. A
        // handle whose tween has ended in the meantime is ignored, yet still counts in the result.
        Tween tween = m_Killing[i];
        tween.Kill(complete);
    }
    // Removes only this call's part: if it holds entries 0 to 2, a nested call adds its own from 3
    // and cuts back to 3.
    m_Killing.resize(begin);
    return static_cast<int>(end - begin);
}

// Collects before killing, as Kill does, so tweens started by completion callbacks live on.
int Tweens::KillAll(bool complete) {
    std::vector<Tween> found;
    for (uint32_t slot = 0; slot < m_Records.size(); ++slot) {
        if (m_Records[slot].used) {
            found.push_back(Tween(this, slot, m_Records[slot].generation));
        }
    }
    for (Tween& tween : found) {
        tween.Kill(complete);
    }
    return static_cast<int>(found.size());
}

// Paused tweens and completed ones that are kept count as well.
bool Tweens::IsTweening(const Object& target) const {
    return std::any_of(m_Records.begin(), m_Records.end(), [&](const Record& record) {
        return record.used && record.hasTarget && record.target == target.Id();
    });
}

// Handle operations.

Tweens::Record* Tweens::RecordOf(const Tween& tween) {
    // A default-constructed handle has no system and finds nothing, which is how the operations
    // below come to ignore it.
    return tween.m_Tweens != nullptr ? tween.m_Tweens->Find(tween.m_Slot, tween.m_Generation)
                                     : nullptr;
}

bool Tween::IsActive() const {
    return Tweens::RecordOf(*this) != nullptr;
}

// Also true while the delay is still running.
bool Tween::IsPlaying() const {
    const auto* record = Tweens::RecordOf(*this);
    return record != nullptr && record->playing;
}

bool Tween::IsComplete() const {
    const auto* record = Tweens::RecordOf(*this);
    return record != nullptr && record->complete;
}

float Tween::Duration() const {
    const auto* record = Tweens::RecordOf(*this);
    return record != nullptr ? record->duration : 0.0f;
}

float Tween::Elapsed() const {
    const auto* record = Tweens::RecordOf(*this);
    if (record == nullptr) {
        return 0.0f;
    }
    // The position includes the delay, so it is negative before the start: delay 1 at position 0.4
    // gives 0, not -0.6.
    return static_cast<float>(std::max(0.0, record->position - static_cast<double>(record->delay)));
}

// Like the other options, returns the handle even when the tween has ended, so a chain of calls
// can go on.
Tween& Tween::SetEase(Ease ease) {
    auto* record = Tweens::RecordOf(*this);
    if (record == nullptr) {
        return *this;
    }
    record->ease = ease;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    auto* record = Tweens::RecordOf(*this);
    if (record == nullptr) {
        return *this;
    }
    record->delay = std::max(0.0f, seconds);
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    auto* record = Tweens::RecordOf(*this);
    if (record == nullptr) {
        return *this;
    }
    // Any negative count becomes -1, the form in which Advance sees an endless tween.
    record->loops = loops < 0 ? -1 : loops;
    record->loopType = type;
    return *this;
}

Tween& Tween::SetUpdate(TweenUpdate update) {
    auto* record = Tweens::RecordOf(*this);
    if (record == nullptr) {
        return *this;
    }
    record->update = update;
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    auto* record = Tweens::RecordOf(*this);
    if (record == nullptr) {
        return *this;
    }
    // The action reads this flag in Start, so changing it after the tween has started has no
    // effect.
    record->action->SetRelative(relative);
    return *this;
}

Tween& Tween::From() {
    auto* record = Tweens::RecordOf(*this);
    if (record == nullptr) {
        return *this;
    }
    // Read in Start as well, so it must be set before the tween starts.
    record->action->SetFrom(true);
    return *this;
}

Tween& Tween::SetAutoKill(bool autoKill) {
    auto* record = Tweens::RecordOf(*this);
    if (record == nullptr) {
        return *this;
    }
    record->autoKill = autoKill;
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    auto* record = Tweens::RecordOf(*this);
    if (record == nullptr) {
        return *this;
    }
    // Replaces a callback set earlier; a tween holds only one.
    record->onComplete = std::move(callback);
    return *this;
}

void Tween::Play() {
    if (auto* record = Tweens::RecordOf(*this)) {
        // A completed tween stays stopped; Restart or Goto has to clear that state first.
        record->playing = !record->complete;
    }
}

void Tween::Pause() {
    if (auto* record = Tweens::RecordOf(*this)) {
        record->playing = false;
    }
}

void Tween::Restart() {
    auto* record = Tweens::RecordOf(*this);
    if (record == nullptr) {
        return;
    }
    record->position = 0.0;
    record->complete = false;
    record->playing = true;
    // With a delay, the target keeps its present value until the delay has passed again. A tween
    // that never started has no start value to write.
    if (record->started && record->delay <= 0.0f) {
        m_Tweens->ApplyAt(*record, 0.0);
    }
}

void Tween::Goto(float seconds, bool play) {
    auto* record = Tweens::RecordOf(*this);
    if (record == nullptr) {
        return;
    }
    // The delay is added so that seconds count from the first cycle: with delay 1, a jump to 0.5
    // sets position 1.5. Negative times go to the start.
    record->position =
        static_cast<double>(record->delay) + std::max(0.0, static_cast<double>(seconds));
    record->complete = false;
    // Set before Advance, because Finish turns playing off again when the jump reaches the end.
    record->playing = play;
    // Jumping is not advancing: the end is reached through the same check an update makes.
    m_Tweens->Advance(m_Slot, 0.0);
}

void Tween::Complete() {
    Kill(true);
}

void Tween::Kill(bool complete) {
    // Finish and Release take a bare slot, which by now may belong to another tween, so the
    // generation has to be checked here.
    if (Tweens::RecordOf(*this) == nullptr) {
        return;
    }
    if (complete) {
        // Passing true discards the tween even if auto-kill is off.
        m_Tweens->Finish(m_Slot, true);
    } else {
        m_Tweens->Release(m_Slot);
    }
}

}  // namespace Engine
