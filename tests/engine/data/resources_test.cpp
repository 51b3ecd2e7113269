/*
 * Checks which resource names load from a root folder and how failures are reported. SetUp builds
 * a small tree in a new temporary folder and makes its "data" folder the root, while secret.txt
 * sits one level above as a file that must stay out of reach. The root is shared by the whole
 * process, so it is saved before each test and put back afterwards. A name that is merely missing
 * gives an empty result in silence; a refused path also logs one error.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "engine/core/Debug.h"
#include "engine/data/Resources.h"

namespace {

namespace fs = std::filesystem;

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and
        // pattern then holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "gloopolis-resources-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        base = pattern;
        root = base / "data";
        Write("JsonData/Loc_text.json", "[{\"Key\":\"k\"}]");
        Write("Metrics.txt", "metrics");
        Write("exact", "no extension");
        Write("exact.json", "json");
        Write("both.json", "json wins");
        Write("both.txt", "txt");
        Write("dir/..name.txt", "dots in a name are fine");
        std::ofstream(base / "secret.txt") << "outside";
        previousRoot = engine::Resources::Root();
        engine::Resources::SetRoot(root);
    }
    void TearDown() override {
        engine::Resources::SetRoot(previousRoot);
        // With an error code remove_all reports trouble through ec and does not throw for it, so a
        // failed clean-up does not fail the test.
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    void Write(const std::string& relative, const std::string& text) {
        // Opening an ofstream does not create missing folders, so they are made first.
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative, std::ios::binary) << text;
    }

    fs::path base, root, previousRoot;
};

TEST_F(ResourcesTest, LoadsByPathWithExtensionOrder) {
    // The name is tried as given, then with .json, then with .txt. "both" exists with either
    // ending and gives the JSON text, while "Metrics" is found only at the last step.
    const std::pair<const char*, const char*> cases[] = {
        {"JsonData/Loc_text", "[{\"Key\":\"k\"}]"},
        {"JsonData/Loc_text.json", "[{\"Key\":\"k\"}]"},
        {"Metrics", "metrics"},
        {"exact", "no extension"},  // the name as given comes first
        {"both", "json wins"},
        {"./both", "json wins"},
        {"dir/..name", "dots in a name are fine"},
    };
    engine::LogCapture log;
    for (const auto& [path, text] : cases) {
        const auto loaded = engine::Resources::LoadText(path);
        ASSERT_TRUE(loaded.has_value()) << path;
        EXPECT_EQ(*loaded, text) << path;
    }
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ResourcesTest, MissingIsEmptyWithoutNoise) {
    engine::LogCapture log;
    EXPECT_FALSE(engine::Resources::LoadText("JsonData/Nope").has_value());
    EXPECT_FALSE(engine::Resources::LoadText("JsonData").has_value());  // a folder is not a text
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ResourcesTest, PathsLeavingTheRootAreRefused) {
    const std::string outside = (base / "secret").string();
    // "dir/.." is refused although it leads back to the root itself. The length 21 keeps the text
    // behind the zero byte; without it the path would be plain "Metrics", which loads.
    for (const std::string& path : {std::string("../secret"), std::string("JsonData/../../secret"), std::string(".."),
                                   std::string("dir/.."), outside, std::string("/etc/hostname"), std::string(""),
                                   std::string("Metrics\0/../../secret", 21)}) {
        // The capture is created inside the loop, so the count of one applies to this path alone.
        engine::LogCapture log;
        EXPECT_FALSE(engine::Resources::LoadText(path).has_value()) << path;
        ASSERT_EQ(log.Entries().size(), 1u) << path;
        EXPECT_EQ(log.Entries()[0].type, engine::LogType::Error);
        EXPECT_NE(log.Entries()[0].text.find("refused"), std::string::npos);
    }
}

TEST_F(ResourcesTest, DefaultRootComesFromTheEnvironmentThenTheSourceTree) {
    const char* old = std::getenv("GLOOPOLIS_DATA");
    // The value is copied because setenv may invalidate the pointer from getenv. Later, old is
    // only tested for null.
    const std::string saved = old ? old : "";
    setenv("GLOOPOLIS_DATA", root.c_str(), 1);
    // An empty root makes Resources work out its default again, this time with the variable set.
    engine::Resources::SetRoot({});
    EXPECT_EQ(engine::Resources::Root(), root);
    EXPECT_EQ(engine::Resources::LoadText("Metrics").value_or(""), "metrics");

    unsetenv("GLOOPOLIS_DATA");
    engine::Resources::SetRoot({});
    EXPECT_EQ(engine::Resources::Root(), fs::path(GLOOPOLIS_SOURCE_DATA_DIR));
    // The variable is put back only if it existed before, so an unset one is not left behind as an
    // empty string.
    if (old) setenv("GLOOPOLIS_DATA", saved.c_str(), 1);
}

}  // namespace
