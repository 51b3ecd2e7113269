/*
 * Checks how a player profile is created, parsed, repaired, saved and protected from loss, with an
 * in-memory store and a pinned clock. Store tests put JSON text under the profile key, call
 * Persistent::PlayerData() to trigger the load, then compare the record, the stored text and the
 * captured log. Other tests call PlayerDataToJson and PlayerDataFromJson directly and so see the
 * text format without the repairs that loading adds. The loaded profile is shared and stays in
 * memory, so tests that load several texts call Persistent::Reset() between them. Currency, ad and
 * counter tests work on a PlayerData built by hand.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "engine/core/Debug.h"
#include "game/GameSettings.h"
#include "game/profile/PlayerDataJson.h"
#include "game/services/Metrics.h"
#include "tests/game/profile/ProfileTestSupport.h"
#include "tests/support/FlakyStore.h"

using profiletest::ProfileTest;
using Mode = GameSettings::GameMode;

namespace {

const std::string kZeroTriggers = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";

// A fresh profile after its first mode read (which repairs playMode 0 to Classic and saves).
const std::string kFreshStored =
    "{\"nickname\":\"Player\",\"level\":1,\"expirience\":0,\"gamesPlayed\":0,\"AvatarID\":0,\"hasUserConsent\":false,"
    "\"currency\":0,\"playLevelCount\":0,\"passedLevel\":0,\"firstPlace\":0,\"firstSecondThirdPlace\":0,"
    "\"justPassedfirstSecondThirdPlace\":false,\"distance\":0.0,\"eatBuilding\":0,\"eatEnemyAtOnce\":0,\"eatEnemy\":0,"
    "\"adsAvatars\":null,\"lastLoadedLevel\":2,\"speedMultiply\":0,\"foodPointMultiply\":0,\"currencyMultiply\":0,"
    "\"avatarReceived\":null,\"rated\":false,\"lastRateTime\":\"0001-01-01T00:00:00\",\"rateOfferedNum\":0,"
    "\"gameplayTime\":0.0,\"gameStartTime\":\"0001-01-01T00:00:00\",\"seedForRandom\":\"2024-03-05T12:00:00.5Z\","
    "\"vibration\":true,\"sound\":true,\"startBigger\":false,\"playMode\":1,\"triggers\":\"" +
    kZeroTriggers + "\",\"music\":true}";

// Covers only the fields that tell a default profile from a merely constructed one, plus the
// repaired or default flags. A failed ASSERT here leaves this helper, not the calling test; it
// guards the dereference of triggers on the last line.
void ExpectFresh(const PlayerData& pd) {
    EXPECT_EQ(pd.nickname, "Player");
    EXPECT_EQ(pd.level, 1);
    EXPECT_EQ(pd.lastLoadedLevel, 2);
    EXPECT_TRUE(pd.sound);
    EXPECT_TRUE(pd.vibration);
    ASSERT_TRUE(pd.triggers.has_value());
    EXPECT_EQ(*pd.triggers, std::vector<uint8_t>(32, 0));
}

// Creating the profile and saving it are separate steps. The record exists in memory after the
// first access, but the store gets its first text when GetPlayMode() changes playMode from 0 to 1.
TEST_F(ProfileTest, MissingKeyGivesFreshProfileSavedOnFirstModeRead) {
    engine::LogCapture log;
    PlayerData& pd = Persistent::PlayerData();
    ExpectFresh(pd);
    EXPECT_EQ(log.Count("Create Default profile"), 1u);
    // Must be checked before GetPlayMode(), because that call writes the key.
    EXPECT_FALSE(engine::Prefs::HasKey(Persistent::key)) << "creating the profile does not save it";

    EXPECT_EQ(pd.GetPlayMode(), Mode::Classic);
    EXPECT_EQ(Stored(), kFreshStored);
    EXPECT_EQ(log.Count("Save data"), 1u);
    EXPECT_EQ(&Persistent::PlayerData(), &pd) << "one shared record";
}

// A readable object is filled over a constructed PlayerData, not over the default profile. That is
// why level is 0 and nickname is null here, while a missing key gives level 1 and "Player".
TEST_F(ProfileTest, EmptyObjectKeepsConstructionValues) {
    Store("{}");
    engine::LogCapture log;
    const PlayerData& pd = Persistent::PlayerData();
    EXPECT_FALSE(pd.nickname.has_value());
    EXPECT_EQ(pd.level, 0);
    EXPECT_EQ(pd.lastLoadedLevel, 0);
    EXPECT_TRUE(pd.sound);
    EXPECT_TRUE(pd.vibration);
    EXPECT_EQ(pd.triggers, std::vector<uint8_t>(32, 0)) << "repaired";
    EXPECT_EQ(pd.seedForRandom, profiletest::PinnedNow());
    EXPECT_FALSE(log.Contains("Create Default profile"));
    // Position 1 is right after the opening brace, so this also pins nickname as the first key and
    // shows that an unset value is written as null, not left out.
    EXPECT_EQ(PlayerDataToJson(pd).find("\"nickname\":null"), 1u);
}

// One bad value rejects the whole text: nothing is salvaged from the readable keys, so "Bob" in
// the second case is lost from the live profile and survives only in the copy.
TEST_F(ProfileTest, UnreadableStoreGivesFreshProfileAndKeepsTheTextAside) {
    const std::string truncated = kFreshStored.substr(0, kFreshStored.size() / 2);
    // Each entry fails for its own reason. 12.5 has a fraction where an integer belongs, and
    // 4294967296 is 2^32, which would turn into 0 if it were simply cut to 32 bits. The padded
    // array is valid JSON with 1048576 spaces in it, so only its size can reject it.
    const std::string cases[] = {
        "not json at all",
        "{\"nickname\":\"Bob\",\"level\":\"three\"}",  // text where a number belongs
        "{\"currency\":12.5}",
        "{\"sound\":1}",
        "{\"lastRateTime\":\"yesterday\"}",
        "{\"triggers\":\"***\"}",
        "{\"adsAvatars\":[null]}",
        "{\"level\":4294967296}",
        "{\"avatarReceived\":[" + std::string(1 << 20, ' ') + "1]}",  // past the size a profile may have
        truncated,
        "[1,2]",
        "null",
        "",
    };
    // The copy's key ends in the time of the load. The pinned clock makes that time, and so the
    // key, the same on every run.
    const std::string backupKey = std::string(Persistent::unreadableKeyPrefix) + ".2024-03-05T12:00:00.5Z";
    for (const std::string& damaged : cases) {
        SCOPED_TRACE(damaged);
        // Every case uses the same backup key, so a new store is needed; otherwise a copy left by
        // the previous case could hide a missing one.
        engine::Prefs::SetStore(std::make_unique<engine::MemoryStore>());
        Persistent::Reset();
        Store(damaged);
        engine::LogCapture log;
        PlayerData& pd = Persistent::PlayerData();
        ExpectFresh(pd);
        EXPECT_EQ(log.Count("Create Default profile"), 1u);
        EXPECT_EQ(log.Count(backupKey), 1u) << "logged once";
        EXPECT_EQ(engine::Prefs::GetString(backupKey), damaged);
        EXPECT_EQ(Stored(), damaged) << "the main key is untouched until a save";

        // Saving now replaces the damaged text under the main key. The copy must already exist by
        // then, or the player's old data would be gone.
        pd.currency = 7;
        Persistent::Save();
        EXPECT_NE(Stored().find("\"currency\":7"), std::string::npos);
        EXPECT_EQ(engine::Prefs::GetString(backupKey), damaged) << "the copy outlives the save";
    }
}

// Key matching ignores case at the top level and inside ads entries, and unknown keys are skipped
// at both levels. Numbers convert when nothing is lost: 5.0 fits the integer level and 2 fits the
// float distance, unlike the 12.5 rejected as a currency.
TEST_F(ProfileTest, ReadingMatchesKeysWithoutCaseAndIgnoresUnknownOnes) {
    Store("{\"NICKNAME\":\"Bob\",\"Currency\":5,\"somethingElse\":[1,{}],\"avatarid\":3,"
          "\"ADSAVATARS\":[{\"AVATARID\":5,\"VIEWEDADS\":2,\"extra\":true}],\"Distance\":2,\"level\":5.0}");
    const PlayerData& pd = Persistent::PlayerData();
    EXPECT_EQ(pd.nickname, "Bob");
    EXPECT_EQ(pd.currency, 5);
    EXPECT_EQ(pd.AvatarID, 3);
    EXPECT_EQ(pd.level, 5);
    EXPECT_FLOAT_EQ(pd.distance, 2.0f);
    ASSERT_TRUE(pd.adsAvatars.has_value());
    ASSERT_EQ(pd.adsAvatars->size(), 1u);
    EXPECT_EQ((*pd.adsAvatars)[0].avatarID(), 5);
    EXPECT_EQ((*pd.adsAvatars)[0].viewedAds, 2);
    EXPECT_EQ(pd.lastLoadedLevel, 0) << "missing keys keep construction values";
}

// The text order inside an entry is part of the format: viewedAds comes before avatarID, although
// the constructor takes the avatar id. The search string includes the following key to pin where
// the list sits in the record.
TEST_F(ProfileTest, AdsEntryIsStoredCountFirstAndReadsBack) {
    PlayerData pd;
    pd.adsAvatars.emplace();
    AdsAvatar entry(5);
    entry.viewedAds = 2;
    pd.adsAvatars->push_back(entry);
    const std::string text = PlayerDataToJson(pd);
    EXPECT_NE(text.find("\"adsAvatars\":[{\"viewedAds\":2,\"avatarID\":5}],\"lastLoadedLevel\":0,"), std::string::npos)
        << text;
    auto back = PlayerDataFromJson(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->adsAvatars, pd.adsAvatars);
}

// Picks values that are easy to damage: non-ASCII text with quotes and a newline, the largest
// int32, a negative number, three kinds of date and a trigger array longer than 32. Comparing the
// second text with the first also catches a loss that record equality might miss.
TEST_F(ProfileTest, FullRecordRoundTripsByteForByte) {
    PlayerData pd = PlayerData();
    pd.nickname = "Ярик \"quoted\"\n";
    pd.level = 3;
    // Comes back as -4, so parsing alone does not clamp this field.
    pd.expirience = -4;
    pd.AvatarID = 12;
    pd.hasUserConsent = true;
    pd.currency = std::numeric_limits<int32_t>::max();
    // Floats are written with just enough digits to read back the same value. Widening 0.1f to
    // double first would print a longer tail such as 0.10000000149.
    pd.distance = 1234.5677f;
    pd.gameplayTime = 0.1f;
    pd.adsAvatars = std::vector<AdsAvatar>{AdsAvatar(4), AdsAvatar(9)};
    (*pd.adsAvatars)[1].viewedAds = 3;
    pd.avatarReceived = std::vector<int32_t>{3, 1, 2};
    // The last argument is the offset in minutes: 180 / 60 gives the +03:00 expected in the text.
    pd.lastRateTime = Zelvo::DateTime(2023, 12, 31, 23, 59, 58, 125, Zelvo::DateTimeKind::Local, 180);
    pd.gameStartTime = Zelvo::DateTime(2020, 2, 29, 1, 2, 3, 0, Zelvo::DateTimeKind::Utc);
    // This constructor takes ticks of 100 nanoseconds. The final 1 is a single tick and must
    // appear as the seventh decimal, .0000001, so a writer that rounds to milliseconds would fail.
    pd.seedForRandom = Zelvo::DateTime(638'000'000'000'000'001LL, Zelvo::DateTimeKind::Utc);
    pd.vibration = false;
    pd.playMode = 2;
    // One more than the usual 32 flags. The last byte, 255, must survive, so a longer array may
    // not be cut to 32.
    pd.triggers = std::vector<uint8_t>(33, 0);
    (*pd.triggers)[0] = 1;
    (*pd.triggers)[32] = 255;

    const std::string text = PlayerDataToJson(pd);
    EXPECT_NE(text.find("\"distance\":1234.5677,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"gameplayTime\":0.1,"), std::string::npos);
    EXPECT_NE(text.find("\"lastRateTime\":\"2023-12-31T23:59:58.125+03:00\""), std::string::npos);
    EXPECT_NE(text.find("\"gameStartTime\":\"2020-02-29T01:02:03Z\""), std::string::npos);
    EXPECT_NE(text.find("\"seedForRandom\":\"2022-09-28T22:13:20.0000001Z\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"avatarReceived\":[3,1,2]"), std::string::npos);
    auto back = PlayerDataFromJson(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, pd);
    EXPECT_EQ(PlayerDataToJson(*back), text);
}

// The constructor itself takes seedForRandom from the clock, while lastRateTime stays at the
// earliest date. That date has no zone suffix; the UTC seed ends in Z.
TEST_F(ProfileTest, DatesOfAFreshRecord) {
    const std::string text = PlayerDataToJson(PlayerData());
    EXPECT_NE(text.find("\"seedForRandom\":\"2024-03-05T12:00:00.5Z\""), std::string::npos);
    EXPECT_NE(text.find("\"lastRateTime\":\"0001-01-01T00:00:00\""), std::string::npos);
}

// The length repair belongs to loading through Persistent. PlayerDataFromJson returns a
// three-element array as it is, which the second half relies on.
TEST_F(ProfileTest, ShortTriggersAreReplaced) {
    Store("{\"triggers\":\"AQEB\"}");  // three set flags: too short, so they are lost
    const PlayerData& pd = Persistent::PlayerData();
    EXPECT_EQ(pd.triggers, std::vector<uint8_t>(32, 0));
    EXPECT_FALSE(pd.Triggered(TriggerType::None));
    auto numbers = PlayerDataFromJson("{\"triggers\":[1,2,255]}");
    ASSERT_TRUE(numbers.has_value()) << "a byte array may also be written as numbers";
    EXPECT_EQ(numbers->triggers, (std::vector<uint8_t>{1, 2, 255}));
    // 256 is one past the largest byte and fails the whole parse instead of wrapping to 0.
    EXPECT_FALSE(PlayerDataFromJson("{\"triggers\":[256]}").has_value());
}

// Triggered() only looks: asking leaves the flag unset, and UseTrigger() is what sets it.
TEST_F(ProfileTest, TriggersAreUsedOnce) {
    PlayerData& pd = Persistent::PlayerData();
    EXPECT_FALSE(pd.Triggered(TriggerType::None));
    pd.UseTrigger(TriggerType::None);
    EXPECT_TRUE(pd.Triggered(TriggerType::None));
    EXPECT_NE(PlayerDataToJson(pd).find("\"triggers\":\"AQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\""), std::string::npos);
}

// Modes outside 1 to 3 go to the nearest end: 7 and 4 become Deathmatch, -2 and 0 become Classic.
// Only a repair writes to the store, so reading a valid mode must leave the text exactly as it
// was, still a one-key object.
TEST_F(ProfileTest, InvalidStoredModeIsRepairedAndSaved) {
    const std::pair<int, Mode> cases[] = {{7, Mode::Deathmatch}, {4, Mode::Deathmatch}, {-2, Mode::Classic},
                                          {0, Mode::Classic},    {2, Mode::EatAll}};
    for (const auto& [stored, expected] : cases) {
        SCOPED_TRACE(stored);
        // Drops the profile of the previous case; without this the next access would return it and
        // never read the new text.
        Persistent::Reset();
        const std::string text = "{\"playMode\":" + std::to_string(stored) + "}";
        Store(text);
        engine::LogCapture log;
        EXPECT_EQ(Persistent::PlayerData().GetPlayMode(), expected);
        const bool repaired = stored < 1 || stored > 3;
        EXPECT_EQ(log.Count("Save data"), repaired ? 1u : 0u);
        if (repaired) {
            // The following key is part of the search so that the number must end there; a bare
            // search for 1 would also match 10.
            EXPECT_NE(Stored().find("\"playMode\":" + std::to_string(static_cast<int>(expected)) + ",\"triggers\""),
                      std::string::npos);
        } else {
            EXPECT_EQ(Stored(), text);
        }
    }
}

// Setting a mode also saves it, since no Save() is called here. Mode::last ends as 3 in both the
// record and the store.
TEST_F(ProfileTest, SetPlayModeStoresThenValidates) {
    PlayerData& pd = Persistent::PlayerData();
    pd.SetPlayMode(Mode::EatAll);
    EXPECT_EQ(pd.playMode, 2);
    pd.SetPlayMode(Mode::last);
    EXPECT_EQ(pd.playMode, 3);
    EXPECT_NE(Stored().find("\"playMode\":3"), std::string::npos);
}

// Save() does not load or create a profile. With nothing in memory it returns without writing, so
// an early call cannot put defaults over a stored profile.
TEST_F(ProfileTest, SaveBeforeFirstAccessDoesNothing) {
    engine::LogCapture log;
    Persistent::Save();
    EXPECT_FALSE(engine::Prefs::HasKey(Persistent::key));
    EXPECT_FALSE(log.Contains("Save data"));
    EXPECT_FALSE(Persistent::Initialized());
}

TEST(PlayerDataCurrency, AddAndSubtract) {
    PlayerData pd;
    pd.currency = 100;
    // The sign of the amount is ignored when subtracting: -30 takes 30 from 100. Adding is
    // stricter and throws on a negative amount.
    EXPECT_TRUE(pd.TrySubtractCurrency(-30));
    EXPECT_EQ(pd.currency, 70);
    pd.currency = 100;
    // A price above the balance is refused as a whole, with no partial payment; a price equal to
    // the balance is accepted.
    EXPECT_FALSE(pd.TrySubtractCurrency(101));
    EXPECT_EQ(pd.currency, 100);
    EXPECT_TRUE(pd.TrySubtractCurrency(100));
    EXPECT_EQ(pd.currency, 0);

    EXPECT_TRUE(pd.TryAddCurrency(0));
    EXPECT_EQ(pd.currency, 0);
    try {
        pd.TryAddCurrency(-1);
        ADD_FAILURE() << "a negative amount must fail";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Wrong value");
    }
    EXPECT_EQ(pd.currency, 0);
}

// Adding stops at the limit and still reports success: max - 5 plus 10 gives max.
TEST(PlayerDataCurrency, LimitsDoNotOverflow) {
    constexpr int32_t max = std::numeric_limits<int32_t>::max();
    PlayerData pd;
    pd.currency = max - 5;
    EXPECT_TRUE(pd.TryAddCurrency(10));
    EXPECT_EQ(pd.currency, max);
    EXPECT_TRUE(pd.TryAddCurrency(max));
    EXPECT_EQ(pd.currency, max);
    // The magnitude of the int32 minimum is 2147483648, one more than int32 can hold. It must
    // count as too expensive, not wrap to a negative price. The next call uses -max, whose
    // magnitude still fits and empties the balance.
    EXPECT_FALSE(pd.TrySubtractCurrency(std::numeric_limits<int32_t>::min()));
    EXPECT_EQ(pd.currency, max);
    EXPECT_TRUE(pd.TrySubtractCurrency(-max));
    EXPECT_EQ(pd.currency, 0);
}

// The query has a side effect: for an unknown avatar it adds an entry and returns -1, and from
// then on it returns the count. WatchedAdAvatar() does not create entries, so views before the
// first query are not counted.
TEST(PlayerDataAds, CountCreatesAnEntryOnce) {
    PlayerData pd;
    EXPECT_EQ(pd.GetCountViewedAdsForAvatar(8), -1);
    ASSERT_TRUE(pd.adsAvatars.has_value());
    EXPECT_EQ(pd.adsAvatars->size(), 1u);
    EXPECT_EQ(pd.GetCountViewedAdsForAvatar(8), 0);
    pd.WatchedAdAvatar(8);
    pd.WatchedAdAvatar(8);
    pd.WatchedAdAvatar(99);  // no entry: nothing happens
    EXPECT_EQ(pd.GetCountViewedAdsForAvatar(8), 2);
    EXPECT_EQ(pd.adsAvatars->size(), 1u);
}

TEST(PlayerDataStats, EatenBuildingsAndOwnedAvatars) {
    // A local enum shows that any enum type is accepted. Of the values 0, 1 and 2 used here, only
    // 0 raises eatBuilding.
    enum class Kind { Building = 0, Car = 1, Human = 2 };
    PlayerData pd;
    pd.AddEatenFoodByType(Kind::Building);
    pd.AddEatenFoodByType(Kind::Car);
    pd.AddEatenFoodByType(Kind::Human);
    pd.AddEatenFoodByType(Kind::Building);
    EXPECT_EQ(pd.eatBuilding, 2);

    EXPECT_FALSE(pd.IsAvatarRecieved(1));
    pd.avatarReceived = std::vector<int32_t>{4, 1};
    EXPECT_TRUE(pd.IsAvatarRecieved(1));
    EXPECT_FALSE(pd.IsAvatarRecieved(2));
}

// Select() reads lastLoadedLevel from the shared profile: 1 leads to 2, while 0 and 2 both lead to
// 1.
TEST_F(ProfileTest, GameLevelAlternatesCities) {
    PlayerData& pd = Persistent::PlayerData();
    const std::pair<int, int> cases[] = {{0, 1}, {1, 2}, {2, 1}};
    for (const auto& [last, next] : cases) {
        pd.lastLoadedLevel = last;
        EXPECT_EQ(GameLevel::Select(), next) << last;
    }
    EXPECT_EQ(GameSettings::GetPrice(0), 100);
    EXPECT_EQ(GameSettings::GetPrice(19), 2000);
}

}  // namespace

namespace {

// The options window's language is one key added at the end once picked: the stored keys before
// it stay as they were, an older profile reads as "follow the system", and a value of the wrong
// kind only loses the choice, not the profile.
TEST_F(ProfileTest, TheLanguageKeyIsAddedAtTheEndOnlyOncePicked) {
    PlayerData pd;
    const std::string without = PlayerDataToJson(pd);
    EXPECT_EQ(without.find("language"), std::string::npos) << "not stored before it is picked";
    pd.language = "Russian";
    const std::string with = PlayerDataToJson(pd);
    // Cutting the last character removes the closing brace, so the new key must follow directly
    // and every earlier byte must match.
    EXPECT_EQ(with, without.substr(0, without.size() - 1) + ",\"language\":\"Russian\"}");
    auto back = PlayerDataFromJson(with);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->language, "Russian");
    EXPECT_EQ(*back, pd);

    // The odd value sits between two good keys, which shows that reading goes on after it. Other
    // keys with a wrong type reject the whole profile.
    for (const char* odd : {"5", "null", "[\"Russian\"]"}) {
        SCOPED_TRACE(odd);
        auto read = PlayerDataFromJson("{\"currency\":77,\"language\":" + std::string(odd) + ",\"level\":4}");
        ASSERT_TRUE(read.has_value()) << "the profile is kept";
        EXPECT_FALSE(read->language.has_value());
        EXPECT_EQ(read->currency, 77);
        EXPECT_EQ(read->level, 4);
    }
}

using testsupport::FlakyStore;

// The reference is taken before ownership moves to Prefs and is usable only while that store stays
// installed. Reset() makes the next access load from the new store.
FlakyStore& InstallFlakyStore() {
    auto store = std::make_unique<FlakyStore>();
    FlakyStore& ref = *store;
    engine::Prefs::SetStore(std::move(store));
    Persistent::Reset();
    return ref;
}

}  // namespace

// A failure is logged when saving starts to fail and a recovery when it works again, so three
// failed saves give one line. LastSaveFailed() follows the latest attempt.
TEST_F(ProfileTest, FailedSavesAreToldOnceRetriedAndClearedByTheNextSaveThatWorks) {
    FlakyStore& store = InstallFlakyStore();
    PlayerData& pd = Persistent::PlayerData();
    store.refuse = true;
    engine::LogCapture log;
    for (int i = 1; i <= 3; ++i) {
        pd.currency = i;
        Persistent::Save();
        EXPECT_TRUE(Persistent::LastSaveFailed());
    }
    EXPECT_EQ(log.Count("cannot save the profile: database or disk is full"), 1u) << "told once, not per save";
    // The store counts refused writes too, so 3 means that no attempt was skipped after the first
    // failure.
    EXPECT_EQ(store.writes, 3) << "every save tries again";
    store.refuse = false;
    pd.currency = 4;
    Persistent::Save();
    EXPECT_FALSE(Persistent::LastSaveFailed());
    EXPECT_EQ(log.Count("saving the profile works again"), 1u);
    EXPECT_NE(Stored().find("\"currency\":4"), std::string::npos);
}

// While the damaged text has no copy, each save must first try to make one and stop if that fails.
// Writing the main key anyway would destroy the only remaining text.
TEST_F(ProfileTest, AnUnreadableProfileThatCannotBeKeptAsideIsNeverOverwritten) {
    FlakyStore& store = InstallFlakyStore();
    Store("{\"currency\": \"lots\"}");
    // Set after Store(), or the damaged text itself would not get in.
    store.refuse = true;
    engine::LogCapture log;
    PlayerData& pd = Persistent::PlayerData();
    EXPECT_EQ(pd.currency, 0) << "the run goes on with a fresh profile";
    for (int i = 0; i < 3; ++i) {
        pd.currency = 50 + i;
        Persistent::Save();
        EXPECT_TRUE(Persistent::LastSaveFailed());
        EXPECT_EQ(Stored(), "{\"currency\": \"lots\"}") << "the original stays where it is";
    }
    EXPECT_EQ(log.Count("cannot be kept aside (database or disk is full): it stays as it is"), 1u) << "told once";
    // Space comes back: the next save keeps the text aside first, then saves.
    store.refuse = false;
    Persistent::Save();
    EXPECT_FALSE(Persistent::LastSaveFailed());
    EXPECT_EQ(engine::Prefs::GetString(std::string(Persistent::unreadableKeyPrefix) + ".2024-03-05T12:00:00.5Z"),
              "{\"currency\": \"lots\"}");
    // 52 is the value from the last failed round (50 + 2), so changes made while saving was
    // blocked are not lost.
    EXPECT_NE(Stored().find("\"currency\":52"), std::string::npos);
}

// A number that fits int32 but is out of range for its field is clamped and the rest of the
// profile is kept. This differs from a number too large for int32, which makes the text
// unreadable.
TEST_F(ProfileTest, StoredNumbersAreClampedOnLoadAndCountersSaturate) {
    constexpr int32_t max = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* stored;
        // A pointer to member lets one loop check a different field in each case.
        int32_t PlayerData::*field;
        int32_t loaded;
    };
    const Case cases[] = {
        {"{\"currency\":-5}", &PlayerData::currency, 0},
        {"{\"currencyMultiply\":-100}", &PlayerData::currencyMultiply, 0},
        {"{\"currencyMultiply\":2147483647}", &PlayerData::currencyMultiply, GameSettings::maxStep},
        {"{\"speedMultiply\":21}", &PlayerData::speedMultiply, GameSettings::maxStep},
        {"{\"foodPointMultiply\":-1}", &PlayerData::foodPointMultiply, 0},
        {"{\"gamesPlayed\":-2147483648}", &PlayerData::gamesPlayed, 0},
        {"{\"gamesPlayed\":2147483647}", &PlayerData::gamesPlayed, max},
        {"{\"eatEnemy\":-1}", &PlayerData::eatEnemy, 0},
        {"{\"rateOfferedNum\":-7}", &PlayerData::rateOfferedNum, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Persistent::Reset();
        Store(c.stored);
        EXPECT_EQ(Persistent::PlayerData().*c.field, c.loaded);
    }
    // A negative balance (before clamping, or from any caller) never wraps to the limit.
    PlayerData loose;
    loose.currency = -5;
    loose.TryAddCurrency(10);
    EXPECT_EQ(loose.currency, 5);

    // The games counter at the limit stays there; the analytics numbers stay positive.
    Persistent::Reset();
    Store("{\"gamesPlayed\":2147483647,\"distance\":-3.5,\"gameplayTime\":1e30}");
    PlayerData& pd = Persistent::PlayerData();
    EXPECT_EQ(pd.distance, 0.0f);
    EXPECT_EQ(pd.gameplayTime, 1e12f);
    MetricsLevel level("NewYork", pd);
    level.Start();
    EXPECT_EQ(pd.gamesPlayed, max);
    EXPECT_EQ(level.Number(), max);
    // Half of 2147483647, rounded up, is 1073741824. Adding 1 before dividing would overflow int32
    // at this limit.
    EXPECT_EQ(level.Loop(), 1073741824);
}
