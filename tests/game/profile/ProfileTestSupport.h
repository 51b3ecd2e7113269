#pragma once
// A clean profile world per test: an in-memory store, no loaded profile and a pinned clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/storage/KeyValueStore.h"
#include "game/common/DateTime.h"
#include "game/profile/Persistent.h"

namespace profiletest {

// 2024-03-05 12:00:00.5 UTC
inline Zelvo::DateTime PinnedNow() {
    return Zelvo::DateTime(2024, 3, 5, 12, 0, 0, 500, Zelvo::DateTimeKind::Utc);
}

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Prefs::SetStore(std::make_unique<engine::MemoryStore>());
        Persistent::Reset();
        Zelvo::Clock::SetSource([] { return PinnedNow(); }, 180);
    }
    void TearDown() override {
        Persistent::Reset();
        engine::Prefs::SetStore(nullptr);
        Zelvo::Clock::ResetSource();
    }

    static void Store(const std::string& text) { engine::Prefs::SetString(Persistent::key, text); }
    static std::string Stored() { return engine::Prefs::GetString(Persistent::key); }
};

}  // namespace profiletest
