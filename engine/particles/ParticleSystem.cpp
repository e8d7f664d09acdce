/*
 * Steps a particle effect once a frame: OnLateFrame calls Simulate, which carries local-space
 * particles along with the object, ages them, then emits new ones. EmitOverStep cuts the frame
 * step at cycle ends, EmitSegment works out the birth times within each piece, and Spawn draws the
 * particle's properties. m_Time and m_RateOwed keep the cycle position and the unpaid fraction of
 * a particle between frames. A seeded run depends on the order of draws from m_Random, so moving
 * one draw past another changes the effect.
 */
#include "engine/particles/ParticleSystem.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"

namespace Engine {

namespace {
// Lets a run of float frame steps owe a whole particle when it should, despite rounding.
constexpr double kRateTolerance = 1e-6;
}  // namespace

const FieldList<ParticleSystem>& ParticleSystem::Fields() {
    using P = ParticleSystem;
    static const FieldList<P> fields = FieldList<P>()
                                           .Field("m_Duration", &P::m_Duration)
                                           .Field("m_Looping", &P::m_Looping)
                                           .Field("m_PlayOnAwake", &P::m_PlayOnAwake)
                                           .Field("m_StartLifetime", &P::m_StartLifetime)
                                           .Field("m_StartSpeed", &P::m_StartSpeed)
                                           .Field("m_StartSize", &P::m_StartSize)
                                           .Field("m_StartColor", &P::m_StartColor)
                                           .Field("m_GravityModifier", &P::m_GravityModifier)
                                           .Field("m_SimulationSpace", &P::m_SimulationSpace)
                                           .Field("m_ScalingMode", &P::m_ScalingMode)
                                           .Field("m_MaxParticles", &P::m_MaxParticles)
                                           .Field("m_Seed", &P::m_Seed)
                                           .Field("m_Additive", &P::m_Additive)
                                           .Field("m_RateOverTime", &P::m_RateOverTime)
                                           .Field("m_Bursts", &P::m_Bursts)
                                           .Field("m_Shape", &P::m_Shape)
                                           .Field("m_ColorOverLifetime", &P::m_ColorOverLifetime);
    return fields;
}

void ParticleSystem::SetDuration(float seconds) {
    m_Duration = std::max(seconds, kMinDuration);
}

void ParticleSystem::SetSeed(std::uint32_t seed) {
    m_Seed = seed;
    m_Random.SetSeed(seed);
}

// The span views m_Family, so it holds only until the next Family call on this system. With the
// owner inactive in the hierarchy, the list is this system alone, whatever withChildren says.
std::span<ParticleSystem* const> ParticleSystem::Family(bool withChildren) const {
    if (withChildren && Owner().ActiveInHierarchy()) {
        Owner().GetComponentsInChildren(m_Family);
    } else {
        m_Family.assign(1, const_cast<ParticleSystem*>(this));
    }
    return m_Family;
}

void ParticleSystem::Play(bool withChildren) {
    for (ParticleSystem* system : Family(withChildren)) {
        // A system already playing is left alone, so a repeated Play does not restart its cycle.
        if (system->m_State == State::Stopped) {
            system->m_State = State::Playing;
            system->m_Time = 0.0;
            system->m_RateOwed = 0.0;
        }
    }
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
    for (ParticleSystem* system : Family(withChildren)) {
        system->m_State = State::Stopped;
        system->m_Time = 0.0;
        system->m_RateOwed = 0.0;
        if (clear) {
            system->m_Particles.clear();
        }
    }
}

void ParticleSystem::Clear(bool withChildren) {
    for (ParticleSystem* system : Family(withChildren)) {
        system->m_Particles.clear();
    }
}

// A non-looping system has m_Time held at the cycle length once its cycle is over, so this turns
// false while the state stays Playing for the remaining particles.
bool ParticleSystem::IsEmitting() const {
    return m_State == State::Playing && (m_Looping || m_Time < static_cast<double>(CycleLength()));
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    const auto family = Family(withChildren);
    return std::any_of(family.begin(), family.end(), [](const ParticleSystem* system) {
        return system->IsPlaying() || !system->m_Particles.empty();
    });
}

void ParticleSystem::Renew() {
    Stop(false, true);
    m_HasCarriedMatrix = false;
    // The generator is seeded right here, so a later SeedAsMadeNow must not seed it again and take
    // another number from the shared generator.
    m_DeferredSeed = DeferredSeed::None;
    SeedGenerator();
    if (m_PlayOnAwake && IsActiveAndEnabled()) {
        Play(false);
    }
}

void ParticleSystem::SeedGenerator() {
    m_Random.SetSeed(m_Seed != 0 ? m_Seed : Random::Shared().NextUInt());
}

void ParticleSystem::DeferSeed() {
    m_DeferredSeed = DeferredSeed::BeforeCreation;
}

// Seeds only a system whose OnCreate ran with the seed deferred. Before creation, going back to
// None makes OnCreate seed as usual; a second call changes nothing.
void ParticleSystem::SeedAsMadeNow() {
    if (m_DeferredSeed == DeferredSeed::Waiting) {
        SeedGenerator();
    }
    m_DeferredSeed = DeferredSeed::None;
}

void ParticleSystem::OnCreate() {
    if (m_DeferredSeed == DeferredSeed::BeforeCreation) {
        m_DeferredSeed = DeferredSeed::Waiting;
    } else {
        SeedGenerator();
    }
    // The object is complete now: the family list gets room for every system below it, so
    // asking for the family in play takes no heap.
    Owner().GetComponentsInChildren(m_Family, true);
}

// Adds the list to the scene on first use. OnDisable looks it up with GetSystem instead, so
// disabling never creates one.
ParticleSystems& ParticleSystems::Of(Scene& scene) {
    if (ParticleSystems* systems = scene.GetSystem<ParticleSystems>(); systems != nullptr) {
        return *systems;
    }
    return scene.AddSystem<ParticleSystems>();
}

void ParticleSystem::OnEnable() {
    ParticleSystems::Of(GetScene()).m_Enabled.push_back(this);
    // Room for the most particles there can be, once, instead of growing while it plays.
    if (m_Particles.capacity() == 0) {
        m_Particles.reserve(static_cast<std::size_t>(std::max(m_MaxParticles, 0)));
    }
    if (m_PlayOnAwake) {
        Play(false);
    }
}

void ParticleSystem::OnDisable() {
    if (ParticleSystems* systems = GetScene().GetSystem<ParticleSystems>(); systems != nullptr) {
        std::erase(systems->m_Enabled, this);
    }
    Stop(false, true);
    m_HasCarriedMatrix = false;
}

void ParticleSystem::OnLateFrame() {
    Simulate(GetScene().GetTime().DeltaTime());
}

float ParticleSystem::CycleLength() const {
    // Content can set m_Duration without going through SetDuration, so the floor is applied here
    // too. A cycle of 0 would keep EmitOverStep looping without using up any of its step.
    return std::max(m_Duration, kMinDuration);
}

glm::mat4 ParticleSystem::SimulationMatrix() const {
    const Transform& transform = GetTransform();
    glm::vec3 scale = m_ScalingMode == ParticleScalingMode::Hierarchy ? transform.LossyScale()
                                                                      : transform.LocalScale();
    // Points are scaled, then turned, then moved. The scaling mode changes only the scale factor,
    // so position and rotation are the same in both modes.
    return glm::translate(glm::mat4(1.0f), transform.Position()) *
           glm::mat4_cast(transform.Rotation()) * glm::scale(glm::mat4(1.0f), scale);
}

void ParticleSystem::Simulate(float deltaTime) {
    if (deltaTime <= 0.0f) {
        return;
    }
    // Carrying comes first, while the particles are still where the last step left them. Ageing
    // comes before emission because Spawn already advances a new particle by its own share of the
    // step; the other way round it would age twice.
    CarryWithObject();
    AgeParticles(deltaTime);
    if (IsEmitting()) {
        EmitOverStep(deltaTime);
    }
    // Checked after emission, so particles born in the last piece of the cycle keep the system
    // playing until they die.
    if (m_State == State::Playing && !IsEmitting() && m_Particles.empty()) {
        m_State = State::Stopped;
        m_Time = 0.0;
    }
}

void ParticleSystem::ShiftParticles(const glm::vec3& offset) {
    if (m_SimulationSpace != ParticleSimulationSpace::World) {
        return;
    }
    for (Particle& particle : m_Particles) {
        particle.position += offset;
    }
}

void ParticleSystem::CarryWithObject() {
    if (m_SimulationSpace != ParticleSimulationSpace::Local) {
        // Forgetting the matrix means a switch back to local space starts from where the object is
        // then, not with a jump over all it moved meanwhile.
        m_HasCarriedMatrix = false;
        return;
    }
    glm::mat4 current = SimulationMatrix();
    if (m_HasCarriedMatrix && current != m_CarriedMatrix && !m_Particles.empty()) {
        // Undoes the old placement and applies the new one: an object moved from x = 2 to x = 5
        // shifts each particle by 3. Velocities use only the 3x3 part, as they turn and scale but
        // do not shift.
        glm::mat4 delta = current * glm::inverse(m_CarriedMatrix);
        glm::mat3 turn(delta);
        for (Particle& particle : m_Particles) {
            particle.position = glm::vec3(delta * glm::vec4(particle.position, 1.0f));
            particle.velocity = turn * particle.velocity;
        }
    }
    m_CarriedMatrix = current;
    m_HasCarriedMatrix = true;
}

void ParticleSystem::AgeParticles(float deltaTime) {
    const glm::vec3 gravity(0.0f, -kGravity * m_GravityModifier, 0.0f);
    std::size_t kept = 0;
    // Survivors slide down over the dead in place and keep their order: if the second of four
    // dies, the others end up at 0, 1 and 2. kept never passes i, so no unread particle is
    // overwritten.
    for (std::size_t i = 0; i < m_Particles.size(); ++i) {
        Particle particle = m_Particles[i];
        particle.age += deltaTime;
        if (particle.age >= particle.lifetime) {
            continue;
        }
        particle.velocity += gravity * deltaTime;
        particle.position += particle.velocity * deltaTime;
        // The age check above leaves age below lifetime, so the ratio stays under 1 and the
        // divisor is above 0.
        particle.color =
            particle.startColor *
            m_ColorOverLifetime.Evaluate(particle.age / particle.lifetime, particle.colorPick);
        m_Particles[kept++] = particle;
    }
    m_Particles.resize(kept);
}

void ParticleSystem::EmitOverStep(float deltaTime) {
    const double cycle = static_cast<double>(CycleLength());
    double remaining = static_cast<double>(deltaTime);
    double offset = 0.0;
    // Each pass covers the step up to the cycle's end. With a looping cycle of 5 s, m_Time at 4.9
    // and a step of 0.3, the pieces are 4.9 to 5.0 at offset 0, then 0 to 0.2 at offset 0.1.
    while (remaining > 0.0) {
        double end = std::min(m_Time + remaining, cycle);
        EmitSegment(m_Time, end, offset, deltaTime);
        remaining -= end - m_Time;
        offset += end - m_Time;
        m_Time = end;
        if (m_Time >= cycle) {
            if (!m_Looping) {
                m_Time = cycle;
                return;
            }
            m_Time = 0.0;
        }
    }
}

void ParticleSystem::EmitSegment(double from, double to, double stepOffset, float deltaTime) {
    // A particle born at cycle time t has aged by the rest of the frame step when it ends.
    auto ageAt = [&](double t) {
        // For a step of 0.3 and a segment that starts at cycle time 0, 0.1 into the step, a birth
        // at 0.05 gives an age of 0.15.
        return static_cast<float>(static_cast<double>(deltaTime) - stepOffset - (t - from));
    };
    for (const ParticleBurst& burst : m_Bursts) {
        for (int cycle = 0; cycle < burst.m_Cycles; ++cycle) {
            double at = static_cast<double>(burst.m_Time) +
                        static_cast<double>(cycle) * static_cast<double>(burst.m_Interval);
            // The end is excluded, so a burst on the border of two segments fires once, in the
            // later one. A burst timed at or past the cycle length does not fire.
            if (at >= from && at < to) {
                for (int i = 0; i < burst.m_Count; ++i) {
                    Spawn(ageAt(at), at);
                }
            }
        }
    }
    if (m_RateOverTime <= 0.0f) {
        return;
    }
    const double rate = static_cast<double>(m_RateOverTime);
    const double owedBefore = m_RateOwed;
    // At 10 per second over 0.25 s with nothing owed, 2.5 are owed and 2 are due, born 0.1 and 0.2
    // s in; 0.5 carries over, so the next segment's first birth comes after 0.05 s.
    m_RateOwed += rate * (to - from);
    const double due = std::floor(m_RateOwed + kRateTolerance);
    for (double n = 1.0; n <= due; n += 1.0) {
        // The tolerance can make a particle due a hair before its exact time, which would fall
        // just past the segment; the clamp keeps it inside.
        double at = std::clamp(from + (n - owedBefore) / rate, from, to);
        Spawn(ageAt(at), at);
    }
    // For the same reason the remainder can dip just below 0.
    m_RateOwed = std::max(0.0, m_RateOwed - due);
}

void ParticleSystem::Spawn(float age, double cycleTime) {
    // At the limit the particle is dropped, not postponed: EmitSegment takes it off the owed count
    // either way, and no random numbers are drawn for it.
    if (m_Particles.size() >= static_cast<std::size_t>(std::max(m_MaxParticles, 0))) {
        return;
    }
    glm::vec3 localPosition;
    glm::vec3 localDirection;
    m_Shape.Sample(m_Random, localPosition, localDirection);

    const Transform& transform = GetTransform();
    glm::vec3 scale = m_ScalingMode == ParticleScalingMode::Hierarchy ? transform.LossyScale()
                                                                      : transform.LocalScale();
    glm::mat4 toWorld = SimulationMatrix();

    Particle particle;
    particle.lifetime = m_StartLifetime.Sample(m_Random);
    float speed = m_StartSpeed.Sample(m_Random);
    // Size is a single number, so a scale of (1, -3, 2) triples it; the absolute values keep a
    // mirrored scale from making it negative.
    float largestScale = std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
    particle.size = m_StartSize.Sample(m_Random) * largestScale;
    particle.startColor =
        m_StartColor.Evaluate(static_cast<float>(cycleTime) / CycleLength(), m_Random.Value());
    particle.colorPick = m_Random.Value();
    // Tested after all the draws, so a particle that is born and dies within one step uses up as
    // many random numbers as one that is kept.
    if (age >= particle.lifetime) {
        return;
    }
    particle.position = glm::vec3(toWorld * glm::vec4(localPosition, 1.0f));
    // The 3x3 part leaves out the object's position but keeps its scale, so a larger object also
    // throws its particles faster.
    particle.velocity = glm::mat3(toWorld) * (localDirection * speed);
    // Born part-way through the step: catch up on the time it has already lived.
    particle.age = std::max(age, 0.0f);
    particle.velocity += glm::vec3(0.0f, -kGravity * m_GravityModifier, 0.0f) * particle.age;
    particle.position += particle.velocity * particle.age;
    particle.color =
        particle.startColor *
        m_ColorOverLifetime.Evaluate(particle.age / particle.lifetime, particle.colorPick);
    m_Particles.push_back(particle);
}

}  // namespace Engine
