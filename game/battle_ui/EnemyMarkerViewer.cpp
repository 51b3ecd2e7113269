#include "game/battle_ui/EnemyMarkerViewer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/avatar/Size.h"
#include "game/avatar/Slime.h"
#include "game/battle_ui/ScreenSpace.h"
#include "game/common/Loc.h"

GLOOPOLIS_COMPONENT(Zelvo::GameUI::Marker, "Marker");
GLOOPOLIS_COMPONENT(Zelvo::GameUI::EnemyMarkerViewer, "EnemyMarkerViewer");

namespace Zelvo::GameUI {

using Zelvo::Avatar::Slime;

// ---- Marker

void Marker::Describe(engine::FieldSet<Marker>& f) {
    f.Field("outsideMarker", &Marker::outsideMarker).Required();
    f.Field("insideMarker", &Marker::insideMarker).Required();
    f.Field("levels", &Marker::levels).Required();
    f.Field("nick", &Marker::nick).Required();
    f.Field("label", &Marker::label);
    f.Field("labelGroup", &Marker::labelGroup);
}

float EstimatedTextWidth(const engine::Text& text) {
    size_t glyphs = 0;
    for (unsigned char c : text.displayedText())
        if ((c & 0xC0) != 0x80) ++glyphs;
    // The bold font's capitals and wide letters (W, m, w) run to about 1.1 em, most letters
    // 0.6-0.72 em: 0.74 em a character covers the names the generator makes.
    return static_cast<float>(glyphs) * 0.74f * static_cast<float>(text.fontSize);
}

void Marker::Init(Slime& bot) {
    slime = &bot;
    outsideMarker->color = bot.color;
    levels->color = bot.color;
    insideMarker->color = bot.color;
    nick->color = bot.color;
    levels->text = Loc::FormattedText("LEVEL_SHORT", {bot.Level});
    nick->text = bot.Nickname;
    if (label) labelRest = label->anchoredPosition();
    // The level label changes as the bot grows: its every level's characters are laid out now,
    // so measuring it then needs nothing new.
    if (Loc::ContainsKey("LEVEL_SHORT")) {
        std::string levelTexts;
        for (int level = 0; level <= 100; ++level) levelTexts += Loc::FormattedText("LEVEL_SHORT", {level});
        const engine::Canvas* canvas = levels->canvas();
        PrimeTextWidths(*levels, levelTexts, canvas ? canvas->scaleFactor() : 1.0f);
    }
    bot.Died.Add(this, &Marker::OnDie);
    bot.Resurected.Add(this, &Marker::OnResurect);
    bot.LevelChanged.Add(this, &Marker::OnLevelChange);
}

// The subscriptions to the bot stay in place after death, because the return is reported through
// them.
void Marker::OnDie(Slime&) {
    outsideMarker->gameObject().SetActive(false);
    insideMarker->gameObject().SetActive(false);
    SlimeDied.Raise(this);
}

void Marker::OnResurect(Slime&) {
    // Both images are switched on here; the next UpdatePosition leaves just the one that fits the
    // bot's position.
    outsideMarker->gameObject().SetActive(true);
    insideMarker->gameObject().SetActive(true);
    SlimeResurected.Raise(this);
}

void Marker::OnLevelChange() { levels->text = Loc::FormattedText("LEVEL_SHORT", {slime->Level}); }

void Marker::UpdatePosition(bool inside, engine::Vector3 position, engine::Vector3 elueAngle) {
    insideMarker->gameObject().SetActive(inside);
    outsideMarker->gameObject().SetActive(!inside);
    transform().SetPosition(position);
    // Relative to the marker: the arrow's authored parent makes it point down the screen.
    if (!inside) outsideMarker->transform().SetLocalEulerAngles(elueAngle);
}

// An unbound marker reports the world origin instead of failing.
engine::Vector3 Marker::SlimePosition() const { return slime ? slime->position() : engine::Vector3::zero(); }

engine::Vector3 Marker::SlimeTop() const {
    if (!slime) return engine::Vector3::zero();
    const float r = slime->Size ? slime->Size->Radius() : 0.5f;
    return slime->position() + engine::Vector3(0, 2 * r, 0);
}

bool Marker::Outside() const { return outsideMarker && outsideMarker->gameObject().activeSelf(); }

engine::Rect Marker::LabelExtent() const {
    float half = 0, bottom = 0, top = 0;
    bool any = false;
    for (const engine::Text* t : {levels, nick}) {
        if (!t || !t->gameObject().activeSelf() || t->displayedText().empty()) continue;
        const engine::RectTransform& r = t->rectTransform();
        const float b = r.anchoredPosition().y - r.pivot().y * r.sizeDelta().y;
        // The outline reaches a couple of pixels past the strokes.
        const engine::Canvas* canvas = r.canvas();
        const float width = (t == levels ? levelsWidth : nickWidth).Of(*t, canvas ? canvas->scaleFactor() : 1.0f);
        half = std::max(half, width * 0.5f + 3);
        bottom = any ? std::min(bottom, b) : b;
        top = any ? std::max(top, b + r.sizeDelta().y) : b + r.sizeDelta().y;
        any = true;
    }
    return engine::Rect(-half, bottom, 2 * half, top - bottom);
}

void Marker::PlaceLabel(engine::Vector2 offset, float alpha) {
    if (label) label->SetAnchoredPosition(labelRest + offset);
    if (labelGroup) labelGroup->SetAlpha(alpha);
}

// ---- EnemyMarkerViewer

void EnemyMarkerViewer::Describe(engine::FieldSet<EnemyMarkerViewer>& f) {
    f.Field("markerParent", &EnemyMarkerViewer::markerParent);
    f.Field("markerTemplate", &EnemyMarkerViewer::markerTemplate).Required();
    f.Field("xMin", &EnemyMarkerViewer::xMin);
    f.Field("yMin", &EnemyMarkerViewer::yMin);
    f.Field("width", &EnemyMarkerViewer::width);
    f.Field("higth", &EnemyMarkerViewer::higth);
    f.Field("camera", &EnemyMarkerViewer::camera);
    f.Field("playerMark", &EnemyMarkerViewer::playerMark);
    f.Field("edgeMargin", &EnemyMarkerViewer::edgeMargin);
    f.Field("labelGap", &EnemyMarkerViewer::labelGap);
    f.Field("fadedAlpha", &EnemyMarkerViewer::fadedAlpha);
}

void EnemyMarkerViewer::SetPlayer(Slime& slime) { player = &slime; }

engine::Camera* EnemyMarkerViewer::Camera() const { return camera ? camera : engine::Camera::main(); }

void EnemyMarkerViewer::OnEnemyCreate(Slime& enemy) {
    engine::Transform* parent = markerParent ? &markerParent->transform() : &transform();
    engine::GameObject* copy = engine::Instantiate(markerTemplate->gameObject(), parent);
    auto* marker = copy ? copy->GetComponent<Marker>() : nullptr;
    if (!marker) throw std::logic_error(gameObject().Path() + ": the marker template copy has no Marker");
    copy->name = "Marker_" + enemy.Nickname;
    marker->Init(enemy);
    marker->SlimeDied.Add(this, &EnemyMarkerViewer::RemoveMarker);
    marker->SlimeResurected.Add(this, &EnemyMarkerViewer::AddMarker);
    AddMarker(marker);
}

void EnemyMarkerViewer::AddMarker(Marker* marker) {
    marker->gameObject().SetActive(true);
    // A marker is listed once, even if its bot were reported back twice.
    if (std::find(markers.begin(), markers.end(), marker) == markers.end()) markers.push_back(marker);
}

void EnemyMarkerViewer::RemoveMarker(Marker* marker) {
    marker->gameObject().SetActive(false);
    // Leaving the list stops the per-frame placement, but the object is not destroyed and
    // AddMarker can show it again.
    std::erase(markers, marker);
}

engine::Rect EnemyMarkerViewer::InnerRect(engine::Vector2 pixelSize) const {
    // The fields are percentages, hence the 0.01: the defaults on a 1920 by 1080 image give a
    // rectangle at (192, 108) of 1536 by 864.
    return engine::Rect(xMin * pixelSize.x * 0.01f, yMin * pixelSize.y * 0.01f, width * pixelSize.x * 0.01f,
                        higth * pixelSize.y * 0.01f);
}

bool EnemyMarkerViewer::Place(engine::Vector3 p, const engine::Rect& r, Placement& out) {
    engine::Vector2 q(p.x, p.y);
    if (p.z < 0) q = engine::Vector2(-p.x, -p.y);
    if (r.Contains(q)) {
        out.inside = true;
        out.position = p;
        out.angle = 0;
        return true;
    }
    const engine::Vector2 c = r.center();
    const engine::Vector2 toQ = q - c;
    const float distance = toQ.magnitude();
    // A point practically on the centre has no direction. The zero vector avoids dividing by
    // almost nothing and then fails each edge test, so the result is false.
    const engine::Vector2 d = distance > 1e-5f ? toQ / distance : engine::Vector2(0, 0);
    // Half the diagonal is the distance from the centre to a corner. A ray meets an edge line
    // closer than this only on the rectangle's side itself, not on the line's extension, so the
    // limit picks the right edge without a separate range check.
    const float h = std::sqrt(r.width * r.width + r.height * r.height) * 0.5f;
    // The edge lines in the order top, bottom, left, right: (is horizontal, coordinate).
    const struct {
        bool horizontal;
        float at;
    } edges[4] = {{true, r.yMax()}, {true, r.yMin()}, {false, r.xMin()}, {false, r.xMax()}};
    for (const auto& e : edges) {
        const float along = e.horizontal ? d.y : d.x;
        // The ray runs parallel to this edge line and cannot meet it; dividing would give an
        // infinite distance.
        if (along == 0) continue;
        const float t = ((e.horizontal ? e.at - c.y : e.at - c.x)) / along;
        // Negative distances are edges behind the ray. With the 1536 by 864 rectangle centred on
        // (960, 540) and a bot at (2960, 540), top and bottom are parallel, left gives -768, and
        // right gives 768, below the limit of about 881, so the arrow sits at (1728, 540).
        if (!(t > 0 && t < h)) continue;
        out.inside = false;
        out.position = engine::Vector3(c.x + d.x * t, c.y + d.y * t, 0);
        // Passing x first measures the angle clockwise from straight up; subtracting it from half
        // a turn makes it relative to an arrow pointing down. A bot below gives 0 degrees, one to
        // the right 90 and one above 180.
        out.angle = (3.14159265358979f - std::atan2(d.x, d.y)) * 57.29578f;
        return true;
    }
    return false;
}

void EnemyMarkerViewer::LogicUpdate() {
    engine::Camera* cam = Camera();
    if (!cam) return;
    // The camera's own image size: with a render scale below 1 it is smaller than the screen,
    // and its screen points are pixels of that image.
    const ScreenProjector projector(*cam);
    const engine::Rect inner = InnerRect(engine::Vector2(projector.pixelWidth(), projector.pixelHeight()));
    for (size_t i = 0; i < markers.size(); ++i) {
        Marker* marker = markers[i];
        Placement placement;
        if (!Place(projector.WorldToScreenPoint(marker->SlimePosition()), inner, placement)) continue;
        marker->UpdatePosition(placement.inside, projector.ToOverlay(placement.position),
                               engine::Vector3(0, 0, placement.angle));
    }
    const auto* rect = GetComponent<engine::RectTransform>();
    const engine::Canvas* canvas = rect ? rect->canvas() : nullptr;
    const float scale = canvas ? canvas->scaleFactor() : 1.0f;
    const engine::Rect screen(0, 0, static_cast<float>(engine::Screen::width()),
                              static_cast<float>(engine::Screen::height()));
    PlacePlayerMark(projector, scale);
    LayOutLabels(*cam, screen, scale);
}

void EnemyMarkerViewer::PlacePlayerMark(const ScreenProjector& projector, float scale) {
    playerMarkShown = false;
    if (!playerMark) return;
    const bool alive = player && player->gameObject().activeInHierarchy() && !player->IsDead();
    playerMark->gameObject().SetActive(alive);
    if (!alive) return;
    const float r = player->Size ? player->Size->Radius() : 0.5f;
    const engine::Vector3 top = player->position() + engine::Vector3(0, 2 * r, 0);
    const engine::Vector3 p = projector.WorldToScreenPoint(top);
    if (p.z <= 0) {
        playerMark->gameObject().SetActive(false);
        return;
    }
    // A gentle bob keeps the eye on it; the arrow's tip stays clear of the body.
    markTime += engine::Time::deltaTime();
    const engine::Vector2 size = playerMark->sizeDelta() * scale;
    const float bob = (0.5f + 0.5f * std::sin(markTime * 5.0f)) * 8.0f * scale;
    const engine::Vector3 at = projector.ToOverlay(p);
    const engine::Vector3 centre(at.x, at.y + size.y * 0.5f + 6 * scale + bob, 0);
    playerMark->transform().SetPosition(centre);
    playerMarkRect = engine::Rect(centre.x - size.x * 0.5f, centre.y - size.y * 0.5f - bob, size.x, size.y + 8 * scale);
    playerMarkShown = true;
}

namespace {
bool Overlaps(const engine::Rect& a, const engine::Rect& b, float gap) {
    return a.xMin() < b.xMax() + gap && b.xMin() < a.xMax() + gap && a.yMin() < b.yMax() + gap &&
           b.yMin() < a.yMax() + gap;
}
// Moves `r` inside `bounds` (a rectangle bigger than the bounds keeps its left or bottom edge in).
engine::Rect Inside(engine::Rect r, const engine::Rect& bounds) {
    r.x = std::max(bounds.xMin(), std::min(r.x, bounds.xMax() - r.width));
    r.y = std::max(bounds.yMin(), std::min(r.y, bounds.yMax() - r.height));
    return r;
}
}  // namespace

void EnemyMarkerViewer::LayOutLabels(const engine::Camera& cam, const engine::Rect& screen, float scale) {
    // Labels move and fade here, nothing is resized: the rectangles read are worked out once.
    const engine::RectTransform::LayoutPass pass;
    const ScreenProjector projector(cam);
    const float margin = edgeMargin * scale, gap = labelGap * scale;
    const engine::Rect bounds(screen.x + margin, screen.y + margin, screen.width - 2 * margin,
                              screen.height - 2 * margin);
    placed.clear();
    if (playerMarkShown) placed.push_back(playerMarkRect);

    // Labels nearer the middle of the screen (where the player looks) go first; arrows last.
    const engine::Vector2 middle = screen.center();
    order.clear();
    for (Marker* m : markers) {
        if (!m->label || !m->gameObject().activeInHierarchy()) continue;
        const engine::Vector3 p = m->transform().position();
        const float d = (engine::Vector2(p.x, p.y) - middle).magnitude() + (m->Outside() ? 1e6f : 0.0f);
        order.emplace_back(d, m);
    }
    // A stable insertion sort: a handful of markers, and no scratch buffer as std::stable_sort takes.
    for (size_t i = 1; i < order.size(); ++i)
        for (size_t j = i; j > 0 && order[j].first < order[j - 1].first; --j) std::swap(order[j], order[j - 1]);

    // Arrows that would lie on one another move apart along their edge, alternately to either
    // side, staying inside the screen.
    arrows.clear();
    for (const auto& [distance, m] : order) {
        if (!m->Outside()) continue;
        const engine::RectTransform& a = m->outsideMarker->rectTransform();
        const engine::Vector2 size = a.sizeDelta() * scale;
        const engine::Vector3 tip = m->outsideMarker->transform().rotation() * engine::Vector3(1, 0, 0);
        const engine::Vector2 along = std::abs(tip.y) > std::abs(tip.x) ? engine::Vector2(1, 0) : engine::Vector2(0, 1);
        const engine::Vector3 p = m->transform().position();
        engine::Rect r(p.x - size.x * 0.5f, p.y - size.y * 0.5f, size.x, size.y);
        const engine::Rect start = r;
        for (int attempt = 1; attempt <= 8; ++attempt) {
            bool free = true;
            for (const engine::Rect& q : arrows) free = free && !Overlaps(r, q, 0);
            if (free) break;
            const float step = static_cast<float>((attempt + 1) / 2) * (attempt % 2 ? 1.0f : -1.0f);
            r = Inside(engine::Rect(start.x + along.x * step * size.x, start.y + along.y * step * size.y, size.x, size.y),
                       bounds);
        }
        arrows.push_back(r);
        const engine::Vector2 c = r.center();
        m->transform().SetPosition(engine::Vector3(c.x, c.y, p.z));
    }

    for (const auto& [distance, m] : order) {
        const engine::Vector3 anchor = m->transform().position();
        const engine::Rect extent = m->LabelExtent();
        const engine::Vector2 rest = m->LabelRest();
        // Where the texts would be as authored, in screen pixels.
        float lift = rest.y * scale;
        if (!m->Outside()) {
            // Over the top of the body, however big the bot has grown.
            const engine::Vector3 top = projector.WorldToScreenPoint(m->SlimeTop());
            if (top.z > 0) lift = std::max(lift, projector.ToOverlay(top).y - anchor.y + 40 * scale);
        }
        const engine::Rect authored(anchor.x + (rest.x + extent.x) * scale, anchor.y + lift + extent.y * scale,
                                    extent.width * scale, extent.height * scale);
        engine::Rect r = authored;
        // An arrow on the top edge has its label below it.
        if (m->Outside() && r.yMax() > bounds.yMax()) r.y = anchor.y - lift - r.height;
        r = Inside(r, bounds);
        bool clear = false;
        // A label over a bot may move above or below the labels in its way; an arrow's label
        // stays by its arrow (it would climb far from it) and fades instead.
        const int moves = m->Outside() ? 0 : 3;
        for (int attempt = 0; attempt <= moves; ++attempt) {
            const engine::Rect* hit = nullptr;
            for (const engine::Rect& q : placed)
                if (Overlaps(r, q, gap)) {
                    hit = &q;
                    break;
                }
            if (!hit) {
                clear = true;
                break;
            }
            if (attempt == moves) break;
            // Above the label in the way; below it when that leaves the screen.
            engine::Rect up = r;
            up.y = hit->yMax() + gap;
            if (up.yMax() <= bounds.yMax()) {
                r = up;
                continue;
            }
            engine::Rect down = r;
            down.y = hit->yMin() - gap - r.height;
            if (down.yMin() >= bounds.yMin()) r = down;
            else break;
        }
        if (clear) placed.push_back(r);
        m->PlaceLabel(engine::Vector2(r.x - authored.x, r.y - authored.y + lift - rest.y * scale) / scale,
                      clear ? 1.0f : fadedAlpha);
    }
}

}  // namespace Zelvo::GameUI
