/*
 * Checks that key-value preferences, the choice of data folder and whole-file writes behave on a
 * real disk. Preferences are written by one object and read back by a second one on the same path,
 * so only what reached the file can pass. The damaged-file case plants broken text before the
 * store opens and then looks at the folder and the captured log. The data folder case changes
 * process-wide environment variables one layer at a time.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/platform/DataFolder.hpp"
#include "engine/platform/Files.hpp"
#include "engine/platform/Preferences.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TempDir.hpp"

namespace {

TEST(Preferences, ValuesSurviveARestartAndKeepTheirKinds) {
    Testing::TempDir folder;
    {
        Engine::Preferences store(folder / "preferences.json");
        store.SetInt("ErrorCount", 3);
        store.SetFloat("Setting.MusicVolume", 0.25f);
        store.SetString("Name", "Åsa \"quoted\"");
        // Set and deleted before the save, so the key must be absent from the file too.
        store.SetString("Gone", "x");
        store.DeleteKey("Gone");
        // Asserted, because nothing read back below would mean anything without a file.
        ASSERT_TRUE(store.Save());
    }
    Engine::Preferences again(folder / "preferences.json");
    EXPECT_EQ(again.GetInt("ErrorCount"), 3);
    EXPECT_FLOAT_EQ(again.GetFloat("Setting.MusicVolume", 1.0f), 0.25f);
    EXPECT_EQ(again.GetString("Name"), "Åsa \"quoted\"");
    EXPECT_FALSE(again.HasKey("Gone"));
    // A key of another kind reads as the fallback, as an absent one does.
    EXPECT_EQ(again.GetInt("Setting.MusicVolume", -1), -1);
    EXPECT_FLOAT_EQ(again.GetFloat("Missing", 0.1f), 0.1f);
    again.DeleteAll();
    EXPECT_FALSE(again.HasKey("ErrorCount"));
}

TEST(Preferences, ADamagedFileIsSetAsideNotOverwritten) {
    Testing::TempDir folder;
    const auto file = folder / "preferences.json";
    // The text stops where the value of "a" should be. The temporary stream closes at the end of
    // this statement, so the bytes are on disk before the store opens.
    std::ofstream(file) << "{\"version\": 1, \"values\": {\"a\": ";
    // Must exist before the store, whose constructor reports the damage.
    Testing::LogCapture capture;
    Engine::Preferences store(file);
    EXPECT_FALSE(store.HasKey("a"));
    ASSERT_EQ(capture.Errors().size(), 1u);
    EXPECT_TRUE(capture.Contains(file.string()));
    std::size_t aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        if (entry.path().filename().string().starts_with("preferences.json.damaged-")) {
            ++aside;
            EXPECT_EQ(*Engine::Files::ReadAll(entry.path()),
                      "{\"version\": 1, \"values\": {\"a\": ");
        }
    }
    EXPECT_EQ(aside, 1u);
    store.SetInt("a", 1);
    EXPECT_TRUE(store.Save());
}

TEST(DataFolder, FlagBeatsEnvironmentWhichBeatsXdg) {
    const char* keepData = std::getenv("SKARDEN_DATA_DIR");
    const char* keepXdg = std::getenv("XDG_DATA_HOME");
    ::setenv("XDG_DATA_HOME", "/xdg", 1);
    ::unsetenv("SKARDEN_DATA_DIR");
    // The XDG folder is shared between programs, so a subfolder is added; the variable and the
    // flag below are used as given.
    EXPECT_EQ(Engine::DataFolder::Resolve(), std::filesystem::path("/xdg/skarden"));
    ::setenv("SKARDEN_DATA_DIR", "/env", 1);
    EXPECT_EQ(Engine::DataFolder::Resolve(), std::filesystem::path("/env"));
    EXPECT_EQ(Engine::DataFolder::Resolve(std::filesystem::path("/flag")),
              std::filesystem::path("/flag"));
    keepData ? ::setenv("SKARDEN_DATA_DIR", keepData, 1) : ::unsetenv("SKARDEN_DATA_DIR");
    keepXdg ? ::setenv("XDG_DATA_HOME", keepXdg, 1) : ::unsetenv("XDG_DATA_HOME");
}

TEST(Files, AtomicWriteReplacesWholeAndReportsFailure) {
    Testing::TempDir folder;
    const auto file = folder / "sub" / "record.json";
    // The result holds an error, so no value means success. Nothing has made "sub" yet; the write
    // must create it.
    EXPECT_FALSE(Engine::Files::WriteAtomically(file, "first").has_value());
    EXPECT_FALSE(Engine::Files::WriteAtomically(file, "second").has_value());
    EXPECT_EQ(*Engine::Files::ReadAll(file), "second");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder / "sub")) {
        ++files;
    }
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";
    // "record.json" is a regular file, so nothing can be created beneath it.
    auto error = Engine::Files::WriteAtomically(folder / "sub" / "record.json" / "x", "y");
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("record.json"), std::string::npos);
}

}  // namespace
