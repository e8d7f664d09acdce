/*
 * Gives animation tests a scene to step and a temporary content folder to write JSON files into,
 * plus a component that records the messages its object receives. A test writes its files first,
 * loads them through the asset system and then runs frames.
 */
#pragma once

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/assets/Assets.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Scene.hpp"
#include "tests/support/TempDir.hpp"

namespace Testing {

// A content folder of its own for animation files, and the real one back afterwards.
class AnimationContent : public ::testing::Test {
  protected:
    AnimationContent() { Engine::Assets::SetContentRoot(m_Folder.Path()); }
    // The content root is shared by the whole process, so it is set back here, before m_Folder is
    // destroyed.
    ~AnimationContent() override { Engine::Assets::SetContentRoot(ContentDir()); }

    void Write(const std::string& path, const nlohmann::json& json) {
        const auto file = m_Folder / (path + ".json");
        std::filesystem::create_directories(file.parent_path());
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete when Write returns.
        std::ofstream(file) << json.dump();
    }
    void Run(int frames, float step) {
        for (int i = 0; i < frames; ++i) {
            scene.Frame(step);
        }
    }

    TempDir m_Folder;
    Engine::Scene scene;
};

// Records the messages animation events send to its object.
class MessageLog : public Engine::Component {
  public:
    struct Entry {
        std::string name;
        std::string argument;
    };
    bool OnMessage(std::string_view name, std::string_view argument) override {
        // False tells the sender that nobody took the message, which lets a test provoke that
        // error.
        if (name == "Unheard") {
            return false;
        }
        entries.push_back({std::string(name), std::string(argument)});
        return true;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const Entry& entry : entries) {
            names.push_back(entry.name);
        }
        return names;
    }
    std::vector<Entry> entries;
};

}  // namespace Testing
