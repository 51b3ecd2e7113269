#pragma once
// The battlefield: a square of the ground plane centred on the world origin, cut into
// sideChunks x sideChunks square chunks of edge chunkSize. At battle set-up the static food is
// bucketed once into the chunk under it; afterwards a chunk only loses foods (ChunkLeft). The
// field answers the bots' food queries (IFoodGiver).
//
// Grid layout: the chunk at column x (along world x) and row z (along world z) is element
// x * sideChunks + z of `chunks`. A position maps to column trunc((chunkSize * 0.5 * sideChunks
// + x) / chunkSize), clamped into the grid, and likewise for the row; points on the border are
// inside (the max border falls into the last column or row).
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "game/battle/IFoodGiver.h"
#include "game/city/Chunk.h"

class Food;
class FoodStuff;

class Field : public engine::Component, public IFoodGiver {
public:
    // Edge length of one chunk in world units (above 0).
    float chunkSize = 10;
    // Chunks along one side (at least 1).
    int sideChunks = 40;
    // sideChunks x sideChunks chunks, built by Create() / CreateChunks().
    std::vector<Chunk> chunks;

    // (min x, min z, max x, max z) of the battlefield; all 0 before Create().
    const engine::Vector4& border() const { return borderValue; }

    // Computes the border, then builds the chunks. Throws std::invalid_argument naming the object
    // when chunkSize is not above 0 or sideChunks is below 1.
    void Create();
    // Computes the border only.
    void FindBorder();
    // Replaces the chunks with sideChunks x sideChunks new empty ones (the old chunks let go of
    // their foods).
    void CreateChunks();
    // Buckets each food into the chunk under it (FoodUpdateChunk), then copies the border into
    // its fieldBorder, in list order. Destroyed entries are skipped.
    void FillChunks(const std::vector<FoodStuff*>& foods);
    void FillChunks(const std::vector<engine::Ref<FoodStuff>>& foods);
    // Moves the food into the chunk under its position; a food outside the border stays where it
    // is (in no chunk at set-up).
    void FoodUpdateChunk(Food& food);

    // The chunk under the position (height ignored), or none outside the border or before the
    // chunks exist.
    Chunk* GetChunk(const engine::Vector3& position);
    // Element x * sideChunks + z, without clamping; throws std::out_of_range outside the array.
    Chunk& GetChunk(int x, int z);

    // The clamped column and row of the position, with no border test.
    Vector2Int GetChunkIndx(const engine::Vector3& position) override;
    int GetChunkIndx(int x, int z) const { return x * sideChunks + z; }
    int GetChunkIndx(Vector2Int indx) const { return indx.x * sideChunks + indx.y; }

    // Foods of the chunk under the position with GetEatenSize() <= maxCalories (a new list, empty
    // outside the border).
    const std::vector<Food*>& GetFoodLess(float maxCalories, const engine::Vector3& slimePosition) override;
    // Same for the chunk at the index, each component clamped to 0 .. sideChunks - 1.
    const std::vector<Food*>& GetFoodLess(float maxCalories, Vector2Int chankIndx) override;
    // The first qualifying food scanning the chunks from a uniformly random start to the last,
    // then from the first up to the start; none when no chunk has one.
    Food* GetAnyFood(float maxCalories) override;

    static void Describe(engine::FieldSet<Field>& f);

private:
    // Column (or row) of a world coordinate, clamped into the grid.
    int CellOf(float coordinate) const;
    void Validate() const;
    template <class List>
    void Fill(const List& foods);

    engine::Vector4 borderValue = engine::Vector4(0, 0, 0, 0);
};
