/*
 * Runs the avatar display of the menu: Init places the object, builds the previews, repairs the
 * profile's ownership data and grants earned avatars, and has to run before any browsing. One
 * index serves both the collection's avatarAndCosts and slimes, and avatarSelected holds the one
 * on display. SwitchAvatar and ShowOver change avatarSelected first and then slide two previews
 * through the Move coroutine, so queries made during the slide already answer for the incoming
 * avatar. The player's chosen avatar is separate: it lives in the profile as AvatarID and changes
 * in SelectAvatar and in the repair.
 */
#include "game/menu/avatars/AvatarPodium.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "game/avatar/Slime.h"
#include "game/profile/Persistent.h"
#include "game/profile/SlimeProgress.h"
#include "game/services/Metrics.h"

GLOOPOLIS_COMPONENT(Zelvo::MainMenu::AvatarPodium, "AvatarPodium");

namespace Zelvo::MainMenu {

using engine::Vector3;
using Zelvo::Avatar::Slime;

void AvatarPodium::Describe(engine::FieldSet<AvatarPodium>& f) {
    f.Field("avatarCollection", &AvatarPodium::avatarCollection).Required();
    f.Field("slimeProgress", &AvatarPodium::slimeProgress).Required();
    // Neither position source is required here; Init throws when the spot it needs is found in
    // neither.
    f.Field("statPositions", &AvatarPodium::statPositions);
    f.Field("statSpots", &AvatarPodium::statSpots);
    f.Field("step", &AvatarPodium::step);
}

// Dereferenced without a null check, relying on Describe marking avatarCollection as required.
const SlimeCollection& AvatarPodium::Collection() const { return *avatarCollection; }

void AvatarPodium::Init() {
    const SlimeCollection& collection = Collection();
    PlayerData& pd = Persistent::PlayerData();

    // 1. the spot of the city played next
    const size_t spot = pd.lastLoadedLevel == 1 ? 1 : 0;
    // A scene marker wins over the stored position, and a null marker falls through to
    // statPositions. With lastLoadedLevel 1 both lists are read at index 1, with another value at
    // index 0.
    if (spot < statSpots.size() && statSpots[spot]) {
        transform().SetPosition(statSpots[spot]->position());
    } else if (spot < statPositions.size()) {
        transform().SetPosition(statPositions[spot]);
    } else {
        throw std::logic_error("AvatarPodium '" + gameObject().Path() + "': no podium position for battle level " +
                               std::to_string(spot + 1));
    }

    // 2, 3. the previews
    SkinsAmount = collection.SkinsAmount();
    avatarForAchievements.clear();
    avatarSelected = 0;
    // A second start rebuilds the previews instead of stacking a second set.
    FinishMoveNow();
    // The running move has to land before this: FinishMoveNow reaches into slimes through moveCur
    // and movePrev, which would be out of range once the list is cleared. The list holds plain
    // pointers, so the objects themselves go through engine::Destroy.
    for (Slime* old : slimes) engine::Destroy(&old->gameObject());
    slimes.clear();
    for (engine::GameObject* o : collection.CreateAllSlimes()) {
        Slime* slime = o->GetComponent<Slime>();
        if (!slime) throw std::logic_error("AvatarPodium: avatar template '" + o->name + "' has no Slime at its root");
        o->transform().SetParent(&transform(), false);
        o->transform().SetLocalPosition(Vector3::zero());
        o->transform().SetLocalRotation(engine::Quaternion::identity());
        slime->SetLevelImmediate(3);
        // Set up while active: the slime finds its components among the active ones.
        slime->InitializeAsSkin(slimeProgress);
        o->SetActive(false);
        slime->Enable();
        // Appended in creation order. IndexOf searches avatarAndCosts and its result is used on
        // this list, so CreateAllSlimes has to deliver the collection's order.
        slimes.push_back(slime);
    }

    ValidateAvatars();
    GrantAchievementAvatars();
}

// Leaves the profile with a non-empty owned list and a selected avatar that is in it. Example:
// owned {3, 9} with 9 selected and a collection without 9 ends as owned {3} with 3 selected.
void AvatarPodium::ValidateAvatars() {
    const SlimeCollection& collection = Collection();
    PlayerData& pd = Persistent::PlayerData();
    auto repairSelection = [&] {
        // With nothing owned, the collection's first avatar becomes owned and selected. The two
        // checks below read element 0 and depend on this one having run.
        if (!pd.avatarReceived || pd.avatarReceived->empty()) {
            pd.avatarReceived = std::vector<int32_t>{collection.FirstID()};
            pd.AvatarID = (*pd.avatarReceived)[0];
            Persistent::Save();
        }
        // Ids of zero or less count as no selection and fall back to the first owned avatar.
        if (pd.AvatarID <= 0) {
            pd.AvatarID = (*pd.avatarReceived)[0];
            Persistent::Save();
        }
        if (!pd.IsAvatarRecieved(pd.AvatarID)) {
            pd.AvatarID = (*pd.avatarReceived)[0];
            Persistent::Save();
        }
    };
    repairSelection();
    // Taken after the first repair, which creates the list if the profile had none; dereferencing
    // it earlier could hit an empty value.
    std::vector<int32_t>& owned = *pd.avatarReceived;
    // Avatars without a cost are owned by everyone, so one added to the collection later reaches
    // an existing profile at its next menu start.
    for (const AvatarAndCost& a : collection.avatarAndCosts)
        if (a.cost == CostType::none && !pd.IsAvatarRecieved(a.AvatarID)) owned.push_back(a.AvatarID);
    std::erase_if(owned, [&](int32_t id) { return IndexOf(id) < 0; });
    // Dropping ids the collection no longer has can take the selected one (or every one) with
    // it: the selection is checked again so the profile never selects an avatar that is gone.
    repairSelection();
}

// Compares the profile's counters with the price of each achievement avatar. Init empties
// avatarForAchievements beforehand, so the list ends up with just the avatars granted by this run.
void AvatarPodium::GrantAchievementAvatars() {
    const PlayerData& pd = Persistent::PlayerData();
    for (const AvatarAndCost& a : Collection().avatarAndCosts) {
        float counter = 0;
        switch (a.cost) {
            case CostType::FirstPlace: counter = static_cast<float>(pd.firstPlace); break;
            case CostType::PassedLevel: counter = static_cast<float>(pd.passedLevel); break;
            case CostType::DistanceTraveled: counter = pd.distance; break;
            case CostType::EatBuilding: counter = static_cast<float>(pd.eatBuilding); break;
            case CostType::EatEnemyAtOnce: counter = static_cast<float>(pd.eatEnemyAtOnce); break;
            // Free, currency and ad avatars have no counter to compare here; they are obtained in
            // other ways.
            default: continue;
        }
        // Reaching the value exactly is enough: with a value of 10, a counter of 10 grants the
        // avatar and 9 does not. The ownership test keeps an avatar granted at an earlier menu
        // start from being listed as new again.
        if (counter >= static_cast<float>(a.value) && !IsAvatarRecived(a.AvatarID)) {
            avatarForAchievements.push_back(a.AvatarID);
            AddAvatar(a.AvatarID, "specific_achievement");
        }
    }
}

// ---- browsing

bool AvatarPodium::Browsable(int index) const {
    // The index is not checked, so callers keep it within 0 to SkinsAmount - 1. Event avatars stay
    // out of browsing until they are owned.
    const AvatarAndCost& a = Collection().avatarAndCosts[static_cast<size_t>(index)];
    return !a.availableByEvent || IsAvatarRecived(a.AvatarID);
}

bool AvatarPodium::CanSwitchToNextChar() const {
    if (avatarSelected >= SkinsAmount - 1) return false;
    // Being short of the last entry is not enough, because the remaining ones may all be unowned
    // event avatars.
    for (int i = avatarSelected + 1; i < SkinsAmount; ++i)
        if (Browsable(i)) return true;
    return false;
}

bool AvatarPodium::CanSwitchToPreChar() const {
    if (avatarSelected < 1) return false;
    for (int i = avatarSelected - 1; i >= 0; --i)
        if (Browsable(i)) return true;
    return false;
}

void AvatarPodium::SwitchAvatar(bool toNext, std::function<void()> TransitionEnded) {
    // A press during a slide is ignored and its callback is dropped; the slide already running
    // still calls its own.
    if (onMove) return;
    const int prev = avatarSelected;
    int next = prev;
    // Steps at least once, then on past entries that are not browsable. From index 2 with entry 3
    // hidden, going forward lands on 4; with nothing browsable left, next ends at SkinsAmount or
    // -1.
    do {
        next += toNext ? 1 : -1;
    } while (next >= 0 && next < SkinsAmount && !Browsable(next));
    if (next < 0 || next >= SkinsAmount) {
        // Nothing to switch to in that direction: stay, but let the caller carry on.
        if (TransitionEnded) TransitionEnded();
        return;
    }
    avatarSelected = next;
    StartMove(next, prev, std::move(TransitionEnded));
}

void AvatarPodium::ShowAvatarImmediately(int AvatarID) {
    const int index = IndexOf(AvatarID);
    // An unknown id keeps the avatar already on display, which is then shown again.
    if (index >= 0) avatarSelected = index;
    if (avatarSelected < 0 || avatarSelected >= static_cast<int>(slimes.size())) return;
    // Lands a running slide first, otherwise its coroutine would go on moving the two previews
    // after this method has placed one.
    FinishMoveNow();
    // One avatar on the podium, whatever was shown before.
    for (Slime* other : slimes) other->gameObject().SetActive(false);
    Slime* slime = slimes[static_cast<size_t>(avatarSelected)];
    slime->transform().SetLocalPosition(Vector3::zero());
    slime->Update();
    slime->gameObject().SetActive(true);
}

// Slides from the avatar on display to the one chosen in the profile. The callback also runs when
// there is nothing to slide, so a caller may unlock its buttons in it.
void AvatarPodium::ShowOver(std::function<void()> TransitionEnded) {
    if (IsAvatarSelected()) {
        if (TransitionEnded) TransitionEnded();
        return;
    }
    const int selected = IndexOf(Persistent::PlayerData().AvatarID);
    if (selected < 0) {
        if (TransitionEnded) TransitionEnded();
        return;
    }
    const int displayed = avatarSelected;
    avatarSelected = selected;
    StartMove(selected, displayed, std::move(TransitionEnded));
}

// Expects two different valid indices into slimes. The callback is kept twice, in moveEnded for
// FinishMoveNow and as Move's own copy, and whichever path ends the slide is the one that calls
// it.
void AvatarPodium::StartMove(int cur, int prev, std::function<void()> TransitionEnded) {
    FinishMoveNow();
    moveCur = cur;
    movePrev = prev;
    moveEnded = std::move(TransitionEnded);
    moving = StartRoutine(Move(cur, prev, moveEnded));
}

// A second switch never runs beside the first: the first one lands at once.
void AvatarPodium::FinishMoveNow() {
    if (!moving.IsRunning()) return;
    // Stopping the coroutine also discards its copy of the callback, which leaves moveEnded as the
    // one to call below.
    StopRoutine(moving);
    Slime& entering = *slimes[static_cast<size_t>(moveCur)];
    Slime& leaving = *slimes[static_cast<size_t>(movePrev)];
    entering.transform().SetLocalPosition(Vector3::zero());
    leaving.gameObject().SetActive(false);
    onMove = false;
    // Called last, when positions and onMove are settled, so the callback sees a finished switch.
    if (auto ended = std::move(moveEnded)) ended();
}

// Slides the incoming preview to the centre while the other leaves on the opposite side. With step
// 6 and cur above prev, the new one starts at x = -6 and the old one ends at x = 6; halfway they
// stand at -3 and 3.
engine::Routine AvatarPodium::Move(int cur, int prev, std::function<void()> TransitionEnded) {
    onMove = true;
    const Vector3 start = prev < cur ? Vector3(-step, 0, 0) : Vector3(step, 0, 0);
    const Vector3 end = -start;
    Slime& entering = *slimes[static_cast<size_t>(cur)];
    Slime& leaving = *slimes[static_cast<size_t>(prev)];
    entering.transform().SetLocalPosition(start);
    entering.Update();
    entering.gameObject().SetActive(true);
    float t = 0;
    // t grows by 6 per second, so the slide lasts about a sixth of a second whatever the frame
    // rate.
    while (t <= 1) {
        const float k = engine::Mathf::Clamp01(t);
        entering.transform().SetLocalPosition(start * (1 - k));
        leaving.transform().SetLocalPosition(end * k);
        t += engine::Time::deltaTime() * 6;
        co_await engine::NextFrame{};
    }
    // The loop usually ends by t jumping past 1, without a frame at the exact end, so the final
    // positions are set here.
    entering.transform().SetLocalPosition(Vector3::zero());
    leaving.transform().SetLocalPosition(end);
    leaving.gameObject().SetActive(false);
    onMove = false;
    // Cleared before the call so that a FinishMoveNow reached from the callback cannot run the
    // same callback again.
    moveEnded = nullptr;
    if (TransitionEnded) TransitionEnded();
}

// ---- ownership

void AvatarPodium::SelectAvatar() {
    Persistent::PlayerData().AvatarID = GetSelectedAvatarID();
    Persistent::Save();
}

bool AvatarPodium::AddAvatar(int ID, const std::string& unlockType) {
    PlayerData& pd = Persistent::PlayerData();
    if (pd.IsAvatarRecieved(ID)) return false;
    // The owned list can be absent in a profile, so it is created before the first id goes in.
    if (!pd.avatarReceived) pd.avatarReceived = std::vector<int32_t>();
    pd.avatarReceived->push_back(ID);
    Persistent::Save();
    Metrics::SkinUnlock(Collection().SkinName(ID), unlockType);
    return true;
}

// The range check covers an empty collection, where index 0 has no entry. The queries about the
// displayed avatar below go through here and throw in that case too.
const AvatarAndCost& AvatarPodium::DisplayedEntry() const {
    const SlimeCollection& c = Collection();
    if (avatarSelected < 0 || avatarSelected >= c.SkinsAmount())
        throw std::logic_error("AvatarPodium '" + gameObject().Path() + "': no avatar on display (collection of " +
                               std::to_string(c.SkinsAmount()) + ")");
    return c.avatarAndCosts[static_cast<size_t>(avatarSelected)];
}

bool AvatarPodium::IsAvatarSelected() const { return GetSelectedAvatarID() == Persistent::PlayerData().AvatarID; }
bool AvatarPodium::IsAvatarRecived() const { return IsAvatarRecived(GetSelectedAvatarID()); }
CostType AvatarPodium::GetCostTypeAvatar() const { return DisplayedEntry().cost; }
int AvatarPodium::GetCostValueAvatar() const { return DisplayedEntry().value; }
int AvatarPodium::GetSelectedAvatarID() const { return DisplayedEntry().AvatarID; }

bool AvatarPodium::IsAvatarRecived(int avatarID) const { return Persistent::PlayerData().IsAvatarRecieved(avatarID); }

bool AvatarPodium::IsAvatarInAddedForAchievements(int ID) const {
    return std::find(avatarForAchievements.begin(), avatarForAchievements.end(), ID) != avatarForAchievements.end();
}

// An id that is not in the list leaves it unchanged.
void AvatarPodium::RemoveIDFromAvatarForAchievements(int ID) {
    std::erase(avatarForAchievements, ID);
}

int AvatarPodium::IndexOf(int avatarID) const {
    const auto& all = Collection().avatarAndCosts;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].AvatarID == avatarID) return static_cast<int>(i);
    return -1;
}

// The second bound matters before Init, when the collection has entries but no previews exist yet.
Slime* AvatarPodium::SlimeOf(int avatarID) const {
    const int index = IndexOf(avatarID);
    return index >= 0 && index < static_cast<int>(slimes.size()) ? slimes[static_cast<size_t>(index)] : nullptr;
}

}  // namespace Zelvo::MainMenu
