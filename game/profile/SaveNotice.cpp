#include "game/profile/SaveNotice.h"

#include <algorithm>

#include "engine/core/Core.h"
#include "engine/ui/UI.h"
#include "game/common/Loc.h"
#include "game/profile/Persistent.h"

namespace Zelvo {

namespace {
using engine::Color;
using engine::GameObject;
using engine::Vector2;

engine::RectTransform& Place(GameObject& o, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 position,
                             Vector2 size) {
    engine::RectTransform& r = engine::RequireRectTransform(o);
    r.SetAnchorMin(anchorMin);
    r.SetAnchorMax(anchorMax);
    r.SetPivot(pivot);
    r.SetSizeDelta(size);
    r.SetAnchoredPosition(position);
    return r;
}

// The battle board's dark card, a little denser so the note reads over a bright city.
const Color kPanel(0.1f, 0.12f, 0.16f, 0.88f);
// The crown's gold for trouble, the "Selected" badge's green once it is over.
const Color kTrouble(0.965f, 0.773f, 0.263f, 1);
const Color kWorking(0.42f, 0.86f, 0.45f, 1);
}  // namespace

SaveNotice* SaveNotice::Install(engine::Engine& e) {
    SaveNotice* existing = nullptr;
    e.ForEachObject([&](GameObject& o) {
        if (!existing) existing = o.GetComponent<SaveNotice>();
    });
    if (existing) return existing;
    GameObject* root = e.CreateGameObject("SaveNotice");
    auto* notice = root->AddComponent<SaveNotice>();
    notice->Build();
    e.DontDestroyOnLoad(root);
    if (Persistent::FailureTold()) notice->Show(false);
    return notice;
}

void SaveNotice::Build() {
    GameObject& root = gameObject();
    auto* canvas = root.AddComponent<engine::Canvas>();
    canvas->sortingOrder = kSortingOrder;
    group = root.AddComponent<engine::CanvasGroup>();
    group->interactable = false;
    group->blocksRaycasts = false;  // a note, not a window: play goes on under it

    // Under the top bar of the battle and the menu, across most of a portrait screen.
    GameObject* card = GameObject::Create("Panel", &root.transform());
    Place(*card, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -300}, {860, 150});
    panel = card->AddComponent<engine::Image>();
    panel->color = kPanel;
    panel->sprite.shape = engine::SpriteShape::RoundedRect;
    panel->sprite.cornerRadius = 36;
    panel->raycastTarget = false;

    GameObject* text = GameObject::Create("Label", &card->transform());
    Place(*text, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-60, -24});
    label = text->AddComponent<engine::Text>();
    label->fontSize = 36;
    label->fontStyle = engine::FontStyle::Bold;
    label->alignment = engine::TextAnchor::MiddleCenter;
    label->horizontalOverflow = engine::HorizontalWrapMode::Wrap;
    label->raycastTarget = false;
    auto* outline = text->AddComponent<engine::Outline>();
    outline->effectColor = Color(0, 0, 0, 0.65f);
    outline->effectDistance = Vector2(2, -2);

    // Tied to this component: skipped once it is destroyed (an engine's end), removed on destroy.
    token = Persistent::SavingChanged().Add(this, [this](bool works) { Show(works); });
    subscribed = true;
    root.SetActive(false);
}

void SaveNotice::Show(bool savingWorks) {
    if (!label) return;
    Loc::LoadData();  // the texts are loaded by the first scene; a note before it still reads
    working = savingWorks;
    label->text = Loc::Text(savingWorks ? "SAVE_WORKS_AGAIN" : "SAVE_FAILED");
    label->color = savingWorks ? kWorking : kTrouble;
    left = kShowSeconds + kFadeSeconds;
    if (group) group->SetAlpha(1);
    gameObject().SetActive(true);
}

bool SaveNotice::Shown() const { return gameObject().activeSelf() && left > 0; }

void SaveNotice::Update() {
    // The real clock: an ad or the pause window stops the game's time, not the note's.
    left -= engine::Time::unscaledDeltaTime();
    if (left <= 0) {
        left = 0;
        gameObject().SetActive(false);
        return;
    }
    if (group) group->SetAlpha(std::min(1.0f, left / kFadeSeconds));
}

void SaveNotice::OnDestroy() {
    if (subscribed) Persistent::SavingChanged().Remove(token);
    subscribed = false;
}

}  // namespace Zelvo
