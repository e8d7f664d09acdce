/*
 * Watches the hub for the start of a round and then moves a see-through car along a recorded path.
 * The first frame of a round notes the step count and reads the setting and, if that allows a
 * ghost, loads the track and builds the model; later frames only ask the track for a pose and
 * place the model there. Track and model outlive a round, so the next one reuses them unless the
 * file or the car changed. A failed load or build leaves the track or the model empty, which
 * Animate takes as a reason to hide.
 */
#include "game/replay/GhostCar.hpp"

#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/assets/Assets.hpp"
#include "engine/assets/Template.hpp"
#include "engine/core/Log.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/services/SettingComponent.hpp"
#include "game/ConstantSetting.hpp"
#include "game/Game.hpp"
#include "game/lobby/CarData.hpp"
#include "game/lobby/DataComponent.hpp"
#include "game/replay/ReplayRecorder.hpp"
#include "game/round/CentralControlComponent.hpp"

namespace Skarden {

namespace {

// The part of a car template that is seen: every object with its place and only its mesh
// renderers. Bodies, colliders, wheels, sounds and particles stay behind, and so do objects
// made from other templates, which could bring them in.
nlohmann::json SeenPart(const nlohmann::json& node) {
    nlohmann::json seen = nlohmann::json::object();
    // Only keys the node has are copied, so an absent one stays absent instead of turning into a
    // null.
    for (const char* key : {"name", "tag", "active", "position", "rotation", "scale"}) {
        if (auto it = node.find(key); it != node.end()) {
            seen[key] = *it;
        }
    }
    if (auto it = node.find("components"); it != node.end() && it->is_array()) {
        nlohmann::json& components = seen["components"] = nlohmann::json::array();
        for (const nlohmann::json& component : *it) {
            if (component.is_object() && component.value("type", "") == "MeshRenderer") {
                components.push_back(component);
            }
        }
    }
    // Works down through the children written out in place; a child left out takes its whole
    // subtree with it.
    if (auto it = node.find("children"); it != node.end() && it->is_array()) {
        nlohmann::json& children = seen["children"] = nlohmann::json::array();
        for (const nlohmann::json& child : *it) {
            if (child.is_object() && !child.contains("template")) {
                children.push_back(SeenPart(child));
            }
        }
    }
    return seen;
}

}  // namespace

void GhostCar::Animate(Engine::Scene& scene) {
    // A scene without the hub (a test scene, the empty frame of the window's benchmark) asks
    // it nothing: an empty slot logs an error at every read.
    const CentralControlComponent* central =
        Game::CentralControlSlot().Filled() ? Game::CentralControl() : nullptr;
    const bool inRound = central != nullptr && central->InRound();
    // Acts only on the change from outside to inside a round, so that file and template work is
    // not repeated every frame.
    if (inRound && !m_InRound) {
        RoundStarted(scene);
    }
    m_InRound = inRound;
    // Read after RoundStarted, which may have replaced the model.
    Engine::SceneObject* model = m_Model.Get();
    if (!inRound || !m_Enabled || model == nullptr || !m_Track) {
        Show(false);
        return;
    }
    const auto pose =
        m_Track->At(GhostTrack::Seconds(scene.GetTime().FixedStepCount() - m_RoundStart));
    if (!pose) {
        Show(false);
        return;
    }
    // The track's z ignores moves of the origin, so the current shift is taken off: a recorded
    // 5012.5 with a shift of 5000 is drawn at 12.5. The subtraction is done in doubles, before
    // narrowing to float, to keep the fine digits far down the road.
    glm::dvec3 position = pose->position;
    if (const ChunkPart* road = Game::Chunk()) {
        position.z -= road->OriginShift();
    }
    Engine::Transform& transform = model->GetTransform();
    // The offset lies along the world's axes and does not turn with the recorded rotation.
    transform.SetPosition(glm::vec3(position) + kBeside);
    transform.SetRotation(pose->rotation);
    Show(true);
}

void GhostCar::RoundStarted(Engine::Scene& scene) {
    m_RoundStart = scene.GetTime().FixedStepCount();
    const QuorvelFramework::Runtime::SettingComponent* setting = Game::Setting();
    // Without a setting component the ghost counts as enabled.
    m_Enabled = setting == nullptr ||
                setting->GetBool(Constant::Setting::Ghost, Constant::Setting::DefaultGhost);
    if (!m_Enabled) {
        return;
    }
    LoadTrack(ReplayRecorder::GhostFile());
    const DataComponent* data = Game::Data();
    const CarData* car = m_Track && data != nullptr ? data->GetCarData(m_Track->car) : nullptr;
    if (m_Track && car == nullptr) {
        Engine::Log::Error(
            "The best round's ghost is not shown: " + ReplayRecorder::GhostFile().string() +
            " names car " + std::to_string(m_Track->car) + ", which is unknown.");
        // The noted write time stays, so the same file is not read and reported again at the next
        // round.
        m_Track.reset();
    }
    // A failed build leaves no model, so it is tried again at the next round.
    if (car != nullptr && (m_Model.Get() == nullptr || m_ModelCar != car->Id)) {
        BuildModel(scene, *car);
    }
}

void GhostCar::LoadTrack(const std::filesystem::path& file) {
    std::error_code missing;
    const auto written = std::filesystem::last_write_time(file, missing);
    // Any failure to get the time counts as no file. Forgetting the old time makes a file that
    // turns up later be read.
    if (missing) {
        m_Track.reset();
        m_TrackWritten.reset();
        return;
    }
    if (m_TrackWritten == written) {
        return;
    }
    // Noted before the load, so a damaged file is parsed and logged once and not at every round.
    m_TrackWritten = written;
    std::string error;
    m_Track = GhostTrack::Load(file, error);
    if (!m_Track) {
        Engine::Log::Error("The best round's ghost is not shown: " + error);
    }
}

void GhostCar::BuildModel(Engine::Scene& scene, const CarData& car) {
    if (Engine::SceneObject* old = m_Model.Get()) {
        scene.Destroy(old);
    }
    // Cleared before the exits below, so that a failure leaves neither a model nor the old car's
    // id.
    m_Model = nullptr;
    m_ModelCar = -1;
    const auto carTemplate = Engine::Assets::LoadTemplate(car.Path);
    if (carTemplate == nullptr) {
        Engine::Log::Error("The best round's ghost is not shown: car " + std::to_string(car.Id) +
                           " has no template at " + car.Path + ".");
        return;
    }
    // The JSON is cut down before anything is instantiated, so the parts left out are never
    // created at all.
    const Engine::Template seen(carTemplate->Source(), SeenPart(carTemplate->Json()));
    Engine::SceneObject* model = seen.Instantiate(scene);
    if (model == nullptr) {
        return;
    }
    model->SetName("Ghost");
    // Inactive parts are changed too, otherwise one switched on later would look solid and cast a
    // shadow.
    for (Engine::MeshRenderer* renderer : model->GetComponentsInChildren<Engine::MeshRenderer>(
             /*includeInactive=*/true)) {
        renderer->SetCastShadows(false);
        renderer->GetMaterial().SetFloat(Engine::Material::kAlpha, kAlpha);
        renderer->GetMaterial().SetColor(Engine::Material::kEmissionColor, kGlow);
    }
    // Stays hidden until Animate has posed it, so that it is not seen at the template's own place.
    model->SetActive(false);
    m_Model = model;
    m_ModelCar = car.Id;
}

void GhostCar::Show(bool shown) {
    Engine::SceneObject* model = m_Model.Get();
    if (model != nullptr && model->ActiveSelf() != shown) {
        model->SetActive(shown);
    }
}

}  // namespace Skarden
