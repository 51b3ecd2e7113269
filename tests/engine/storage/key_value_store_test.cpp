// The store contract, run against the in-memory store and the SQLite store; and the facade.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Debug.h"
#include "engine/storage/KeyValueStore.h"
#include "tests/engine/storage/StorageTestSupport.h"

namespace {

using engine::KeyValueStore;

// One store implementation under test: the name becomes the suffix of the test names, and open
// builds a new store, given a folder it may use for its files.
struct StoreKind {
    const char* name;
    std::function<std::unique_ptr<KeyValueStore>(const std::filesystem::path& dir)> open;
};

// Every TEST_P of this fixture runs once per StoreKind, each time with a new folder and a new
// store, so no keys carry over between tests.
class KeyValueStoreContract : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override { store = GetParam().open(dir.path); }
    // Declared before store on purpose: members are destroyed in reverse order, so the store
    // closes its file before the folder is removed.
    storage_test::TempDir dir;
    std::unique_ptr<KeyValueStore> store;
};

TEST_P(KeyValueStoreContract, SetGetHasDelete) {
    EXPECT_FALSE(store->HasKey("PlayerData2"));
    EXPECT_EQ(store->GetString("PlayerData2"), "");
    EXPECT_EQ(store->GetString("PlayerData2", "fallback"), "fallback");

    store->SetString("PlayerData2", "{\"nickname\":\"Player\"}");
    store->SetString("other", "1");
    EXPECT_TRUE(store->HasKey("PlayerData2"));
    EXPECT_EQ(store->GetString("PlayerData2", "fallback"), "{\"nickname\":\"Player\"}");

    store->SetString("PlayerData2", "second");  // overwrite, not a second row
    EXPECT_EQ(store->GetString("PlayerData2"), "second");

    store->DeleteKey("PlayerData2");
    EXPECT_FALSE(store->HasKey("PlayerData2"));
    EXPECT_EQ(store->GetString("PlayerData2", "gone"), "gone");
    EXPECT_EQ(store->GetString("other"), "1");
    store->DeleteKey("never-there");  // no effect, no failure
    EXPECT_TRUE(store->LastWriteOk());

    store->DeleteAll();
    EXPECT_FALSE(store->HasKey("other"));
    EXPECT_TRUE(store->LastWriteOk());
}

TEST_P(KeyValueStoreContract, TextsAreKeptByteForByte) {
    const std::string cases[] = {
        "",                                   // empty value is a value, not a missing key
        std::string("nul\0inside", 10),       // embedded NUL
        "Привет, 😀 \"quoted\" 'single' \\ \n",  // UTF-8 and quoting characters
        "'; DROP TABLE prefs; --",            // texts never become SQL
        std::string(1 << 20, 'x'),            // 1 MiB
    };
    int n = 0;
    for (const std::string& value : cases) {
        // The number keeps the keys distinct, and up to 16 bytes of the value put the same awkward
        // characters into the key. The second case gives "key1" plus its 10 bytes, 14 in all with
        // the NUL inside.
        const std::string key = "key" + std::to_string(n++) + value.substr(0, 16);
        store->SetString(key, value);
        EXPECT_TRUE(store->HasKey(key)) << key;
        EXPECT_EQ(store->GetString(key, "default"), value) << key;
    }
    // The key is built again with an explicit length, since a plain literal would end at the NUL.
    // A store that cut keys there would have filed the value under "key1nul".
    EXPECT_EQ(store->GetString(std::string("key1nul\0inside", 14)), cases[1]);
}

// To put another store through the contract, add a StoreKind here. The memory store ignores the
// folder; the SQLite one keeps its file in it.
INSTANTIATE_TEST_SUITE_P(
    Stores, KeyValueStoreContract,
    ::testing::Values(StoreKind{"Memory", [](const std::filesystem::path&) { return std::unique_ptr<KeyValueStore>(std::make_unique<engine::MemoryStore>()); }},
                      StoreKind{"Sqlite", [](const std::filesystem::path& dir) { return engine::OpenSqliteStore(dir / "prefs.sqlite3"); }}),
    [](const ::testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

TEST(Prefs, WithoutStoreFallsBackToMemoryAndWarnsOnce) {
    // The installed store is shared by the whole process, so it is cleared here and again at the
    // end, whatever other tests left behind.
    engine::Prefs::SetStore(nullptr);
    engine::LogCapture log;
    EXPECT_FALSE(engine::Prefs::HasKey("a"));
    engine::Prefs::SetString("a", "1");
    EXPECT_EQ(engine::Prefs::GetString("a"), "1");
    // Three calls went through the facade by now, yet only one warning may appear; the value set
    // by the second call was still there for the third.
    EXPECT_EQ(log.Count("no key-value store"), 1u);
    engine::Prefs::SetStore(nullptr);
}

TEST(Prefs, ForwardsToTheInstalledStore) {
    auto owned = std::make_unique<engine::MemoryStore>();
    // Kept so that the test can look behind the facade after ownership has moved to Prefs. It must
    // not be used once another store is installed.
    engine::MemoryStore* memory = owned.get();
    memory->SetString("preset", "yes");
    engine::Prefs::SetStore(std::move(owned));

    // Starts after the store is installed, so the empty log checked below covers the forwarded
    // calls alone.
    engine::LogCapture log;
    EXPECT_EQ(&engine::Prefs::Store(), memory);
    EXPECT_TRUE(engine::Prefs::HasKey("preset"));
    EXPECT_EQ(engine::Prefs::GetString("missing", "d"), "d");
    engine::Prefs::SetString("k", "v");
    EXPECT_EQ(memory->GetString("k"), "v");
    engine::Prefs::DeleteKey("preset");
    EXPECT_FALSE(memory->HasKey("preset"));
    engine::Prefs::DeleteAll();
    EXPECT_FALSE(memory->HasKey("k"));
    EXPECT_TRUE(engine::Prefs::LastWriteOk());
    EXPECT_TRUE(log.Entries().empty());
    engine::Prefs::SetStore(nullptr);
}

}  // namespace
