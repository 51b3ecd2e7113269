/*
 * Shows the simulated ad as a tree of interface objects and holds the game's time still beneath
 * it. Install builds the tree once per engine and remembers it. Sync copies the network's overlay
 * state into the tree, while presses travel the other way, through PressClose and PressAd. The
 * view keeps no ad state of its own beyond the last second it wrote, so the network stays the one
 * source of truth. StepUnderAd wraps the engine's frame and syncs again after it, because Update
 * may have run before the network moved on.
 */
#include "app/window/AdOverlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/ads/SimulatedAdNetwork.h"
#include "engine/core/Core.h"
#include "engine/core/Ref.h"
#include "engine/ui/UI.h"

namespace app {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Image;
using engine::RectTransform;
using engine::Sprite;
using engine::SpriteShape;
using engine::Text;
using engine::Vector2;

const Color kBackdrop(0.09f, 0.06f, 0.19f, 0.97f);
const Color kGold(1.0f, 0.84f, 0.29f, 1);

// A press on the ad itself (anywhere but the close button).
class AdSurface final : public engine::Selectable {
public:
    // Key focus must pass over this full-screen surface, or it would compete with the close
    // button.
    AdSurface() { navigable = false; }

protected:
    void OnPointerClick() override {
        // The cast gives null when there is no shared SDK or it is another network; the press then
        // does nothing.
        if (auto* network = dynamic_cast<engine::SimulatedAdNetwork*>(engine::Ads::SharedSdk().get())) network->PressAd();
    }
};

// Equal anchors make `size` the plain size; anchors 0 to 1 make it an addition to the parent's
// size, so zero fills the parent. The position is that of the centre, so a caller wanting another
// pivot sets it afterwards, as the close button does.
RectTransform* Place(GameObject& o, Vector2 anchorMin, Vector2 anchorMax, Vector2 position, Vector2 size) {
    RectTransform& r = engine::RequireRectTransform(o);
    r.SetAnchorMin(anchorMin);
    r.SetAnchorMax(anchorMax);
    r.SetPivot(Vector2(0.5f, 0.5f));
    r.SetSizeDelta(size);
    r.SetAnchoredPosition(position);
    return &r;
}

GameObject* Child(const char* name, GameObject& parent) { return GameObject::Create(name, &parent.transform()); }

Sprite Shape(SpriteShape shape, float corner = 0, float thickness = 0, const char* icon = "") {
    Sprite s;
    s.shape = shape;
    s.cornerRadius = corner;
    s.thickness = thickness;
    s.icon = icon;
    return s;
}

// Raycasts are off so that a press on the words reaches whatever lies behind them. Overflow keeps
// a long text on one line instead of wrapping it at the rectangle's width.
Text* Label(GameObject& o, const std::string& text, int size, Color color) {
    auto* t = o.AddComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->fontStyle = engine::FontStyle::Bold;
    t->color = color;
    t->raycastTarget = false;
    t->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
    auto* shadow = o.AddComponent<engine::Shadow>();
    shadow->effectColor = Color(0, 0, 0, 0.6f);
    shadow->effectDistance = Vector2(3, -3);
    return t;
}

// The overlay StepUnderAd brings up to date after each frame (so what is drawn is the state
// the network reached in that frame).
struct InstalledView {
    engine::Ref<AdOverlayView> view;
    // Only compared by address, to tell whether the remembered view belongs to the engine at hand;
    // it is never dereferenced.
    const engine::Engine* owner = nullptr;
};
InstalledView& Installed() {
    static InstalledView installed;
    return installed;
}

}  // namespace

AdOverlayView& AdOverlayView::Install(engine::Engine& e) {
    if (AdOverlayView* view = Installed().view.get(); view && Installed().owner == &e) return *view;
    // The remembered view may belong to another engine, so this one's root objects are searched
    // before a second overlay is made. A view found here is already built and is remembered again.
    for (GameObject* o : e.AllObjects())
        if (o->name == "AdOverlay" && !o->transform().parent())
            if (auto* view = o->GetComponent<AdOverlayView>()) {
                Installed() = {view, &e};
                return *view;
            }
    GameObject* root = e.CreateGameObject("AdOverlay");
    e.DontDestroyOnLoad(root);
    auto* view = root->AddComponent<AdOverlayView>();
    view->Build();
    Installed() = {view, &e};
    return *view;
}

engine::SimulatedAdNetwork* AdOverlayView::Network() const {
    return dynamic_cast<engine::SimulatedAdNetwork*>(engine::Ads::SharedSdk().get());
}

void AdOverlayView::Build() {
    // A second pass would add a second tree and leave the first without pointers to it.
    if (built) return;
    built = true;
    // The canvas lives on a child, so this component keeps running while the overlay is hidden.
    GameObject* screen = Child("Screen", gameObject());
    canvas = screen->AddComponent<engine::Canvas>();
    canvas->sortingOrder = kSortingOrder;

    GameObject* backdrop = Child("Backdrop", *screen);
    Place(*backdrop, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    backdrop->AddComponent<Image>()->color = kBackdrop;
    // Takes the presses that miss the close button. The backdrop's image and the button's are the
    // ones whose raycastTarget is not switched off here.
    backdrop->AddComponent<AdSurface>();

    GameObject* title = Child("Title", *screen);
    Place(*title, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 420}, {1000, 120});
    Label(*title, "Simulated ad", 72, Color::white());

    countdownGroup = Child("Countdown", *screen);
    Place(*countdownGroup, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {360, 360});
    GameObject* track = Child("Track", *countdownGroup);
    Place(*track, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* trackImage = track->AddComponent<Image>();
    // Same shape and thickness as the gold ring below, so the faint track appears exactly where
    // the gold has run out.
    trackImage->sprite = Shape(SpriteShape::Ring, 0, 26);
    trackImage->color = Color(1, 1, 1, 0.25f);
    trackImage->raycastTarget = false;
    GameObject* progress = Child("Ring", *countdownGroup);
    Place(*progress, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    ring = progress->AddComponent<Image>();
    ring->sprite = Shape(SpriteShape::Ring, 0, 26);
    ring->type = Image::Type::Filled;
    ring->fillMethod = Image::FillMethod::Radial360;
    ring->fillOrigin = 2;  // from the top, clockwise
    ring->color = kGold;
    ring->raycastTarget = false;
    GameObject* seconds = Child("Seconds", *countdownGroup);
    Place(*seconds, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    // Stays empty until Sync writes the first number.
    countdown = Label(*seconds, "", 150, Color::white());

    rewardGroup = Child("Reward", *screen);
    Place(*rewardGroup, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 400});
    GameObject* star = Child("Star", *rewardGroup);
    Place(*star, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 90}, {200, 200});
    auto* starImage = star->AddComponent<Image>();
    starImage->sprite = Shape(SpriteShape::Icon, 0, 0, "star");
    starImage->color = kGold;
    starImage->raycastTarget = false;
    GameObject* rewardText = Child("Text", *rewardGroup);
    Place(*rewardText, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -90}, {800, 140});
    reward = Label(*rewardText, "reward", 110, kGold);

    // The close button: placed in screen pixels by Sync (the network's own rectangle).
    GameObject* close = Child("Close", *screen);
    // Anchor and pivot both sit at the lower left corner, so Sync can use the network rectangle's
    // corner as the anchored position without adding half the size.
    closeRect = Place(*close, {0, 0}, {0, 0}, {0, 0}, {100, 100});
    closeRect->SetPivot(Vector2(0, 0));
    auto* closeImage = close->AddComponent<Image>();
    closeImage->sprite = Shape(SpriteShape::Circle);
    closeImage->color = Color(0, 0, 0, 0.55f);
    closeButton = close->AddComponent<engine::Button>();
    closeButton->cancel = true;
    closeButton->colors.pressedColor = Color(0.7f, 0.7f, 0.7f, 1);
    closeButton->onClick.Add(this, [this] {
        if (auto* n = Network()) n->PressClose();
        // Brings the overlay up to date at once instead of waiting for the next Update.
        Sync();
    });
    GameObject* cross = Child("Cross", *close);
    Place(*cross, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* crossImage = cross->AddComponent<Image>();
    crossImage->sprite = Shape(SpriteShape::Icon, 0, 0, "close");
    crossImage->color = Color::white();
    crossImage->raycastTarget = false;
    GameObject* ring2 = Child("Rim", *close);
    Place(*ring2, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* rim = ring2->AddComponent<Image>();
    rim->sprite = Shape(SpriteShape::Ring, 0, 6);
    rim->color = Color(1, 1, 1, 0.8f);
    rim->raycastTarget = false;

    screen->SetActive(false);
}

// Reads the canvas object's own flag, not the network, so it changes only when Sync has run; false
// before Build.
bool AdOverlayView::Showing() const { return canvas && canvas->gameObject().activeSelf(); }

void AdOverlayView::Update() { Sync(); }

void AdOverlayView::Sync() {
    if (!built) return;
    engine::SimulatedAdNetwork* network = Network();
    const bool show = network && network->IsShowing();
    GameObject& screen = canvas->gameObject();
    if (screen.activeSelf() != show) screen.SetActive(show);
    if (!show) {
        // No countdown shows -1, so the next ad is sure to write its first number.
        shownSeconds = -1;
        return;
    }
    const engine::SimulatedAdNetwork::Overlay& o = network->CurrentOverlay();

    // The close button exactly where the network looks for presses: screen pixels to canvas units.
    const engine::ScreenState& s = engine::Engine::Current().screen;
    // The floor keeps the divisions below from dividing by zero.
    const float scale = std::max(1e-4f, canvas->scaleFactor());
    const engine::Rect r = engine::SimulatedAdNetwork::CloseButtonRect(static_cast<float>(s.width), static_cast<float>(s.height));
    // At a scale factor of 2, a corner 100 pixels from the left is placed at 50 canvas units,
    // which is drawn at 100 pixels again.
    closeRect->SetAnchoredPosition(Vector2(r.x, r.y) / scale);
    closeRect->SetSizeDelta(Vector2(r.width, r.height) / scale);

    // The two groups share the middle of the screen, so exactly one of them is active.
    countdownGroup->SetActive(!o.rewardEarned);
    rewardGroup->SetActive(o.rewardEarned);
    if (!o.rewardEarned) {
        // Rounds up, so 4.2 seconds left reads 5 and 0 appears only at the end. The small
        // subtraction absorbs floating-point noise: 3.0000000001 reads 3, not 4.
        const int secondsLeft = static_cast<int>(std::ceil(o.secondsLeft - 1e-6));
        // The text is touched only when the number changes, not on every frame.
        if (secondsLeft != shownSeconds) {
            shownSeconds = secondsLeft;
            countdown->text = std::to_string(std::max(0, secondsLeft));
        }
        const double total = network->timings.adSeconds;
        // With 2 of 5 seconds left the ring is 0.4 full. A total of zero gives an empty ring
        // instead of a division by zero.
        ring->SetFillAmount(total > 0 ? static_cast<float>(o.secondsLeft / total) : 0.0f);
    }
}

void StepUnderAd(engine::Engine& e, double wallDelta) {
    auto* network = dynamic_cast<engine::SimulatedAdNetwork*>(engine::Ads::SharedSdk().get());
    // Decided before the step, so an ad opened during a frame freezes time from the next frame on,
    // and the frame in which an ad closes is still a frozen one.
    if (!network || !network->IsShowing()) {
        e.Step(wallDelta);
    } else {
        // If the game was already paused, this is 0 and putting it back leaves it paused.
        const float held = engine::Time::timeScale();
        engine::Time::SetTimeScale(0);
        e.Step(wallDelta);
        // A game that set a time scale of its own during the frame (from 0 to running) keeps it.
        if (engine::Time::timeScale() == 0) engine::Time::SetTimeScale(held);
    }
    // The owner check keeps a step of one engine from updating the overlay of another.
    if (AdOverlayView* view = Installed().view.get(); view && Installed().owner == &e) view->Sync();
}

}  // namespace app
