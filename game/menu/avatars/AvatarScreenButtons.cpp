/*
 * Connects the avatar screen's buttons to the engine's Button and writes their captions and
 * numbers. Init in the shared base finds the Button on the same object, forwards onClick to
 * Clicked and then calls virtual hooks, through which the derived buttons set localized captions
 * and react to being enabled or disabled. Init has to precede SetInteractable, and later state
 * changes belong in that method because it runs the hooks. The two text components have no Init
 * and look up their Text on first use.
 */
#include "game/menu/avatars/AvatarScreenButtons.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/common/Loc.h"

GLOOPOLIS_COMPONENT(Zelvo::MainUI::SelectButton, "SelectButton");
GLOOPOLIS_COMPONENT(Zelvo::MainUI::CurrencyBuyButton, "CurrencyBuyButton");
GLOOPOLIS_COMPONENT(Zelvo::MainUI::RewardButton, "RewardButton");
GLOOPOLIS_COMPONENT(Zelvo::MainUI::WatchAdButton, "WatchAdButton");
GLOOPOLIS_COMPONENT(Zelvo::MainUI::RefuseButton, "RefuseButton");
GLOOPOLIS_COMPONENT(Zelvo::MainUI::DerivedNecessary, "DerivedNecessary");
GLOOPOLIS_COMPONENT(Zelvo::MainUI::Description, "Description");

namespace Zelvo::MainUI {

namespace {
// Not clamped: 3 of 10 gives "3/10", and 12 of 10 gives "12/10".
std::string Fraction(int derived, int necessary) { return std::to_string(derived) + "/" + std::to_string(necessary); }

// The texts that may be left to the object's own Text.
engine::Text& Need(engine::Text* text, const engine::Component& owner, const char* field) {
    if (!text) throw std::logic_error(owner.gameObject().Path() + ": " + field + " is not set");
    return *text;
}
}  // namespace

// ---- the button base

template <class T>
void AvatarScreenButton::DescribeButton(engine::FieldSet<T>& f) {
    // A template defined in this file, so the Describe functions that use it have to be defined
    // here as well.
    f.Field("label", &AvatarScreenButton::label).Required();
}

void SelectButton::Describe(engine::FieldSet<SelectButton>& f) { DescribeButton(f); }
void WatchAdButton::Describe(engine::FieldSet<WatchAdButton>& f) { DescribeButton(f); }
void RefuseButton::Describe(engine::FieldSet<RefuseButton>& f) { DescribeButton(f); }

void AvatarScreenButton::Init() {
    if (initialized) return;
    button = GetComponent<engine::Button>();
    if (!button) throw std::logic_error(gameObject().Path() + ": an avatar screen button needs a Button on its object");
    // Set after the Button check, so a failed Init can be tried again, while a repeated successful
    // one does not add a second click handler.
    initialized = true;
    button->onClick.Add(this, [this] { Clicked.Raise(); });
    // OnInit has to come before the state hook: CurrencyBuyButton stores the price's original
    // colour there, and a disabled button painted red first would store red as its enabled colour.
    OnInit();
    if (button->interactable)
        OnInteractive();
    else
        OnNonInteractive();
}

// Reads as false until Init has found the button.
bool AvatarScreenButton::Interactable() const { return button && button->interactable; }

void AvatarScreenButton::SetInteractable(bool value) {
    if (!button) throw std::logic_error(gameObject().Path() + ": Init the button before changing it");
    button->interactable = value;
    // The hook runs even when the value has not changed, so hooks must tolerate repeated calls.
    if (value)
        OnInteractive();
    else
        OnNonInteractive();
}

void AvatarScreenButton::Active(bool active) { gameObject().SetActive(active); }

engine::Text& AvatarScreenButton::Label() const { return *label; }

void SelectButton::OnInit() { Label().text = Loc::Text("SELECT"); }
void WatchAdButton::OnInit() { Label().text = Loc::Text("IWANT"); }
void RefuseButton::OnInit() { Label().text = Loc::Text("REFUSE"); }

// ---- buying with currency

void CurrencyBuyButton::Describe(engine::FieldSet<CurrencyBuyButton>& f) {
    DescribeButton(f);
    f.Field("price", &CurrencyBuyButton::price).Required();
}

engine::Text& CurrencyBuyButton::PriceText() const { return *price; }

void CurrencyBuyButton::OnInit() {
    Label().text = Loc::Text("BUY");
    // The enabled colour is whatever the layout gave the price text.
    enableColor = PriceText().color;
    disableColor = engine::Color(1, 0, 0, 1);
}

void CurrencyBuyButton::OnInteractive() { PriceText().color = enableColor; }
void CurrencyBuyButton::OnNonInteractive() { PriceText().color = disableColor; }

// Keeps the number for Price() next to the text; the colour stays with the interactable hooks.
void CurrencyBuyButton::SetPrice(int value) {
    priceValue = value;
    PriceText().text = std::to_string(value);
}

// ---- ads

void RewardButton::Describe(engine::FieldSet<RewardButton>& f) {
    DescribeButton(f);
    f.Field("counter", &RewardButton::counter).Required();
}

void RewardButton::OnInit() { Label().text = Loc::Text("IWANT"); }

void RewardButton::SetInscription(int derived, int necessary) {
    counter->text = Fraction(derived, necessary);
}

// ---- texts

void DerivedNecessary::Describe(engine::FieldSet<DerivedNecessary>& f) { f.Field("text", &DerivedNecessary::text); }

void DerivedNecessary::SetInscription(int derived, int necessary) {
    // The lookup happens once, and only when the layout left the field unset. If the object has no
    // Text either, Need throws with the object's path.
    if (!text) text = GetComponent<engine::Text>();
    Need(text, *this, "text").text = Fraction(derived, necessary);
}

void DerivedNecessary::Active(bool active) { gameObject().SetActive(active); }

void Description::Describe(engine::FieldSet<Description>& f) { f.Field("text", &Description::text); }

void Description::SetText(const std::string& value) {
    if (!text) text = GetComponent<engine::Text>();
    Need(text, *this, "text").text = value;
}

void Description::Active(bool active) { gameObject().SetActive(active); }

}  // namespace Zelvo::MainUI
