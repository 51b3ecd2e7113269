// Classic battles in the generated cities, headless, with the player on the autopilot (through the
// real joystick path) and the scene's seven bots, for 90 s of play over ten seeds per city. The
// bots deal their personalities from data/tables/EnemyBehavior.json.
//
// What every run must hold: every living slime stays on the walkable mesh, no position or size is
// ever NaN, and the battle camera keeps the living player inside its picture. What the bots must
// show over the seeds: they eat static food of every kind that some bot grew big enough for, and
// slimes, and run into some moving food (no job seeks it out); they end the round at a spread of levels, hunt and eat smaller slimes (kills in most seeds)
// and, while running away, move away from the slimes that threaten them. The autopilot must end
// in the upper half of the board in most seeds.
//
// GLOOPOLIS_SLIMES_TABLE=1 prints the board of every run (seed, slime, level, points, kills).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/ads/ScriptedAdSdk.h"
#include "engine/navigation/NavMesh.h"
#include "game/ai/AIEnemy.h"
#include "game/ai/CuriosityForPlayer.h"
#include "game/ai/EnemyBehavior.h"
#include "game/ai/FoodHunting.h"
#include "game/ai/RunAway.h"
#include "game/ai/SlimeHunting.h"
#include "harness/battle/Autopilot.h"
#include "game/avatar/Move.h"
#include "game/avatar/Size.h"
#include "game/city/FoodStuff.h"
#include "tests/game/battle/BattleTestSupport.h"

namespace {

using namespace battletest;
using Zelvo::Avatar::AI::AIEnemy;

constexpr int kSeeds = 10;
constexpr double kPlaySeconds = 90;
constexpr double kDt = 1.0 / 30.0;

bool PrintTable() {
    const char* v = std::getenv("GLOOPOLIS_SLIMES_TABLE");
    return v && *v && std::string(v) != "0";
}

const char* JobName(const Zelvo::Avatar::AI::Job* job) {
    using namespace Zelvo::Avatar::AI;
    if (dynamic_cast<const FoodHunting*>(job)) return "food";
    if (dynamic_cast<const SlimeHunting*>(job)) return "hunt";
    if (dynamic_cast<const RunAway*>(job)) return "flee";
    if (dynamic_cast<const CuriosityForPlayer*>(job)) return "visit";
    return "decide";
}

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct Row {
    std::string name;
    bool player = false;
    int place = 0, level = 0, kills = 0;
    float points = 0;
};

// What one run saw.
struct RunReport {
    uint32_t seed = 0;
    std::vector<Row> board;
    std::set<FoodType> botsAte;
    // The smallest eaten size of each kind of the city's static food (what the bots seek out),
    // and the kinds of its moving food (eaten when a bot runs into it).
    std::map<FoodType, float> smallestOfKind;
    std::set<FoodType> movingKinds;
    std::map<FoodType, double> chance;         // bot-seconds in which a bot could eat some of a kind
    int botKills = 0;
    int botLevelSpread = 0;
    int topBotLevel = 0;
    int playerPlace = -1;
    int hunts = 0, flights = 0;
    int fleeSamples = 0, fleeAway = 0;
    std::map<std::string, int> jobFrames;  // bot samples per job kind
    std::vector<std::string> faults;  // the first few invariant breaks, with the time
};

class SlimesScenario : public BattleTest {
protected:
    // One Classic round in `city` with `seed`, played for kPlaySeconds of round time.
    RunReport Run(const std::string& city, uint32_t seed) {
        RunReport r;
        r.seed = seed;
        engine::Random::InitState(seed);
        const std::string file = std::string(GLOOPOLIS_SOURCE_DATA_DIR) + "/scenes/" + city + ".json";
        engine.RegisterScene(
            "NewYork", [file](engine::Engine& e, engine::Scene& s) { engine::DataLoader::BuildScene(e, file, s); });
        Profile().playMode = static_cast<int32_t>(GameSettings::GameMode::Classic);
        engine.LoadSceneNow("NewYork");
        // The battle scenes' behaviour table (the entry starts on the first frame).
        Entry()->enemyBehavior = Zelvo::Avatar::AI::EnemyBehavior::Load("tables/EnemyBehavior");
        Frames(1);
        auto pilot = harness::Autopilot::Install(engine, seed * 7919u + 1);
        if (!RunUntil([this] { return Round()->IsStarted(); }, 10)) {
            r.faults.push_back("the countdown did not end");
            return r;
        }

        SlimeKeeper& keeper = *Keeper();
        for (const engine::Ref<Food>& f : Entry()->foodCourt->foods()) {
            if (!f) continue;
            if (!dynamic_cast<FoodStuff*>(f.get())) {
                r.movingKinds.insert(f->type());
                continue;
            }
            auto [it, fresh] = r.smallestOfKind.emplace(f->type(), f->GetEatenSize());
            if (!fresh) it->second = std::min(it->second, f->GetEatenSize());
        }
        for (Slime* bot : keeper.Enemys()) bot->FoodEaten.Add([&r](FoodType t) { r.botsAte.insert(t); });
        std::set<const void*> huntJobs, runJobs;
        // Flight checks: where each fleeing bot was half a second ago, and the threats' middle then.
        struct Flight {
            Vector3 from, threat;
            int frame = -1;
        };
        std::map<Slime*, Flight> flights;
        engine::Camera* camera = engine::Camera::main();
        auto fault = [&](const std::string& what) {
            if (r.faults.size() < 5) r.faults.push_back("t=" + std::to_string(engine::Time::time()) + " " + what);
        };

        double played = 0;
        for (int frame = 0; played < kPlaySeconds && !Round()->IsEnded() && frame < 20000; ++frame) {
            // Offers: no half-time level, no extra time; an eaten player watches the ad and
            // comes back (so the round goes on for its whole time).
            if (Open(UI()->halfTimeWnd) && UI()->halfTimeWnd->refuseButton->IsInteractable())
                UI()->halfTimeWnd->refuseButton->onClick.Raise();
            if (Open(UI()->extraTimeWnd) && UI()->extraTimeWnd->refuseButton->IsInteractable())
                UI()->extraTimeWnd->refuseButton->onClick.Raise();
            if (Open(UI()->deathWnd) && UI()->deathWnd->okButton->IsInteractable()) {
                sdk->QueueShow(engine::ScriptedAdSdk::Watched(0.5));
                UI()->deathWnd->okButton->onClick.Raise();
            }
            engine.Step(kDt);
            if (engine::Time::timeScale() > 0) played += kDt;
            if (frame % 3 != 0) continue;

            for (Slime* s : keeper.All()) {
                if (s->IsDead()) continue;
                const Vector3 p = s->position();
                if (!Finite(p) || !std::isfinite(s->FakeVolume()) || !std::isfinite(s->Size->Value) ||
                    !std::isfinite(s->EatenPoint)) {
                    fault(s->Nickname + " has a NaN position or size");
                    continue;
                }
                engine::NavMeshHit hit;
                if (!engine::NavMesh::SamplePosition(p, hit, 2.0f) ||
                    std::hypot(hit.position.x - p.x, hit.position.z - p.z) > 0.3f)
                    fault(s->Nickname + " is off the walkable mesh at (" + std::to_string(p.x) + ", " +
                          std::to_string(p.z) + ")");
            }
            Slime* player = keeper.Player();
            if (!player->IsDead() && player->active && camera) {
                const Vector3 v = camera->WorldToViewportPoint(player->position());
                if (!(v.z > 0 && v.x > 0 && v.x < 1 && v.y > 0 && v.y < 1))
                    fault("the player is out of the camera's picture (" + std::to_string(v.x) + ", " +
                          std::to_string(v.y) + ")");
            }

            for (Slime* bot : keeper.Enemys()) {
                if (!bot->IsDead())
                    for (const auto& [kind, smallest] : r.smallestOfKind)
                        if (bot->FakeVolume() >= smallest) r.chance[kind] += 3 * kDt;
                auto* ai = bot->GetAvatarComponent<AIEnemy>();
                Zelvo::Avatar::AI::Job* job = ai ? ai->job() : nullptr;
                if (!job || bot->IsDead()) {
                    flights.erase(bot);
                    continue;
                }
                if (dynamic_cast<Zelvo::Avatar::AI::SlimeHunting*>(job)) huntJobs.insert(job);
                ++r.jobFrames[JobName(job)];
                auto* run = dynamic_cast<Zelvo::Avatar::AI::RunAway*>(job);
                if (!run || ai->sensor->dangerousSlimes().empty()) {
                    flights.erase(bot);
                    continue;
                }
                runJobs.insert(job);
                Vector3 middle = Vector3::zero();
                for (Slime* t : ai->sensor->dangerousSlimes()) middle += t->position();
                middle = middle / static_cast<float>(ai->sensor->dangerousSlimes().size());
                auto it = flights.find(bot);
                if (it == flights.end() || frame - it->second.frame > 15) {
                    flights[bot] = Flight{bot->position(), middle, frame};
                } else if (frame - it->second.frame >= 15) {
                    // Half a second of flight: the bot moved away from where the threats were.
                    const Vector3 moved = bot->position() - it->second.from;
                    const Vector3 toThreat = it->second.threat - it->second.from;
                    if (moved.magnitude() > 0.2f) {
                        ++r.fleeSamples;
                        if (moved.x * toThreat.x + moved.z * toThreat.z < 0) ++r.fleeAway;
                    }
                    flights[bot] = Flight{bot->position(), middle, frame};
                }
            }
        }
        r.hunts = static_cast<int>(huntJobs.size());
        r.flights = static_cast<int>(runJobs.size());

        int lo = 1 << 30, hi = 0;
        for (Slime* s : keeper.All()) {
            Row row{s->Nickname, s == keeper.Player(), s->Place, s->Level, s->kills, s->EatenPoint};
            r.board.push_back(row);
            if (s == keeper.Player()) {
                r.playerPlace = s->Place;
            } else {
                r.botKills += s->kills;
                lo = std::min(lo, s->Level);
                hi = std::max(hi, s->Level);
            }
        }
        r.botLevelSpread = hi - lo;
        r.topBotLevel = hi;
        std::sort(r.board.begin(), r.board.end(), [](const Row& a, const Row& b) { return a.place < b.place; });
        engine.inputFeeder = nullptr;
        return r;
    }

    void Scenario(const std::string& city) {
        std::vector<RunReport> runs;
        // Kinds of static food some bot was big enough for during 20 s of some run (slimes: always),
        // and the kinds bots ate.
        std::set<FoodType> kinds{FoodType::Slime}, eaten;
        std::map<FoodType, double> chance;
        std::set<FoodType> moving;
        for (int i = 0; i < kSeeds; ++i) {
            runs.push_back(Run(city, 100u + static_cast<uint32_t>(i)));
            const RunReport& r = runs.back();
            for (const auto& [kind, seconds] : r.chance) {
                if (seconds >= 20) kinds.insert(kind);
                chance[kind] += seconds;
            }
            eaten.insert(r.botsAte.begin(), r.botsAte.end());
            moving.insert(r.movingKinds.begin(), r.movingKinds.end());
        }

        std::set<int> botLevels;
        int seedsSpread = 0, seedsGrown = 0;
        int seedsWithKills = 0, upperHalf = 0, flightSamples = 0, flightAway = 0, hunts = 0, flights = 0;
        for (const RunReport& r : runs) {
            SCOPED_TRACE(city + " seed " + std::to_string(r.seed));
            for (const std::string& f : r.faults) ADD_FAILURE() << f;
            EXPECT_EQ(r.board.size(), 8u) << "the player and seven bots";
            seedsSpread += r.botLevelSpread >= 1;
            seedsGrown += r.topBotLevel >= 3;
            for (const Row& row : r.board)
                if (!row.player) botLevels.insert(row.level);
            seedsWithKills += r.botKills > 0;
            upperHalf += r.playerPlace >= 0 && r.playerPlace < 4;
            flightSamples += r.fleeSamples;
            flightAway += r.fleeAway;
            hunts += r.hunts;
            flights += r.flights;
        }
        for (FoodType t : kinds) EXPECT_TRUE(eaten.count(t)) << "no bot ate any " << FoodTypeName(t);
        // No job seeks moving food out; bots still run into some of it.
        EXPECT_TRUE(std::any_of(moving.begin(), moving.end(), [&](FoodType t) { return eaten.count(t) > 0; }))
            << "no bot ate any moving food";
        EXPECT_GE(botLevels.size(), 3u) << "the bots end at a spread of levels";
        EXPECT_GE(seedsSpread, kSeeds * 8 / 10) << "bots of one battle end at different levels";
        EXPECT_GE(seedsGrown, kSeeds / 2) << "some bot reaches level 3";
        EXPECT_GE(seedsWithKills, kSeeds * 6 / 10) << "bots eat smaller slimes in most seeds";
        EXPECT_GE(hunts, kSeeds) << "bots go hunting";
        EXPECT_GE(flights, kSeeds / 2) << "bots run away";
        ASSERT_GT(flightSamples, 0);
        EXPECT_GE(static_cast<double>(flightAway) / flightSamples, 0.7) << "fleeing bots move away from the threat";
        EXPECT_GE(upperHalf, kSeeds * 6 / 10) << "the autopilot ends in the upper half of the board";

        if (PrintTable()) {
            std::printf("%s: seed  place  slime              level  points  kills\n", city.c_str());
            for (const RunReport& r : runs)
                for (const Row& row : r.board)
                    std::printf("%s: %4u  %5d  %-17s  %5d  %6.0f  %5d\n", city.c_str(), r.seed, row.place + 1,
                                (row.player ? "*" + row.name : row.name).c_str(), row.level, row.points, row.kills);
            std::map<std::string, int> jobs;
            int samples = 0;
            for (const RunReport& r : runs)
                for (const auto& [k, n] : r.jobFrames) jobs[k] += n, samples += n;
            std::printf("%s: kinds bots were big enough for (20 s):", city.c_str());
            for (FoodType t : kinds) std::printf(" %s (%.0f bot-s)", FoodTypeName(t), chance[t]);
            std::printf("; moving:");
            for (FoodType t : moving) std::printf(" %s", FoodTypeName(t));
            std::printf("; eaten:");
            for (FoodType t : eaten) std::printf(" %s", FoodTypeName(t));
            std::printf("\n%s: bots' time by job:", city.c_str());
            for (const auto& [k, n] : jobs) std::printf(" %s %.0f %%", k.c_str(), 100.0 * n / std::max(samples, 1));
            std::printf("\n");
            std::printf("%s: seeds with bot kills %d/%d, autopilot in the upper half %d/%d, hunts %d, flights %d, "
                        "fleeing away %d/%d\n",
                        city.c_str(), seedsWithKills, kSeeds, upperHalf, kSeeds, hunts, flights, flightAway,
                        flightSamples);
        }
    }
};

TEST_F(SlimesScenario, NewYorkTenSeeds) { Scenario("NewYork"); }

TEST_F(SlimesScenario, VillageTenSeeds) { Scenario("Village"); }

}  // namespace
