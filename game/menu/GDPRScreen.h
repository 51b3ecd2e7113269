#pragma once
// The consent screen shown once, on the first start: the terms and the privacy policy open their
// pages in the browser; the player accepts or goes on without consenting. Either answer is final
// for this screen (the menu records it in the profile).
//
// The addresses are configuration: the service settings' privacyPolicyUrl / termsOfServiceUrl
// when set, else the layout's. The terms button falls back to the privacy page; a button with
// no address to open is hidden.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/data/FieldsFwd.h"

namespace engine {
class Button;
}

class GDPRScreen : public engine::Component {
public:
    // ---- scene data
    engine::Button* termsServiceButton = nullptr;
    engine::Button* privacyPolicyButton = nullptr;
    engine::Button* acceptButton = nullptr;
    engine::Button* declineButton = nullptr;  // optional: without it the screen only accepts
    std::string privacyPolicy;                // the policy page, https://... (may be empty)
    std::string termsOfService;               // the terms page (empty: the policy page)

    engine::Event<> Accepted;
    engine::Event<> Declined;

    // Takes the configured addresses, hides a link without one and wires the buttons.
    void Init();
    // The addresses the two links open (empty: that link is hidden).
    const std::string& PrivacyAddress() const { return privacyAddress; }
    const std::string& TermsAddress() const { return termsAddress; }
    // Raises Accepted, then sets IsAccsept.
    void Accept();
    void Decline();
    bool IsAccsept() const { return accepted; }
    bool IsAnswered() const { return answered; }

    static void Describe(engine::FieldSet<GDPRScreen>& f);

private:
    void OpenPolicy();
    void OpenTerms();
    std::string privacyAddress;
    std::string termsAddress;
    bool accepted = false;
    bool answered = false;
    bool wired = false;
};
