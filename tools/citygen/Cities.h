#pragma once
// The three cities the generator writes.
#include <string>
#include <vector>

#include "tools/citygen/Catalog.h"
#include "tools/citygen/EatSim.h"
#include "tools/citygen/Geometry.h"
#include "tools/citygen/Json.h"

namespace citygen {

class City;
struct Graphs;

struct CityOutput {
    std::string sceneName;         // "NewYork"
    std::string rootName;          // the root object the generator owns ("City", "MenuCity")
    Json root;                     // that root object
    Json navigation, render;       // the scene settings the generator owns
    std::vector<Json> seedRoots;   // written only into a new scene file (the battle set-up)
    std::vector<sim::Food> foods;  // every food, for the estimate (empty for the menu)
    sim::Traffic traffic;          // the graphs the people and cars among them follow
    std::vector<P2> slimeSpawns;
    std::string summary;  // counts and sizes, for the report
};

CityOutput BuildNewYork(Catalog& catalog);
CityOutput BuildVillage(Catalog& catalog);
CityOutput BuildMainMenu(Catalog& catalog);

// Shared scene settings: the walkable mesh's build parameters and the look (fog, ambient).
Json NavigationSettings();
Json RenderSettings(double fogStart, double fogEnd);
// What a new battle scene starts with besides its city, for the battle code's owners to extend:
// the entry object "Battle" (the field grid sized to hold the city of half extent `half`, the
// slime keeper with the city's slime starts, the updater, the entry with the city's roads and
// road users, the cheats), the battle camera rig and the battle UI. Written only when the scene
// file does not exist yet; afterwards these roots are someone else's and kept as they are.
std::vector<Json> BattleSeed(double half, size_t slimeStarts);

// The output of a battle city once laid out: its root, settings, foods and traffic for the
// estimate, slime starts, the battle seed, and the first summary line (counts).
CityOutput BattleCityOutput(const std::string& sceneName, City& city, const Graphs& graphs, double half);

}  // namespace citygen
