/*
 * Plays a battle on the NewYork scene for eight simulated seconds, steering the player from its
 * start towards the origin, and prints position, eaten points and level twice a second. It asserts
 * nothing itself; the printed trace is the result.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"
#include "tests/game/battle/BattleTestSupport.h"
namespace {
using namespace battletest;
class CitygenProbe : public BattleTest {};
}
TEST_F(CitygenProbe, StraightThroughTheField) {
    const std::string file = std::string(GLOOPOLIS_SOURCE_DATA_DIR) + "/scenes/NewYork.json";
    engine.RegisterScene("NewYork", [file](engine::Engine& e, engine::Scene& s) { engine::DataLoader::BuildScene(e, file, s); });
    LoadBattle(GameSettings::GameMode::EatAll);
    StartPlaying();
    FoodCourt& court = *Entry()->foodCourt;
    engine::Vector3 start = Player()->position();
    // Unit heading to the origin on the ground plane: a start at x 0, z 30 gives (0, -1).
    const float len = std::sqrt(start.x * start.x + start.z * start.z);
    const float dx = -start.x / len, dz = -start.z / len;
    uint64_t first = 0;
    engine.inputFeeder = [&first, dx, dz](engine::InputState& s, uint64_t frame) {
        if (!first) first = frame;
        // The press rests at (540, 900) through frame first + 1, then moves 400 along the heading,
        // here to (540, 500).
        const bool begin = frame <= first + 1;
        s.SetPointer(true, engine::Vector2(540 + (begin ? 0 : dx * 400), 900 + (begin ? 0 : dz * 400)));
    };
    std::printf("start (%.1f, %.1f) size %.2f\n", start.x, start.z, Player()->FakeVolume());
    for (int f = 0; f < 30 * 8; ++f) {
        engine.Step(1.0 / 30);
        if (f % 15 == 0) { auto p = Player()->position(); std::printf("t=%.1f (%.2f, %.2f) eaten %.0f level %d speed %.2f\n", f / 30.0, p.x, p.z, court.EatenPoint(), Player()->Level, 0.0); }
    }
}
