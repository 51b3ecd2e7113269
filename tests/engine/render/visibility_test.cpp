#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Renderer.h"
#include "tests/support/Fixtures.h"

using namespace engine;
using testsupport::EngineTest;

namespace {

class VisibilityTest : public EngineTest {
protected:
    Camera* cam = nullptr;
    // A unit box, so a renderer reaches 0.5 from its position along each axis; the placements
    // below rely on that.
    std::shared_ptr<const Mesh> box = Mesh::Shared(PrimitiveType::Box);

    void SetUp() override {
        // A square screen makes the horizontal angle equal to the vertical one, which is what lets
        // x and y share the same limit.
        engine.screen.width = 1000;
        engine.screen.height = 1000;
        // At the origin looking along +Z, 90 degrees: the view volume is |x| <= z, |y| <= z.
        GameObject* o = engine.CreateGameObject("Camera");
        cam = o->AddComponent<Camera>();
        cam->fieldOfView = 90;
        cam->nearClipPlane = 0.5f;
        cam->farClipPlane = 100;
    }

    MeshRenderer* Box(const char* name, const Vector3& at, int layer = 0) {
        GameObject* o = engine.CreateGameObject(name);
        o->layer = layer;
        o->transform().SetPosition(at);
        o->AddComponent<MeshFilter>()->mesh = box;
        return o->AddComponent<MeshRenderer>();
    }

    // Compares pointers without following them.
    bool Listed(const Camera* c, const Renderer* r) const {
        const auto& v = c->visibleRenderers();
        return std::find(v.begin(), v.end(), r) != v.end();
    }
};

struct Placement {
    const char* name;
    Vector3 position;
    bool visible;
};

// VisibilityTest already brings in the test base class, so just the parameter interface is added;
// TestWithParam would bring in that base a second time.
class VisibilityPlacement : public VisibilityTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(VisibilityPlacement, OnlyWhatIsInsideTheFrustumIsVisible) {
    const Placement& p = GetParam();
    MeshRenderer* r = Box(p.name, p.position);
    EXPECT_FALSE(r->isVisible()) << "nothing is visible before the first pass";
    Frames(1);
    EXPECT_EQ(r->isVisible(), p.visible);
    EXPECT_EQ(Listed(cam, r), p.visible);
    // Still for a while, it is decided with its cell of the grid: the same answer, edges included.
    Frames(12);
    ASSERT_EQ(engine.Service<RenderWorld>().RenderersInCells(), 1u);
    EXPECT_EQ(r->isVisible(), p.visible);
    EXPECT_EQ(Listed(cam, r), p.visible);
}

// The edge cases turn on the box's half size of 0.5. TouchingRightEdge has its left side at x =
// 10.1, outside at z = 10 but inside at the far side, z = 10.5. StraddlingNearPlane reaches z =
// 0.7, past the near plane at 0.5, and StraddlingFarPlane starts at 99.9, while BeyondFarPlane
// starts at 100.5 and is out.
INSTANTIATE_TEST_SUITE_P(
    Placements, VisibilityPlacement,
    ::testing::Values(Placement{"InFront", {0, 0, 10}, true},
                      Placement{"FarCornerInside", {-60, 60, 90}, true},
                      Placement{"Behind", {0, 0, -10}, false},
                      Placement{"BehindCloseToEye", {0, 0, -1.2f}, false},
                      Placement{"StraddlingNearPlane", {0, 0, 0.2f}, true},
                      Placement{"LeftOutside", {-20, 0, 10}, false},
                      Placement{"AboveOutside", {0, 30, 10}, false},
                      Placement{"TouchingRightEdge", {10.6f, 0, 10}, true},
                      Placement{"BeyondFarPlane", {0, 0, 101}, false},
                      Placement{"StraddlingFarPlane", {0, 0, 100.4f}, true}),
    [](const ::testing::TestParamInfo<Placement>& i) { return std::string(i.param.name); });

TEST_F(VisibilityTest, DisabledInactiveMaskedAndMeshlessRenderersAreNotVisible) {
    MeshRenderer* shown = Box("Shown", {0, 0, 10});
    MeshRenderer* off = Box("Off", {1, 0, 10});
    MeshRenderer* inactive = Box("Inactive", {2, 0, 10});
    MeshRenderer* other = Box("OtherLayer", {3, 0, 10}, 5);
    GameObject* bare = engine.CreateGameObject("NoMesh");
    bare->transform().SetPosition(Vector3(0, 1, 10));
    MeshRenderer* meshless = bare->AddComponent<MeshRenderer>();
    // A first pass with these renderers visible proves that the later changes, not their
    // placement, hide them.
    Frames(1);
    EXPECT_TRUE(off->isVisible());
    EXPECT_TRUE(inactive->isVisible());
    EXPECT_TRUE(other->isVisible());
    EXPECT_FALSE(meshless->isVisible());

    off->SetEnabled(false);
    inactive->gameObject().SetActive(false);
    // Clears bit 5, the layer of the fourth box, and leaves the other layers on.
    cam->cullingMask = ~(1 << 5);
    // Turned off during the frame: gone from the camera's list at once.
    EXPECT_FALSE(off->isVisible());
    EXPECT_FALSE(Listed(cam, off));
    Frames(1);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(off->isVisible());
    EXPECT_FALSE(inactive->isVisible());
    EXPECT_FALSE(other->isVisible());
    // Comparing the whole list also rules out duplicates and stray entries such as the renderer
    // without a mesh.
    EXPECT_EQ(cam->visibleRenderers(), std::vector<Renderer*>{shown});

    // A mesh given later makes the renderer drawable; losing the filter makes it undrawable.
    bare->AddComponent<MeshFilter>()->mesh = box;
    Frames(1);
    EXPECT_TRUE(meshless->isVisible());
    DestroyImmediate(bare->GetComponent<MeshFilter>());
    Frames(1);
    EXPECT_FALSE(meshless->isVisible());
    // Asks whether there is something to draw, apart from where the cameras look.
    EXPECT_FALSE(meshless->HasContent());

    // A skinned body carries its own mesh.
    GameObject* body = engine.CreateGameObject("Body");
    body->transform().SetPosition(Vector3(0, -1, 10));
    auto* skinned = body->AddComponent<SkinnedMeshRenderer>();
    Frames(1);
    EXPECT_FALSE(skinned->isVisible());
    // Set on the renderer itself; no MeshFilter is involved.
    skinned->sharedMesh = Mesh::Shared(PrimitiveType::Capsule);
    Frames(1);
    EXPECT_TRUE(skinned->isVisible());
    // The default capsule is 2 units tall.
    EXPECT_NEAR(skinned->bounds().size().y, 2.0f, 1e-4f);
}

TEST_F(VisibilityTest, FollowsMovesOfTheObjectItsParentTheMeshAndTheFarClip) {
    GameObject* parent = engine.CreateGameObject("Parent");
    MeshRenderer* r = Box("Child", {0, 0, 10});
    // The parent is still at the origin, so the child keeps its offset of 10 and its world z is
    // the parent's z plus 10 from here on.
    r->transform().SetParent(&parent->transform());
    Frames(1);
    ASSERT_TRUE(r->isVisible());

    parent->transform().SetPosition(Vector3(0, 0, -30));  // the child is now at z = -20
    Frames(1);
    EXPECT_FALSE(r->isVisible());
    // The bounds have to follow a move of the parent although the child's own transform was not
    // touched.
    EXPECT_NEAR(r->bounds().center.z, -20, 1e-4f);

    parent->transform().SetPosition(Vector3(0, 0, 60));  // z = 70
    Frames(1);
    EXPECT_TRUE(r->isVisible());
    // Nothing in the scene moves here: the box at z = 70 drops out because the camera's limit
    // changes.
    cam->farClipPlane = 50;
    Frames(1);
    EXPECT_FALSE(r->isVisible());
    cam->farClipPlane = 100;

    // A big mesh on the same filter reaches back into view from behind the far plane edge.
    parent->transform().SetPosition(Vector3(0, 0, 95));  // z = 105, outside
    Frames(1);
    EXPECT_FALSE(r->isVisible());
    PrimitiveParams big;
    big.size = Vector3(20, 20, 20);
    // With its centre at z = 105 the larger box spans 95 to 115 and crosses the far plane at 100.
    // Swapping the mesh must refresh the cached extent without any move.
    r->GetComponent<MeshFilter>()->mesh = Mesh::Shared(PrimitiveType::Box, big);
    Frames(1);
    EXPECT_TRUE(r->isVisible());
    EXPECT_NEAR(r->bounds().size().x, 20, 1e-4f);

    // Scale counts too.
    r->transform().SetLocalScale(Vector3(0.01f, 0.01f, 0.01f));
    // The scaled box is 20 * 0.01 = 0.2 wide and spans z = 104.9 to 105.1, wholly beyond the far
    // plane again.
    Frames(1);
    EXPECT_FALSE(r->isVisible());
}

TEST_F(VisibilityTest, EachCameraListsWhatItSeesAndVisibleMeansAnyCamera) {
    GameObject* o = engine.CreateGameObject("Back");
    o->transform().SetEulerAngles(Vector3(0, 180, 0));  // looks along -Z
    Camera* back = o->AddComponent<Camera>();
    MeshRenderer* front = Box("Front", {0, 0, 10});
    MeshRenderer* rear = Box("Rear", {0, 0, -10});
    Frames(1);
    EXPECT_TRUE(front->isVisible());
    EXPECT_TRUE(rear->isVisible());
    // Being visible to some camera is not enough to be listed: each list holds just what its own
    // camera sees.
    EXPECT_EQ(cam->visibleRenderers(), std::vector<Renderer*>{front});
    EXPECT_EQ(back->visibleRenderers(), std::vector<Renderer*>{rear});

    back->SetEnabled(false);
    Frames(1);
    EXPECT_FALSE(rear->isVisible());
    // The disabled camera's list is emptied, not left with the result of its last pass.
    EXPECT_TRUE(back->visibleRenderers().empty());

    cam->SetEnabled(false);
    Frames(1);
    EXPECT_FALSE(front->isVisible()) << "with no camera nothing is drawn";
}

TEST_F(VisibilityTest, DestroyedRenderersLeaveTheListsAndTheWorld) {
    MeshRenderer* a = Box("A", {0, 0, 10});
    MeshRenderer* b = Box("B", {1, 0, 10});
    Frames(1);
    ASSERT_EQ(cam->visibleRenderers().size(), 2u);
    RenderWorld& world = engine.Service<RenderWorld>();
    EXPECT_EQ(world.Renderers().size(), 2u);
    Destroy(&a->gameObject());
    Frames(1);
    EXPECT_EQ(world.Renderers().size(), 1u);
    EXPECT_EQ(cam->visibleRenderers(), std::vector<Renderer*>{b});
    // Destroyed at the end of a frame, after the pass: the list no longer holds it either.
    Destroy(&b->gameObject());
    Frames(1);
    EXPECT_TRUE(cam->visibleRenderers().empty());
    EXPECT_TRUE(world.Renderers().empty());
}

TEST_F(VisibilityTest, FrustumPlanesFaceInwards) {
    Plane planes[6];
    // Moved and tilted so that planes computed in the wrong space, or with a dropped offset, do
    // not pass by symmetry.
    cam->transform().SetPosition(Vector3(5, 5, 5));
    cam->transform().SetEulerAngles(Vector3(45, 30, 0));
    GeometryUtility::CalculateFrustumPlanes(*cam, planes);
    // The z of a viewport point is its distance in front of the camera; 20 lies well between the
    // clip planes at 0.5 and 100.
    Vector3 inside = cam->ViewportToWorldPoint(Vector3(0.5f, 0.5f, 20));
    for (const Plane& p : planes) EXPECT_GT(p.GetDistanceToPoint(inside), 0.0f);
    // A point just beyond each edge of the viewport is outside exactly one side plane.
    const Vector3 outsideSamples[4] = {{-0.01f, 0.5f, 20}, {1.01f, 0.5f, 20}, {0.5f, -0.01f, 20}, {0.5f, 1.01f, 20}};
    // The sample order fixes the plane order: left, right, bottom, top. At distance 20 the view is
    // 40 units wide, so 0.01 of the viewport puts a sample 0.4 units past its edge.
    for (int i = 0; i < 4; ++i) {
        Vector3 p = cam->ViewportToWorldPoint(outsideSamples[i]);
        EXPECT_LT(planes[i].GetDistanceToPoint(p), 0.0f) << "plane " << i;
    }
    // Planes 4 and 5 are near and far: 0.4 falls short of the near distance of 0.5, and 100.5
    // exceeds the far distance of 100.
    EXPECT_LT(planes[4].GetDistanceToPoint(cam->ViewportToWorldPoint(Vector3(0.5f, 0.5f, 0.4f))), 0.0f);
    EXPECT_LT(planes[5].GetDistanceToPoint(cam->ViewportToWorldPoint(Vector3(0.5f, 0.5f, 100.5f))), 0.0f);
}

}  // namespace

// Visibility against the plain test of every box: a city of boxes (one wider than the view,
// some driving about, some destroyed on the way) seen by a camera that moves and turns. Every
// frame the flags and the camera's list match the plain answer.
TEST_F(VisibilityTest, MatchesTestingEveryBoxWhileThingsAndTheCameraMove) {
    cam->transform().SetPosition(Vector3(0, 30, -60));
    cam->farClipPlane = 150;
    std::vector<MeshRenderer*> boxes;
    for (int x = -20; x < 20; ++x)
        for (int z = -20; z < 20; ++z) boxes.push_back(Box("b", Vector3(x * 9.0f, 0, z * 9.0f)));
    boxes[5]->transform().SetLocalScale(Vector3(90, 4, 90));
    Random::InitState(7);
    for (int frame = 0; frame < 40; ++frame) {
        cam->transform().SetRotation(Quaternion::Euler(25, frame * 9.0f, 0));
        cam->transform().SetPosition(Vector3(frame * 2.0f - 40, 30, -60 + frame));
        for (int i = 0; i < 60; ++i) {  // traffic
            MeshRenderer* r = boxes[static_cast<size_t>((i * 37 + frame * 11) % static_cast<int>(boxes.size()))];
            r->transform().SetPosition(r->transform().position() + Vector3(Random::Range(-6.0f, 6.0f), 0, Random::Range(-6.0f, 6.0f)));
        }
        if (frame % 10 == 3) {
            DestroyImmediate(&boxes.back()->gameObject());
            boxes.pop_back();
        }
        Frames(1);
        Plane planes[6];
        GeometryUtility::CalculateFrustumPlanes(*cam, planes);
        size_t expected = 0;
        for (MeshRenderer* r : boxes) {
            const bool inside = GeometryUtility::TestPlanesAABB(planes, r->bounds());
            ASSERT_EQ(r->isVisible(), inside) << "frame " << frame << " box at " << r->transform().position().x << ", "
                                              << r->transform().position().z;
            expected += inside;
        }
        ASSERT_EQ(cam->visibleRenderers().size(), expected) << "frame " << frame;
    }
}

// The same with two cameras (one that leaves a layer out), still renderers that start and stop
// (in and out of the grid), some moved and read at once through bounds() before the pass, mesh
// swaps and removals: every frame each camera's list is, in the world's order of renderers,
// exactly what the one-by-one test of every box gives.
TEST_F(VisibilityTest, ListsMatchTheOneByOneTestInOrderWithTwoCamerasAndTheGrid) {
    cam->transform().SetPosition(Vector3(10, 25, -50));
    cam->farClipPlane = 120;
    GameObject* o = engine.CreateGameObject("Second");
    Camera* second = o->AddComponent<Camera>();
    second->cullingMask = ~(1 << 3);
    second->farClipPlane = 80;
    std::vector<MeshRenderer*> boxes;
    for (int x = -15; x < 15; ++x)
        for (int z = -15; z < 15; ++z)
            boxes.push_back(Box("b", Vector3(x * 5.0f + 0.5f, (x + z) % 3 * 2.0f, z * 5.0f), (x * 7 + z) % 5 == 0 ? 3 : 0));
    boxes[17]->transform().SetLocalScale(Vector3(40, 2, 40));  // wider than the grid takes
    std::shared_ptr<const Mesh> tall = Mesh::Shared(PrimitiveType::Box, PrimitiveParams{.size = Vector3(2, 30, 2)});
    RenderWorld& world = engine.Service<RenderWorld>();
    Random::InitState(11);
    size_t mostInCells = 0;
    for (int frame = 0; frame < 60; ++frame) {
        cam->transform().SetRotation(Quaternion::Euler(30, frame * 6.0f, 0));
        o->transform().SetPositionAndRotation(Vector3(-20 + frame * 0.5f, 10, frame % 20 < 10 ? 0.0f : 30.0f),
                                              Quaternion::Euler(10, 90 + frame * 4.0f, 0));
        // A few start moving each frame; one in three is read back at once.
        for (int i = 0; i < 12; ++i) {
            MeshRenderer* r = boxes[static_cast<size_t>((i * 53 + frame * 29) % static_cast<int>(boxes.size()))];
            r->transform().SetPosition(r->transform().position() + Vector3(Random::Range(-4.0f, 4.0f), 0, Random::Range(-4.0f, 4.0f)));
            if (i % 3 == 0) (void)r->bounds();
        }
        if (frame % 7 == 5) boxes[static_cast<size_t>(frame * 13) % boxes.size()]->GetComponent<MeshFilter>()->mesh = tall;
        if (frame % 9 == 4) {
            const size_t victim = static_cast<size_t>(frame * 31) % boxes.size();
            DestroyImmediate(&boxes[victim]->gameObject());
            boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(victim));
        }
        Frames(1);
        mostInCells = std::max(mostInCells, world.RenderersInCells());
        for (const Camera* c : {cam, second}) {
            Plane planes[6];
            GeometryUtility::CalculateFrustumPlanes(*c, planes);
            std::vector<Renderer*> expected;
            for (Renderer* r : world.Renderers())
                if ((c->cullingMask & (1 << r->gameObject().layer)) != 0 && GeometryUtility::TestPlanesAABB(planes, r->bounds()))
                    expected.push_back(r);
            ASSERT_EQ(c->visibleRenderers(), expected) << "frame " << frame << (c == cam ? " first" : " second") << " camera";
        }
        for (Renderer* r : world.Renderers())
            ASSERT_EQ(r->isVisible(), Listed(cam, r) || Listed(second, r)) << "frame " << frame;
    }
    EXPECT_GT(mostInCells, boxes.size() / 2) << "the still boxes are decided through the grid";
}
