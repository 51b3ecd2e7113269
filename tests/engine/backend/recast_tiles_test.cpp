// The tiled mesh builder makes the shape of tiles with the same heightfield once: the mesh must
// come out byte for byte as when every tile is made on its own, wherever the floors lie.
#include <gtest/gtest.h>

#include <functional>

#include "engine/backend/navigation/RecastNavMesh.h"

using namespace engine;

namespace {

// A box from (x0, y0, z0) to (x1, y1, z1) whose top faces up (clockwise seen from above).
void Box(NavGeometry& g, float x0, float y0, float z0, float x1, float y1, float z1) {
    const int base = static_cast<int>(g.vertices.size() / 3);
    const float corners[8][3] = {{x0, y0, z0}, {x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0},
                                 {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}};
    for (const auto& c : corners) g.vertices.insert(g.vertices.end(), c, c + 3);
    const int faces[12][3] = {{4, 5, 6}, {4, 6, 7}, {0, 3, 2}, {0, 2, 1}, {0, 1, 5}, {0, 5, 4},
                              {3, 7, 6}, {3, 6, 2}, {0, 4, 7}, {0, 7, 3}, {1, 2, 6}, {1, 6, 5}};
    for (const auto& f : faces)
        for (int i : f) g.indices.push_back(base + i);
}

// A flat floor in the XZ plane (two triangles).
void Floor(NavGeometry& g, float x0, float z0, float x1, float z1, float y = 0) {
    const int base = static_cast<int>(g.vertices.size() / 3);
    const float v[] = {x0, y, z0, x0, y, z1, x1, y, z1, x1, y, z0};
    g.vertices.insert(g.vertices.end(), v, v + 12);
    for (int i : {0, 1, 2, 0, 2, 3}) g.indices.push_back(base + i);
}

TEST(RecastTiles, SharedShapesGiveTheMeshEveryTileMakesOnItsOwn) {
    struct Case {
        const char* what;
        std::function<void(NavGeometry&)> make;
        float cellSize;
        int tileSize;
        bool shares;  // some tiles have the same heightfield
    };
    const Case cases[] = {
        {"one big floor", [](NavGeometry& g) { Floor(g, -80, -80, 80, 80); }, 0.5f, 64, true},
        {"a floor off the origin with blocks and a raised deck",
         [](NavGeometry& g) {
             Floor(g, 13.3f, -41.7f, 173.3f, 118.3f, 2.25f);
             Box(g, 40, 2.25f, 10, 47, 6, 18);
             Box(g, 100.5f, 2.25f, 60.2f, 103, 3.1f, 90);
             Floor(g, 120, 0, 150, 30, 2.5f);
         },
         0.5f, 64, true},
        {"fine cells, small tiles", [](NavGeometry& g) { Floor(g, -20, -20, 20, 20); }, 1.0f / 6.0f, 32, true},
        {"one tile", [](NavGeometry& g) { Floor(g, -5, -5, 5, 5); }, 0.5f, 64, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NavGeometry g;
        c.make(g);
        RecastBuildConfig config;
        config.cellSize = c.cellSize;
        config.tileSize = c.tileSize;
        NavBuildReport sharedReport, aloneReport;
        auto shared = RecastNavMesh::Build(g, config, sharedReport);
        config.shareTiles = 0;
        auto alone = RecastNavMesh::Build(g, config, aloneReport);
        ASSERT_TRUE(shared && alone) << sharedReport.error << aloneReport.error;
        EXPECT_EQ(sharedReport.error, "");
        EXPECT_EQ(aloneReport.sharedTiles, 0);
        EXPECT_EQ(sharedReport.sharedTiles > 0, c.shares);
        EXPECT_EQ(shared->TileCount(), alone->TileCount());
        EXPECT_EQ(shared->PolygonCount(), alone->PolygonCount());
        EXPECT_TRUE(shared->TileData() == alone->TileData());
    }
}

}  // namespace
