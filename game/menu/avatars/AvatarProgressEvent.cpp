/*
 * Turns a count of top-three finishes into the avatar, bar values and ad flag of one rung. Init
 * checks the scene data, builds running totals and looks for the rung whose range holds the count.
 * The getters describe a rung only when NeedToShowProgress is true, since an early return leaves
 * their earlier values in place.
 */
#include "game/menu/avatars/AvatarProgressEvent.h"

#include <stdexcept>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "game/profile/Persistent.h"

GLOOPOLIS_COMPONENT(Zelvo::MainMenu::AvatarProgressEvent, "AvatarProgressEvent");

namespace Zelvo::MainMenu {

void AvatarProgressEvent::Describe(engine::FieldSet<AvatarProgressEvent>& f) {
    f.Field("eventAvatarsID", &AvatarProgressEvent::eventAvatarsID);
    f.Field("playedLevel", &AvatarProgressEvent::playedLevel);
}

void AvatarProgressEvent::OnDataLoaded() {
    if (eventAvatarsID.size() != playedLevel.size())
        throw std::logic_error("AvatarProgressEvent '" + gameObject().Path() + "': " +
                               std::to_string(eventAvatarsID.size()) + " event avatars but " +
                               std::to_string(playedLevel.size()) + " rung lengths");
    // Positive lengths make the running totals rise strictly, so a count inside the ladder falls
    // into exactly one rung.
    for (size_t i = 0; i < playedLevel.size(); ++i)
        if (playedLevel[i] <= 0)
            throw std::logic_error("AvatarProgressEvent '" + gameObject().Path() + "': playedLevel[" +
                                   std::to_string(i) + "] must be positive");
}

void AvatarProgressEvent::Init() { Init(Persistent::PlayerData().firstSecondThirdPlace); }

void AvatarProgressEvent::Init(int32_t c) {
    OnDataLoaded();  // a ladder set up by code gets the same checks as one from data
    needLevels.clear();
    int32_t total = 0;
    // Lengths 3, 5, 7 give the totals 3, 8, 15. With these, a count of 15 still shows the last
    // rung and 16 shows nothing.
    for (int32_t n : playedLevel) needLevels.push_back(total += n);
    needToShowProgress = false;
    // An empty ladder, a finished one, or no finish counted yet: nothing to reveal.
    if (needLevels.empty() || needLevels.back() < c || c <= 0) return;
    needToShowProgress = true;
    if (c <= needLevels[0]) {
        needShowAvatarID = eventAvatarsID[0];
        current = c;
        max = needLevels[0];
        withViewAd = false;
        return;
    }
    for (size_t i = 1; i < needLevels.size(); ++i) {
        if (needLevels[i - 1] < c && c <= needLevels[i]) {
            needShowAvatarID = eventAvatarsID[i];
            // The bar counts from the end of the previous rung: with totals 3, 8, 15 a count of 6
            // gives 3 of 5, and 8 fills it with 5 of 5.
            current = c - needLevels[i - 1];
            max = playedLevel[i];
            withViewAd = true;
            return;
        }
    }
}

}  // namespace Zelvo::MainMenu
