// The data validator builds the avatars layout and the podium (the loader refuses a required
// reference left out) and checks the rules between them, so a broken ladder or a missing city
// position fails the build instead of the first menu.
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/data/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/data/DataError.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "game/menu/avatars/AvatarPodium.h"
#include "game/menu/avatars/AvatarProgressEvent.h"
#include "game/menu/avatars/AvatarsScreen.h"
#include "game/profile/SlimeCollection.h"

namespace {

// Checks that the ladder's avatars exist in the collection and are event-only, and names the
// offending index in the error.
void CheckLadder(const std::string& file, const Zelvo::MainMenu::AvatarProgressEvent& ladder) {
    auto collection = SlimeCollection::Load("tables/SlimeCollection");
    for (size_t i = 0; i < ladder.eventAvatarsID.size(); ++i) {
        const int id = ladder.eventAvatarsID[i];
        const AvatarAndCost* entry = nullptr;
        // Points into the collection, which stays loaded until the function returns.
        for (const AvatarAndCost& a : collection->avatarAndCosts)
            if (a.AvatarID == id) entry = &a;
        const std::string at = "AvatarProgressEvent.eventAvatarsID[" + std::to_string(i) + "]";
        if (!entry) throw engine::DataError(file, "/components", at + ": the collection has no avatar " + std::to_string(id));
        // AvatarPodium hides unowned avatars with this flag from browsing; without it, a ladder
        // avatar could be browsed before it is earned.
        if (!entry->availableByEvent)
            throw engine::DataError(file, "/components", at + ": avatar " + std::to_string(id) + " is not event-only");
    }
}

void CheckAvatarsLayout(const std::string& file, const engine::Json&) {
    // A local engine holds the built objects for the length of this check.
    engine::Engine engine;
    try {
        engine::GameObject* root = engine::DataLoader::BuildTemplate(engine, file, nullptr, false);
        if (!root) throw engine::DataError(file, "", "the layout did not build");
        if (root->GetComponentInChildren<Zelvo::MainUI::AvatarsScreen>(true)) {
            auto* ladder = root->GetComponentInChildren<Zelvo::MainMenu::AvatarProgressEvent>(true);
            if (!ladder) throw engine::DataError(file, "", "the avatars layout has no AvatarProgressEvent");
            CheckLadder(file, *ladder);
        } else if (auto* podium = root->GetComponentInChildren<Zelvo::MainMenu::AvatarPodium>(true)) {
            // Init picks index 0 or 1, so one of the lists has to cover both. Two spots with no
            // positions pass; one spot with one position fails, as neither has index 1.
            if (podium->statPositions.size() < 2 && podium->statSpots.size() < 2)
                throw engine::DataError(file, "", "AvatarPodium needs a position for each of the two battle cities");
        } else {
            throw engine::DataError(file, "", "neither an AvatarsScreen nor an AvatarPodium");
        }
    } catch (const std::logic_error& e) {
        // A logic error raised while building is reported as a data error of this file.
        throw engine::DataError(file, "", e.what());
    }
}

// The initializer performs the registration when the program starts; the value itself is not read
// here.
const bool registered = engine::RegisterValidator("ui/menu/Avatars", CheckAvatarsLayout);

}  // namespace
