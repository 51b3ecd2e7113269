/*
 * Reads and checks the size-level table and answers questions about a level from its rows. FieldIO
 * and other callers use Load, which caches one table per loaded document, and FromJson does the
 * checking for it and for the validator. The lookups index the rows without testing for an empty
 * table; they rely on FromJson having refused one. Levels count from 1 and rows from 0, and each
 * lookup has its own rule for levels outside the table.
 */
#include "game/profile/SlimeProgress.h"
#include "engine/data/Fields.h"

#include <algorithm>
#include <map>

#include "engine/data/SceneLoader.h"
#include "game/common/Text.h"

float SlimeProgress::GetSizeByLevel(int level) const {
    const int n = maxLevel();
    // At the last level the added part is 0, so the growth joins the table without a jump. With 10
    // rows ending at size 20, level 10 gives 20 and level 12 gives 20 + 3 x 2 = 26.
    if (level >= n) return sizeAndPoints.back().size + 3.0f * static_cast<float>(level - n);
    return sizeAndPoints[static_cast<size_t>(std::max(level, 1) - 1)].size;
}

int SlimeProgress::GetAllPointToLevel(int level) const {
    // k is the number of steps already completed. With needed points 10, 20, 30, level 1 has k = 0
    // and gives 0, and level 3 has k = 2 and gives 30. Level 9 is cut to 3 and also gives 30, so
    // the last row's needed points are never added.
    const int k = level <= 0 ? 0 : std::min(level, maxLevel()) - 1;
    int sum = 0;
    for (int i = 0; i < k; ++i) sum += sizeAndPoints[static_cast<size_t>(i)].neededPoint;
    return sum;
}

int SlimeProgress::GetFeedPointByLevel(int level) const {
    // Clamped at both ends: unlike the size, the worth stops growing at the last row.
    return sizeAndPoints[static_cast<size_t>(std::min(std::max(level, 1), maxLevel()) - 1)].feedPoint;
}

SlimeProgress SlimeProgress::FromJson(const engine::Json& document, const std::string& file) {
    engine::ReadContext ctx;
    ctx.file = file;
    SlimeProgress table;
    engine::ReadStruct(document, table, ctx);
    if (!document.contains("sizeAndPoints")) throw engine::DataError(file, "/", "missing \"sizeAndPoints\"");
    if (table.sizeAndPoints.empty()) throw engine::DataError(file, "/sizeAndPoints", "a size table needs at least one row");
    for (size_t i = 0; i < table.sizeAndPoints.size(); ++i) {
        const SizeAndPoint& row = table.sizeAndPoints[i];
        const std::string at = "/sizeAndPoints/" + std::to_string(i);
        // Written as a negation so that a NaN, which fails every comparison, is refused as well.
        if (!(row.size > 0)) throw engine::DataError(file, at + "/size", "size must be positive");
        // Equal sizes are refused too: 1, 1.5, 1.5 fails at row 2, and the message quotes row 1.
        // The test on i keeps the first row from looking at a row before it.
        if (i > 0 && !(row.size > table.sizeAndPoints[i - 1].size))
            throw engine::DataError(file, at + "/size", "size must grow with the level (row " + std::to_string(i - 1) +
                                                            " has " + Zelvo::FormatArg(table.sizeAndPoints[i - 1].size).text + ")");
        if (row.neededPoint <= 0) throw engine::DataError(file, at + "/neededPoint", "needed points must be positive");
        if (row.feedPoint <= 0) throw engine::DataError(file, at + "/feedPoint", "feed points must be positive");
    }
    return table;
}

std::shared_ptr<const SlimeProgress> SlimeProgress::Load(const std::string& resource) {
    // One table per loaded document: the data loader's cache decides when a file is read again.
    static std::map<std::string, std::pair<std::shared_ptr<const engine::Json>, std::shared_ptr<const SlimeProgress>>> cache;
    std::string file;
    auto doc = engine::DataLoader::LoadDocument(resource, &file);
    auto& slot = cache[file];
    // Rebuilt when the loader hands out another document, or when an earlier attempt threw and
    // left the slot without a table.
    if (slot.first != doc || !slot.second) slot = {doc, std::make_shared<const SlimeProgress>(FromJson(*doc, file))};
    return slot.second;
}

void engine::FieldIO<std::shared_ptr<const SlimeProgress>>::Read(const Json& j, std::shared_ptr<const SlimeProgress>& v,
                                                                 const ReadContext& c) {
    if (!j.is_string()) c.Fail(std::string("expected the path of a size table, found ") + JsonTypeName(j));
    try {
        v = SlimeProgress::Load(j.get<std::string>());
    } catch (const DataError&) {
        // Passed on unchanged, as it already names the table's file and the place in it. Other
        // exceptions know neither, so the handler below adds the path and reports them at the
        // field being read.
        throw;
    } catch (const std::exception& e) {
        c.Fail(std::string("cannot load size table '") + j.get<std::string>() + "': " + e.what());
    }
}

// ---- field descriptions

void SizeAndPoint::Describe(engine::FieldSet<SizeAndPoint>& f) {
    f.Field("size", &SizeAndPoint::size);
    f.Field("neededPoint", &SizeAndPoint::neededPoint);
    f.Field("feedPoint", &SizeAndPoint::feedPoint);
}

// The key must stay the same as the one FromJson looks for and puts in its error paths.
void SlimeProgress::Describe(engine::FieldSet<SlimeProgress>& f) { f.Field("sizeAndPoints", &SlimeProgress::sizeAndPoints); }
