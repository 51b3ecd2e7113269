// The data validator builds the menu's layouts (the loader refuses a required reference left
// out) and checks the rules between their parts, so broken data fails the build instead of the
// first start.
#include <stdexcept>
#include <string>

#include "engine/core/Engine.h"
#include "engine/data/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/data/DataError.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "engine/device/Application.h"
#include "game/battle/LoadScreen.h"
#include "game/menu/GDPRScreen.h"
#include "game/menu/MainScreen.h"
#include "game/menu/MainUI.h"
#include "game/menu/NoConectionWindow.h"
#include "game/menu/Options.h"
#include "game/menu/PlayButtons.h"
#include "game/menu/RateUs.h"
#include "game/menu/SkillButton.h"
#include "game/menu/UserChangeName.h"

namespace {

// Builds the layout from the file and returns the first T found in it. A template that could not
// be built and one without a T give the same DataError, so callers never handle null. The result
// belongs to the objects built with e, so each check keeps its engine as a local for as long as it
// uses the reference.
template <class T>
T& Root(engine::Engine& e, const std::string& file, const char* what) {
    engine::GameObject* root = engine::DataLoader::BuildTemplate(e, file, nullptr, false);
    T* found = root ? root->GetComponentInChildren<T>(true) : nullptr;
    if (!found) throw engine::DataError(file, "", std::string("the layout has no ") + what);
    return *found;
}

void CheckMainUI(const std::string& file, const engine::Json&) {
    engine::Engine e;
    MainUI& ui = Root<MainUI>(e, file, "MainUI");
    if (ui.mainScreen->rateUs->stars.size() != 5) throw engine::DataError(file, "", "RateUsWindow needs five stars");
}

void CheckCurtain(const std::string& file, const engine::Json&) {
    engine::Engine e;
    Root<LoadScreen>(e, file, "LoadScreen");
}

void CheckConsent(const std::string& file, const engine::Json&) {
    engine::Engine e;
    GDPRScreen& g = Root<GDPRScreen>(e, file, "GDPRScreen");
    // The addresses may be left to the service settings; one that is given must be a web address.
    for (const auto& [name, value] : {std::pair{"privacyPolicy", &g.privacyPolicy}, std::pair{"termsOfService", &g.termsOfService}})
        if (!value->empty() && !engine::Application::IsWebAddress(*value))
            throw engine::DataError(file, "", std::string("GDPRScreen.") + name + " '" + *value + "' is not an http(s) address");
}

// Initialising this constant runs the registrations during static initialisation, without a call
// from elsewhere. The && chain stops at the first registration that returns false, leaving the
// later ones undone.
const bool registered = engine::RegisterValidator("ui/menu/MainUI", CheckMainUI) &&
                        engine::RegisterValidator("ui/menu/LoadScreen", CheckCurtain) &&
                        engine::RegisterValidator("ui/menu/Consent", CheckConsent);

}  // namespace
