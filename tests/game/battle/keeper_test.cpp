// The slime keeper: spawn placement, the player's set-up from the profile, the bots with their
// nicknames, AI and cameras, the creation events and the rebirth of eaten bots.
#include <gtest/gtest.h>

#include <set>

#include "engine/audio/AudioListener.h"
#include "game/ai/AIEnemy.h"
#include "game/ai/BehaviorGiver.h"
#include "game/avatar/Move.h"
#include "game/avatar/PlayerInput.h"
#include "game/avatar/effects/Coloration.h"
#include "game/avatar/sound/Speaker.h"
#include "game/camera/AICamera.h"
#include "game/common/NicknameTable.h"
#include "game/common/Vibration.h"
#include "tests/game/battle/BattleTestSupport.h"

namespace {

using namespace battletest;
using Zelvo::Avatar::Slime;

// Drives the slime keeper without the battle entry or the screens, so that spawning, set-up and
// rebirth can be watched one by one. Build loads the scene, hands the keeper its bot behaviour and
// subscribes a leaderboard and the journal to its creation events; the tests then create all
// slimes, or the player or the bots alone. Values in the profile must be set before the slimes are
// created, since the set-up reads them then. Bots can only follow a player, and the rebirth test
// enables its slimes itself, as no round does it here.
class KeeperTest : public BattleTest {
protected:
    SlimeKeeper* keeper = nullptr;
    ClassicLeaderboard* board = nullptr;
    std::vector<std::string> journal;

    // With no entry in the plan, the behaviour and the listeners are added here, before anything
    // is created; subscribing later would miss the first events. Each call loads the scene anew
    // and replaces keeper and board, so pointers taken after an earlier Build must not be used.
    void Build(int spawnPoints, int enemies) {
        plan.withEntry = false;
        plan.withUI = false;
        plan.spawnPoints = spawnPoints;
        plan.enemyCount = enemies;
        engine.LoadSceneNow("NewYork");
        keeper = Keeper();
        ASSERT_NE(keeper, nullptr);
        keeper->SetBehaviorGiver(std::make_shared<Zelvo::Avatar::AI::ClassicEnemyBehaviour>(TestBehaviour()));
        board = engine::GameObject::Create("Board")->AddComponent<ClassicLeaderboard>();
        keeper->SlimeCreated.Add(static_cast<SlimeSorting*>(board), &SlimeSorting::AddSlime);
        keeper->SlimeCreated.Add([this](Slime& s) { journal.push_back("created " + s.gameObject().name); });
        keeper->EnemyCreated.Add([this](Slime& s) { journal.push_back("enemy " + s.gameObject().name); });
    }

    std::vector<Vector3> SpawnPositions() const {
        std::vector<Vector3> out;
        for (engine::Transform* t : keeper->spawnPoint) out.push_back(t->position());
        return out;
    }

    // Compares with a tolerance of 0.001, as float positions may differ slightly after passing
    // through the transforms, and returns -1 when no point matches.
    static int IndexOf(const std::vector<Vector3>& points, const Vector3& p) {
        for (size_t i = 0; i < points.size(); ++i)
            if ((points[i] - p).magnitude() < 1e-3f) return static_cast<int>(i);
        return -1;
    }
};

TEST_F(KeeperTest, CreatesThePlayerThenTheBotsOnDistinctSpawnPoints) {
    Profile().speedMultiply = 4;
    Profile().foodPointMultiply = 6;
    Profile().nickname = "Hero";
    Build(8, 7);
    keeper->CreateAll();

    ASSERT_EQ(keeper->All().size(), 8u);
    ASSERT_EQ(keeper->Enemys().size(), 7u);
    EXPECT_EQ(keeper->All()[0], keeper->Player());
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(keeper->All()[i + 1], keeper->Enemys()[i]);

    // Every slime stands on its own point.
    const auto points = SpawnPositions();
    // Indices go into a set, so two slimes on one point would leave it with fewer than eight.
    std::set<int> used;
    for (Slime* s : keeper->All()) {
        const int at = IndexOf(points, s->transform().position());
        EXPECT_GE(at, 0) << s->Nickname << " is not on a spawn point";
        used.insert(at);
    }
    EXPECT_EQ(used.size(), 8u);

    // Names, places, events in order: the player first, each bot as an enemy, then as a slime.
    Slime* player = keeper->Player();
    EXPECT_EQ(player->gameObject().name, "Player");
    EXPECT_EQ(player->Nickname, "Hero");
    EXPECT_EQ(player->Place, 0);
    // One entry for the player and two for each of seven bots: 1 + 2 * 7 = 15. Bot i has entries 1
    // + 2i and 2 + 2i, so the last one, i = 6, fills 13 and 14.
    ASSERT_EQ(journal.size(), 15u);
    EXPECT_EQ(journal[0], "created Player");
    std::set<std::string> nicknames;
    for (size_t i = 0; i < 7; ++i) {
        Slime* bot = keeper->Enemys()[i];
        EXPECT_EQ(bot->gameObject().name, "SlimeAI_" + bot->Nickname);
        EXPECT_TRUE(Zelvo::NicknameTable::IsValidName(bot->Nickname));
        nicknames.insert(bot->Nickname);
        EXPECT_EQ(bot->Place, static_cast<int>(i) + 1) << "a bot starts below the player, no place shared";
        EXPECT_EQ(journal[1 + 2 * i], "enemy " + bot->gameObject().name);
        EXPECT_EQ(journal[2 + 2 * i], "created " + bot->gameObject().name);
        EXPECT_NE(bot->GetAvatarComponent<Zelvo::Avatar::AI::AIEnemy>(), nullptr);
        EXPECT_NE(bot->GetAvatarComponent<Zelvo::Avatar::AICamera>(), nullptr);
        EXPECT_EQ(bot->GetAvatarComponent<Zelvo::Avatar::PlayerInput>(), nullptr);
        EXPECT_FLOAT_EQ(bot->FeedMultiply, 1);
        EXPECT_FLOAT_EQ(bot->Move->ExtraSpeed, 0);
        EXPECT_FALSE(bot->Move->IsOdometrActive);
        EXPECT_EQ(bot->SlimeProgress, keeper->slimeProgressEnemy);
    }
    EXPECT_EQ(nicknames.size(), 7u);

    // The player's set-up from the profile.
    EXPECT_EQ(player->SlimeProgress, keeper->slimeProgress);
    EXPECT_NE(player->GetAvatarComponent<Zelvo::Avatar::PlayerInput>(), nullptr);
    // A stored foodPointMultiply of 6 comes out as a factor of 1.3, and a speedMultiply of 4 as
    // 0.4 of extra speed.
    EXPECT_FLOAT_EQ(player->FeedMultiply, 1.3f);
    EXPECT_FLOAT_EQ(player->Move->ExtraSpeed, 0.4f);
    EXPECT_TRUE(player->Move->IsOdometrActive);
    auto* speaker = player->GetAvatarComponent<Zelvo::Avatar::Speaker>();
    ASSERT_NE(speaker, nullptr);
    EXPECT_NE(speaker->gameObject().GetComponent<engine::AudioListener>(), nullptr);
    EXPECT_EQ(player->gameObject().GetComponent<Vibration>(), nullptr) << "vibration is off in this profile";
    EXPECT_EQ(keeper->cameraViewPoint, engine::FindObjectOfType<CameraViewPoint>());

    // The profile counts the buildings the player eats.
    player->Feed(1, FoodType::Building);
    // The car is fed to show that other food leaves the building count at 1.
    player->Feed(1, FoodType::Car);
    EXPECT_EQ(Profile().eatBuilding, 1);
}

TEST_F(KeeperTest, BotsNeverWearThePlayersAvatarOrALookAlikeColour) {
    const engine::Color sunny = *engine::Color::FromHex("#ffd23f");
    const struct {
        const char* what;
        std::vector<size_t> entries;  // of the test collection: 0 mint (the player's), 1 mint again, 2 sunny
    } cases[] = {
        {"the player's avatar and one other: every bot wears the other", {0, 2}},
        {"the player's look under another id: the bots are recoloured", {0, 1}},
        {"only the player's avatar: bots still come, recoloured", {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Build(8, 7);
        auto collection = std::make_shared<SlimeCollection>();
        for (size_t i : c.entries) collection->avatarAndCosts.push_back(TestCollection()->avatarAndCosts[i]);
        keeper->slimeCollection = collection;
        Profile().AvatarID = 1;
        keeper->CreateAll();
        const engine::Color mine = keeper->Player()->color;
        for (Slime* bot : keeper->Enemys()) {
            EXPECT_FALSE(Zelvo::Avatar::Coloration::LookAlike(bot->color, mine)) << bot->Nickname;
            // Only the first case offers a different look, so only there is the exact colour
            // known; the recoloured bots of the other two just have to differ from the player.
            if (c.entries.size() == 2 && c.entries[1] == 2) {
                EXPECT_EQ(bot->color, sunny) << bot->Nickname;
            }
        }
    }
}

TEST_F(KeeperTest, MoreSlimesThanPointsRefillTheList) {
    Build(5, 7);
    keeper->CreateAll();
    const auto points = SpawnPositions();
    std::set<int> first, rest;
    // The player and seven bots need eight places from five points. Slimes 0 to 4 empty the list,
    // and 5 to 7 draw from the full list again, so they may share a point with an earlier slime
    // but not with each other.
    for (size_t i = 0; i < 8; ++i) {
        const int at = IndexOf(points, keeper->All()[i]->transform().position());
        ASSERT_GE(at, 0);
        (i < 5 ? first : rest).insert(at);
    }
    EXPECT_EQ(first.size(), 5u) << "the first five use every point once";
    EXPECT_EQ(rest.size(), 3u) << "the other three come from the refilled list, without repeats";
}

TEST_F(KeeperTest, VibrationFollowsTheProfileSetting) {
    // Must come before the creation, where the setting decides whether the component is added at
    // all.
    Profile().vibration = true;
    Build(8, 0);
    keeper->CreatePlayer();
    auto* vibration = keeper->Player()->gameObject().GetComponent<Vibration>();
    ASSERT_NE(vibration, nullptr);
    EXPECT_EQ(vibration->Avatar(), keeper->Player());
}

TEST_F(KeeperTest, AnEatenBotIsBackAfterFourSecondsOfGameTimeWhileRebirthIsOn) {
    Build(8, 2);
    keeper->CreateAll();
    for (Slime* s : keeper->All()) s->Enable();
    Slime* bot = keeper->Enemys()[0];
    bot->EatenPoint = 7;
    bot->kills = 2;
    const Vector3 where = bot->transform().position();
    bot->Die();
    ASSERT_TRUE(bot->IsDead());

    // Paused time does not count.
    engine::Time::SetTimeScale(0);
    RunUntil([] { return false; }, 6);
    EXPECT_TRUE(bot->IsDead());
    engine::Time::SetTimeScale(1);
    // The two waits frame the moment: still dead after 3.9 seconds, alive no later than 4.2.
    RunUntil([&] { return !bot->IsDead(); }, 3.9);
    EXPECT_TRUE(bot->IsDead()) << "back before 4 s";
    ASSERT_TRUE(RunUntil([&] { return !bot->IsDead(); }, 0.3));
    EXPECT_TRUE(bot->active);
    EXPECT_FLOAT_EQ(bot->EatenPoint, 7);
    EXPECT_EQ(bot->kills, 2);
    EXPECT_LT((bot->transform().position() - where).magnitude(), 1.0f) << "it comes back where it died";

    // Rebirth switched off while the wait runs: the bot stays dead.
    Slime* other = keeper->Enemys()[1];
    other->Die();
    RunUntil([] { return false; }, 2);
    // The switch comes 2 seconds into the wait, and 5 more take it to 7, well past the 4 at which
    // the bot would have returned.
    keeper->DisableRebirth();
    RunUntil([] { return false; }, 5);
    EXPECT_TRUE(other->IsDead());
}

TEST_F(KeeperTest, BrokenSceneDataFailsWithAClearError) {
    Build(8, 1);
    Profile().AvatarID = 42;
    try {
        keeper->CreatePlayer();
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("no avatar with the profile's id 42"), std::string::npos) << e.what();
    }
    // A valid id again, so that the next error can only come from the missing points.
    Profile().AvatarID = 1;
    keeper->spawnPoint.clear();
    keeper->freePoint.clear();
    EXPECT_THROW(keeper->CreatePlayer(), std::logic_error);
}

TEST_F(KeeperTest, BotsNeedThePlayersCameraRigFirst) {
    Build(8, 1);
    EXPECT_THROW(keeper->CreateEnemys(), std::logic_error);
}

}  // namespace
