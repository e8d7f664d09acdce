#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/BlockPool.hpp"
#include "engine/tween/Ease.hpp"

namespace Engine {

class Tweens;

// What a tween does after a cycle: start the cycle again, or play it backwards (yo-yo).
enum class LoopType : uint8_t { Restart, Yoyo };

// Which clock moves a tween: scaled time (stops while the time scale is 0), real time (runs on
// while the game is paused) or the fixed steps of the physics world (0.02 s each).
enum class TweenUpdate : uint8_t { Scaled, Real, Fixed };

// What a tween changes. Start() runs when the tween starts (after its delay) and captures the
// start value; Apply() writes the value at an eased progress (0 start, 1 end; easings that
// overshoot pass values outside [0, 1]).
class TweenAction {
  public:
    virtual ~TweenAction() = default;
    // Actions come from the block pool: tweens start and end all through play.
    static void* operator new(std::size_t size) { return BlockPool::Take(size); }
    static void operator delete(void* action, std::size_t size) noexcept {
        BlockPool::Give(action, size);
    }
    // Capture the start; returns the cycle duration, which an action may derive (a path walked
    // at a speed) from the given one.
    virtual float Start(float duration) = 0;
    virtual void Apply(float progress) = 0;

    // End values given as offsets from the start value.
    void SetRelative(bool relative) { m_Relative = relative; }
    // Play from the given value to the current one instead of the other way round.
    void SetFrom(bool from) { m_From = from; }

  protected:
    bool m_Relative = false;
    bool m_From = false;
};

// How a value type is blended and offset. The ends are exact: progress 0 gives the start value
// and progress 1 the end value, bit for bit.
template <class T>
struct TweenValue {
    static T Blend(const T& a, const T& b, float p) {
        if (p == 0.0f) {
            return a;
        }
        if (p == 1.0f) {
            return b;
        }
        return a + (b - a) * p;
    }
    static T Offset(const T& start, const T& offset) { return start + offset; }
};

template <>
struct TweenValue<double> {
    static double Blend(double a, double b, float p) {
        if (p == 0.0f) {
            return a;
        }
        if (p == 1.0f) {
            return b;
        }
        return a + (b - a) * static_cast<double>(p);
    }
    static double Offset(double start, double offset) { return start + offset; }
};

// Whole numbers (coin counters) move through the nearest whole value.
template <>
struct TweenValue<int64_t> {
    static int64_t Blend(int64_t a, int64_t b, float p) {
        if (p == 0.0f) {
            return a;
        }
        if (p == 1.0f) {
            return b;
        }
        const double span = static_cast<double>(b) - static_cast<double>(a);
        return a + static_cast<int64_t>(std::llround(span * static_cast<double>(p)));
    }
    static int64_t Offset(int64_t start, int64_t offset) { return start + offset; }
};

// Rotations turn along the shorter arc; an offset turns further about the object's own axes.
template <>
struct TweenValue<glm::quat> {
    static glm::quat Blend(const glm::quat& a, const glm::quat& b, float p) {
        if (p == 0.0f) {
            return a;
        }
        if (p == 1.0f) {
            return b;
        }
        return glm::slerp(a, b, p);
    }
    static glm::quat Offset(const glm::quat& start, const glm::quat& offset) {
        return start * offset;
    }
};

// A value read through a getter when the tween starts and written through a setter each update.
template <class T>
class ValueAction final : public TweenAction {
  public:
    ValueAction(std::function<T()> getter, std::function<void(const T&)> setter, T end)
        : m_Getter(std::move(getter)), m_Setter(std::move(setter)), m_End(std::move(end)) {}

    float Start(float duration) override {
        T current = m_Getter();
        T end = m_Relative ? TweenValue<T>::Offset(current, m_End) : m_End;
        m_A = m_From ? end : current;
        m_B = m_From ? current : end;
        return duration;
    }
    void Apply(float progress) override { m_Setter(TweenValue<T>::Blend(m_A, m_B, progress)); }

  private:
    std::function<T()> m_Getter;
    std::function<void(const T&)> m_Setter;
    T m_End;
    T m_A{};
    T m_B{};
};

// A handle to one tween of a Tweens system. Options are set right after creating the tween
// (they chain); the tween starts at the system's next update, so the start value is the one
// the target has then. A handle whose tween has ended (completed and auto-killed, killed, or
// its target destroyed) reads as inactive and ignores every call. Handles must not outlive the
// scene whose system made them.
class Tween {
  public:
    Tween() = default;

    // The tween still exists (it may be paused or complete but kept).
    bool IsActive() const;
    bool IsPlaying() const;
    bool IsComplete() const;
    // Length of one cycle in seconds (for a speed-based path, known once it has started).
    float Duration() const;
    // Seconds played since the delay ended, over all cycles.
    float Elapsed() const;

    // OutQuad unless set (kDefaultEase).
    Tween& SetEase(Ease ease);
    // Seconds to wait, on the tween's own clock, before starting.
    Tween& SetDelay(float seconds);
    // Number of cycles in all (1 by default; -1 repeats forever). In a yo-yo, each way is a cycle.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    Tween& SetUpdate(TweenUpdate update);
    // End value as an offset from the start value (position, rotation, scale and value tweens).
    Tween& SetRelative(bool relative = true);
    // Go from the given value to the current one (position, rotation, scale and value tweens).
    Tween& From();
    // Whether the tween is discarded when it completes (true by default). A kept tween can be
    // restarted and sent to a time again.
    Tween& SetAutoKill(bool autoKill);
    // Called once when the tween completes (also when it is killed with completion).
    Tween& OnComplete(std::function<void()> callback);

    void Play();
    void Pause();
    // Back to the beginning (delay included) with the start values captured the first time.
    void Restart();
    // Jump to a time after the delay and write the value there; reaching the end completes it.
    void Goto(float seconds, bool play = false);
    // Write the end value, call the completion callback and discard the tween.
    void Complete();
    // Discard the tween, first completing it when asked.
    void Kill(bool complete = false);

  private:
    friend class Tweens;
    Tween(Tweens* tweens, uint32_t slot, uint32_t generation)
        : m_Tweens(tweens), m_Slot(slot), m_Generation(generation) {}

    Tweens* m_Tweens = nullptr;
    uint32_t m_Slot = 0;
    uint32_t m_Generation = 0;
};

}  // namespace Engine
