#pragma once

#include <deque>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/Template.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/ScriptedInput.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/ui/UiComponents.hpp"
#include "engine/ui/UiSystem.hpp"

namespace Testing {

// A headless scene with scripted input and the UI system on a surface of a given size; UI
// trees are built from template JSON as content builds them.
class UiScene {
  public:
    explicit UiScene(glm::ivec2 surface = {1280, 720}) {
        Engine::RegisterUiComponents();
        scene.MakeCurrent();
        scene.AddSystem<Engine::Input>(&input);
        Engine::Ui::UiSystem::Of(scene).SetSurfaceSize(surface);
        input.SetDriver([this](Engine::InputState& state, const Engine::Time&) {
            if (!frames.empty()) {
                const Step& step = frames.front();
                state.pointer = step.pointer;
                state.pointerPosition = step.position;
                state.keys = {};
                if (step.key != Engine::Key::Count) {
                    state.keys[static_cast<std::size_t>(step.key)] = true;
                }
                state.text = step.text;
                state.wheel = step.wheel;
                frames.pop_front();
            }
        });
    }
    ~UiScene() { scene.Clear(); }

    Engine::SceneObject* Build(const nlohmann::json& node, Engine::SceneObject* parent = nullptr) {
        Engine::Template tree("test", node);
        return tree.Instantiate(scene, parent);
    }
    Engine::Ui::UiSystem& Ui() { return Engine::Ui::UiSystem::Of(scene); }

    // One frame with the pointer at a pixel, held or not, and optionally a key held.
    void Frame(glm::vec2 pointer, bool held, Engine::Key key = Engine::Key::Count,
               std::string text = {}, float wheel = 0.0f) {
        frames.push_back({pointer, held, key, std::move(text), wheel});
        scene.Frame(1.0f / 30.0f);
    }
    // Press and release at a pixel (three frames: over, down, up).
    void Click(glm::vec2 pointer) {
        Frame(pointer, false);
        Frame(pointer, true);
        Frame(pointer, false);
    }
    void Press(Engine::Key key) {
        Frame(last, false, key);
        Frame(last, false);
    }

    struct Step {
        glm::vec2 position;
        bool pointer;
        Engine::Key key;
        std::string text;
        float wheel;
    };
    Engine::Scene scene;
    Engine::ScriptedInput input;
    std::deque<Step> frames;
    glm::vec2 last{0.0f};
};

// A UI node with a rectangle pinned at its parent's centre (or stretched, with anchors).
// Components and children are vectors, not JSON values: a braced list of one element would be
// a copy of that element under clang and a list of it under GCC.
inline nlohmann::json Node(const std::string& name, glm::vec2 position, glm::vec2 size,
                           std::vector<nlohmann::json> components = {},
                           std::vector<nlohmann::json> children = {}) {
    nlohmann::json rect = {{"type", "UiRect"},
                           {"m_AnchoredPosition", {position.x, position.y}},
                           {"m_SizeDelta", {size.x, size.y}}};
    components.insert(components.begin(), rect);
    return {{"name", name}, {"components", components}, {"children", children}};
}

}  // namespace Testing
