/*
 * Works out which address each link opens, shows a link's button only when it has one, and turns
 * the answer buttons into one final answer. Init has to run first, because it fills the addresses
 * and connects the buttons to the handlers. Accept and Decline share the answered flag, so
 * whichever comes first wins and the other then does nothing.
 */
#include "game/menu/GDPRScreen.h"

#include <stdexcept>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/device/Application.h"
#include "engine/ui/Selectable.h"
#include "game/services/ServiceSettings.h"

GLOOPOLIS_COMPONENT(GDPRScreen, "GDPRScreen");

void GDPRScreen::Describe(engine::FieldSet<GDPRScreen>& f) {
    f.Field("termsServiceButton", &GDPRScreen::termsServiceButton).Required();
    f.Field("privacyPolicyButton", &GDPRScreen::privacyPolicyButton).Required();
    f.Field("acceptButton", &GDPRScreen::acceptButton).Required();
    f.Field("declineButton", &GDPRScreen::declineButton);
    f.Field("privacyPolicy", &GDPRScreen::privacyPolicy);
    f.Field("termsOfService", &GDPRScreen::termsOfService);
}

void GDPRScreen::Init() {
    const Zelvo::ServiceSettings& settings = Zelvo::ServiceSettings::Current();
    privacyAddress = !settings.privacyPolicyUrl.empty() ? settings.privacyPolicyUrl : privacyPolicy;
    // Resolved after the privacy address because it is the last fallback: with no terms address in
    // the settings or the layout, both links open the same page.
    termsAddress = !settings.termsOfServiceUrl.empty() ? settings.termsOfServiceUrl
                   : !termsOfService.empty()           ? termsOfService
                                                       : privacyAddress;
    // The check follows the choice, so a chosen value that is not a web address hides its link and
    // no other source is tried.
    if (!privacyAddress.empty() && !engine::Application::IsWebAddress(privacyAddress)) privacyAddress.clear();
    if (!termsAddress.empty() && !engine::Application::IsWebAddress(termsAddress)) termsAddress.clear();
    privacyPolicyButton->gameObject().SetActive(!privacyAddress.empty());
    termsServiceButton->gameObject().SetActive(!termsAddress.empty());
    // A repeated Init refreshes addresses and visibility but must not subscribe again, or one
    // press would run its handler twice.
    if (wired) return;
    wired = true;
    termsServiceButton->onClick.Add(this, &GDPRScreen::OpenTerms);
    privacyPolicyButton->onClick.Add(this, &GDPRScreen::OpenPolicy);
    acceptButton->onClick.Add(this, &GDPRScreen::Accept);
    if (declineButton) declineButton->onClick.Add(this, &GDPRScreen::Decline);
}

void GDPRScreen::OpenPolicy() {
    if (!privacyAddress.empty()) engine::Application::OpenURL(privacyAddress);
}

void GDPRScreen::OpenTerms() {
    if (!termsAddress.empty()) engine::Application::OpenURL(termsAddress);
}

void GDPRScreen::Accept() {
    if (answered) return;
    answered = true;
    // During this call IsAnswered is already true while IsAccsept is still false; code that waits
    // for IsAccsept goes on only after the handlers have run.
    Accepted.Raise();
    accepted = true;
}

void GDPRScreen::Decline() {
    if (answered) return;
    answered = true;
    Declined.Raise();
}
