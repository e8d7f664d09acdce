/*
 * Connects a clip's curves to the objects below a root and plays values and events onto them. The
 * constructor does all the look-ups: each usable curve becomes a track that refers to its object
 * by index into the shared targets. Apply then samples every track at one time, gathering rotation
 * angles per target and writing them last, while FireEvents sends the clip's events to the root.
 * Objects are held through Ref and fetched again on each call, so one that has gone is skipped.
 */
#include "engine/animation/ClipBinding.hpp"

#include <cstring>

#include "engine/core/Log.hpp"
#include "engine/scene/SceneObject.hpp"

namespace Engine {

// m_Clip is declared before m_Unhandled and so is set first, which lets the flags be sized from it
// after the parameter was moved away. The tracks point into the clip's curves, so m_Clip must stay
// held as long as they do.
ClipBinding::ClipBinding(std::shared_ptr<const AnimationClip> clip, SceneObject& root)
    : m_Clip(std::move(clip)), m_Root(&root), m_Unhandled(m_Clip->Events().size(), false) {
    for (const AnimationCurve& curve : m_Clip->Curves()) {
        SceneObject* object = curve.path.empty() ? &root : root.Find(curve.path);
        if (object == nullptr) {
            Log::Error("Animation clip '" + m_Clip->Source() + "': no object at path '" +
                       curve.path + "' below '" + root.Path() + "'");
            continue;
        }
        Track track;
        track.curve = &curve;
        track.builtin = AnimationProperties::ParseBuiltin(curve.property, track.axis);
        if (track.builtin == AnimationProperties::Builtin::None) {
            std::string_view member;
            const PropertyResolver* resolver = AnimationProperties::Find(curve.property, member);
            // Stays as the message when no resolver takes the property; a resolver that fails can
            // put its own reason here.
            std::string error = "unknown property";
            if (resolver != nullptr) {
                track.external = (*resolver)(*object, member, error);
            }
            if (track.external == nullptr) {
                Log::Error("Animation clip '" + m_Clip->Source() + "': property '" +
                           curve.property + "' of '" + object->Path() + "': " + error);
                continue;
            }
        }
        // Reached only once the property is resolved, so a curve that was left out adds no target.
        track.target = TargetOf(*object);
        if (track.builtin == AnimationProperties::Builtin::LocalEulerAngles) {
            m_Targets[track.target].rotated = true;
        }
        m_Tracks.push_back(std::move(track));
    }
}

ClipBinding::~ClipBinding() = default;

// Gives an index rather than a pointer, because adding a later target may move the vector's
// elements. The linear search runs only while the binding is built.
std::size_t ClipBinding::TargetOf(SceneObject& object) {
    for (std::size_t i = 0; i < m_Targets.size(); ++i) {
        if (m_Targets[i].object.Get() == &object) {
            return i;
        }
    }
    m_Targets.push_back({&object});
    return m_Targets.size() - 1;
}

namespace {

// Stricter than ==: 0.0 and -0.0 count as different, which costs no more than one extra write.
template <typename T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

// Works in three passes: fetch the live objects and their angles, sample the tracks, then write
// the rotations.
void ClipBinding::Apply(float time) {
    using Builtin = AnimationProperties::Builtin;
    for (Target& target : m_Targets) {
        target.live = target.object.Get();
        if (target.live != nullptr && target.rotated) {
            const Transform& transform = target.live->GetTransform();
            // The angles are read from the transform only the first time or after something else
            // turned the object. Otherwise the kept ones stand, since a quaternion does not
            // remember them: 350 degrees may read back as -10.
            if (!target.touched || transform.LocalRotation() != target.written) {
                target.euler = transform.LocalEulerAngles();
            }
        }
    }
    for (Track& track : m_Tracks) {
        Target& target = m_Targets[track.target];
        SceneObject* object = target.live;
        if (object == nullptr) {
            continue;
        }
        const float value = track.curve->Evaluate(time);
        Transform& transform = object->GetTransform();
        switch (track.builtin) {
            case Builtin::LocalPosition: {
                // Reads the whole vector and replaces one axis, so axes without a curve keep their
                // current value.
                glm::vec3 position = transform.LocalPosition();
                position[track.axis] = value;
                transform.SetLocalPosition(position);
                break;
            }
            case Builtin::LocalScale: {
                glm::vec3 scale = transform.LocalScale();
                scale[track.axis] = value;
                transform.SetLocalScale(scale);
                break;
            }
            case Builtin::LocalEulerAngles:
                // Only collected here; the last pass turns all the axes into a rotation at once.
                target.euler[track.axis] = value;
                break;
            case Builtin::Active:
                // A value of exactly 0.5 means inactive. SetActive is called only on a change, not
                // on every Apply.
                if (object->ActiveSelf() != (value > 0.5f)) {
                    object->SetActive(value > 0.5f);
                }
                break;
            case Builtin::None:
                // The constructor drops tracks with neither a builtin nor an external binding, so
                // this pointer is set.
                track.external->Write(value);
                break;
        }
    }
    for (Target& target : m_Targets) {
        if (target.live == nullptr || !target.rotated) {
            continue;
        }
        Transform& transform = target.live->GetTransform();
        // The same angles over the same rotation would give the same rotation again.
        if (target.touched && SameBits(target.euler, target.eulerWritten) &&
            SameBits(transform.LocalRotation(), target.written)) {
            continue;
        }
        transform.SetLocalEulerAngles(target.euler);
        // Read back from the transform instead of computed here, so the next comparison sees
        // exactly what the transform stores.
        target.written = transform.LocalRotation();
        target.eulerWritten = target.euler;
        target.touched = true;
    }
}

void ClipBinding::FireEvents(float from, float to, bool includeFrom,
                             const std::function<bool()>& keepGoing) {
    const auto& events = m_Clip->Events();
    for (std::size_t i = 0; i < events.size(); ++i) {
        const AnimationEvent& event = events[i];
        // Leaving out `from` keeps an event from firing twice in adjoining ranges: with (0, 1] and
        // then (1, 2], an event at 1 goes out in the first only. Events are sent in the order the
        // clip holds them.
        const bool after = includeFrom ? event.time >= from : event.time > from;
        if (!after || event.time > to) {
            continue;
        }
        // Fetched again for each event, because a handler may have destroyed the root.
        SceneObject* root = m_Root.Get();
        if (root == nullptr) {
            return;
        }
        // SendMessage stands first in the condition, so an event already reported as unhandled is
        // still sent each time.
        if (!root->SendMessage(event.name, event.argument) && !m_Unhandled[i]) {
            m_Unhandled[i] = true;
            Log::Error("Animation clip '" + m_Clip->Source() + "': no component of '" +
                       root->Path() + "' handles the event '" + event.name + "'");
        }
        if (!keepGoing()) {
            return;
        }
    }
}

}  // namespace Engine
