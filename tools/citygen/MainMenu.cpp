// The menu scene's city: a corner of each battle city round the avatar podium's two spots, with
// people walking and no cars. Everything is looks: the food templates are placed on the default
// layer (the menu runs no food logic), and the whole scene sits under one root, "MenuCity",
// which the generator owns; the menu's own objects are its "Menu" group, so regenerating the
// scene writes them too.
//
// - PodiumSpots/NewYork and PodiumSpots/Village: where the podium stands for each city (in the
//   order of the podium's positions: the city played next, 1 then 2).
// - CameraPoses/<City>Start and <City>Focus: the menu camera's overview and podium poses per city
//   (position and rotation, for the camera's authored poses).
// - Menu: the menu's own objects: the camera with its poses, the avatar podium, the interface
//   layout and the entry (start-up routine and the people's updater).
#include <cmath>
#include <cstdio>

#include "tools/citygen/Cities.h"
#include "tools/citygen/City.h"
#include "tools/citygen/Palette.h"
#include "tools/citygen/Roads.h"
#include "tools/citygen/Schema.h"

namespace citygen {

namespace s = schema;

namespace {

constexpr double kHalfX = 96, kHalfZ = 44;
// The links of the menu: placeholders to be replaced by the publisher's real pages.
constexpr const char* kStorePage = "https://zelvo.example/gloopolis/store";
const P2 kNewYorkSpot{-52, 0}, kVillageSpot{52, 0};

// A camera pose looking from `eye` at `at`: Euler (pitch down, yaw, 0) in degrees.
Json Pose(const std::string& name, const V3& eye, const V3& at) {
    const double dx = at.x - eye.x, dy = at.y - eye.y, dz = at.z - eye.z;
    const double yaw = Deg(std::atan2(dx, dz)), pitch = -Deg(std::atan2(dy, std::hypot(dx, dz)));
    return Json{{s::kName, name},
                {s::kPosition, Vec(eye.x, eye.y, eye.z)},
                {s::kRotation, Vec(pitch, yaw < 0 ? yaw + 360 : yaw, 0)}};
}

void PodiumRing(City& city, const std::string& name, const P2& spot) {
    city.Disc("PodiumSpots", name + "Ring", mat::kWhite, spot, 3.2, 0.05);
    city.Disc("PodiumSpots", name + "Inner", mat::kYellow, spot, 2.4, 0.055);
    city.AddObject("PodiumSpots", Json{{s::kName, name}, {s::kPosition, Vec(spot.x, 0, spot.z)}});
}

// The menu beside the city: its camera (the poses are the CameraPoses markers), the podium, the
// interface and the entry. Paths are from the scene's roots.
void MenuObjects(City& city) {
    const std::string root = std::string(s::kMenuCityRoot) + "/";
    auto poses = [&](const char* cityName) {
        return Json{{"startPose", root + "CameraPoses/" + cityName + "Start"},
                    {"focusPose", root + "CameraPoses/" + cityName + "Focus"}};
    };
    city.AddObject("Menu", Json{{s::kName, "MenuCamera"},
                                {s::kPosition, Vec(kNewYorkSpot.x, 24, -34)},
                                {s::kComponents, Json::array({Json{{s::kType, s::kCamera}, {s::kCameraFov, 45}},
                                                              Json{{s::kType, "AudioListener"}},
                                                              Json{{s::kType, "MainCameraMoving"},
                                                                   {"statPositions", Json::array({poses("NewYork"),
                                                                                                  poses("Village")})}}})}});
    city.AddObject("Menu", Json{{s::kName, "AvatarPodium"}, {s::kTemplate, "ui/menu/AvatarsPodium"}});
    city.AddObject("Menu", Json{{s::kName, "MainUI"}, {s::kTemplate, "ui/menu/MainUI"}});
    city.AddObject("Menu", Json{{s::kName, "Entry"},
                                {s::kComponents,
                                 Json::array({Json{{s::kType, s::kNanny}},
                                              Json{{s::kType, "EntryPointMain"},
                                                   {"humanRoad", root + "Roads/HumanRoad"},
                                                   {"mainUI", root + "Menu/MainUI"},
                                                   {"roadUsers", root + "Traffic/RoadUsers"},
                                                   {"updatableObjects", root + "Menu/Entry"},
                                                   {"cameraMoving", root + "Menu/MenuCamera"},
                                                   {"avatarPodium", root + "Menu/AvatarPodium"},
                                                   {"storePage", kStorePage}}})}});
}

}  // namespace

CityOutput BuildMainMenu(Catalog& catalog) {
    City city(s::kMenuCityRoot, catalog, 0x4D454Eull, kHalfX, kHalfZ);
    city.edible = false;
    city.Floor(mat::kGrass, 4);
    city.Sun(48, 150);
    Catalog& c = catalog;

    // ---- streets: a square round the New York plaza, a lane loop round the village green and
    // an avenue between them.
    RoadNet net;
    net.sidewalkOffset = 0.8;
    net.walkRadius = 0.4;
    const double ny = kNewYorkSpot.x, vx = kVillageSpot.x;
    const int a = net.AddJunction({ny - 17, -17}), b = net.AddJunction({ny + 17, -17}),
              m = net.AddJunction({ny + 17, 0}), d = net.AddJunction({ny + 17, 17}), e = net.AddJunction({ny - 17, 17});
    net.AddRoad(a, b, {}, 8, false, false);
    net.AddRoad(b, m, {}, 8, false, false);
    net.AddRoad(m, d, {}, 8, false, false);
    net.AddRoad(d, e, {}, 8, false, false);
    net.AddRoad(e, a, {}, 8, false, false);
    int ring[6];
    for (int k = 0; k < 6; ++k)
        ring[k] = net.AddJunction({vx + std::sin(Rad(270 + 60.0 * k)) * 19, std::cos(Rad(270 + 60.0 * k)) * 19});
    for (int k = 0; k < 6; ++k) {
        std::vector<P2> arc;
        for (int i = 1; i < 5; ++i) {
            double ang = Rad(270 + 60.0 * k + 12.0 * i);
            arc.push_back(
                {vx + std::sin(ang) * (19 + 1.5 * std::sin(ang * 3)), std::cos(ang) * (19 + 1.5 * std::sin(ang * 3))});
        }
        net.AddRoad(ring[k], ring[(k + 1) % 6], arc, 6, false, false);
    }
    net.AddRoad(m, ring[0], {{-10, 1.5}, {10, -1.5}}, 8, false, false);
    Graphs graphs = BuildGraphs(net);
    city.Roads(graphs, false);
    for (size_t n = 0; n < graphs.people.nodes.size(); n += 5) city.HumanSpawn(graphs.people.nodes[n].p);
    city.RoadUsers(s::kRoadUsersTemplateMenu);

    // ---- New York: asphalt and sidewalks round a paved plaza, towers and shops beyond.
    city.Flat("NewYork", "Asphalt", mat::kAsphalt, {ny, 0}, 80, 2 * kHalfZ, 0, 0.01);
    city.Flat("NewYork", "Avenue", mat::kAsphalt, {-1, 0}, 70, 8, 0, 0.01);
    city.Flat("NewYork", "Block", mat::kSidewalk, {ny, 0}, 26, 26, 0, 0.02);
    city.Flat("NewYork", "Plaza", mat::kPlaza, {ny, 0}, 21, 21, 0, 0.03);
    for (int side = 0; side < 4; ++side) {
        const double yaw = side * 90.0;
        const P2 out = Forward(yaw), along = Forward(yaw + 90);
        for (double t = -8; t <= 8.01; t += 4) {
            const char* prop = (static_cast<int>(t) / 4 + side) % 2 ? "plants/tree_street" : "street/lamp";
            city.PlaceFood("NewYork/Plaza", c.Get(prop), kNewYorkSpot + out * 9.5 + along * t, yaw, false);
        }
    }
    city.PlaceFood("NewYork/Plaza", c.Get("street/bench"), kNewYorkSpot + P2(-5, 4), 180, false);
    city.PlaceFood("NewYork/Plaza", c.Get("street/bench"), kNewYorkSpot + P2(5, 4), 180, false);
    city.PlaceFood("NewYork/Plaza", c.Get("street/hotdogcart"), kNewYorkSpot + P2(6, -5), 0, false);
    city.PlaceFood("NewYork/Plaza", c.Get("street/hydrant"), kNewYorkSpot + P2(-11.5, -11.5), 0, false);
    // The towers stand behind the podium (north) and to the sides, so the camera looks past them.
    struct Tower {
        const char* style;
        int tier, family;
        P2 at;
        double yaw;
    } towers[] = {{"spire", 18, 0, {ny, 33}, 180},      {"tower", 16, 3, {ny - 16, 32}, 180},
                  {"tower", 17, 1, {ny + 16, 33}, 180}, {"slab", 14, 4, {ny - 33, 8}, 90},
                  {"slab", 13, 2, {ny - 33, -10}, 90},  {"block", 12, 0, {ny + 33, 10}, 270},
                  {"block", 11, 3, {ny - 31, 26}, 90},  {"rowhouse", 9, 1, {ny - 8, -30}, 0},
                  {"rowhouse", 8, 4, {ny + 2, -30}, 0}, {"rowhouse", 9, 2, {ny - 18, -30}, 0},
                  {"tower", 15, 2, {ny - 33, 30}, 90},  {"block", 10, 1, {ny + 30, 28}, 270}};
    for (const Tower& t : towers)
        city.PlaceFood("NewYork/Buildings", c.Building(t.style, t.tier, t.family), t.at, t.yaw, false);

    // ---- the village: a green round the podium, cottages and farms beyond the lane.
    city.Disc("Village", "Green", mat::kGrassDark, kVillageSpot, 30, 0.02);
    city.Disc("Village", "Square", mat::kPlaza, kVillageSpot, 9, 0.03);
    for (const RoadNet::Road& r : net.roads)
        if (r.path.front().x > 0 && r.path.back().x > 0)
            city.Strip("Village", "Lane", mat::kDirt, r.path, r.width + 0.6, 0.012);
    for (int k = 0; k < 10; ++k) {
        const P2 p = kVillageSpot + Forward(k * 36.0 + 18) * 9.5;
        city.PlaceFood("Village/Green", c.Get(k % 2 ? "village/fence_white" : "plants/bush"), p, k * 36.0 + 108, false);
    }
    const char* greenProps[] = {"plants/tree_apple", "village/haybale", "village/well",
                                "plants/tree_round", "village/cart",    "plants/tree_pine"};
    for (int k = 0; k < 6; ++k)
        city.PlaceFood("Village/Green", c.Get(greenProps[k]), kVillageSpot + Forward(k * 60.0 + 40) * 12.5, k * 60.0,
                       false);
    struct House {
        const char* style;
        int tier, family;
        double angle, radius;
    } houses[] = {{"church", 18, 0, 0, 33},    {"cottage", 11, 1, 35, 28},    {"house2", 13, 2, -35, 29},
                  {"barn", 14, 0, 75, 31},     {"cottage", 10, 3, 110, 27},   {"house2", 12, 4, 145, 28},
                  {"silo", 16, 1, 100, 40},    {"windmill", 17, 2, -70, 32},  {"cottage", 11, 4, -110, 27},
                  {"house2", 12, 0, -145, 28}, {"watertower", 18, 3, 180, 34}};
    for (const House& h : houses) {
        const P2 at = kVillageSpot + Forward(h.angle) * h.radius;
        city.PlaceFood("Village/Houses", c.Building(h.style, h.tier, h.family), at, h.angle + 180, false);
    }
    for (int k = 0; k < 8; ++k) {
        const double ang = 20 + 45.0 * k;
        city.PlaceFood("Village/Trees", c.Get(k % 2 ? "plants/tree_oak" : "plants/tree_pine"),
                       kVillageSpot + Forward(ang) * 42, 0, false);
    }

    // ---- the podium spots and the camera's poses.
    PodiumRing(city, "NewYork", kNewYorkSpot);
    PodiumRing(city, "Village", kVillageSpot);
    const V3 nyAt{kNewYorkSpot.x, 1.0, kNewYorkSpot.z}, vAt{kVillageSpot.x, 1.0, kVillageSpot.z};
    city.AddObject("CameraPoses", Pose("NewYorkStart", {ny, 24, -34}, {ny, 4, 6}));
    city.AddObject("CameraPoses", Pose("NewYorkFocus", {ny, 3.2, -7.5}, nyAt));
    city.AddObject("CameraPoses", Pose("VillageStart", {vx, 22, -32}, {vx, 3, 6}));
    city.AddObject("CameraPoses", Pose("VillageFocus", {vx, 3.2, -7.5}, vAt));
    MenuObjects(city);

    CityOutput out;
    out.sceneName = "MainMenu";
    out.rootName = s::kMenuCityRoot;
    out.root = city.Build();
    out.navigation = NavigationSettings();
    out.render = RenderSettings(70, 200);
    out.slimeSpawns = {};
    char line[160];
    std::snprintf(line, sizeof line, "MainMenu: %d objects, %zu people, people graph %zu nodes\n", city.Objects(),
                  city.HumanSpawns().size(), graphs.people.nodes.size());
    out.summary = line;
    return out;
}

}  // namespace citygen
