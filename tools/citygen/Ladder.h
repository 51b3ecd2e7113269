#pragma once
// The size ladder: a city must offer, at every level, enough food the slime may already eat to
// reach the next level, with some slack (nobody eats everything on the way). Given the small
// food already placed, this says how many buildings of each tier (the level they need) to add.
#include <string>
#include <vector>

#include "tools/citygen/Catalog.h"
#include "tools/citygen/EatSim.h"

namespace citygen {

struct LadderPlan {
    std::vector<int> count;  // [tier] buildings to add
};

// Points of the foods that a slime of `level` may eat.
double SupplyAt(const LevelTable& levels, const std::vector<sim::Food>& foods, int level);

// Growth should come from food near the slime's own size: at every level L from firstTier to
// lastTier - 1, the food that needs exactly level L must be worth slack × the points from L to
// L + 1 (what is already placed counts). lastTier gets `finalCount` buildings, every tier at
// least minCount. pointsOfTier(tier) is what one building of that tier is worth.
LadderPlan PlanLadder(const LevelTable& levels, const std::vector<sim::Food>& foods, int firstTier, int lastTier,
                      int finalCount, int minCount, double slack, const std::vector<double>& pointsOfTier);

// The same with the whole supply counted: at every level L from firstTier to lastTier - 1 the food
// a slime of level L may eat (placed, and planned for the lower tiers) must be worth slack × the
// points it needs in total to reach L + 1; each tier at least minCount.
LadderPlan PlanLadderTotal(const LevelTable& levels, const std::vector<sim::Food>& foods, int firstTier, int lastTier,
                           int finalCount, int minCount, double slack, const std::vector<double>& pointsOfTier);

// One line per level: size, points to reach, points on offer, ratio.
std::string LadderReport(const LevelTable& levels, const std::vector<sim::Food>& foods);

}  // namespace citygen
