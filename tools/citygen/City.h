#pragma once
// Assembles one city's objects: a tree of named groups under the city's root, food instances of
// the catalogue's templates (kept apart on the occupancy grid), flat ground pieces, the two road
// graphs, spawn points and the sun. It also keeps the model of every food for the eating-time
// estimate.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/citygen/Catalog.h"
#include "tools/citygen/EatSim.h"
#include "tools/citygen/Geometry.h"
#include "tools/citygen/Json.h"
#include "tools/citygen/Roads.h"

namespace citygen {

class City {
public:
    // The ground spans [-halfX, halfX] × [-halfZ, halfZ].
    City(std::string rootName, Catalog& catalog, uint64_t seed, double halfX, double halfZ);

    Catalog& catalog;
    Rng rng;
    Grid grid;
    const double halfX, halfZ;
    // Food objects keep to the food layer; the menu city turns that off (looks only).
    bool edible = true;

    // ---- objects
    // The group object at a '/'-separated path under the root, made on first use.
    Json& Group(const std::string& path);
    // Appends a child object to a group.
    void AddObject(const std::string& group, Json object);

    // A food instance at ground position `p`, turned by `yaw`. With `check`, it is placed only
    // where the grid is free (Free cells, or kinds in `allowed`) with `gap` around it, and then
    // marks its cells Solid. Returns whether it was placed.
    bool PlaceFood(const std::string& group, const FoodTemplate& t, const P2& p, double yaw, bool check = true,
                   double gap = 0.15, unsigned allowed = 0);
    // Packs a building into the rectangle [lo, hi]: along its sides first (the front toward the
    // side), then anywhere inside. Returns whether it found room.
    bool PlaceInRect(const std::string& group, const FoodTemplate& t, const P2& lo, const P2& hi, double gap);
    // Packs buildings, in the given order, into rectangles taken in the given order: each
    // rectangle is given the next buildings until their footprints (with the gap) fill `share` of
    // it; it places the biggest of them first (PlaceInRect); what does not fit moves on to the
    // next rectangle. Returns how many found no room; `placedAt` gets each one's rectangle or -1.
    int PackInOrder(const std::vector<const FoodTemplate*>& buildings, const std::vector<std::pair<P2, P2>>& rects,
                    const std::vector<std::string>& groups, double gap, double share,
                    std::vector<int>* placedAt = nullptr);
    // Places foods, in the given order, each at the free spot of the rectangle nearest to
    // `centre` (spots 0.5 apart), turned by a multiple of 90 degrees from `rng`. Returns the
    // indices of those that found no room.
    std::vector<size_t> PackRadial(const std::string& group, const std::vector<const FoodTemplate*>& foods,
                                   const P2& lo, const P2& hi, const P2& centre, double gap);
    // Places foods, in the given order, each at the first spot of `spots` (in that order) where it
    // fits with `gap` around it, turned by yawAt(spot). Returns the indices that found no room.
    std::vector<size_t> PackSpots(const std::string& group, const std::vector<const FoodTemplate*>& foods,
                                  const std::vector<P2>& spots, const std::function<double(const P2&)>& yawAt,
                                  double gap);
    // PackInOrder over regions given as spot lists (each spot stands for 0.5 × 0.5 of ground):
    // each region is given the next buildings until their footprints fill `share` of it, places
    // them biggest first (PackSpots), and passes what does not fit on to the next region.
    // Returns, per building, the region it went to or -1.
    std::vector<int> PackRegions(const std::vector<const FoodTemplate*>& buildings,
                                 const std::vector<std::vector<P2>>& regions, const std::vector<std::string>& groups,
                                 const std::function<double(const P2&)>& yawAt, double gap, double share);
    // A bed of small food in rows: `cols` × `rows` items `spacing` apart, centred on c, turned by yaw.
    int Bed(const std::string& group, const std::vector<const FoodTemplate*>& kinds, const P2& c, int cols, int rows,
            double spacing, double yaw, const std::string& soil);
    // A flat piece of ground (a unit plane scaled to sx × sz) at height y, turned by yaw.
    void Flat(const std::string& group, const std::string& name, const std::string& material, const P2& c, double sx,
              double sz, double yaw, double y);
    // A disc (a flattened cylinder) of the given diameter.
    void Disc(const std::string& group, const std::string& name, const std::string& material, const P2& c,
              double diameter, double y);
    // A strip of ground along a polyline, `width` wide, with round joints.
    void Strip(const std::string& group, const std::string& name, const std::string& material,
               const std::vector<P2>& path, double width, double y, bool joints = true);

    // ---- the walkable floor: one Ground-layer plane (and collider) over the whole city
    void Floor(const std::string& material, double margin);

    // ---- traffic
    // Writes both graphs ("Roads/HumanRoad", "Roads/CarRoad"); the car one may be left out.
    void Roads(const Graphs& graphs, bool withCars);
    // A pedestrian start (a SpawnPoint of kind Human).
    void HumanSpawn(const P2& p);
    void RoadUsers(const std::string& templatePath);
    // A slime start (an empty object the slime keeper lists).
    void SlimeSpawn(const P2& p);
    void Sun(double pitch, double yaw);

    // ---- bookkeeping
    const std::vector<sim::Food>& SimFoods() const { return simFoods; }
    const std::vector<P2>& SlimeSpawns() const { return slimeSpawns; }
    const std::vector<P2>& HumanSpawns() const { return humanSpawns; }
    const std::map<std::string, int>& Counts() const { return counts; }
    int Objects() const { return objectCount; }
    // The whole city as one root object.
    Json Build() const;

private:
    struct Node {
        Json object;
        std::vector<std::unique_ptr<Node>> groups;
        std::vector<Json> items;
    };
    Node* Find(const std::string& path);
    static Json Assemble(const Node& n);
    std::string NextName(const std::string& base);

    Node root;
    std::vector<sim::Food> simFoods;
    std::vector<P2> slimeSpawns, humanSpawns;
    std::map<std::string, int> counts;
    std::map<std::string, int> names;
    int objectCount = 1;
};

// The sim models of the moving food: a person at each pedestrian start (walking from the
// nearest people node) and a car on each long car link (where the traffic starts them).
void AddTrafficToSim(std::vector<sim::Food>& foods, const Graphs& graphs, const std::vector<P2>& humanSpawns,
                     bool withCars);
// Pedestrian starts near the middle of the city, where the round ends: of the graph's nodes
// nearest the origin, every `stride`-th, `count` of them. People walk from there at random, so
// the last ones left to eat are not spread over the whole city.
std::vector<P2> NearTheMiddle(const Graph& people, int count, int stride);
// The graphs as the sim's movers follow them.
sim::Traffic SimTraffic(const Graphs& graphs);

}  // namespace citygen
