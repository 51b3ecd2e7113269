#pragma once
// The size-level table: per level the avatar's size, the points needed for the next level and
// the points the avatar is worth when eaten. Authored data (data/tables/SlimeProgress*.json),
// read-only at run time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/FieldsFwd.h"

// One row; row i describes level i + 1.
struct SizeAndPoint {
    float size = 1;           // scale and diameter at this level
    int32_t neededPoint = 0;  // points from this level to the next
    int32_t feedPoint = 0;    // worth when eaten

    static void Describe(engine::FieldSet<SizeAndPoint>& f);
};

class SlimeProgress {
public:
    std::vector<SizeAndPoint> sizeAndPoints;  // at least one row

    static void Describe(engine::FieldSet<SlimeProgress>& f);

    // Number of rows: the highest level feeding can reach.
    int maxLevel() const { return static_cast<int>(sizeAndPoints.size()); }

    // Levels below 1 read the first row; from the last level on, the size keeps growing by 3
    // per level (last row's size + 3 x (level - rows)).
    float GetSizeByLevel(int level) const;
    // Points needed in total to be at `level` (0 for level 1; capped at the last level).
    int GetAllPointToLevel(int level) const;
    int GetFeedPointByLevel(int level) const;

    // Reads a table from data ("tables/SlimeProgressPlayer"); cached. Throws engine::DataError
    // naming the file for a missing file or a bad table.
    static std::shared_ptr<const SlimeProgress> Load(const std::string& resource);
    // Reads and checks a table document (the loader and the data validator share it).
    static SlimeProgress FromJson(const engine::Json& document, const std::string& file);
};

// A table field in scene data is the table's resource path.
namespace engine {
template <>
struct FieldIO<std::shared_ptr<const SlimeProgress>> {
    static void Read(const Json& j, std::shared_ptr<const SlimeProgress>& v, const ReadContext& c);
};
}  // namespace engine
