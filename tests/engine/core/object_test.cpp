/*
 * Checks the life of game objects: hook order, activation, deferred and immediate destruction,
 * parenting, lookups and scene changes. Hooks components write "tag.Hook" lines through the global
 * gLog, which LifecycleTest points at its own vector for the length of a test, so a whole sequence
 * can be compared at once. Objects are built first, then Frames steps the engine, because Start,
 * Update and the end-of-frame work happen only while a frame runs. Tests on plain EngineTest leave
 * gLog null and look at the engine's state instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Fixtures.h"

using namespace engine;
using testsupport::EngineTest;

namespace {

std::vector<std::string>* gLog = nullptr;

void Note(const std::string& s) {
    if (gLog) gLog->push_back(s);  // the fixture's engine outlives the log at teardown
}

class Hooks : public Component {
public:
    std::string tag;
    void Awake() override { Note(tag + ".Awake"); }
    void OnEnable() override { Note(tag + ".OnEnable"); }
    void Start() override { Note(tag + ".Start"); }
    void Update() override { Note(tag + ".Update"); }
    void LateUpdate() override { Note(tag + ".LateUpdate"); }
    void OnDisable() override { Note(tag + ".OnDisable"); }
    void OnDestroy() override { Note(tag + ".OnDestroy"); }
};

// Adds nothing to Hooks; a separate type lets the lookup test count its own components. That test
// runs with gLog null, so the inherited hooks record nothing there.
class Named : public Hooks {};

void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

class LifecycleTest : public EngineTest {
protected:
    std::vector<std::string> log;
    void SetUp() override { gLog = &log; }
    void TearDown() override { gLog = nullptr; }
    // On an active object AddComponent runs Awake and OnEnable before it returns, so those two
    // lines carry an empty tag. On an inactive object the hooks wait, and the tag is in place when
    // they run.
    Hooks* Add(GameObject* o, const std::string& tag) {
        auto* h = o->AddComponent<Hooks>();
        h->tag = tag;
        return h;
    }
};

}  // namespace

TEST_F(LifecycleTest, HooksRunInObjectCreationThenComponentOrder) {
    GameObject* first = engine.CreateGameObject("first");
    GameObject* second = engine.CreateGameObject("second");
    // Components are added in a different order from their objects, to tell two orders apart.
    // Start follows the order of adding (b, a, a2), while Update and LateUpdate follow object
    // creation (a, a2, b). Each phase finishes for all three before the next begins.
    auto* b = second->AddComponent<Hooks>();
    auto* a = first->AddComponent<Hooks>();
    auto* a2 = first->AddComponent<Hooks>();
    a->tag = "a";
    a2->tag = "a2";
    b->tag = "b";
    log.clear();  // Awake/OnEnable ran before the tags were set
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"b.Start", "a.Start", "a2.Start", "a.Update", "a2.Update", "b.Update",
                                             "a.LateUpdate", "a2.LateUpdate", "b.LateUpdate"}));
}

TEST_F(LifecycleTest, ActivationDeliversEnableAndDisableToTheWholeSubtree) {
    GameObject* parent = engine.CreateGameObject("p");
    GameObject* child = engine.CreateGameObject("c", &parent->transform());
    // The parent is switched off before the component is added, which holds back Awake until the
    // parent is active again.
    parent->SetActive(false);
    Add(child, "c");
    EXPECT_TRUE(log.empty());  // not awake while inactive
    parent->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    log.clear();
    child->SetActive(false);
    parent->SetActive(false);  // child already inactive: nothing more
    EXPECT_EQ(log, (std::vector<std::string>{"c.OnDisable"}));
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_FALSE(child->activeSelf());
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrame) {
    GameObject* o = engine.CreateGameObject("o");
    Hooks* h = Add(o, "o");
    // The Ref can be tested after the object is gone, where reading the raw pointer h would be
    // undefined behaviour.
    Ref<Hooks> ref(h);
    Frames(1);
    log.clear();
    // Destroy is called between frames, so the object still gets a full Update and LateUpdate
    // before OnDisable and OnDestroy.
    engine.Destroy(o);
    EXPECT_TRUE(ref);  // still there until the frame ends
    Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(log, (std::vector<std::string>{"o.Update", "o.LateUpdate", "o.OnDisable", "o.OnDestroy"}));
    EXPECT_EQ(engine.LiveObjectCount(), 0u);
}

TEST_F(LifecycleTest, DelayedDestroy) {
    GameObject* o = engine.CreateGameObject("o");
    Ref<GameObject> ref(o);
    engine.Destroy(o, 0.5f);
    // A frame lasts 1/60 s, so 0.5 s is 30 frames: after 29 the clock is at about 0.483 s and the
    // object must live, and the 30th reaches the limit.
    Frames(29);
    EXPECT_TRUE(ref);
    Frames(1);
    EXPECT_FALSE(ref);
}

TEST_F(EngineTest, SetParentKeepsOrResetsTheWorldPose) {
    GameObject* parent = engine.CreateGameObject("parent");
    parent->transform().SetLocalPosition(Vector3(10, 0, 0));
    parent->transform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
    parent->transform().SetLocalScale(Vector3(2, 2, 2));

    GameObject* kept = engine.CreateGameObject("kept");
    kept->transform().SetPosition(Vector3(1, 2, 3));
    // With true the world pose is kept and the local values are worked out again: a world scale of
    // 1 under a parent scale of 2 becomes a local scale of 0.5.
    kept->transform().SetParent(&parent->transform(), true);
    ExpectNear(kept->transform().position(), Vector3(1, 2, 3));
    ExpectNear(kept->transform().lossyScale(), Vector3(1, 1, 1));
    ExpectNear(kept->transform().localScale(), Vector3(0.5f, 0.5f, 0.5f));
    // The local position is the old world position seen from the parent.
    ExpectNear(parent->transform().TransformPoint(kept->transform().localPosition()), Vector3(1, 2, 3));

    GameObject* reset = engine.CreateGameObject("reset");
    reset->transform().SetPosition(Vector3(1, 0, 0));
    // With false the local values stay as they were and the world pose changes. Local (1, 0, 0) is
    // scaled to (2, 0, 0), turned to (0, 0, -2) and moved by the parent's (10, 0, 0).
    reset->transform().SetParent(&parent->transform(), false);
    ExpectNear(reset->transform().localPosition(), Vector3(1, 0, 0));
    // Local +X of a parent turned 90 degrees about Y points along world -Z, scaled by 2.
    ExpectNear(reset->transform().position(), Vector3(10, 0, -2));

    // Moving the parent moves the children.
    parent->transform().SetPosition(Vector3(0, 0, 0));
    ExpectNear(reset->transform().position(), Vector3(0, 0, -2));
    EXPECT_EQ(parent->transform().childCount(), 2);
    EXPECT_EQ(parent->transform().Find("reset"), &reset->transform());
}

TEST_F(EngineTest, SetParentRefusesACycle) {
    GameObject* a = engine.CreateGameObject("a");
    GameObject* b = engine.CreateGameObject("b", &a->transform());
    // b is already a child of a, so hanging a under b would close a loop; the call throws instead.
    EXPECT_THROW(a->transform().SetParent(&b->transform()), std::logic_error);
}

TEST_F(EngineTest, RefReadsNullAfterDestroy) {
    GameObject* o = engine.CreateGameObject("o");
    Ref<GameObject> r(o);
    Ref<Transform> t(&o->transform());
    // DestroyImmediate does not wait for the end of a frame, and the Ref to the object's Transform
    // goes null together with the one to the object.
    engine.DestroyImmediate(o);
    EXPECT_EQ(r.get(), nullptr);
    EXPECT_EQ(t.get(), nullptr);
}

TEST_F(EngineTest, FindObjectsAndComponentsInChildren) {
    GameObject* root = engine.CreateGameObject("root");
    GameObject* a = engine.CreateGameObject("a", &root->transform());
    GameObject* b = engine.CreateGameObject("b", &root->transform());
    a->AddComponent<Named>();
    b->AddComponent<Named>();
    // b is inactive from here on, so the searches below skip its component unless they are called
    // with true.
    b->SetActive(false);
    EXPECT_EQ(root->GetComponentsInChildren<Named>().size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<Named>(true).size(), 2u);
    EXPECT_EQ(FindObjectsOfType<Named>().size(), 1u);
    EXPECT_EQ(FindObjectsOfType<Named>(true).size(), 2u);
    EXPECT_EQ(FindObjectOfType<Named>(), a->GetComponent<Named>());
}

namespace {
class Keeper : public Component {
public:
    // Awake runs inside AddComponent while scene A is being built, so the object is marked as
    // persistent well before scene B is loaded.
    void Awake() override { DontDestroyOnLoad(&gameObject()); }
};
}  // namespace

TEST_F(EngineTest, SceneLoadHappensAtTheEndOfTheFrameAndKeepsPersistentObjects) {
    int builtB = 0;
    engine.RegisterScene("A", [](Engine& e, const Scene&) {
        e.CreateGameObject("plain");
        e.CreateGameObject("kept")->AddComponent<Keeper>();
    });
    engine.RegisterScene("B", [&](Engine& e, const Scene&) {
        ++builtB;
        e.CreateGameObject("fromB");
    });
    // A scene's build index is its position in this list, so "A" is 0 and LoadScene(1) picks "B".
    engine.buildList = {"A", "B"};
    engine.LoadSceneNow("A");
    EXPECT_EQ(engine.ActiveScene().name, "A");
    EXPECT_EQ(engine.ActiveScene().buildIndex, 0);
    // The null check turns a missing Keeper into a failed ASSERT_TRUE below instead of a null
    // dereference.
    Ref<GameObject> kept(FindObjectOfType<Keeper>() ? &FindObjectOfType<Keeper>()->gameObject() : nullptr);
    ASSERT_TRUE(kept);

    engine.LoadScene(1);
    EXPECT_EQ(engine.ActiveScene().name, "A");  // not yet
    EXPECT_EQ(builtB, 0);
    Frames(1);
    EXPECT_EQ(engine.ActiveScene().name, "B");
    EXPECT_EQ(builtB, 1);
    EXPECT_TRUE(kept);
    std::vector<std::string> names;
    for (GameObject* o : engine.AllObjects()) names.push_back(o->name);
    // "plain" went away with scene A. The survivor comes before the object that scene B created.
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "fromB"}));
    // The list has two entries, so 7 is refused by the call itself and not later when the frame
    // ends.
    EXPECT_THROW(engine.LoadScene(7), std::out_of_range);
}
