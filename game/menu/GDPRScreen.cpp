/*
 * Turns the consent buttons into one final answer, announced through Accepted or Declined. Init
 * connects the buttons, and the first of Accept and Decline to run sets answered, which blocks the
 * other. Whoever opened the screen listens to the events or polls IsAnswered, and has to close the
 * screen itself.
 */
#include "game/menu/GDPRScreen.h"

#include <stdexcept>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/device/Application.h"
#include "engine/ui/Selectable.h"

GLOOPOLIS_COMPONENT(GDPRScreen, "GDPRScreen");

void GDPRScreen::Describe(engine::FieldSet<GDPRScreen>& f) {
    f.Field("termsServiceButton", &GDPRScreen::termsServiceButton);
    f.Field("privacyPolicyButton", &GDPRScreen::privacyPolicyButton);
    f.Field("acceptButton", &GDPRScreen::acceptButton);
    f.Field("declineButton", &GDPRScreen::declineButton);
    f.Field("privacyPolicy", &GDPRScreen::privacyPolicy);
}

void GDPRScreen::Init() {
    // declineButton is not checked because a layout may leave it out.
    if (!termsServiceButton || !privacyPolicyButton || !acceptButton)
        throw std::logic_error("GDPRScreen '" + gameObject().Path() +
                               "': termsServiceButton, privacyPolicyButton and acceptButton must be set");
    // A repeated Init would add the listeners again, and one tap would open the policy page twice.
    if (wired) return;
    wired = true;
    termsServiceButton->onClick.Add(this, &GDPRScreen::OpenPolicy);
    privacyPolicyButton->onClick.Add(this, &GDPRScreen::OpenPolicy);
    acceptButton->onClick.Add(this, &GDPRScreen::Accept);
    if (declineButton) declineButton->onClick.Add(this, &GDPRScreen::Decline);
}

void GDPRScreen::OpenPolicy() {
    if (!engine::Application::OpenURL(privacyPolicy))
        engine::Debug::LogWarning("GDPRScreen: the privacy policy '" + privacyPolicy + "' is not a web address");
}

void GDPRScreen::Accept() {
    if (answered) return;
    // Set before the event, so a listener that calls back into either answer changes nothing.
    answered = true;
    Accepted.Raise();
    accepted = true;
}

void GDPRScreen::Decline() {
    if (answered) return;
    answered = true;
    Declined.Raise();
}
