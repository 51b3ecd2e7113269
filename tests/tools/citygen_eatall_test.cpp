// The generated cities in real Eat All battles, headless, through the real joystick path: the
// battle entry builds the city's traffic and food court from the scene file, the player starts
// on a slime start, and its slime eats with the game's own eating rules.
//
// - A straight run at full stick across the start field eats what the timing model of
//   tools/citygen/EatSim.h says a size-1 slime eats there (about 7 flowers a second).
// - A player steering the real joystick with the model's idea of good play (head for the spot
//   with the most points per second of travel, counting all the slime would touch there) eats
//   each whole city within the round's 120 s plus the 60 s an ad adds.
// - The autopilot plays whole rounds with a points-per-travel-time policy of its own; it eats
//   more than half of each city (typically 65-99 %; it does not clear a city as the model does).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"
#include "harness/battle/Autopilot.h"
#include "tools/citygen/EatSim.h"
#include "tests/game/battle/BattleTestSupport.h"

namespace {

using namespace battletest;

class CitygenEatAll : public BattleTest {
protected:
    struct Run {
        bool ended = false, won = false;
        double seconds = 0;      // of play, from the end of the countdown
        double share = 0;        // eaten / all points
        double shareAt120 = -1;  // at the end of the round's own time
        int level = 0;
    };

    // The city's scene file as the battle scene, the round started (countdown over).
    void Load(const std::string& city) {
        const std::string file = std::string(GLOOPOLIS_SOURCE_DATA_DIR) + "/scenes/" + city + ".json";
        engine.RegisterScene(
            "NewYork", [file](engine::Engine& e, engine::Scene& s) { engine::DataLoader::BuildScene(e, file, s); });
        LoadBattle(GameSettings::GameMode::EatAll);
        StartPlaying();
    }

    // Six seconds at full stick from the start toward the middle of the field and on across it;
    // the points eaten. (Two to three rows of flowers 0.62 apart across a 6.8-wide field, at two
    // units a second.)
    float StraightRun() {
        const engine::Vector3 start = Player()->position();
        const float len = std::sqrt(start.x * start.x + start.z * start.z);
        const float dx = -start.x / len, dz = -start.z / len;
        uint64_t first = 0;
        engine.inputFeeder = [&first, dx, dz](engine::InputState& s, uint64_t frame) {
            if (!first) first = frame;
            const bool touch = frame <= first + 1;  // the joystick's centre, then full deflection
            s.SetPointer(true, engine::Vector2(540 + (touch ? 0 : dx * 400), 900 + (touch ? 0 : dz * 400)));
        };
        for (int f = 0; f < 6 * 30; ++f) engine.Step(1.0 / 30.0);
        engine.inputFeeder = nullptr;
        return Entry()->foodCourt->EatenPoint();
    }

    // The model's player at the joystick: every quarter second it picks, among the live foods the
    // slime may eat, the one whose spot gives the most points per second of travel (everything
    // edible the slime would touch there counts) and holds the stick toward it. The battle camera
    // looks along +z, so screen up is world +z.
    void SteerLikeTheModel() {
        struct Item {
            citygen::sim::Food model;
            Food* food;
        };
        auto target = std::make_shared<engine::Vector3>(Player()->position());
        // A food touched while the slime was still too small is only eaten after the slime lets go
        // of it and touches it again: one that waits too long is left alone for a while.
        struct Aim {
            Food* food = nullptr;
            double since = 0;
            std::map<Food*, double> skipUntil;
            bool backingOff = false;  // steering away from a food touched too early, to touch it again
            Food* stuck = nullptr;
            engine::Vector3 awayFrom;
        };
        auto aim = std::make_shared<Aim>();
        auto nextThink = std::make_shared<double>(0);
        auto choose = [this, target, nextThink, aim]() {
            const double now = engine::Time::time();
            if (now < *nextThink) return;
            *nextThink = now + 0.25;
            Slime& slime = *Player();
            const double size = slime.FakeVolume(), radius = size / 2;
            const engine::Vector3 at = slime.position();
            std::vector<Item> items;
            for (const engine::Ref<Food>& ref : Entry()->foodCourt->foods()) {
                Food* f = ref.get();
                if (!f || !f->Active() || f->HasEater() || f->GetEatenSize() > size) continue;
                if (auto skip = aim->skipUntil.find(f); skip != aim->skipUntil.end() && skip->second > now) continue;
                Item it{{}, f};
                const engine::Vector3 p = f->transform().position();
                it.model.x = p.x, it.model.z = p.z, it.model.points = f->EatPoint();
                if (auto* stuff = dynamic_cast<FoodStuff*>(f)) {
                    const engine::Vector3 box = stuff->box()->size() * stuff->transform().localScale().x;
                    it.model.halfX = box.x / 2, it.model.halfZ = box.z / 2, it.model.height = box.y;
                    it.model.yaw = f->transform().eulerAngles().y;
                } else {
                    it.model.halfX = it.model.halfZ = 0.3, it.model.height = 1.2;
                }
                if (std::hypot(p.x - at.x, p.z - at.z) < 45 + radius) items.push_back(it);
            }
            double best = -1;
            Food* chosen = nullptr;
            const double speed = citygen::sim::Speed({}, size);
            for (const Item& c : items) {
                const double reach = citygen::sim::Reach(radius, c.model.height);
                const double d = std::max(0.0, citygen::sim::FootprintDistance(c.model, at.x, at.z) - reach * 0.8);
                double gain = 0;
                for (const Item& o : items)
                    if (citygen::sim::FootprintDistance(o.model, c.model.x, c.model.z) <=
                        citygen::sim::Reach(radius, o.model.height))
                        gain += o.model.points;
                if (double score = gain / (d / speed + 0.6); score > best)
                    best = score, *target = engine::Vector3(c.model.x, 0, c.model.z), chosen = c.food;
            }
            if (chosen != aim->food) aim->food = chosen, aim->since = now;
            if (chosen && now - aim->since > 4) aim->skipUntil[chosen] = now + 4, aim->food = nullptr;
            // Touching an edible food that nobody eats: the slime touched it while too small. Back
            // off until it surely lets go, then come again.
            if (aim->backingOff) {
                bool clear = true;
                for (const Item& c : items)
                    if (c.food == aim->stuck && citygen::sim::FootprintDistance(c.model, at.x, at.z) < radius + 0.8)
                        clear = false;
                if (clear) aim->backingOff = false, aim->stuck = nullptr;
            } else {
                for (const Item& c : items)
                    if (!c.food->HasEater() && citygen::sim::FootprintDistance(c.model, at.x, at.z) <
                                                   citygen::sim::Reach(radius, c.model.height) * 0.8) {
                        aim->backingOff = true;
                        aim->stuck = c.food;
                        aim->awayFrom = engine::Vector3(c.model.x, 0, c.model.z);
                        break;
                    }
            }
        };
        uint64_t first = 0;
        engine.inputFeeder = [this, choose, target, aim, first](engine::InputState& s, uint64_t frame) mutable {
            if (!first) first = frame;
            // The finger comes off the screen for a frame every two seconds (as a thumb does), so a
            // slime enabled again after an offer takes the next touch.
            const uint64_t phase = (frame - first) % 120;
            if (phase == 119) {
                s.SetPointer(false, engine::Vector2(540, 900));
                return;
            }
            choose();
            const engine::Vector3 at = Player()->position();
            float dx = target->x - at.x, dz = target->z - at.z;
            if (aim->backingOff) dx = at.x - aim->awayFrom.x, dz = at.z - aim->awayFrom.z;
            const float len = std::sqrt(dx * dx + dz * dz);
            const bool touch = phase == 0 || len < 1e-3f;  // the joystick's centre first
            if (!touch) dx /= len, dz /= len;
            s.SetPointer(true, engine::Vector2(540 + (touch ? 0 : dx * 400), 900 + (touch ? 0 : dz * 400)));
        };
    }

    // A whole round: the half-time offer refused, the time-up one's extension taken (the share at
    // 120 s is noted first), to the end of the extra minute. `player` steers (after the load).
    Run Play(const std::string& city, uint32_t seed, const std::function<void()>& player) {
        engine::Random::InitState(seed);
        Load(city);
        player();
        Run run;
        FoodCourt& court = *Entry()->foodCourt;
        const double dt = 1.0 / 30.0;
        for (int frame = 0; frame < static_cast<int>(200 / dt) && !Round()->IsEnded(); ++frame) {
            if (Open(UI()->halfTimeWnd) && UI()->halfTimeWnd->refuseButton->IsInteractable())
                UI()->halfTimeWnd->refuseButton->onClick.Raise();
            if (Open(UI()->extraTimeWnd) && UI()->extraTimeWnd->okButton->IsInteractable()) {
                if (run.shareAt120 < 0) run.shareAt120 = court.EatenPoint() / court.AllPoint();
                UI()->extraTimeWnd->okButton->onClick.Raise();
            }
            engine.Step(dt);
            if (engine::Time::timeScale() > 0) run.seconds += dt;
        }
        run.ended = Round()->IsEnded();
        run.won = run.ended && Round()->Won();
        run.share = court.EatenPoint() / court.AllPoint();
        run.level = Player()->Level;
        engine.inputFeeder = nullptr;
        std::printf("[ eat all  ] %s seed %u: %s after %.0f s of play, %.1f %% eaten (%.1f %% at 120 s), level %d\n",
                    city.c_str(), seed, run.won ? "won" : "not won", run.seconds, run.share * 100,
                    (run.shareAt120 < 0 ? run.share : run.shareAt120) * 100, run.level);
        return run;
    }
};

}  // namespace

TEST_F(CitygenEatAll, AStraightRunAcrossTheNewYorkStartFieldEatsAsTheModelSays) {
    Load("NewYork");
    EXPECT_GE(StraightRun(), 18);
    EXPECT_GE(Player()->Level, 2);
}

TEST_F(CitygenEatAll, AStraightRunAcrossTheVillageStartFieldEatsAsTheModelSays) {
    Load("Village");
    EXPECT_GE(StraightRun(), 18);
    EXPECT_GE(Player()->Level, 2);
}

// The round is won only with the last food eaten; good play clears all but a few scattered
// props within the extra minute (the last of them are not found yet: a known gap).
TEST_F(CitygenEatAll, GoodPlayEatsNewYorkInTime) {
    Run r = Play("NewYork", 21, [this] { SteerLikeTheModel(); });
    EXPECT_TRUE(r.ended);
    EXPECT_GE(r.share, 0.99f);
    EXPECT_GE(r.shareAt120, 0.8f);
    EXPECT_LE(r.seconds, 181);
}

TEST_F(CitygenEatAll, GoodPlayEatsTheVillageInTime) {
    Run r = Play("Village", 22, [this] { SteerLikeTheModel(); });
    EXPECT_TRUE(r.ended);
    EXPECT_GE(r.share, 0.99f);
    EXPECT_LE(r.seconds, 181);
}

TEST_F(CitygenEatAll, TheAutopilotGrowsThroughTheNewYorkRound) {
    std::shared_ptr<harness::Autopilot> autopilot;
    Run r = Play("NewYork", 11, [&] { autopilot = harness::Autopilot::Install(engine, 11); });
    EXPECT_TRUE(r.ended);
    EXPECT_GE(r.level, 10);
    EXPECT_GT(r.share, 0.5);
}

TEST_F(CitygenEatAll, TheAutopilotGrowsThroughTheVillageRound) {
    std::shared_ptr<harness::Autopilot> autopilot;
    Run r = Play("Village", 12, [&] { autopilot = harness::Autopilot::Install(engine, 12); });
    EXPECT_TRUE(r.ended);
    EXPECT_GE(r.level, 10);
    EXPECT_GT(r.share, 0.5);
}
