#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/animation/Animators.hpp"
#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"

namespace Engine {

// One pose of a camera path at a moment of it, in the parent's space of the moved object.
struct CameraPathKey {
    float m_Time = 0.0f;
    glm::vec3 m_Position{0.0f};
    // Written as Euler degrees in content.
    glm::quat m_Rotation{1.0f, 0.0f, 0.0f, 0.0f};

    static const FieldList<CameraPathKey>& Fields();
};

// Moves its object along keyed poses (a camera flight): positions straight or smoothly
// (Catmull-Rom) from key to key, rotations turning evenly between keys. Plays forward or
// reversed from where it stands; reaching the end (the start, when reversed) stops it and
// tells the finished listeners. Advances in the animation step on scaled time (or real time),
// from the frame after Play.
class CameraPath final : public Component, public Animated {
  public:
    static const FieldList<CameraPath>& Fields();

    // Keys in ascending time order; the path lasts until the last key's time.
    void SetKeys(std::vector<CameraPathKey> keys);
    const std::vector<CameraPathKey>& Keys() const { return m_Keys; }
    float Duration() const { return m_Keys.empty() ? 0.0f : m_Keys.back().m_Time; }

    void Play();
    void Stop();
    bool IsPlaying() const { return m_Playing; }
    void SetReversed(bool reversed) { m_Reversed = reversed; }
    bool Reversed() const { return m_Reversed; }
    // Go to a time of the path and take its pose there; playing goes on from it.
    void Seek(float time);
    void SeekToStart() { Seek(0.0f); }
    void SeekToEnd() { Seek(Duration()); }
    float CurrentTime() const { return m_Time; }

    // Called each time the path finishes playing; returns an id for removing the listener.
    int AddFinishedListener(std::function<void()> listener);
    void RemoveFinishedListener(int id);

    void Advance(const Time& time) override;

  protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;

  private:
    void ApplyPose();

    // Configured.
    std::vector<CameraPathKey> m_Keys;
    bool m_Smooth = false;
    bool m_PlayOnStart = false;
    bool m_Reversed = false;
    bool m_UseRealTime = false;

    float m_Time = 0.0f;
    bool m_Playing = false;
    uint64_t m_HoldFrame = 0;
    std::vector<std::pair<int, std::function<void()>>> m_Listeners;
    std::vector<std::pair<int, std::function<void()>>> m_Calling;
    int m_NextListener = 1;
};

}  // namespace Engine
