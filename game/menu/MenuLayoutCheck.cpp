// The data validator builds the menu's layouts and checks that the menu finds every screen,
// window and control it drives, so a broken path fails the build instead of the first start.
#include <stdexcept>
#include <string>

#include "engine/core/Engine.h"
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

template <class T>
T& Root(engine::Engine& e, const std::string& file, const char* what) {
    engine::GameObject* root = engine::DataLoader::BuildTemplate(e, file, nullptr, false);
    T* found = root ? root->GetComponentInChildren<T>(true) : nullptr;
    if (!found) throw engine::DataError(file, "", std::string("the layout has no ") + what);
    return *found;
}

void Need(const void* p, const std::string& file, const std::string& what) {
    if (!p) throw engine::DataError(file, "", what + " is not set");
}

void CheckMainUI(const std::string& file, const engine::Json&) {
    engine::Engine e;
    MainUI& ui = Root<MainUI>(e, file, "MainUI");
    Need(ui.mainScreen, file, "MainUI.mainScreen");
    Need(ui.options, file, "MainUI.options");
    Need(ui.noConectionWindow, file, "MainUI.noConectionWindow");
    auto& s = *ui.mainScreen;
    Need(s.rateUs, file, "MainScreen.rateUs");
    Need(s.skillButton, file, "MainScreen.skillButton");
    Need(s.playButtons, file, "MainScreen.playButtons");
    Need(s.skinsButton, file, "MainScreen.skinsButton");
    Need(s.optionsButton, file, "MainScreen.optionsButton");
    Need(s.addCurrency, file, "MainScreen.addCurrency");
    Need(s.currency, file, "MainScreen.currency");
    Need(s.userChangeName, file, "MainScreen.userChangeName");
    Need(s.noticeSkin, file, "MainScreen.noticeSkin");
    auto& p = *s.playButtons;
    for (const auto& [ptr, name] : {std::pair<const void*, const char*>{p.play, "play"}, {p.startBigger, "startBigger"},
                                    {p.nextMode, "nextMode"}, {p.prevMode, "prevMode"}, {p.playText, "playText"},
                                    {p.startBigText, "startBigText"}})
        Need(ptr, file, std::string("PlayButtons.") + name);
    if (s.rateUs->stars.size() != 5) throw engine::DataError(file, "", "RateUsWindow needs five stars");
    Need(ui.options->sound, file, "Options.sound");
    Need(ui.options->vibration, file, "Options.vibration");
}

void CheckCurtain(const std::string& file, const engine::Json&) {
    engine::Engine e;
    Need(Root<LoadScreen>(e, file, "LoadScreen").canvasGroup, file, "LoadScreen.canvasGroup");
}

void CheckConsent(const std::string& file, const engine::Json&) {
    engine::Engine e;
    GDPRScreen& g = Root<GDPRScreen>(e, file, "GDPRScreen");
    Need(g.acceptButton, file, "GDPRScreen.acceptButton");
    Need(g.termsServiceButton, file, "GDPRScreen.termsServiceButton");
    Need(g.privacyPolicyButton, file, "GDPRScreen.privacyPolicyButton");
    // The addresses may be left to the service settings; one that is given must be a web address.
    for (const auto& [name, value] : {std::pair{"privacyPolicy", &g.privacyPolicy}, std::pair{"termsOfService", &g.termsOfService}})
        if (!value->empty() && !engine::Application::IsWebAddress(*value))
            throw engine::DataError(file, "", std::string("GDPRScreen.") + name + " '" + *value + "' is not an http(s) address");
}

const bool registered = engine::RegisterValidator("ui/menu/MainUI", CheckMainUI) &&
                        engine::RegisterValidator("ui/menu/LoadScreen", CheckCurtain) &&
                        engine::RegisterValidator("ui/menu/Consent", CheckConsent);

}  // namespace
