/*
 * Shakes cameras through their view matrices. Requests go through StartShakes, which starts one
 * DoShake_Internal task per camera. Each task updates its own ShakeState in the camera's entry and
 * recomputes the entry's mean offset and rotation, from which OnLateFrame builds the matrix. The
 * tasks share the entries, the spare states and the m_Shaking and m_Cancelling flags without
 * locks. Entries and states sit in std::list because suspended tasks hold references and iterators
 * into them, which a growing vector would break.
 */
#include "framework/camera/CameraShake.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/assets/Assets.hpp"
#include "engine/core/Random.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/scene/Transform.hpp"
#include "framework/core/Log.hpp"

namespace QuorvelFramework::Runtime {

namespace {
constexpr double kTwoPi = 6.2831855;
constexpr const char* kDatabasePath = "Database/CameraShakeDatabase";
// Shakes start as often as once a frame (a held propeller, a push) and each lasts a fraction of
// a second; room for this many at once is made before play.
constexpr std::size_t kShakesAtOnce = 32;

bool IsZero(const glm::vec3& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}
}  // namespace

const Engine::FieldList<CameraShake>& CameraShake::Fields() {
    static const auto fields =
        Engine::FieldList<CameraShake>().Field("cameras", &CameraShake::cameras);
    return fields;
}

int CameraShake::Event::Subscribe(std::function<void()> callback) {
    // Ids count up from 1, so the id of a removed callback is not given to a later subscriber.
    m_Callbacks.emplace_back(m_NextId, std::move(callback));
    return m_NextId++;
}

void CameraShake::Event::Unsubscribe(int id) {
    std::erase_if(m_Callbacks, [id](const auto& entry) { return entry.first == id; });
}

void CameraShake::Event::Fire() const {
    // A copy: a callback may unsubscribe itself.
    const auto callbacks = m_Callbacks;
    // Because the loop walks the copy, a callback removed by an earlier one still runs this time,
    // and one added during the round waits for the next Fire.
    for (const auto& [id, callback] : callbacks) {
        if (callback) {
            callback();
        }
    }
}

void CameraShake::OnEnable() {
    // Dead references go first, so a list holding nothing else counts as empty and gets the
    // fallback cameras below.
    std::erase_if(cameras, [](const Engine::Ref<Engine::Camera>& camera) { return !camera; });
    if (cameras.empty()) {
        if (auto* own = Owner().GetComponent<Engine::Camera>()) {
            cameras.emplace_back(own);
        }
    }
    if (cameras.empty()) {
        if (Engine::Camera* main = Engine::Camera::Main()) {
            cameras.emplace_back(main);
        }
    }
    if (cameras.empty()) {
        Log::Error("Camera Shake: No cameras assigned in the inspector!");
    }
}

void CameraShake::OnStart() {
    m_Shaking = false;
    m_Cancelling = false;
    // ShakeMatrix scales by vOne, so this flips the z axis of the view: with no offset or
    // rotation, a point at local z = 5 lands at view z = -5.
    vOne.z = -1.0f;
    if (auto json = Engine::Assets::LoadJson(kDatabasePath)) {
        // The asset is read into a separate object and kept only when the whole read succeeds.
        // After a failure m_Database stays as it was, and Shake reports an error while it is null.
        auto database = std::make_shared<CameraShakeDatabase>();
        std::string error;
        if (CameraShakeDatabase::Fields().Read(*database, *json, Engine::FieldContext{}, error)) {
            m_Database = std::move(database);
        } else {
            Log::Error("Data asset {0} is not a CameraShakeDatabase: {1}", kDatabasePath, error);
        }
    }
    MakeRoomForShakes();
}

void CameraShake::MakeRoomForShakes() {
    for (const Engine::Ref<Engine::Camera>& camera : cameras) {
        EntryOf(camera);
    }
    while (m_SpareStates.size() < kShakesAtOnce) {
        m_SpareStates.emplace_back(glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
    // Shake tasks made and dropped before they run: their frames wait in the block pool for
    // the shakes to come.
    std::vector<Engine::Task> frames;
    // The frames must all be alive together. If each task were dropped before the next was made,
    // one block could serve them all and only that one would be left waiting.
    frames.reserve(kShakesAtOnce);
    for (std::size_t i = 0; i < kShakesAtOnce; ++i) {
        frames.push_back(DoShake_Internal({}, glm::vec3(0.0f), ShakeCameraConfig{}, {}));
    }
}

void CameraShake::Shake(int config) {
    if (m_Database == nullptr || config < 0 ||
        static_cast<std::size_t>(config) >= m_Database->Configs.size()) {
        Log::Error("Camera shake: the database has no configuration {0}.", config);
        return;
    }
    // The copy stays in shakeConfig even when the component is switched off, so a later DoShake
    // without its own numbers uses this configuration.
    shakeConfig = m_Database->Configs[static_cast<std::size_t>(config)];
    DoShake();
}

void CameraShake::ShakeOnImpact(float amount) {
    CameraShakeRequest request;
    request.shakeAmount = glm::vec3(amount);
    ShakeWith(request);
}

void CameraShake::ShakeWith(const CameraShakeRequest& request) {
    shakeConfig =
        ShakeCameraConfig{request.numberOfShakes, request.shakeAmount, request.rotationAmount,
                          request.speed,          request.decay,       request.multiplyByTimeScale};
    DoShake();
}

void CameraShake::DoShake() {
    if (!m_SwitchedOn) {
        return;
    }
    StartShakes(shakeConfig, {});
}

void CameraShake::DoShake(std::function<void()> callback) {
    StartShakes(shakeConfig, std::move(callback));
}

void CameraShake::DoShake(std::int32_t numberOfShakes, const glm::vec3& shakeAmount,
                          const glm::vec3& rotationAmount, std::int32_t speed, float decay,
                          bool multiplyByTimeScale, std::function<void()> callback) {
    StartShakes(ShakeCameraConfig{numberOfShakes, shakeAmount, rotationAmount, speed,
                                  static_cast<double>(decay), multiplyByTimeScale},
                std::move(callback));
}

// The cameras share one seed, so they swing in the same directions. Each task gets its own copy of
// the callback: with two live cameras it is called once for each, and with an inactive object or
// no live camera it is not called.
void CameraShake::StartShakes(const ShakeCameraConfig& config, std::function<void()> callback) {
    if (!Owner().ActiveInHierarchy()) {
        return;
    }
    const glm::vec3 seed = RandomInsideUnitSphere();
    for (const Engine::Ref<Engine::Camera>& camera : cameras) {
        if (camera) {
            StartTask(DoShake_Internal(camera, seed, config, callback));
        }
    }
}

glm::vec3 CameraShake::RandomInsideUnitSphere() {
    // From the shared seeded generator, so a seeded round shakes the same way every time.
    Engine::Random& random = Engine::Random::Shared();
    // Draws points in the cube from -1 to 1 until one lies inside the sphere, which keeps the
    // choice uniform. The point (0.9, 0.9, 0) has a squared length of 1.62 and is drawn again;
    // about half of the draws are kept.
    for (;;) {
        // One draw a statement, z first: the order of a call's arguments is each compiler's own.
        glm::vec3 point;
        point.z = random.Range(-1.0f, 1.0f);
        point.y = random.Range(-1.0f, 1.0f);
        point.x = random.Range(-1.0f, 1.0f);
        if (glm::dot(point, point) <= 1.0f) {
            return point;
        }
    }
}

// Finds the camera's entry or appends a new one. The returned reference stays valid when more
// entries are added, which DoShake_Internal relies on across its waits.
CameraShake::CameraEntry& CameraShake::EntryOf(const Engine::Ref<Engine::Camera>& camera) {
    for (CameraEntry& entry : m_Entries) {
        if (entry.camera == camera) {
            return entry;
        }
    }
    m_Entries.push_back(
        CameraEntry{camera, {}, 0, false, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)});
    return m_Entries.back();
}

glm::quat CameraShake::GetAvgRotation(const std::list<ShakeState>& states) {
    glm::quat sum(0.0f, 0.0f, 0.0f, 0.0f);
    for (const ShakeState& state : states) {
        const glm::quat& q = state.shakeRotation;
        // q and -q are the same rotation, so each one is added with the sign that agrees with the
        // sum; otherwise equal rotations could cancel out. The first always meets a zero sum and
        // is subtracted, giving -q, which still means the same turn.
        if (glm::dot(q, sum) > 0.0f) {
            sum = glm::quat(sum.w + q.w, sum.x + q.x, sum.y + q.y, sum.z + q.z);
        } else {
            sum = glm::quat(sum.w - q.w, sum.x - q.x, sum.y - q.y, sum.z - q.z);
        }
    }
    const float length = std::sqrt(glm::dot(sum, sum));
    if (length > 0.0001f) {
        return glm::quat(sum.w / length, sum.x / length, sum.y / length, sum.z / length);
    }
    return states.empty() ? glm::quat(1.0f, 0.0f, 0.0f, 0.0f) : states.front().shakeRotation;
}

glm::mat4 CameraShake::ShakeMatrix(const glm::vec3& offset, const glm::quat& rotation) const {
    // Read from right to left: flip z, then turn, then shift.
    return glm::translate(glm::mat4(1.0f), offset) * glm::mat4_cast(rotation) *
           glm::scale(glm::mat4(1.0f), vOne);
}

Engine::Task CameraShake::DoShake_Internal(Engine::Ref<Engine::Camera> cam, glm::vec3 seed,
                                           ShakeCameraConfig config,
                                           std::function<void()> callback) {
    // During a blend the shake waits a single frame, not until the blend is over.
    if (m_Cancelling) {
        co_await Engine::WaitNextFrame{};
    }
    // The seed only chooses a sign for each axis: (0.7, 0.2, -0.3) gives 1, -1, -1.
    const float mod1 = seed.x > 0.5f ? 1.0f : -1.0f;
    const float mod2 = seed.y > 0.5f ? 1.0f : -1.0f;
    const float mod3 = seed.z > 0.5f ? 1.0f : -1.0f;
    // The flag stays set during a blend, so a shake that begins then does not fire
    // cameraShakeStarted.
    if (!m_Shaking) {
        m_Shaking = true;
        cameraShakeStarted.Fire();
    }
    CameraEntry& entry = EntryOf(cam);
    entry.shakeCount += 1;

    const Engine::Time& time = GetScene().GetTime();
    std::int32_t remaining = config.numberOfShakes;
    float strength = 1.0f;
    double startTime = time.TimeSinceStartPrecise();
    // Read once at the start: a time scale of 0.5 halves this shake's swing to its end, even if
    // the scale changes meanwhile.
    const float scale = config.multiplyByTimeScale ? time.TimeScale() : 1.0f;
    const float decay = static_cast<float>(std::clamp(config.decay, 0.0, 1.0));
    Engine::Camera* camera = cam.Get();
    const Engine::Transform& pose = camera->GetTransform();
    if (m_SpareStates.empty()) {
        entry.states.emplace_back(pose.Position(), pose.Rotation());
    } else {
        entry.states.splice(entry.states.end(), m_SpareStates, m_SpareStates.begin());
        // The constructor also copies the camera's pose into the shake's share. No co_await may
        // come between here and the loop's first step, or another shake's mean would take that
        // pose for an offset.
        entry.states.back() = ShakeState(pose.Position(), pose.Rotation());
    }
    // This iterator stays good while other shakes add and retire their own nodes.
    const auto state = std::prev(entry.states.end());
    const bool moves = !IsZero(config.rotationAmount) || !IsZero(config.shakeAmount);

    while (cam) {
        // A shake that moves also ends once it is too weak to see: with decay 0.5 its strength
        // after ten cycles is about 0.00098, below minShakeValue. One with zero amounts has only
        // its cycles to count, so it works as a timer for the callback.
        if (remaining <= 0 || (moves && strength <= minShakeValue)) {
            break;
        }
        const double a = (time.TimeSinceStartPrecise() - startTime) * config.speed;
        const float s = static_cast<float>(std::sin(a));
        const float c = static_cast<float>(std::cos(a));
        const float k = strength * scale;
        // Sine on x and z but cosine on y puts the axes out of step, so the path is a loop instead
        // of a line. The rotation below swaps the two.
        state->shakePosition =
            glm::vec3(s * mod1 * config.shakeAmount.x * k, c * mod2 * config.shakeAmount.y * k,
                      s * mod3 * config.shakeAmount.z * k);
        state->shakeRotation = Engine::EulerToQuaternion(glm::vec3(
            c * mod1 * config.rotationAmount.x * k, s * mod2 * config.rotationAmount.y * k,
            c * mod3 * config.rotationAmount.z * k));
        glm::vec3 sum(0.0f);
        for (const ShakeState& each : entry.states) {
            // Subtracted because the offset goes into the view: a camera moved 0.1 to the right
            // sees the world 0.1 to the left.
            sum -= each.shakePosition;
        }
        // A mean, so overlapping shakes don't add up: shares of 0.2 and 0.4 give 0.3 in size. This
        // task's own state keeps the count above zero.
        entry.offset = sum / static_cast<float>(entry.states.size());
        entry.rotation = GetAvgRotation(entry.states);
        entry.overriding = true;
        // At speed 100 and 60 frames a second, a grows by about 1.67 a frame and passes a full
        // turn on the fourth. The next cycle is timed from this frame, so the overshoot is
        // dropped.
        if (a > kTwoPi) {
            startTime = time.TimeSinceStartPrecise();
            strength *= 1.0f - decay;
            --remaining;
        }
        co_await Engine::WaitNextFrame{};
    }

    entry.shakeCount -= 1;
    if (entry.shakeCount != 0) {
        // Only this task's node leaves while others still run. The last task retires nothing
        // itself, because ResetState moves the whole list.
        Retire(entry.states, state);
    } else {
        m_Shaking = false;
        ResetState(entry);
        allCameraShakesCompleted.Fire();
    }
    if (callback) {
        callback();
    }
}

void CameraShake::ResetState(CameraEntry& entry) {
    if (Engine::Camera* camera = entry.camera.Get()) {
        camera->ResetWorldToCameraMatrix();
    }
    // Without this, OnLateFrame would write the shaken matrix again in the next late step.
    entry.overriding = false;
    RetireAll(entry.states);
}

void CameraShake::Retire(std::list<ShakeState>& states, std::list<ShakeState>::iterator state) {
    m_SpareStates.splice(m_SpareStates.end(), states, state);
}

void CameraShake::RetireAll(std::list<ShakeState>& states) {
    m_SpareStates.splice(m_SpareStates.end(), states);
}

void CameraShake::OnLateFrame() {
    for (CameraEntry& entry : m_Entries) {
        Engine::Camera* camera = entry.camera.Get();
        if (entry.overriding && camera != nullptr) {
            camera->SetWorldToCameraMatrix(ShakeMatrix(entry.offset, entry.rotation) *
                                           camera->GetTransform().WorldToLocal());
        }
    }
}

void CameraShake::DoCancelShake() {
    if (!m_Shaking || m_Cancelling) {
        return;
    }
    m_Shaking = false;
    StopAllTasks();
    for (CameraEntry& entry : m_Entries) {
        // The stopped tasks don't reach their own decrement, so the count is cleared here.
        entry.shakeCount = 0;
        ResetState(entry);
    }
}

void CameraShake::DoCancelShake(float time) {
    if (!m_Shaking || m_Cancelling) {
        return;
    }
    // The order matters: stopping the tasks after starting SmoothCancel would stop the blend too.
    StopAllTasks();
    StartTask(SmoothCancel(time));
}

Engine::Task CameraShake::SmoothCancel(float time) {
    // Each camera's shake as it stands, blended back to none.
    struct Cached {
        CameraEntry* entry;
        glm::vec3 offset;
        glm::quat rotation;
    };
    std::vector<Cached> cache;
    for (CameraEntry& entry : m_Entries) {
        cache.push_back({&entry, entry.offset, entry.rotation});
        entry.shakeCount = 0;
        RetireAll(entry.states);
    }
    m_Cancelling = true;
    float elapsed = 0.0f;
    // The blend is linear in time: at 0.25 of 0.5 seconds, t is 0.5 and half the offset is left. A
    // time of zero or less skips the loop, and with it the division, and the view goes back at
    // once.
    while (elapsed < time) {
        const float t = elapsed / time;
        for (Cached& cached : cache) {
            cached.entry->offset = glm::mix(cached.offset, glm::vec3(0.0f), t);
            cached.entry->rotation =
                glm::slerp(cached.rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), t);
        }
        elapsed += GetScene().GetTime().DeltaTime();
        co_await Engine::WaitNextFrame{};
    }
    // Only the view goes back: a shake asked for during the blend has started by now, and its
    // task still owns its entry in the camera's states, so the component still shakes.
    bool running = false;
    for (CameraEntry& entry : m_Entries) {
        if (Engine::Camera* camera = entry.camera.Get()) {
            camera->ResetWorldToCameraMatrix();
        }
        // A shake still running sets this again on its next step.
        entry.overriding = false;
        running = running || entry.shakeCount > 0;
    }
    m_Shaking = running;
    m_Cancelling = false;
}

}  // namespace QuorvelFramework::Runtime
