#include "game/replay/ReplayRecorder.hpp"

#include "engine/core/Log.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/DataFolder.hpp"
#include "game/Game.hpp"

namespace Skarden {

std::filesystem::path ReplayRecorder::LastFile() {
    return Engine::DataFolder::Current() / "Save" / "Last.replay";
}

std::filesystem::path ReplayRecorder::BestFile() {
    return Engine::DataFolder::Current() / "Save" / "Best.replay";
}

void ReplayRecorder::AddFrame() {
    const Engine::Time& time = m_Central->GetScene().GetTime();
    const bool hold = Engine::Input::GetKey(Engine::Key::Space) || Engine::Input::GetPointer();
    m_Round->frames.push_back({time.UnscaledDeltaTime(), hold});
    // A round that never ends is not kept beyond what a replay may hold.
    if (m_Round->frames.size() > Replay::kMaxFrames) {
        m_Round.reset();
    }
}

void ReplayRecorder::Animate(Engine::Scene& scene) {
    if (!m_Looked) {
        m_Looked = true;
        auto found = scene.FindComponents<CentralControlComponent>();
        if (!found.empty()) {
            m_Central = found.front();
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
    }
    AddFrame();
}

const Replay* ReplayRecorder::Finish(const CentralControlComponent::RoundResult& result) {
    if (m_Round && !m_Finished) {
        m_Finished = true;
        // The round ends within the frame's steps, before this frame was added.
        AddFrame();
        if (m_Round) {
            m_Round->distance = result.Distance;
        }
    }
    return m_Round ? &*m_Round : nullptr;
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
        }
    }
    m_Round.reset();
    m_Finished = false;
}

}  // namespace Skarden
