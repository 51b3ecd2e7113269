/*
 * Divides a square battlefield, centred on the world origin in x and z, into equal chunks and uses
 * them to look up food by place and size. Create checks the sizes, then computes the border and
 * allocates the chunks; FillChunks comes after that, because until both exist a position maps to
 * no chunk and food would be left unassigned. Position lookups and food queries share one
 * coordinate-to-cell rule, so a food and a slime at the same spot inside the border land in the
 * same chunk.
 */
#include "game/city/Field.h"

#include <stdexcept>
#include <string>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "game/city/FoodStuff.h"

GLOOPOLIS_COMPONENT(Field, "Field");

void Field::Describe(engine::FieldSet<Field>& f) {
    f.Custom("chunkSize", [](Field& self, const engine::Json& j, const engine::ReadContext& c) {
        float v = 0;
        engine::FieldIO<float>::Read(j, v, c);
        // Negating the comparison rejects NaN as well as zero and negative sizes.
        if (!(v > 0)) c.Fail("chunkSize must be above 0, found " + std::to_string(v));
        self.chunkSize = v;
    });
    f.Custom("sideChunks", [](Field& self, const engine::Json& j, const engine::ReadContext& c) {
        int v = 0;
        engine::FieldIO<int>::Read(j, v, c);
        // The chunks are one array of sideChunks² entries: a bound, not an allocation failure.
        if (v < 1 || v > 1024) c.Fail("sideChunks must be from 1 to 1024, found " + std::to_string(v));
        self.sideChunks = v;
    });
}

// Repeats the lower limits of the loader's checks, since both sizes can also be set from code
// without passing through Describe.
void Field::Validate() const {
    // A field of no chunks, or of chunks without size, cannot map a position.
    if (!(chunkSize > 0))
        throw std::invalid_argument("Field '" + gameObject().Path() + "': chunkSize must be above 0, is " +
                                    std::to_string(chunkSize));
    if (sideChunks < 1)
        throw std::invalid_argument("Field '" + gameObject().Path() + "': sideChunks must be at least 1, is " +
                                    std::to_string(sideChunks));
}

void Field::Create() {
    Validate();
    FindBorder();
    CreateChunks();
}

void Field::FindBorder() {
    // With chunkSize 10 and sideChunks 4, half is 20 and the border is (-20, -20, 20, 20): x and y
    // hold the minimum x and z, z and w the maximum.
    const float half = chunkSize * static_cast<float>(sideChunks) / 2.0f;
    borderValue = engine::Vector4(-half, -half, half, half);
}

void Field::CreateChunks() {
    Validate();
    // Built at full size in one go because a Chunk can be neither copied nor moved. Calling this
    // again destroys the old chunks, which detach from their foods, so the foods must be filled in
    // again.
    chunks = std::vector<Chunk>(static_cast<size_t>(sideChunks) * static_cast<size_t>(sideChunks));
}

template <class List>
void Field::Fill(const List& foods) {
    for (const auto& entry : foods) {
        FoodStuff* food = entry;  // a Ref reads null once its food is gone
        if (!food) continue;
        FoodUpdateChunk(*food);
        food->fieldBorder = borderValue;
    }
}

void Field::FillChunks(const std::vector<FoodStuff*>& foods) { Fill(foods); }
void Field::FillChunks(const std::vector<engine::Ref<FoodStuff>>& foods) { Fill(foods); }

// A position outside the border leaves the food in whatever chunk it already had.
void Field::FoodUpdateChunk(Food& food) {
    if (Chunk* chunk = GetChunk(food.transform().position())) food.SetChunk(chunk);
}

int Field::CellOf(float coordinate) const {
    // With chunkSize 10 and sideChunks 4, coordinate -3 gives (20 - 3) / 10 = 1.7, so cell 1; the
    // far edge, 20, gives 4.0 and is clamped to cell 3.
    const float cell = (chunkSize * 0.5f * static_cast<float>(sideChunks) + coordinate) / chunkSize;
    // Truncation toward zero, then the clamp; written so that NaN and infinities clamp too.
    if (!(cell >= 1.0f)) return 0;
    if (cell >= static_cast<float>(sideChunks)) return sideChunks - 1;
    return static_cast<int>(cell);
}

Chunk* Field::GetChunk(const engine::Vector3& position) {
    const engine::Vector4& b = borderValue;
    // Written as "inside" so that a NaN coordinate is outside.
    const bool inside = position.x >= b.x && position.x <= b.z && position.z >= b.y && position.z <= b.w;
    if (!inside || chunks.empty()) return nullptr;
    const size_t i = static_cast<size_t>(GetChunkIndx(CellOf(position.x), CellOf(position.z)));
    return i < chunks.size() ? &chunks[i] : nullptr;
}

Chunk& Field::GetChunk(int x, int z) {
    const int i = GetChunkIndx(x, z);
    if (i < 0 || static_cast<size_t>(i) >= chunks.size())
        throw std::out_of_range("Field '" + gameObject().Path() + "': chunk (" + std::to_string(x) + ", " +
                                std::to_string(z) + ") is element " + std::to_string(i) + " of " +
                                std::to_string(chunks.size()));
    return chunks[static_cast<size_t>(i)];
}

// Has no border test, unlike the position lookup above: a point outside the field gets the nearest
// edge cell. The result's y holds the z cell.
Vector2Int Field::GetChunkIndx(const engine::Vector3& position) {
    return Vector2Int(CellOf(position.x), CellOf(position.z));
}

namespace {

// The answer of the last GetFoodLess on this thread (bots may look for food on worker threads):
// one list, grown once, so a bot's search allocates nothing.
std::vector<Food*>& FoodLessList() {
    thread_local std::vector<Food*> list;
    if (list.capacity() < 1024) list.reserve(1024);
    return list;
}

const std::vector<Food*>& CollectFoodLess(const Chunk* chunk, float maxCalories) {
    std::vector<Food*>& out = FoodLessList();
    out.clear();
    if (!chunk) return out;
    for (int i = 0; i < chunk->foodCount(); ++i) {
        Food* f = chunk->GetFood(i);
        if (f && f->GetEatenSize() <= maxCalories) out.push_back(f);
    }
    return out;
}

}  // namespace

// The result is overwritten by the next call of either overload on the same thread, so a caller
// that needs it longer must copy it.
const std::vector<Food*>& Field::GetFoodLess(float maxCalories, const engine::Vector3& slimePosition) {
    return CollectFoodLess(GetChunk(slimePosition), maxCalories);
}

const std::vector<Food*>& Field::GetFoodLess(float maxCalories, Vector2Int chankIndx) {
    // Tested first because the indexed GetChunk throws when there are no chunks, while a query
    // should just find nothing.
    if (chunks.empty()) return CollectFoodLess(nullptr, maxCalories);
    const int x = engine::Mathf::Clamp(chankIndx.x, 0, sideChunks - 1);
    const int z = engine::Mathf::Clamp(chankIndx.y, 0, sideChunks - 1);
    return CollectFoodLess(&GetChunk(x, z), maxCalories);
}

Food* Field::GetAnyFood(float maxCalories) {
    const int count = static_cast<int>(chunks.size());
    // Starting at a random chunk and wrapping round visits each chunk at most once: with 16 chunks
    // and start 5, the order is 5 to 15, then 0 to 4. Within a chunk the first match in list order
    // wins.
    const int start = engine::Random::Range(0, count);
    for (int i = start; i < count; ++i)
        if (Food* f = chunks[static_cast<size_t>(i)].GetFirstFoodLess(maxCalories)) return f;
    for (int i = 0; i < start; ++i)
        if (Food* f = chunks[static_cast<size_t>(i)].GetFirstFoodLess(maxCalories)) return f;
    return nullptr;
}
