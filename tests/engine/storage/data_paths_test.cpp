/*
 * Checks how the data folder is chosen from the environment, and how it is created on disk. The
 * first test overrides HOME and XDG_DATA_HOME through guards and compares paths only; the second
 * works in a temporary folder and also reads the messages of refused paths.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/storage/DataPaths.h"
#include "tests/engine/storage/StorageTestSupport.h"

namespace {

using storage_test::EnvGuard;

TEST(DataPaths, DefaultDataDirFollowsXdgThenHome) {
    EnvGuard home("HOME", "/home/tester");
    struct Case {
        std::optional<std::string> xdg;
        const char* expected;
    } cases[] = {
        {"/xdg/data", "/xdg/data/gloopolis"},
        {std::nullopt, "/home/tester/.local/share/gloopolis"},
        {"", "/home/tester/.local/share/gloopolis"},          // empty counts as unset
        {"relative/dir", "/home/tester/.local/share/gloopolis"},  // relative is ignored
    };
    for (const Case& c : cases) {
        // A new guard each round, so every case starts from the outer value of XDG_DATA_HOME and
        // not from the case before.
        EnvGuard xdg("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(engine::DefaultDataDir(), std::filesystem::path(c.expected)) << c.xdg.value_or("<unset>");
    }
}

TEST(DataPaths, EnsureDataDirCreatesNestedFoldersAndExplainsFailures) {
    storage_test::TempDir dir;
    const auto nested = dir.path / "a" / "b" / "gloopolis";
    engine::EnsureDataDir(nested);
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    engine::EnsureDataDir(nested);  // already there: fine
    EXPECT_EQ(engine::PrefsFile(nested), nested / "prefs.sqlite3");

    // The temporary stream is closed at the end of this statement, so the file exists before the
    // cases use it as a folder.
    std::ofstream(dir.path / "file") << "x";
    struct Case {
        std::filesystem::path dir;
        const char* reason;
    } cases[] = {
        {dir.path / "file", "not a folder"},
        {dir.path / "file" / "sub", "Not a directory"},
    };
    for (const Case& c : cases) {
        try {
            engine::EnsureDataDir(c.dir);
            ADD_FAILURE() << "accepted " << c.dir;
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            // The message has to carry both the path that was asked for and the cause; for a path
            // below a file, the cause is the system's own text for ENOTDIR.
            EXPECT_NE(message.find(c.dir.string()), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
    }
}

}  // namespace
