/*
 * Gives the storage tests a scene with one save component that works in a temporary folder under a
 * fixed key, a sample record, and helpers that read and write whole files as raw bytes. A test
 * saves and loads through the component, and can reach behind it to damage or inspect what lies on
 * disk. The data folder is process-wide and is set before the component is created.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/platform/DataFolder.hpp"
#include "engine/scene/Scene.hpp"
#include "framework/storage/BinaryRecord.hpp"
#include "framework/storage/SaveComponent.hpp"
#include "tests/support/TempDir.hpp"

namespace Testing {

// The key the damaged-file corpus was written under.
inline constexpr const char* TestKey = "0123456789abcdef";

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// the same here.
inline std::string Slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Write a file whole, creating its folder.
inline void Put(const std::filesystem::path& file, const std::string& content) {
    std::filesystem::create_directories(file.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the content has been
    // handed over by the time the caller reads the file.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

inline std::vector<std::uint8_t> BytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// A small record of every member kind the binary form supports.
struct Progress {
    std::int32_t Level = 0;
    std::int64_t Score = 0;
    std::string Name;
    bool Finished = false;
    float Ratio = 0.0f;
    double Precise = 0.0;
    std::vector<std::uint8_t> Blob;
    std::vector<std::int32_t> Ids;
    std::vector<std::string> Tags;

    bool operator==(const Progress&) const = default;

    // Built on the first call and shared by later ones.
    static const QuorvelFramework::Runtime::BinaryRecord<Progress>& Binary() {
        static const auto record =
            QuorvelFramework::Runtime::BinaryRecord<Progress>("Tests.Progress", "Tests")
                .Member("Level", &Progress::Level)
                .Member("Score", &Progress::Score)
                .Member("Name", &Progress::Name)
                .Member("Finished", &Progress::Finished)
                .Member("Ratio", &Progress::Ratio)
                .Member("Precise", &Progress::Precise)
                .Member("Blob", &Progress::Blob)
                .Member("Ids", &Progress::Ids)
                .Member("Tags", &Progress::Tags);
        return record;
    }
    // The JSON form leaves out Ratio, Precise and Blob, so those three do not survive a JSON round
    // trip.
    NLOHMANN_DEFINE_TYPE_INTRUSIVE(Progress, Level, Score, Name, Finished, Ids, Tags)
};

// A save component in a scene, its data folder a fresh temporary folder, under the test key.
class StorageTest : public ::testing::Test {
  protected:
    StorageTest() {
        Engine::DataFolder::Use(m_Temp.Path());
        m_Save =
            m_Scene.CreateObject("Save")->AddComponent<QuorvelFramework::Runtime::SaveComponent>();
        m_Save->Key = TestKey;
    }

    QuorvelFramework::Runtime::SaveComponent& Save() { return *m_Save; }
    const TempDir& Temp() const { return m_Temp; }
    Engine::Scene& GetScene() { return m_Scene; }

  private:
    // Declared before the scene and so destroyed after it: the component is gone before its
    // folder.
    TempDir m_Temp;
    Engine::Scene m_Scene;
    QuorvelFramework::Runtime::SaveComponent* m_Save = nullptr;
};

}  // namespace Testing
