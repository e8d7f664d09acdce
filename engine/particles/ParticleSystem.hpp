#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/core/Random.hpp"
#include "engine/particles/Gradient.hpp"
#include "engine/particles/MinMaxGradient.hpp"
#include "engine/particles/MinMaxValue.hpp"
#include "engine/particles/Particle.hpp"
#include "engine/particles/ParticleBurst.hpp"
#include "engine/particles/ParticleShape.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Scene.hpp"

namespace Engine {

enum class ParticleSimulationSpace : int {
    // Particles travel with the system's object once emitted.
    Local = 0,
    // Particles stay where they were emitted when the object moves on.
    World = 1,
};

enum class ParticleScalingMode : int {
    // Only the object's own local scale sizes the effect.
    Local = 0,
    // The object's world scale (its parents' included) sizes the effect.
    Hierarchy = 1,
};

// A particle effect simulated on the CPU. The system steps itself in its late per-frame step,
// after gameplay, tasks and tweens have placed its object, with the scaled frame time (so a time
// scale of 0 freezes it). Its particles are plain data for the renderer (Particles()).
//
// Playback: a system is stopped or playing. Play() starts a cycle of Duration() seconds
// (repeated while Looping()); a non-looping system stops emitting at the end of its cycle and
// becomes stopped once its last particle has died. Stop() ends emission at once and leaves the
// particles to live out their lifetimes (or removes them with clear). Deactivating the object
// stops the system and removes its particles; activating it plays it again when PlayOnAwake().
// The "withChildren" variants act on every particle system of the object and its active
// descendants.
//
// Scale: the object's scale (see ParticleScalingMode) scales the emission shape, start speed
// and start size (the largest scale component) of new particles.
// Randomness: each system draws from its own generator, seeded from Seed() (0 takes a seed from
// the shared generator when the system is created), so a seeded run replays exactly.
class ParticleSystem : public Component {
  public:
    // Gravity's pull in metres per second², multiplied by the gravity modifier, along -y.
    static constexpr float kGravity = 9.81f;
    // The shortest cycle; shorter durations are taken as this.
    static constexpr float kMinDuration = 0.05f;

    static const FieldList<ParticleSystem>& Fields();

    // Playback.
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true, bool clear = false);
    // Remove every live particle; playback goes on.
    void Clear(bool withChildren = true);
    // Back to the state the system was made in, as a new copy of its object would start: no
    // particles, stopped, its generator seeded as at its creation (an unseeded one draws its
    // seed from the shared generator again), and playing if it plays on awake. Its settings
    // stay as they are.
    void Renew();
    bool IsPlaying() const { return m_State == State::Playing; }
    // Playing and inside a cycle that emits (always, while looping).
    bool IsEmitting() const;
    bool IsStopped() const { return m_State == State::Stopped; }
    // Playing or still showing particles.
    bool IsAlive(bool withChildren = true) const;
    // Seconds into the current cycle.
    float Time() const { return static_cast<float>(m_Time); }

    std::span<const Particle> Particles() const { return m_Particles; }
    // Move the particles that stay where they were emitted (world space) by the offset, as when
    // the whole world moves back; local-space particles move with their object anyway.
    void ShiftParticles(const glm::vec3& offset);
    std::size_t ParticleCount() const { return m_Particles.size(); }

    // Main settings; they apply to particles emitted from then on.
    float Duration() const { return m_Duration; }
    void SetDuration(float seconds);
    bool Looping() const { return m_Looping; }
    void SetLooping(bool looping) { m_Looping = looping; }
    bool PlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    const MinMaxValue& StartLifetime() const { return m_StartLifetime; }
    void SetStartLifetime(const MinMaxValue& seconds) { m_StartLifetime = seconds; }
    const MinMaxValue& StartSpeed() const { return m_StartSpeed; }
    void SetStartSpeed(const MinMaxValue& speed) { m_StartSpeed = speed; }
    const MinMaxValue& StartSize() const { return m_StartSize; }
    void SetStartSize(const MinMaxValue& size) { m_StartSize = size; }
    // Start colours evaluate their gradients at the point of the cycle the particle is born in.
    const MinMaxGradient& StartColor() const { return m_StartColor; }
    void SetStartColor(const MinMaxGradient& color) { m_StartColor = color; }
    float GravityModifier() const { return m_GravityModifier; }
    void SetGravityModifier(float modifier) { m_GravityModifier = modifier; }
    ParticleSimulationSpace SimulationSpace() const { return m_SimulationSpace; }
    void SetSimulationSpace(ParticleSimulationSpace space) { m_SimulationSpace = space; }
    ParticleScalingMode ScalingMode() const { return m_ScalingMode; }
    void SetScalingMode(ParticleScalingMode mode) { m_ScalingMode = mode; }
    // Emission pauses while this many particles live.
    int MaxParticles() const { return m_MaxParticles; }
    void SetMaxParticles(int count) { m_MaxParticles = count < 0 ? 0 : count; }
    std::uint32_t Seed() const { return m_Seed; }
    // Drawn adding light (flames, sparks) instead of covering what lies behind.
    bool Additive() const { return m_Additive; }
    void SetAdditive(bool additive) { m_Additive = additive; }
    // Restart the system's random sequence from the seed.
    void SetSeed(std::uint32_t seed);
    // For a copy made ahead of need (a pool filled at load): its creation leaves the generator
    // unseeded, and SeedAsMadeNow(), called when the copy is first handed out, seeds it then,
    // drawing from the shared generator what a copy made at that moment would draw. Call
    // DeferSeed before the system is created; SeedAsMadeNow on a system not yet created leaves
    // the seeding to its creation, as for any copy.
    void DeferSeed();
    void SeedAsMadeNow();

    // Emission: particles per second while emitting, plus bursts at points of the cycle.
    float EmissionRate() const { return m_RateOverTime; }
    void SetEmissionRate(float perSecond) { m_RateOverTime = perSecond < 0.0f ? 0.0f : perSecond; }
    const std::vector<ParticleBurst>& Bursts() const { return m_Bursts; }
    void SetBursts(std::vector<ParticleBurst> bursts) { m_Bursts = std::move(bursts); }

    const ParticleShape& Shape() const { return m_Shape; }
    void SetShape(const ParticleShape& shape) { m_Shape = shape; }

    // Multiplies each particle's start colour by this colour at the particle's age ÷ lifetime;
    // with two colours or gradients each particle keeps the one it picked at birth.
    const MinMaxGradient& ColorOverLifetime() const { return m_ColorOverLifetime; }
    void SetColorOverLifetime(const MinMaxGradient& color) { m_ColorOverLifetime = color; }

  protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnLateFrame() override;

  private:
    enum class State { Stopped, Playing };

    // This system, plus, when asked, the systems of its active descendants; the list is kept
    // in m_Family, so asking again takes no heap.
    std::span<ParticleSystem* const> Family(bool withChildren) const;
    void SeedGenerator();
    void Simulate(float deltaTime);
    void CarryWithObject();
    void AgeParticles(float deltaTime);
    void EmitOverStep(float deltaTime);
    // Emit the particles due between two points of the cycle; `stepOffset` is how far into the
    // frame step the segment starts, so particles born early in it have aged by its end.
    void EmitSegment(double from, double to, double stepOffset, float deltaTime);
    void Spawn(float age, double cycleTime);
    glm::mat4 SimulationMatrix() const;
    float CycleLength() const;

    float m_Duration = 5.0f;
    bool m_Looping = true;
    bool m_PlayOnAwake = true;
    MinMaxValue m_StartLifetime{5.0f};
    MinMaxValue m_StartSpeed{5.0f};
    MinMaxValue m_StartSize{1.0f};
    MinMaxGradient m_StartColor;
    float m_GravityModifier = 0.0f;
    ParticleSimulationSpace m_SimulationSpace = ParticleSimulationSpace::Local;
    ParticleScalingMode m_ScalingMode = ParticleScalingMode::Local;
    int m_MaxParticles = 1000;
    std::uint32_t m_Seed = 0;
    // A deferred seed: not yet created, or created and waiting for SeedAsMadeNow.
    enum class DeferredSeed : std::uint8_t { None, BeforeCreation, Waiting };
    DeferredSeed m_DeferredSeed = DeferredSeed::None;
    bool m_Additive = false;
    float m_RateOverTime = 10.0f;
    std::vector<ParticleBurst> m_Bursts;
    ParticleShape m_Shape;
    MinMaxGradient m_ColorOverLifetime;

    State m_State = State::Stopped;
    // Seconds into the cycle and the fraction of a particle owed by the emission rate, in double
    // so that long runs of small steps add up to whole particles on time.
    double m_Time = 0.0;
    double m_RateOwed = 0.0;
    std::vector<Particle> m_Particles;
    mutable std::vector<ParticleSystem*> m_Family;
    Random m_Random;
    // Where the object was when local-space particles were last carried along.
    glm::mat4 m_CarriedMatrix{1.0f};
    bool m_HasCarriedMatrix = false;
};

// The enabled particle systems of a scene, in the order they were enabled, so that the
// renderer finds them every frame without searching the scene.
class ParticleSystems final : public SceneSystem {
  public:
    static ParticleSystems& Of(Scene& scene);
    const std::vector<ParticleSystem*>& Enabled() const { return m_Enabled; }
    // It has no step of its own; it is the renderer's list.
    SystemOrder Order() const override { return SystemOrder::Renderer; }

  private:
    friend class ParticleSystem;
    std::vector<ParticleSystem*> m_Enabled;
};

}  // namespace Engine
