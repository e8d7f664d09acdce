#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "app/play/GameSession.hpp"
#include "engine/assets/Assets.hpp"
#include "engine/assets/Template.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/ScriptedInput.hpp"
#include "engine/net/HttpClient.hpp"
#include "engine/platform/DataFolder.hpp"
#include "engine/platform/Preferences.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiRect.hpp"
#include "framework/ads/AdsComponent.hpp"
#include "framework/network/ServerComponent.hpp"
#include "framework/services/SettingComponent.hpp"
#include "framework/services/ToastComponent.hpp"
#include "game/round/CentralControlComponent.hpp"
#include "tests/support/TempDir.hpp"

namespace Testing {

// The real main scene headless with the network on, a fresh data folder and the pointer and
// keys driven by a script, as a player works the lobby's panels. Restart() leaves the game and
// starts it again on the same data folder, as a player relaunching it.
class ScreenScene : public ::testing::Test {
  protected:
    static constexpr float kStep = 1.0f / 30.0f;

    // `prepare` runs on the loaded scene before its first frame (so a component added there
    // fills its hub slot), at every start; `chosen` names the backends (a fixture that plays
    // rounds to their end wants a physics world).
    explicit ScreenScene(std::function<void(Engine::Scene&)> prepare = {},
                         Skarden::Backends chosen = {.physics = "null",
                                                     .audio = "null",
                                                     .http = "curl"})
        : m_Prepare(std::move(prepare)), m_Backends(std::move(chosen)) {
        Skarden::RegisterAllComponents();
        Engine::DataFolder::Use(data.Path());
        // No video is ever ready unless a test asks for a network that serves one: readiness
        // would otherwise hang on how much real time the network's latency took.
        Engine::Ads::NetworkSettings empty;
        empty.fill = 0.0f;
        QuorvelFramework::Runtime::AdsComponent::SetNetworkSettings(empty);
        Start();
    }
    ~ScreenScene() override {
        Stop();
        QuorvelFramework::Runtime::AdsComponent::SetNetworkSettings({});
    }

    void Start() {
        store = std::make_unique<Engine::Preferences>(data / "preferences.json");
        session = std::make_unique<Skarden::GameSession>(m_Backends);
        std::string error;
        ASSERT_TRUE(session->Load("Scenes/Main", error)) << error;
        for (auto* settings :
             Scene().FindComponents<QuorvelFramework::Runtime::SettingComponent>()) {
            settings->UseStore(*store);
        }
        session->Input().SetDriver([this](Engine::InputState& state, const Engine::Time&) {
            if (steps.empty()) {
                return;
            }
            const Step& step = steps.front();
            state.pointer = step.held;
            state.pointerPosition = step.position;
            state.keys = {};
            if (step.key != Engine::Key::Count) {
                state.keys[static_cast<std::size_t>(step.key)] = true;
            }
            state.text = step.text;
            steps.pop_front();
        });
        central = Scene().FindComponents<Skarden::CentralControlComponent>().front();
        if (m_Prepare) {
            m_Prepare(Scene());
        }
        // The hub and the round owner run their start-up in the first frame.
        Frame();
    }
    void Stop() {
        if (session == nullptr) {
            return;
        }
        if (auto* client = Scene().GetSystem<Engine::HttpClient>()) {
            client->FinishPending(Scene(), 5.0f);
        }
        session.reset();
        store.reset();
    }
    void Restart() {
        Stop();
        Start();
    }

    Engine::Scene& Scene() { return session->Scene(); }
    QuorvelFramework::Runtime::ServerComponent* Server() {
        return Scene().FindComponents<QuorvelFramework::Runtime::ServerComponent>().front();
    }
    // Point the game's server client at a port on this machine.
    void UseServerPort(int port) {
        Server()->UseLocalHost = true;
        Server()->Port = std::to_string(port);
    }

    void Frame() { session->App().Step(kStep); }
    // Run frames until the condition holds; false when it did not within `seconds` of game
    // time and a real-time bound as well. Frames run far faster than real time, so a wait for
    // an answer over the network is bounded by the clock (a loaded machine answers late), and
    // past the game-time budget each frame leaves the processor to the server a moment.
    bool RunUntil(const std::function<bool()>& condition, float seconds = 10.0f) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int i = 0; !condition(); ++i) {
            const bool late = i >= static_cast<int>(seconds / kStep);
            if (late && std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            if (late) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            Frame();
        }
        return true;
    }
    // Let every request on its way finish and its completion run.
    void Settle() {
        Frame();
        ASSERT_TRUE(RunUntil(
            [this] { return Scene().GetSystem<Engine::HttpClient>()->PendingCount() == 0; }));
    }

    // The pixel at a point of an object's rectangle (its share of the width and height from
    // the lower left; the centre by default), as the UI system maps the pointer.
    glm::vec2 PixelOf(const Engine::SceneObject* object, glm::vec2 share = glm::vec2(0.5f)) {
        const auto* rect = object->GetComponent<Engine::UiRect>();
        const auto* canvas = object->GetComponentInParent<Engine::Ui::Canvas>();
        EXPECT_NE(rect, nullptr);
        EXPECT_NE(canvas, nullptr);
        const Engine::UiArea area = rect->Rect();
        const glm::vec2 point = (area.min + area.Size() * share) * canvas->ScaleFactor();
        return {point.x, 720.0f - point.y};
    }
    // Press and release the pointer on an object (over, down, up).
    void Click(const Engine::SceneObject* object, glm::vec2 share = glm::vec2(0.5f)) {
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(object->ActiveInHierarchy()) << object->Path() << " is hidden";
        const glm::vec2 at = PixelOf(object, share);
        for (bool held : {false, true, false}) {
            steps.push_back({at, held, Engine::Key::Count, {}});
            Frame();
        }
    }
    // Open a panel template in a backdrop of the main scene's framework canvas, as the lobby
    // opens its dialogs; the panel's root object.
    Engine::SceneObject* OpenPanel(const char* templatePath) {
        Engine::SceneObject* backdrop =
            Scene().FindObject("FrameworkCanvas")->CreateChild("Backdrop");
        backdrop->AddComponent<Engine::UiRect>();
        backdrop->SetActive(false);
        Engine::SceneObject* panel =
            Engine::Assets::LoadTemplate(templatePath)->Instantiate(Scene(), backdrop);
        backdrop->SetActive(true);
        return panel;
    }
    void Type(const std::string& text) {
        steps.push_back({{0.0f, 0.0f}, false, Engine::Key::Count, text});
        Frame();
    }

    // Whether a toast with this text is on screen.
    bool Toasted(const std::string& text) {
        for (auto* toasts : Scene().FindComponents<QuorvelFramework::Runtime::ToastComponent>()) {
            for (const auto& toast : toasts->ToastDataList()) {
                if (toast.Value == text) {
                    return true;
                }
            }
        }
        return false;
    }
    bool AnyToast() {
        for (auto* toasts : Scene().FindComponents<QuorvelFramework::Runtime::ToastComponent>()) {
            if (!toasts->ToastDataList().empty()) {
                return true;
            }
        }
        return false;
    }
    static std::string TextOf(const Engine::SceneObject* object, const char* path) {
        const Engine::SceneObject* child = object != nullptr ? object->Find(path) : nullptr;
        const auto* text = child != nullptr ? child->GetComponent<Engine::Ui::Text>() : nullptr;
        return text != nullptr ? text->GetText() : "<none>";
    }

    struct Step {
        glm::vec2 position;
        bool held;
        Engine::Key key;
        std::string text;
    };

    TempDir data;
    std::unique_ptr<Engine::Preferences> store;
    std::unique_ptr<Skarden::GameSession> session;
    std::deque<Step> steps;
    Skarden::CentralControlComponent* central = nullptr;

  private:
    std::function<void(Engine::Scene&)> m_Prepare;
    Skarden::Backends m_Backends;
};

}  // namespace Testing
