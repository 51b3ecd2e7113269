/*
 * Turns a built city into the CityOutput that the scene merge and the report consume, adding the
 * fixed navigation and render settings and the root objects a new battle scene starts with. The
 * two settings objects replace their keys in the scene on each run, while the seed roots are
 * appended only when the scene file does not exist yet. A change to the seed therefore does not
 * reach a scene already on disk.
 */
#include <cmath>

#include "tools/citygen/Cities.h"

#include <cstdio>

#include "tools/citygen/City.h"
#include "tools/citygen/Roads.h"
#include "tools/citygen/Schema.h"

namespace citygen {

namespace s = schema;

// The values hang together: the agent radius is one cell wide, and the climb of 0.4 is eight cell
// heights of 0.05.
Json NavigationSettings() {
    // The floor is one flat rectangle: half-unit cells follow it exactly and build fast.
    return Json{{"cellSize", Num(0.5)}, {"cellHeight", Num(0.05)}, {"agentRadius", Num(0.5)},
                {"agentHeight", 2},     {"agentClimb", Num(0.4)},  {"tileSize", 64}};
}

// Only the fog distances vary by caller; colours and ambient light are shared by the scenes that
// use this.
Json RenderSettings(double fogStart, double fogEnd) {
    return Json{{"ambientLight", "#8e96a8"},
                {"fog", true},
                {"fogColor", "#a9d4f2"},
                {"fogStartDistance", Num(fogStart)},
                {"fogEndDistance", Num(fogEnd)}};
}

// Objects refer to each other by name or slash-separated path, so a renamed root or child must be
// renamed in each string that points at it.
std::vector<Json> BattleSeed(double half, size_t slimeStarts) {
    const double chunk = 10;
    // Rounding up per half keeps the count even and covers the whole ground: a half extent of 85
    // gives ceil(8.5) = 9, so 18 chunks or 180 units for 170 of ground.
    const int side = 2 * static_cast<int>(std::ceil(half / chunk));
    const std::string city = s::kCityRoot;
    // Starts as an array so that zero slime starts still write an empty list, not null.
    Json spawns = Json::array();
    for (size_t i = 0; i < slimeStarts; ++i) spawns.push_back(city + "/SpawnPoints/Slime_" + std::to_string(i));
    Json battle{
        {s::kName, s::kBattleRoot},
        {s::kComponents,
         Json::array(
             {Json{{s::kType, s::kField}, {s::kFieldChunkSize, Num(chunk)}, {s::kFieldSideChunks, side}},
              Json{{s::kType, s::kSlimeKeeper},
                   {s::kKeeperProgress, s::kPlayerTable},
                   {s::kKeeperProgressEnemy, s::kEnemyTable},
                   {s::kKeeperCollection, s::kCollectionTable},
                   {s::kKeeperField, s::kBattleRoot},
                   {s::kKeeperSpawnPoints, spawns},
                   {s::kKeeperEnemyCount, 7}},
              Json{{s::kType, s::kNanny}},
              Json{{s::kType, s::kEntryPointGame},
                   {s::kEntryCarRoad, city + "/Roads/CarRoad"},
                   {s::kEntryHumanRoad, city + "/Roads/HumanRoad"},
                   {s::kEntryRoadUsers, city + "/Traffic/RoadUsers"},
                   {s::kEntryGameUI, "BattleUI"},
                   // The bots' personalities come from their table, shared by both cities.
                   {s::kEntryBehaviour, s::kBehaviourTable}},
              Json{{s::kType, s::kCheats}}})}};
    // The battle camera: its rig follows the player; the camera looks down at about 58 degrees.
    Json camera{
        {s::kName, s::kCameraViewPoint},
        {s::kComponents,
         Json::array({Json{{s::kType, s::kCameraViewPoint}, {s::kCameraViewPointCamera, "CameraViewPoint/Camera"}}})},
        {s::kChildren,
         Json::array({Json{{s::kName, "Camera"},
                           {s::kPosition, Vec(0, 12.72, -7.95)},
                           {s::kRotation, Vec(58, 0, 0)},
                           {s::kComponents,
                            Json::array({Json{{s::kType, s::kCamera}, {s::kCameraFov, 45}},
                                         Json{{s::kType, s::kRigidbody}, {"isKinematic", true}, {"useGravity", false}},
                                         Json{{s::kType, s::kCapsuleCollider}, {"isTrigger", true}, {"direction", 2}},
                                         Json{{s::kType, s::kClipFood},
                                              {s::kClipFoodAlpha, "food_seethrough"},
                                              {s::kClipFoodStandard, "food"}}})}}})}};
    // The entry point's game UI reference above uses this name.
    Json ui{{s::kName, "BattleUI"}, {s::kTemplate, s::kBattleUITemplate}};
    return {battle, camera, ui};
}

// The city must be fully populated before this call, since its objects, foods and spawns are read
// out here.
CityOutput BattleCityOutput(const std::string& sceneName, City& city, const Graphs& graphs, double half) {
    CityOutput out;
    out.sceneName = sceneName;
    out.rootName = schema::kCityRoot;
    out.root = city.Build();
    out.navigation = NavigationSettings();
    // On ground of half extent 85 the diagonal is about 240 units, so the far corner is still
    // short of full fog at 260.
    out.render = RenderSettings(90, 260);
    out.foods = city.SimFoods();
    // Joins people and cars to the static foods, so the food total in the summary includes them.
    AddTrafficToSim(out.foods, graphs, city.HumanSpawns(), true);
    out.traffic = SimTraffic(graphs);
    out.slimeSpawns = city.SlimeSpawns();
    // Needs the slime spawns filled in first, because their count decides how many spawn paths are
    // written.
    out.seedRoots = BattleSeed(half, out.slimeSpawns.size());
    char line[200];
    // A scene name too long for the buffer cuts the summary short, losing its final newline, but
    // does not overrun.
    std::snprintf(line, sizeof line,
                  "%s: %d objects, %zu foods (%zu people, %d cars), %zu slime starts; car graph %zu nodes, people "
                  "graph %zu nodes\n",
                  sceneName.c_str(), city.Objects(), out.foods.size(), city.HumanSpawns().size(), graphs.carStarts,
                  out.slimeSpawns.size(), graphs.cars.nodes.size(), graphs.people.nodes.size());
    out.summary = line;
    return out;
}

}  // namespace citygen
