#pragma once
// The consent screen shown once, on the first start: the terms and the privacy policy open the
// policy page in the browser; the player accepts or goes on without consenting. Either answer
// is final for this screen (the menu records it in the profile).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/data/Fields.h"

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
    std::string privacyPolicy;                // the policy page, https://...

    engine::Event<> Accepted;
    engine::Event<> Declined;

    void Init();
    // Raises Accepted, then sets IsAccsept.
    void Accept();
    void Decline();
    bool IsAccsept() const { return accepted; }
    bool IsAnswered() const { return answered; }

    static void Describe(engine::FieldSet<GDPRScreen>& f);

private:
    void OpenPolicy();
    bool accepted = false;
    bool answered = false;
    bool wired = false;
};
