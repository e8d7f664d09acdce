#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/platform/Files.hpp"
#include "tests/support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;

void Put(const fs::path& file, const std::string& content) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

// Whatever stands at the path, reading reports it as a failure naming the file; it never
// throws.
TEST(Files, ReadAllReportsEveryUnreadableFileByName) {
    Testing::TempDir folder;
    Put(folder / "file", std::string("a\0b", 3));
    fs::create_directories(folder / "folder" / "inside");
    const struct {
        fs::path file;
        const char* problem;
    } cases[] = {
        {folder / "missing", "No such file"},
        {folder / "folder", "a folder stands where the file belongs"},
        // Reading a process's own memory from offset 0 fails with an I/O error.
        {"/proc/self/mem", "Input/output error"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.file.string());
        std::string error;
        EXPECT_EQ(Engine::Files::ReadAll(entry.file, &error), std::nullopt);
        EXPECT_NE(error.find(entry.file.string()), std::string::npos) << error;
        EXPECT_NE(error.find(entry.problem), std::string::npos) << error;
    }
    EXPECT_EQ(Engine::Files::ReadAll(folder / "file"), std::string("a\0b", 3));
}

// What a killed writer left beside a file goes; what a running process is writing, and other
// files, stay.
TEST(Files, OnlyTheLeftoversOfEndedRunsAreRemoved) {
    Testing::TempDir folder;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const fs::path file = folder / "Record.json";
    const std::string dead = "Record.json.tmp-" + std::to_string(child);
    const std::string running = "Record.json.tmp-" + std::to_string(::getppid());
    for (const std::string& name :
         {dead, running, std::string("Record.json.part"), std::string("Other.json.tmp-1")}) {
        Put(folder / name, "leftover");
    }

    Engine::Files::RemoveLeftovers(file);
    EXPECT_FALSE(fs::exists(folder / dead));
    EXPECT_FALSE(fs::exists(folder / "Record.json.part"));
    EXPECT_TRUE(fs::exists(folder / running));
    EXPECT_TRUE(fs::exists(folder / "Other.json.tmp-1"));
}

// Keeping the replaced file: the first write has nothing to keep, later ones keep the bytes
// they replace; the temporary file a killed writer left (under its fixed name) is taken over
// and gone afterwards, and a backup that cannot be kept is said while the write goes on.
TEST(Files, AWriteKeepingTheOldFileKeepsItAndLeavesNoTemporaryFile) {
    Testing::TempDir folder;
    const fs::path file = folder / "Record.json";
    const fs::path backup = folder / "Record.json.bak";
    auto slurp = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    std::string backupError;
    ASSERT_EQ(Engine::Files::WriteAtomicallyKeeping(file, "one", backup, backupError),
              std::nullopt);
    EXPECT_EQ(slurp(file), "one");
    EXPECT_FALSE(fs::exists(backup));

    Put(folder / "Record.json.tmp", "left by a killed writer");
    ASSERT_EQ(Engine::Files::WriteAtomicallyKeeping(file, "two", backup, backupError),
              std::nullopt);
    EXPECT_EQ(slurp(file), "two");
    EXPECT_EQ(slurp(backup), "one");
    EXPECT_EQ(backupError, "");

    fs::remove(backup);
    fs::create_directories(backup / "inside");
    ASSERT_EQ(Engine::Files::WriteAtomicallyKeeping(file, "three", backup, backupError),
              std::nullopt);
    EXPECT_EQ(slurp(file), "three");
    EXPECT_NE(backupError.find(backup.string()), std::string::npos) << backupError;
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        EXPECT_EQ(entry.path().extension(), entry.path() == backup ? ".bak" : ".json")
            << entry.path();
    }
}

}  // namespace
