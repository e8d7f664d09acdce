/*
 * Moves a scene object along timed keys. SetKeys puts the keys in time order, which Duration and
 * the search in ApplyPose depend on, and OnCreate sends the configured keys through it. While
 * enabled, the path is joined to the scene's Animators; each Advance moves m_Time, poses the
 * object and, on reaching the end, stops and calls the listeners. Neither Play nor Stop touches
 * m_Time, so playing resumes wherever the last Advance or Seek left it.
 */
#include "engine/animation/CameraPath.hpp"

#include <algorithm>

#include "engine/core/Log.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/tween/Spline.hpp"

namespace Engine {

const FieldList<CameraPathKey>& CameraPathKey::Fields() {
    static const FieldList<CameraPathKey> fields = [] {
        FieldList<CameraPathKey> list;
        list.Field("m_Time", &CameraPathKey::m_Time)
            .Field("m_Position", &CameraPathKey::m_Position)
            .Field("m_Rotation", &CameraPathKey::m_Rotation);
        return list;
    }();
    return fields;
}

// Only the configured members are listed; the current time, the playing flag and the listeners are
// run state and stay out.
const FieldList<CameraPath>& CameraPath::Fields() {
    static const FieldList<CameraPath> fields = [] {
        FieldList<CameraPath> list;
        list.Field("m_Keys", &CameraPath::m_Keys)
            .Field("m_Smooth", &CameraPath::m_Smooth)
            .Field("m_PlayOnStart", &CameraPath::m_PlayOnStart)
            .Field("m_Reversed", &CameraPath::m_Reversed)
            .Field("m_UseRealTime", &CameraPath::m_UseRealTime);
        return list;
    }();
    return fields;
}

void CameraPath::SetKeys(std::vector<CameraPathKey> keys) {
    m_Keys = std::move(keys);
    auto later = [](const CameraPathKey& a, const CameraPathKey& b) { return a.m_Time < b.m_Time; };
    if (auto wrong = std::is_sorted_until(m_Keys.begin(), m_Keys.end(), later);
        wrong != m_Keys.end()) {
        // Names just the first key out of order: times 0, 2, 1 report key 2.
        Log::Error("CameraPath on '" + Owner().Path() + "': key " +
                   std::to_string(wrong - m_Keys.begin()) +
                   " comes before the key ahead of it; the keys are put in time order");
        // Stable, so two keys at the same time, which make a jump, keep their given order.
        std::stable_sort(m_Keys.begin(), m_Keys.end(), later);
    }
    // A shorter path may end before the current time: with a last key at 3, a time of 5 becomes 3.
    // The object keeps its pose until the next Advance or Seek.
    m_Time = std::clamp(m_Time, 0.0f, Duration());
}

// Content sets the keys before the creation step, so they are checked there.
void CameraPath::OnCreate() {
    SetKeys(std::move(m_Keys));
}

void CameraPath::OnEnable() {
    Animators::Of(GetScene()).Join(*this, *this);
}

void CameraPath::OnDisable() {
    if (auto* animators = GetScene().GetSystem<Animators>()) {
        animators->Leave(*this);
    }
}

void CameraPath::OnStart() {
    if (m_PlayOnStart) {
        Play();
    }
}

void CameraPath::Play() {
    m_Playing = true;
    // Advance takes a zero step in this frame, so the starting pose is shown whether Play came
    // before or after the animation step.
    m_HoldFrame = GetScene().GetTime().FrameCount();
}

void CameraPath::Stop() {
    m_Playing = false;
}

// Works while stopped too. It calls no listeners, even when it lands on the end.
void CameraPath::Seek(float time) {
    m_Time = std::clamp(time, 0.0f, Duration());
    ApplyPose();
}

int CameraPath::AddFinishedListener(std::function<void()> listener) {
    m_Listeners.emplace_back(m_NextListener, std::move(listener));
    // Ids run 1, 2, 3 and are not reused after a removal.
    return m_NextListener++;
}

void CameraPath::RemoveFinishedListener(int id) {
    std::erase_if(m_Listeners, [id](const auto& listener) { return listener.first == id; });
}

void CameraPath::Advance(const Time& time) {
    if (!m_Playing) {
        return;
    }
    float step = 0.0f;
    if (time.FrameCount() != m_HoldFrame) {
        step = m_UseRealTime ? time.UnscaledDeltaTime() : time.DeltaTime();
    }
    const float duration = Duration();
    m_Time = std::clamp(m_Time + (m_Reversed ? -step : step), 0.0f, duration);
    ApplyPose();
    // The clamp lands exactly on 0 or the duration, so these comparisons cannot miss the end: 1.9
    // plus a step of 0.2 on a path of 2 gives 2.
    const bool finished = m_Reversed ? m_Time <= 0.0f : m_Time >= duration;
    if (!finished) {
        return;
    }
    // Cleared before the listeners run, so one that calls Play again keeps the path playing.
    m_Playing = false;
    // A listener may start another path or change this one's listeners, so they are called
    // from a copy, in a list kept for the next time.
    m_Calling.assign(m_Listeners.begin(), m_Listeners.end());
    for (const auto& listener : m_Calling) {
        listener.second();
    }
    m_Calling.clear();
}

void CameraPath::ApplyPose() {
    if (m_Keys.empty()) {
        return;
    }
    // Finds the first key strictly later than m_Time. With keys at 0, 1 and 3, a time of 1 gives
    // the key at 3, so the pose starts from the key at 1 with u = 0.
    auto next = std::upper_bound(m_Keys.begin(), m_Keys.end(), m_Time,
                                 [](float t, const CameraPathKey& key) { return t < key.m_Time; });
    Transform& transform = GetTransform();
    // Before the first key, or at and after the last, that key's pose holds. A path with a single
    // key always ends up here.
    if (next == m_Keys.begin() || next == m_Keys.end()) {
        const CameraPathKey& key = next == m_Keys.begin() ? m_Keys.front() : m_Keys.back();
        transform.SetLocalPosition(key.m_Position);
        transform.SetLocalRotation(key.m_Rotation);
        return;
    }
    const auto b = static_cast<std::size_t>(next - m_Keys.begin());
    const std::size_t a = b - 1;
    const CameraPathKey& from = m_Keys[a];
    const CameraPathKey& to = m_Keys[b];
    const float span = to.m_Time - from.m_Time;
    // Between keys at 1 and 3, a time of 1.5 gives u = 0.25.
    const float u = span > 0.0f ? (m_Time - from.m_Time) / span : 1.0f;
    glm::vec3 position = from.m_Position + (to.m_Position - from.m_Position) * u;
    if (m_Smooth) {
        // The ends repeat themselves, so the flight starts and stops on its first and last keys.
        const glm::vec3& before = a > 0 ? m_Keys[a - 1].m_Position : from.m_Position;
        const glm::vec3& after = b + 1 < m_Keys.size() ? m_Keys[b + 1].m_Position : to.m_Position;
        position = CatmullRom(before, from.m_Position, to.m_Position, after, u);
    }
    transform.SetLocalPosition(position);
    transform.SetLocalRotation(glm::slerp(from.m_Rotation, to.m_Rotation, u));
}

}  // namespace Engine
