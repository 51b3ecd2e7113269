/*
 * Works out how many buildings each tier needs so that the food on offer covers the points for
 * growing, and reports the result. PlanLadder balances each tier by itself, while PlanLadderTotal
 * goes upward and carries what it has already planned into the next tier.
 */
#include "tools/citygen/Ladder.h"

#include <cmath>
#include <cstdio>

namespace citygen {

double SupplyAt(const LevelTable& levels, const std::vector<sim::Food>& foods, int level) {
    const float size = static_cast<float>(levels.SizeOf(level));
    double s = 0;
    // Both sizes are compared as float, so a food whose size differs from the level's only beyond
    // float precision still counts.
    for (const sim::Food& f : foods)
        if (static_cast<float>(f.eatenSize) <= size) s += f.points;
    return s;
}

LadderPlan PlanLadder(const LevelTable& levels, const std::vector<sim::Food>& foods, int firstTier, int lastTier,
                      int finalCount, int minCount, double slack, const std::vector<double>& pointsOfTier) {
    LadderPlan plan;
    plan.count.assign(static_cast<size_t>(lastTier) + 1, 0);
    for (int tier = firstTier; tier < lastTier; ++tier) {
        double have = 0;
        for (const sim::Food& f : foods)
            if (levels.LevelToEat(f.eatenSize) == tier) have += f.points;
        // The row for tier sits at index tier - 1, so firstTier must be at least 1. With slack 2,
        // 100 points needed, 50 placed and 40 per building, (200 - 50) / 40 = 3.75 gives 4
        // buildings.
        const double need = slack * levels.needed[static_cast<size_t>(tier - 1)];
        const double each = pointsOfTier[static_cast<size_t>(tier)];
        int n = need > have ? static_cast<int>(std::ceil((need - have) / each)) : 0;
        plan.count[static_cast<size_t>(tier)] = std::max(n, minCount);
    }
    plan.count[static_cast<size_t>(lastTier)] = finalCount;
    return plan;
}

LadderPlan PlanLadderTotal(const LevelTable& levels, const std::vector<sim::Food>& foods, int firstTier, int lastTier,
                           int finalCount, int minCount, double slack, const std::vector<double>& pointsOfTier) {
    LadderPlan plan;
    plan.count.assign(static_cast<size_t>(lastTier) + 1, 0);
    double added = 0;
    for (int tier = firstTier; tier < lastTier; ++tier) {
        const double need = slack * levels.PointsTo(tier + 1);
        const double have = SupplyAt(levels, foods, tier) + added;
        const double each = pointsOfTier[static_cast<size_t>(tier)];
        int n = need > have ? static_cast<int>(std::ceil((need - have) / each)) : 0;
        n = std::max(n, minCount);
        plan.count[static_cast<size_t>(tier)] = n;
        // Buildings added only to meet minCount count too, which lowers the need of later tiers.
        // SupplyAt is already cumulative over the placed foods, so only planned points are summed
        // here.
        added += n * each;
    }
    plan.count[static_cast<size_t>(lastTier)] = finalCount;
    return plan;
}

std::string LadderReport(const LevelTable& levels, const std::vector<sim::Food>& foods) {
    std::string out;
    char line[160];
    for (int l = 1; l < levels.Rows(); ++l) {
        const double need = levels.PointsTo(l + 1), have = SupplyAt(levels, foods, l);
        // When no points are needed the ratio prints as 0 instead of dividing by zero.
        std::snprintf(line, sizeof line,
                      "  level %2d size %5.2f: %6.0f points to reach level %d, %6.0f on offer (x%.2f)\n", l,
                      levels.SizeOf(l), need, l + 1, have, need > 0 ? have / need : 0.0);
        out += line;
    }
    return out;
}

}  // namespace citygen
