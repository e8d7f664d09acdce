/*
 * Follows the hub through each round and collects two records side by side: the inputs of every
 * unpaused frame and a thinner series of car poses. Animate opens the records on the first frame
 * it sees in a round and adds to them until the hub reports the end. Finish then closes them,
 * whether the hub first asks for the replay's text or first announces the end, and RoundEnded
 * writes the files and clears the state for the next round. Until that clearing, m_Finished keeps
 * further frames out.
 */
#include "game/replay/ReplayRecorder.hpp"

#include "engine/core/Log.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/DataFolder.hpp"
#include "engine/scene/SceneObject.hpp"
#include "game/Game.hpp"
#include "game/round/Car.hpp"
#include "game/round/CarControl.hpp"

namespace Skarden {

std::filesystem::path ReplayRecorder::LastFile() {
    return Engine::DataFolder::Current() / "Save" / "Last.replay";
}

std::filesystem::path ReplayRecorder::BestFile() {
    return Engine::DataFolder::Current() / "Save" / "Best.replay";
}

std::filesystem::path ReplayRecorder::GhostFile() {
    return Engine::DataFolder::Current() / "Save" / "Best.ghost";
}

void ReplayRecorder::AddPose(const CentralControlComponent& central) {
    const CarControl* control = central.CarControl.Get();
    // With no car to follow the pose is skipped, but the frame's input has already been kept.
    const Car* car = control != nullptr ? control->Car.Get() : nullptr;
    if (car == nullptr) {
        return;
    }
    const Engine::Transform& model = car->Owner().GetTransform();
    const ChunkPart* road = Game::Chunk();
    GhostTrack::Pose pose;
    pose.time = GhostTrack::Seconds(central.GetScene().GetTime().FixedStepCount() - m_RoundStart);
    pose.position = glm::dvec3(model.Position());
    // Undoes the moves of the world's origin: a model at z 12 with a shift of 1000 is kept as
    // 1012. GhostCar takes its own shift off again when drawing.
    pose.position.z += road != nullptr ? road->OriginShift() : 0.0;
    pose.rotation = model.Rotation();
    m_LatestPose = pose;
    // After a pose kept at 2.0 seconds, one at 2.08 is skipped and the first at 2.1 or later is
    // kept. The first pose is due at once.
    const bool due = m_Track.poses.empty() ||
                     pose.time >= m_Track.poses.back().time + GhostTrack::kSampleSeconds;
    // One place stays free for the closing pose that Finish may add, so the track never outgrows
    // what Parse accepts.
    if (due && m_Track.poses.size() < GhostTrack::kMaxPoses - 1) {
        m_Track.poses.push_back(pose);
    }
}

void ReplayRecorder::AddFrame() {
    const Engine::Time& time = m_Central->GetScene().GetTime();
    const bool hold = Engine::Input::GetKey(Engine::Key::Space) || Engine::Input::GetPointer();
    m_Round->frames.push_back({time.UnscaledDeltaTime(), hold});
    // A round that never ends is not kept beyond what a replay may hold, nor taken up again
    // in its middle.
    if (m_Round->frames.size() > Replay::kMaxFrames) {
        // With the round gone, Finish returns null and no file is written; the flag stops Animate
        // from opening a new record before the round ends.
        m_Round.reset();
        m_Finished = true;
    }
}

void ReplayRecorder::Animate(Engine::Scene& scene) {
    // The scene is searched once only; if no hub is there at the first frame, this recorder stays
    // idle.
    if (!m_Looked) {
        m_Looked = true;
        auto found = scene.FindComponents<CentralControlComponent>();
        if (!found.empty()) {
            m_Central = found.front();
            // Both callbacks hold this recorder's address, so it must still exist whenever the hub
            // calls them.
            m_Central->AddRoundEndListener(
                [this](const CentralControlComponent::RoundResult& result) { RoundEnded(result); });
            m_Central->SetReplaySource([this](const CentralControlComponent::RoundResult& result) {
                const Replay* round = Finish(result);
                return round != nullptr ? round->Serialize() : std::string();
            });
        }
    }
    CentralControlComponent* central = m_Central.Get();
    // The player's pause stops the round's clocks; its frames are not the round's.
    if (central == nullptr || !central->InRound() || Game::PlayerPaused()) {
        return;
    }
    if (m_Finished) {
        return;
    }
    // The starting state is copied before the first frame is added. The step count noted here
    // makes the first pose's time zero.
    if (!m_Round) {
        const UserData& record = central->UserData;
        Replay start;
        start.game = SKARDEN_VERSION;
        start.car = record.CarId;
        start.levels = {record.N2OSystemLevel, record.PropellerLevel, record.OfflineEarnLevel};
        start.tutorialDone = record.TutorialDone;
        start.best = record.BestScore;
        start.games = record.GameCount;
        start.seed = central->RoundSeed();
        m_Round = std::move(start);
        // A fresh track, as the last round's poses are still in the old one.
        m_Track = GhostTrack{};
        m_Track.car = record.CarId;
        m_RoundStart = scene.GetTime().FixedStepCount();
        m_LatestPose.reset();
    }
    AddFrame();
    AddPose(*central);
}

const Replay* ReplayRecorder::Finish(const CentralControlComponent::RoundResult& result) {
    // The hub's two callbacks both come here; only the first call adds the last frame, and a later
    // one gets the same record back.
    if (m_Round && !m_Finished) {
        m_Finished = true;
        // The round ends within the frame's steps, before this frame was added.
        AddFrame();
        // AddFrame drops the round if this last frame takes it over the limit.
        if (m_Round) {
            m_Round->distance = result.Distance;
        }
        // The car is put back on the start line within the frame the round ends in: the track
        // ends with the pose of the frame before.
        if (m_LatestPose && !m_Track.poses.empty() &&
            m_LatestPose->time > m_Track.poses.back().time) {
            // Added only when later than the last sample, since a repeated time would break the
            // strict order that Parse demands.
            m_Track.poses.push_back(*m_LatestPose);
        }
    }
    // Points into m_Round, so it is good only until RoundEnded resets that.
    return m_Round ? &*m_Round : nullptr;
}

void ReplayRecorder::KeepGhost() const {
    if (m_Track.poses.empty()) {
        // A best without a car to follow: no ghost rather than the one of an older best.
        std::error_code ignored;
        std::filesystem::remove(GhostFile(), ignored);
    } else if (auto error = m_Track.Save(GhostFile())) {
        Engine::Log::Warning("The best round's ghost was not kept: " + *error);
    }
}

void ReplayRecorder::RoundEnded(const CentralControlComponent::RoundResult& result) {
    const Replay* round = Finish(result);
    if (round != nullptr) {
        auto keep = [round](const std::filesystem::path& file) {
            if (auto error = round->Save(file)) {
                Engine::Log::Warning("The round's replay was not kept: " + *error);
            }
        };
        keep(LastFile());
        if (result.NewRecord) {
            keep(BestFile());
            KeepGhost();
        }
    }
    // Done after the saves, which still read the round through the pointer. From here on the
    // replay source gives an empty text until a new round is opened.
    m_Round.reset();
    m_Finished = false;
}

}  // namespace Skarden
