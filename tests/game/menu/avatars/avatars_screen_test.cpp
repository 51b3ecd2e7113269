// The avatars screen and podium as the menu uses them: the check of owned and selected avatars,
// where the podium stands, browsing past event-only avatars, buying, ad-reward avatars,
// achievement avatars with the badge and the new label, all pressed through the pointer path.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/game/menu/avatars/AvatarsTestSupport.h"
#include "engine/data/Fields.h"

namespace {

using avatarstest::AvatarsTest;
using engine::ScriptedAdSdk;
using engine::Vector3;

// Drives the avatar screen and its podium through a shared fixture and checks the profile, the
// widgets, the unlock reports and the stored text after each step. A fixture test sets up the
// profile, calls Start, usually Open, and then browses or clicks, with frames in between so that
// switches, ads and closing can finish. The profile is global state, so what it holds when Start
// runs decides which repairs and achievement grants take place. The data check near the end uses
// no fixture and validates an edited temporary copy of the data tree. The helper here reads the
// owned list and turns an absent list into an empty one, so comparisons never open an empty
// optional.
std::vector<int32_t> Owned() { return Persistent::PlayerData().avatarReceived.value_or(std::vector<int32_t>{}); }

// Start repairs the profile in a fixed way: ids that the collection does not know are dropped,
// missing free ids are appended at the end, and a selection that is 0 or not owned falls back on
// the first owned entry. For "no selection", {3, 1} lacks only 2, so it becomes {3, 1, 2} and 3 is
// selected because it comes first, not because of its number.
TEST_F(AvatarsTest, OwnedAndSelectedAvatarsAreRepairedAtTheMenuStart) {
    struct Case {
        const char* name;
        // An absent list and an empty list are different profile states, and both must end up with
        // the free avatars.
        std::optional<std::vector<int32_t>> owned;
        int32_t selected;
        std::vector<int32_t> ownedAfter;
        int32_t selectedAfter;
    };
    // The authored collection: 1 and 2 are free, 3..18 are not.
    const Case cases[] = {
        {"new profile", std::nullopt, 0, {1, 2}, 1},
        {"nothing owned", std::vector<int32_t>{}, 7, {1, 2}, 1},
        {"no selection", std::vector<int32_t>{3, 1}, 0, {3, 1, 2}, 3},
        {"selection not owned", std::vector<int32_t>{4, 5}, 6, {4, 5, 1, 2}, 4},
        {"a gone avatar is dropped, the order stays", std::vector<int32_t>{99, 4, 1}, 4, {4, 1, 2}, 4},
        {"the selected avatar is gone", std::vector<int32_t>{99, 5}, 99, {5, 1, 2}, 5},
        {"the selection fell back on a gone avatar", std::vector<int32_t>{99, 6}, 0, {6, 1, 2}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a fresh profile and an empty store. Otherwise the stored text checked at
        // the end of the loop could have been written by an earlier row.
        Persistent::Reset();
        engine::Prefs::SetStore(std::make_unique<engine::MemoryStore>());
        Profile().avatarReceived = c.owned;
        Profile().AvatarID = c.selected;
        Start();
        EXPECT_EQ(Owned(), c.ownedAfter);
        EXPECT_EQ(Profile().AvatarID, c.selectedAfter);
        EXPECT_EQ(Displayed(), c.selectedAfter) << "the selected avatar is on the podium";
        // A repaired selection reaches the store at once (the start-up saves the rest later).
        if (c.selectedAfter != c.selected) {
            // The profile is kept as one JSON string under a single key, so the check searches
            // that string for the field. The row where 4 stays selected is left out, because no
            // repair of the selection has to be written there.
            const std::string stored = engine::Prefs::GetString(Persistent::key);
            EXPECT_NE(stored.find("\"AvatarID\":" + std::to_string(c.selectedAfter)), std::string::npos) << stored;
        }
    }
}

// The position depends on the last loaded level: 0 and 2 lead to NewYork, 1 to Village. The
// expected coordinates are read from the scene data, so moving a marker there does not require a
// change here.
TEST_F(AvatarsTest, ThePodiumStandsOnTheMarkerOfTheCityPlayedNext) {
    // The menu city's markers, as the city generator wrote them.
    auto doc = engine::DataLoader::LoadDocument("scenes/MainMenu");
    // Searches the children of each root object for the PodiumSpots group. The defaults given to
    // value() let objects without a name or children pass instead of throwing. A missing marker
    // records a failure and yields the zero vector, so the remaining cases still run.
    auto markerAt = [&](const std::string& name) {
        for (const auto& root : (*doc)["objects"])
            for (const auto& group : root.value("children", engine::Json::array()))
                if (group.value("name", "") == "PodiumSpots")
                    for (const auto& o : group["children"])
                        if (o.value("name", "") == name) {
                            const auto& p = o["position"];
                            return Vector3(p[0].get<float>(), p[1].get<float>(), p[2].get<float>());
                        }
        ADD_FAILURE() << "no marker PodiumSpots/" << name;
        return Vector3();
    };
    const struct {
        int lastLoadedLevel;
        const char* marker;
    } cases[] = {{0, "NewYork"}, {1, "Village"}, {2, "NewYork"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastLoadedLevel);
        Profile().lastLoadedLevel = c.lastLoadedLevel;
        // The level must be in the profile before this call, because the podium is placed while
        // the menu starts.
        Start();
        const Vector3 spot = markerAt(c.marker);
        EXPECT_LT((podium->transform().position() - spot).magnitude(), 1e-4f);
        Zelvo::Avatar::Slime* shown = podium->SlimeOf(Profile().AvatarID);
        // Fatal on null, since the lines below dereference the preview.
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->gameObject().activeSelf());
        EXPECT_LT((shown->transform().position() - spot).magnitude(), 1e-4f);
        // Counts over all previews, because the check of the selected one alone would not notice a
        // second avatar left active on the same spot.
        EXPECT_EQ(std::count_if(podium->slimes.begin(), podium->slimes.end(),
                                [](auto* s) { return s->gameObject().activeSelf(); }),
                  1)
            << "one avatar on the podium";
        // The previews face the camera, which looks at the podium from the south (-z).
        EXPECT_LT(shown->transform().forward().z, -0.99f);
    }

    // Markers given as scene objects win over the numbers.
    auto* marker = engine::GameObject::Create("Spot");
    marker->transform().SetPosition({5, 0, 7});
    Profile().lastLoadedLevel = 1;
    auto* other = engine::DataLoader::BuildTemplate(engine, "ui/menu/AvatarsPodium", nullptr)
                      ->GetComponent<Zelvo::MainMenu::AvatarPodium>();
    // The list is indexed by level, so level 1 takes the second entry and the null in the first
    // does no harm. It has to be filled before Init, which is the call that places the podium.
    other->statSpots = {nullptr, &marker->transform()};
    other->Init();
    EXPECT_EQ(other->transform().position(), Vector3(5, 0, 7));
}

// With 1 and 5 owned, the reachable avatars are 1, 3 and 5. The event-only 2, 4 and 6 are stepped
// over in both directions, and a button is disabled when nothing reachable is left on its side,
// even if the collection goes on.
TEST_F(AvatarsTest, BrowsingSkipsEventOnlyAvatarsThatAreNotOwned) {
    Profile().avatarReceived = std::vector<int32_t>{1, 5};
    Profile().AvatarID = 1;
    // Each row holds the id, the kind of cost, the amount and, where given, the event-only flag.
    // The profile is written first, so that 5 already counts as owned when the menu starts.
    Start(Collection({{1, CostType::none, 0},
                      {2, CostType::Reward, 1, true},
                      {3, CostType::Currency, 500},
                      {4, CostType::Reward, 1, true},
                      {5, CostType::Reward, 1, true},
                      {6, CostType::Reward, 1, true}}));
    Open();
    EXPECT_FALSE(screen->prevButton->interactable);
    EXPECT_TRUE(screen->nextButton->interactable);

    Browse(true);
    EXPECT_EQ(Displayed(), 3) << "past the event avatar 2";
    EXPECT_TRUE(screen->prevButton->interactable);
    Browse(true);
    EXPECT_EQ(Displayed(), 5) << "an owned event avatar can be browsed to";
    EXPECT_FALSE(screen->nextButton->interactable) << "only an event avatar not owned lies beyond";
    EXPECT_TRUE(Shown(screen->selectButton));
    Browse(false);
    Browse(false);
    EXPECT_EQ(Displayed(), 1);
    EXPECT_FALSE(screen->prevButton->interactable);

    // Only one switch at a time: a press during the switch changes nothing, and the exit
    // button is blocked until the avatars have changed places.
    Click(*screen->nextButton);
    EXPECT_TRUE(podium->onMove);
    EXPECT_FALSE(screen->exitButton->interactable);
    // Pressed in the middle of the switch from 1 to 3. If this press were accepted the screen
    // would go on to 5, so a displayed avatar of 3 shows that it was dropped.
    Click(*screen->nextButton);
    EXPECT_EQ(Displayed(), 3);
    Settle();
    EXPECT_FALSE(podium->onMove);
    EXPECT_TRUE(screen->exitButton->interactable);
    int active = 0;
    for (auto* s : podium->slimes) active += s->gameObject().activeSelf() ? 1 : 0;
    EXPECT_EQ(active, 1);
    // The preview has to come to rest exactly on the podium's origin, since the switch moves it
    // there from elsewhere.
    EXPECT_EQ(podium->SlimeOf(3)->transform().localPosition(), Vector3::zero());

    // Leaving brings the selected avatar back to the podium.
    int closed = 0;
    // A counter rather than a flag, so that raising the event twice during one exit would be
    // noticed.
    screen->Closed.Add([&] { ++closed; });
    Click(*screen->exitButton);
    Frames(30);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(camera->focusOnPodium);
    // Avatar 3 was only browsed to and never selected, so the profile still names 1 and the podium
    // has to return to it.
    EXPECT_EQ(Displayed(), 1);
    EXPECT_TRUE(podium->SlimeOf(1)->gameObject().activeSelf());
    EXPECT_FALSE(podium->SlimeOf(3)->gameObject().activeSelf());
    EXPECT_FALSE(screen->gameObject().activeSelf());
}

// The profile starts with 700, which is less than the 1000 for avatar 4 and enough for the 500 of
// avatar 3. The refused purchase must leave both balance and ownership alone, and the accepted one
// leaves 700 - 500 = 200. Buying does not select: the select button takes the place of the buy
// button and needs its own press.
TEST_F(AvatarsTest, BuyingAnAvatarWithCurrencyAndSelectingIt) {
    Profile().currency = 700;
    Start();
    Open();
    EXPECT_TRUE(camera->focusOnPodium);
    // Starts from avatar 1, so three steps lead to 4.
    for (int i = 0; i < 3; ++i) Browse(true);
    ASSERT_EQ(Displayed(), 4) << "Berry, 1000";
    EXPECT_TRUE(Shown(screen->currencyBuyButton));
    EXPECT_EQ(screen->currencyBuyButton->price->text, "1000");
    EXPECT_EQ(screen->currency->value->text, "700");
    // The buy button is shown even when the price is out of reach, so the refusal has to come from
    // the press itself.
    Click(*screen->currencyBuyButton);
    EXPECT_EQ(Profile().currency, 700) << "too expensive: nothing happens";
    EXPECT_FALSE(Profile().IsAvatarRecieved(4));

    Browse(false);
    ASSERT_EQ(Displayed(), 3) << "Sunny, 500";
    EXPECT_EQ(screen->currencyBuyButton->label->text, "Buy");
    Click(*screen->currencyBuyButton);
    EXPECT_EQ(Profile().currency, 200);
    EXPECT_TRUE(Profile().IsAvatarRecieved(3));
    EXPECT_EQ(screen->currency->value->text, "200");
    EXPECT_FALSE(Shown(screen->currencyBuyButton));
    EXPECT_TRUE(Shown(screen->selectButton));
    EXPECT_EQ(screen->selectButton->label->text, "Select");
    // The new balance must be in the store right after the press, with no separate save and no
    // frames in between.
    EXPECT_NE(engine::Prefs::GetString(Persistent::key).find("\"currency\":200"), std::string::npos);
    // One report in total: neither the refused purchase nor the free avatars given at the start
    // may add another.
    const auto unlocks = Unlocks();
    ASSERT_EQ(unlocks.size(), 1u);
    EXPECT_NE(unlocks[0].find(Unlock("Sunny", "specific_currency")), std::string::npos) << unlocks[0];

    int exits = 0;
    screen->OnExit.Add([&] { ++exits; });
    // The choice is written to the profile and the store within the press. Leaving the screen
    // takes further frames, which is why the exit is counted only after they have run.
    Click(*screen->selectButton);
    EXPECT_EQ(Profile().AvatarID, 3);
    EXPECT_NE(engine::Prefs::GetString(Persistent::key).find("\"AvatarID\":3"), std::string::npos);
    Frames(30);
    EXPECT_EQ(exits, 1) << "selecting leaves the screen";
    EXPECT_EQ(Displayed(), 3) << "the new choice stays on the podium";
}

// Only ads watched to the end count towards the price, so the counter goes 0/2, stays at 0/2 after
// the early close, then 1/2, and the second watched ad grants the avatar. The scripted outcome has
// to be queued before each press, because the press is what starts the ad.
TEST_F(AvatarsTest, AnAdRewardAvatarNeedsTwoWatchedAds) {
    Start();
    Open();
    for (int i = 0; i < 7; ++i) Browse(true);
    ASSERT_EQ(Displayed(), 8) << "Moss, two ads";
    EXPECT_TRUE(Shown(screen->rewardButton));
    EXPECT_EQ(screen->rewardButton->counter->text, "0/2");
    EXPECT_EQ(screen->description->text->text, "Watch 2 ads to unlock");
    ASSERT_TRUE(screen->rewardButton->Interactable());

    // An ad closed early grants nothing and leaves the button disabled until the screen refreshes.
    sdk->QueueShow(ScriptedAdSdk::ClosedEarly(0.3));
    Click(*screen->rewardButton);
    // The outcome arrives while frames run, not within the press, so the counter can be judged
    // only afterwards.
    Frames(60);
    EXPECT_EQ(screen->rewardButton->counter->text, "0/2");
    EXPECT_FALSE(screen->rewardButton->Interactable());
    // Stepping to the neighbour and back makes the screen refresh, which enables the button again.
    Browse(false);
    Browse(true);
    ASSERT_TRUE(screen->rewardButton->Interactable());

    sdk->QueueShow(ScriptedAdSdk::Watched(0.3));
    Click(*screen->rewardButton);
    Frames(60);
    EXPECT_EQ(screen->rewardButton->counter->text, "1/2");
    EXPECT_FALSE(Profile().IsAvatarRecieved(8));
    // After a counted ad the screen refreshes by itself, so no browsing is needed here, unlike
    // after the early close.
    EXPECT_TRUE(screen->rewardButton->Interactable()) << "the screen refreshed with a new ad ready";

    sdk->QueueShow(ScriptedAdSdk::Watched(0.3));
    Click(*screen->rewardButton);
    Frames(60);
    EXPECT_TRUE(Profile().IsAvatarRecieved(8));
    EXPECT_FALSE(Shown(screen->rewardButton));
    EXPECT_TRUE(Shown(screen->selectButton));
    // A single report belongs to the second ad. Half the price paid does not count as an unlock.
    const auto unlocks = Unlocks();
    ASSERT_EQ(unlocks.size(), 1u);
    EXPECT_NE(unlocks[0].find(Unlock("Moss", "specific_ads")), std::string::npos) << unlocks[0];

    // No ad ready: the next reward avatar's button is shown but cannot be pressed.
    sdk->SetReady(avatarstest::kUnit, false);
    // Readiness was withdrawn before this step, so the refresh for avatar 9 already finds no ad.
    Browse(true);
    ASSERT_EQ(Displayed(), 9);
    EXPECT_TRUE(Shown(screen->rewardButton));
    EXPECT_FALSE(screen->rewardButton->Interactable());
    // One ad closed early and two watched make three shows. Displaying avatar 9 without a ready ad
    // must not request another.
    EXPECT_EQ(sdk->showCalls, 3);
}

// The profile is filled before Start because achievements are granted during the start. Three
// first places meet the requirement of exactly 3, so avatar 2 is granted, while 4 of 10 levels and
// 1234.9 of 5000 m are not enough.
TEST_F(AvatarsTest, AchievementAvatarsAreGrantedOnceWithTheBadgeAndTheNewLabel) {
    Profile().firstPlace = 3;
    Profile().passedLevel = 4;
    Profile().distance = 1234.9f;
    // Kept in a variable because the second start at the end needs the same collection.
    auto collection = Collection({{1, CostType::none, 0},
                                  {2, CostType::FirstPlace, 3},
                                  {3, CostType::PassedLevel, 10},
                                  {4, CostType::DistanceTraveled, 5000},
                                  {5, CostType::EatBuilding, 300},
                                  {6, CostType::EatEnemyAtOnce, 5}});
    Start(collection);
    EXPECT_EQ(Owned(), (std::vector<int32_t>{1, 2}));
    // Only the achievement avatar counts as new. Avatar 1 is free and is also added at the start,
    // but it must not raise the badge.
    EXPECT_EQ(podium->NewAvatars(), std::vector<int32_t>{2});
    EXPECT_TRUE(Shown(screen->newAvatarSign));
    EXPECT_EQ(screen->newAvatarCount->text, "1");
    auto unlocks = Unlocks();
    ASSERT_EQ(unlocks.size(), 1u);
    EXPECT_NE(unlocks[0].find(Unlock("Coral", "specific_achievement")), std::string::npos) << unlocks[0];

    Open();
    // The screen opens on the selected avatar 1, which is not new. The label belongs to the
    // displayed avatar, while the badge stands for the whole list.
    EXPECT_FALSE(Shown(screen->newSlimeText));
    Browse(true);
    ASSERT_EQ(Displayed(), 2);
    EXPECT_TRUE(Shown(screen->newSlimeText)) << "new the first time it is shown";
    EXPECT_TRUE(Shown(screen->selectButton));
    // Looking at it neither adds it again nor reports it again.
    EXPECT_EQ(Owned(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Unlocks().size(), 1u);

    // What the others require.
    const struct {
        int id;
        const char* description;
        const char* counter;  // null: no counter
    } needs[] = {{3, "Survive 10 battles", "4/10"},
                    {4, "Travel 5000 m", "1234/5000"},
                    {5, "Eat 300 buildings", "0/300"},
                    {6, "Eat 5 slimes in one battle", nullptr}};
    // The rows follow the order of the collection, so one step leads to the next. The distance of
    // 1234.9 is cut down to 1234, not rounded up, and the building count that was never set reads
    // as 0.
    for (const auto& r : needs) {
        Browse(true);
        ASSERT_EQ(Displayed(), r.id);
        EXPECT_FALSE(Shown(screen->newSlimeText));
        EXPECT_EQ(screen->description->text->text, r.description);
        EXPECT_EQ(Shown(screen->derivedNecessary), r.counter != nullptr);
        // The text is compared only when the row has one, since a null pointer cannot be compared
        // with a string.
        if (r.counter) {
            EXPECT_EQ(screen->derivedNecessary->text->text, r.counter);
        }
        EXPECT_FALSE(Shown(screen->selectButton));
    }
    // Four steps back lead from 6 to 2, which has been shown once already and so has lost its
    // label.
    for (int i = 0; i < 4; ++i) Browse(false);
    ASSERT_EQ(Displayed(), 2);
    EXPECT_FALSE(Shown(screen->newSlimeText)) << "no longer new";

    Click(*screen->exitButton);
    Frames(30);
    EXPECT_FALSE(Shown(screen->newAvatarSign)) << "the badge goes once the new avatar was seen";

    // The next menu start grants nothing more.
    Start(collection);
    EXPECT_TRUE(podium->NewAvatars().empty());
    EXPECT_FALSE(Shown(screen->newAvatarSign));
    EXPECT_EQ(Owned(), (std::vector<int32_t>{1, 2}));
    // The reports add up over both starts, so a size of 1 means that the second start sent none.
    // Owning avatar 2 is enough to prevent a new grant, although its requirement is still met.
    EXPECT_EQ(Unlocks().size(), 1u);
}

// AddAvatar returns whether the avatar was really added. The second call names another source, yet
// the id alone decides: it returns false, adds no entry and sends no report.
TEST_F(AvatarsTest, AddAvatarKeepsOneEntryAndOneReportPerAvatar) {
    Start();
    EXPECT_TRUE(podium->AddAvatar(5, "specific_currency"));
    EXPECT_FALSE(podium->AddAvatar(5, "specific_achievement"));
    const std::vector<int32_t> owned = Owned();
    EXPECT_EQ(std::count(owned.begin(), owned.end(), 5), 1);
    EXPECT_EQ(Unlocks().size(), 1u);
}

// Portrait is the reference; a landscape window keeps the layout at the edges: every button
// lies on screen and the screen's buttons do not cover one another.
TEST_F(AvatarsTest, ButtonsStayOnScreenAndApartInPortraitAndLandscape) {
    for (auto [w, h] : {std::pair{1080, 1920}, std::pair{1920, 1080}, std::pair{720, 1280}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        // Set before Start, so that the menu is built for this resolution.
        engine::Screen::SetResolution(w, h);
        Start();
        Open();
        auto* ui = engine::EventSystem::current();
        ASSERT_NE(ui, nullptr);
        // The rectangles read below depend on the layout, so it is brought up to date first.
        ui->UpdateLayout();
        // The argument includes inactive objects. Buttons that are hidden for the current avatar
        // are therefore measured too.
        std::vector<engine::Selectable*> all = screen->GetComponentsInChildren<engine::Selectable>(true);
        // Keeps the loop from passing on an empty list. Eight is the number of buttons named
        // below: three for navigation and five for actions.
        ASSERT_GE(all.size(), 8u);
        const engine::Rect bounds(0, 0, static_cast<float>(w), static_cast<float>(h));
        for (auto* s : all) {
            const engine::Rect r = s->GetScreenRect();
            EXPECT_TRUE(r.xMin() >= bounds.xMin() && r.yMin() >= bounds.yMin() && r.xMax() <= bounds.xMax() &&
                        r.yMax() <= bounds.yMax())
                << s->gameObject().Path();
        }
        // The navigation against each action button; the two reveal buttons against each other.
        std::vector<engine::Selectable*> nav = {screen->nextButton, screen->prevButton, screen->exitButton};
        // Select, buy and reward are not compared with one another, because they take turns:
        // buying, for example, hides one and shows the other.
        std::vector<engine::Selectable*> actions = {screen->selectButton->button, screen->currencyBuyButton->button,
                                                   screen->rewardButton->button,
                                                   screen->progressWatchAdButton->button,
                                                   screen->refuseProgressWatchAdButton->button};
        for (auto* a : nav)
            for (auto* b : actions) EXPECT_FALSE(a->GetScreenRect().Overlaps(b->GetScreenRect())) << a->name() << b->name();
        EXPECT_FALSE(screen->progressWatchAdButton->button->GetScreenRect().Overlaps(
            screen->refuseProgressWatchAdButton->button->GetScreenRect()));
    }
}

}  // namespace

namespace {

// Browsing follows the order of the collection, not the ids. Avatar 5 stands in front of 1, so the
// displayed avatar is not at the start of the list, and the button still has to be disabled
// because nothing reachable comes before it.
TEST_F(AvatarsTest, EventOnlyAvatarsBeforeTheFirstOwnedOneDisableThePreviousButton) {
    Start(Collection({{5, CostType::Reward, 1, true}, {1, CostType::none, 0}, {3, CostType::Currency, 500}}));
    Open();
    ASSERT_EQ(Displayed(), 1);
    EXPECT_FALSE(screen->prevButton->interactable);
    EXPECT_TRUE(screen->nextButton->interactable);
    // Ownership is changed behind the screen's back, so the screen must be told to refresh before
    // the button can follow. The list surely exists here, because Start has put the free avatar
    // into it.
    Profile().avatarReceived->push_back(5);
    screen->ShowRequiredUI();
    EXPECT_TRUE(screen->prevButton->interactable) << "owned, it can be browsed to";
}

// The data check of the layout and the podium: the real files pass; a broken reference and a
// ladder avatar that is not event-only are reported with the file.
TEST(AvatarsLayoutData, TheLayoutAndThePodiumAreCheckedWithTheData) {
    // The data is copied to a temporary directory, so the edits below never reach the source tree.
    testsupport::TempDir tmp;
    const std::filesystem::path source(GLOOPOLIS_SOURCE_DATA_DIR);
    // The directories come first, because copy_file does not create missing parents.
    for (const char* dir : {"templates/avatars", "tables", "ui/menu", "JsonData"})
        std::filesystem::create_directories(tmp.path() / dir);
    std::filesystem::copy_file(source / "layers.json", tmp.path() / "layers.json");
    std::filesystem::copy_file(source / "ui" / "sprites.json", tmp.path() / "ui" / "sprites.json");
    for (const char* file : {"tables/SlimeCollection.json", "tables/SlimeProgressPlayer.json",
                             "ui/menu/Avatars.json", "ui/menu/AvatarsPodium.json", "JsonData/Loc_text.json"})
        std::filesystem::copy_file(source / file, tmp.path() / file);
    std::filesystem::copy(source / "templates" / "avatars", tmp.path() / "templates" / "avatars",
                          std::filesystem::copy_options::recursive);
    // The unedited copy has to pass first. This shows that the copied part of the tree is enough
    // for the check, so an error found later comes from the edit made just before.
    std::vector<std::string> errors = engine::ValidateDataTree(tmp.path());
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());

    std::ifstream in(source / "ui" / "menu" / "Avatars.json");
    engine::Json layout = engine::Json::parse(in);
    // Both edits start from the layout as parsed and overwrite the same file, so the second run
    // reports only its own error.
    engine::Json ladder = layout;
    // The list counts from 0, so avatar 3 is reported as eventAvatarsID[1]. Its neighbours 16 and
    // 18 are accepted, which is why exactly one error is expected.
    ladder["components"][1]["eventAvatarsID"] = {16, 3, 18};  // 3 is sold for currency
    tmp.Write("ui/menu/Avatars.json", ladder.dump());
    errors = engine::ValidateDataTree(tmp.path());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Avatars.json"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("eventAvatarsID[1]: avatar 3 is not event-only"), std::string::npos) << errors[0];

    engine::Json broken = layout;
    // Removes the key altogether instead of setting it to null. The message then names the place
    // by its path in the document.
    broken["children"][0]["components"][3].erase("rewardButton");
    tmp.Write("ui/menu/Avatars.json", broken.dump());
    errors = engine::ValidateDataTree(tmp.path());
    ASSERT_EQ(errors.size(), 1u);
    // The whole message is compared, so the path is normalised to the form in which the check
    // prints it.
    EXPECT_EQ(errors[0], (tmp.path() / "ui/menu/Avatars.json").lexically_normal().string() +
                             ": /children/0/components/3/rewardButton: required reference is not set");
}

}  // namespace

namespace {

// The ad outlives the screen that asked for it, so its result must neither reach a destroyed
// object nor change the profile. The second half runs the podium's Init again on an object that
// Start has already set up.
TEST_F(AvatarsTest, AnAdResultAfterTheScreenIsGoneIsDroppedAndASecondStartKeepsOneSetOfPreviews) {
    Start();
    Open();
    for (int i = 0; i < 7; ++i) Browse(true);
    ASSERT_EQ(Displayed(), 8);
    sdk->QueueShow(ScriptedAdSdk::Watched(0.5));
    Click(*screen->rewardButton);
    // The screen is only a part of the layout, so the parents are followed up to the root and the
    // whole tree is destroyed.
    engine::Transform* layout = &screen->transform();
    while (layout->parent()) layout = layout->parent();
    engine::Destroy(&layout->gameObject());
    // These frames let the ad end after the screen has gone. With the screen present, one watched
    // ad would have raised the count to 1.
    Frames(90);
    EXPECT_EQ(Profile().GetCountViewedAdsForAvatar(8), 0) << "nobody was there to count it";

    // The podium is still usable here, because it does not belong to the layout that was
    // destroyed.
    podium->Init();
    Frames(1);
    EXPECT_EQ(podium->slimes.size(), 18u);
    // Searches the scene as well, inactive objects included, because the podium's own list could
    // be right while previews from the first setup were left behind. The authored collection has
    // 18 avatars, one preview for each.
    EXPECT_EQ(engine::FindObjectsOfType<Zelvo::Avatar::Slime>(true).size(), 18u);
}

}  // namespace
