#pragma once
// The city's food objects as templates (data/templates/props/...): props, plants and buildings.
//
// A food template's root is the food: on the food layer, at scale 1, with a mesh, a material, a
// box collider and a FoodPreset. The box gives the food its eaten size (the mean of the box's
// three sides × 0.3333) and its points (the floor of that, squared, at least 1), so the box is
// the food's real size and instances are never scaled. The root sits at `pivotY` above the
// ground (the root mesh is centred on it); the box reaches from the ground to the food's top.
// Children are looks only: default layer, no colliders.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/citygen/Json.h"

namespace citygen {

struct Part {
    std::string name;
    Json mesh;
    std::string material;
    double x = 0, y = 0, z = 0;     // from the root, y measured from the ground
    double sx = 1, sy = 1, sz = 1;  // scale of a unit primitive
    double rx = 0, ry = 0, rz = 0;  // Euler degrees
};

struct FoodTemplate {
    std::string path;      // data-relative, no extension: "templates/props/ny/bench"
    std::string foodType;  // FoodPreset kind: "Building", "Plant", "Other"
    double w = 1, h = 1, d = 1;
    double pivotY = 0.5;
    Json rootMesh;
    std::string rootMaterial;
    std::vector<Part> parts;

    // As the game computes them (single precision).
    float EatenSize() const;
    float Point() const;          // max(floor(eaten size), 1)
    float EatPoint() const;       // Point()²
    float DigestSeconds() const;  // 0.6 × (1 + point / 7)
    Json ToJson() const;
};

// Meshes: unit primitives to scale in parts, and sized ones for roots.
namespace mesh {
Json Box();
Json Sphere();
Json Cylinder();  // radius 0.5, height 2 (scale y by height / 2)
Json Cone();      // apex up, base 1 across, 1 high, centred
Json Prism();     // a roof: ridge along x, 1 x 1 x 1, centred
Json SizedBox(double w, double h, double d);
Json SizedSphere(double r);
Json SizedCylinder(double r, double h);
}  // namespace mesh

// A part from ground-referenced placement: a unit `mesh` scaled to (sx, sy, sz) whose centre is
// (x, y, z) above the ground (y) relative to the root's (x, z).
Part MakePart(std::string name, Json m, std::string material, double x, double y, double z, double sx, double sy,
              double sz, double ry = 0, double rx = 0, double rz = 0);

// The player's level table: size per level, points to go up.
struct LevelTable {
    std::vector<double> size;    // [0] = level 1
    std::vector<double> needed;  // points from level i+1 to i+2
    // The game's GetSizeByLevel (levels at and above the row count: last size + 3 × (n - L - 1)).
    double SizeOf(int level) const;
    // Smallest level whose size is at least `eatenSize` (0 when none can).
    int LevelToEat(double eatenSize) const;
    double PointsTo(int level) const;
    int Rows() const { return static_cast<int>(size.size()); }
    // Loads data/tables/SlimeProgressPlayer.json ({"sizeAndPoints": [{"size", "neededPoint"}...]}).
    static LevelTable Load(const std::string& file);
};

// All templates the cities use, built once from the level table.
class Catalog {
public:
    explicit Catalog(const LevelTable& levels);

    // A prop or plant by short name ("ny/bench", "plants/flower_red", ...). Throws on an unknown name.
    const FoodTemplate& Get(const std::string& name) const;
    // A building that needs exactly `tier` (its eaten size lies above the size of tier - 1 and
    // at most the size of tier), of a style and colour family; built on first use.
    const FoodTemplate& Building(const std::string& style, int tier, int family);

    // Every template made so far, sorted by path (what the generator writes).
    std::vector<const FoodTemplate*> All() const;
    const LevelTable& Levels() const { return levels; }

private:
    void Add(FoodTemplate t);
    FoodTemplate MakeBuilding(const std::string& style, int tier, int family) const;

    LevelTable levels;
    std::map<std::string, std::unique_ptr<FoodTemplate>> byName;  // short name -> template
};

}  // namespace citygen
