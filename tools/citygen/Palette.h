#pragma once
// The shared materials of the cities (data/materials/NAME.json): ground, building families with
// darker roofs, prop accents, plants, the food and see-through food materials and the slime
// body. Objects name them ("city/asphalt"), so every object of a colour shares one material.
#include <string>
#include <utility>
#include <vector>

#include "tools/citygen/Json.h"

namespace citygen {

struct MaterialFile {
    std::string name;  // data-relative without "materials/" and ".json"
    Json data;
};

// Every material the generator writes, in a fixed order.
const std::vector<MaterialFile>& Materials();

// The five pastel building families.
struct Family {
    const char* name;  // "coral"
    const char* wall;  // material names
    const char* roof;
    const char* trim;
};
const std::vector<Family>& Families();

// Names used by the builders (checked against Materials() when the files are written).
namespace mat {
inline const std::string kAsphalt = "city/asphalt";
inline const std::string kSidewalk = "city/sidewalk";
inline const std::string kCurb = "city/curb";
inline const std::string kGrass = "city/grass";
inline const std::string kGrassDark = "city/grass_dark";
inline const std::string kWater = "city/water";
inline const std::string kLaneWhite = "city/lane_white";
inline const std::string kLaneYellow = "city/lane_yellow";
inline const std::string kDirt = "city/dirt";
inline const std::string kPath = "city/path";
inline const std::string kPlaza = "city/plaza";
inline const std::string kField = "city/field";
inline const std::string kSoil = "city/soil";
inline const std::string kWindow = "building/window";
inline const std::string kWindowLit = "building/window_lit";
inline const std::string kDoor = "building/door";
inline const std::string kConcrete = "building/concrete";
inline const std::string kStone = "building/stone";
inline const std::string kBrick = "building/brick";
inline const std::string kTrunk = "plants/trunk";
inline const std::string kLeaf = "plants/leaf";
inline const std::string kLeafDark = "plants/leaf_dark";
inline const std::string kLeafLight = "plants/leaf_light";
inline const std::string kHay = "plants/hay";
inline const std::string kCabbage = "plants/cabbage";
inline const std::string kPumpkin = "plants/pumpkin";
inline const std::string kRed = "props/red";
inline const std::string kYellow = "props/yellow";
inline const std::string kBlue = "props/blue";
inline const std::string kGreen = "props/green";
inline const std::string kOrange = "props/orange";
inline const std::string kPink = "props/pink";
inline const std::string kPurple = "props/purple";
inline const std::string kWhite = "props/white";
inline const std::string kBlack = "props/black";
inline const std::string kMetal = "props/metal";
inline const std::string kWood = "props/wood";
inline const std::string kWoodDark = "props/wood_dark";
}  // namespace mat

}  // namespace citygen
