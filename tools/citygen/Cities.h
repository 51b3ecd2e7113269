#pragma once
// The three cities the generator writes.
#include <string>
#include <vector>

#include "tools/citygen/Catalog.h"
#include "tools/citygen/EatSim.h"
#include "tools/citygen/Geometry.h"
#include "tools/citygen/Json.h"

namespace citygen {

struct CityOutput {
    std::string sceneName;            // "NewYork"
    std::string rootName;             // the root object the generator owns ("City", "MenuCity")
    Json root;                        // that root object
    Json navigation, render;          // the scene settings the generator owns
    Json battleRoot;                  // written only into a new battle scene (null for the menu)
    std::vector<sim::Food> foods;     // every food, for the estimate (empty for the menu)
    sim::Traffic traffic;             // the graphs the people and cars among them follow
    std::vector<P2> slimeSpawns;
    std::string summary;              // counts and sizes, for the report
};

CityOutput BuildNewYork(Catalog& catalog);
CityOutput BuildVillage(Catalog& catalog);
CityOutput BuildMainMenu(Catalog& catalog);

// Shared scene settings: the walkable mesh's build parameters and the look (fog, ambient).
Json NavigationSettings();
Json RenderSettings(double fogStart, double fogEnd);
// The battle entry's object as a new battle scene starts it: the field grid sized to hold the
// city (half extent `half`) and the updater.
Json BattleRoot(double half);

}  // namespace citygen
