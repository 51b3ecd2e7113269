#include "game/battle_ui/EnemyMarkerViewer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/avatar/Slime.h"
#include "game/battle_ui/ScreenSpace.h"
#include "game/common/Loc.h"

GLOOPOLIS_COMPONENT(Zelvo::GameUI::Marker, "Marker");
GLOOPOLIS_COMPONENT(Zelvo::GameUI::EnemyMarkerViewer, "EnemyMarkerViewer");

namespace Zelvo::GameUI {

using Zelvo::Avatar::Slime;

// ---- Marker

void Marker::Describe(engine::FieldSet<Marker>& f) {
    f.Field("outsideMarker", &Marker::outsideMarker);
    f.Field("insideMarker", &Marker::insideMarker);
    f.Field("levels", &Marker::levels);
    f.Field("nick", &Marker::nick);
}

void Marker::Require() const {
    if (!outsideMarker) throw std::logic_error(gameObject().Path() + ": outsideMarker is not set");
    if (!insideMarker) throw std::logic_error(gameObject().Path() + ": insideMarker is not set");
    if (!levels) throw std::logic_error(gameObject().Path() + ": levels is not set");
    if (!nick) throw std::logic_error(gameObject().Path() + ": nick is not set");
}

void Marker::Init(Slime& bot) {
    Require();
    slime = &bot;
    outsideMarker->color = bot.color;
    levels->color = bot.color;
    insideMarker->color = bot.color;
    nick->color = bot.color;
    levels->text = Loc::FormattedText("LEVEL_SHORT", {bot.Level});
    nick->text = bot.Nickname;
    bot.Died.Add(this, &Marker::OnDie);
    bot.Resurected.Add(this, &Marker::OnResurect);
    bot.LevelChanged.Add(this, &Marker::OnLevelChange);
}

void Marker::OnDie(Slime&) {
    outsideMarker->gameObject().SetActive(false);
    insideMarker->gameObject().SetActive(false);
    SlimeDied.Raise(this);
}

void Marker::OnResurect(Slime&) {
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

engine::Vector3 Marker::SlimePosition() const { return slime ? slime->position() : engine::Vector3::zero(); }

// ---- EnemyMarkerViewer

void EnemyMarkerViewer::Describe(engine::FieldSet<EnemyMarkerViewer>& f) {
    f.Field("markerParent", &EnemyMarkerViewer::markerParent);
    f.Field("markerTemplate", &EnemyMarkerViewer::markerTemplate);
    f.Field("xMin", &EnemyMarkerViewer::xMin);
    f.Field("yMin", &EnemyMarkerViewer::yMin);
    f.Field("width", &EnemyMarkerViewer::width);
    f.Field("higth", &EnemyMarkerViewer::higth);
    f.Field("camera", &EnemyMarkerViewer::camera);
}

engine::Camera* EnemyMarkerViewer::Camera() const { return camera ? camera : engine::Camera::main(); }

void EnemyMarkerViewer::OnEnemyCreate(Slime& enemy) {
    if (!markerTemplate) throw std::logic_error(gameObject().Path() + ": markerTemplate is not set");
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
    std::erase(markers, marker);
}

engine::Rect EnemyMarkerViewer::InnerRect(engine::Vector2 pixelSize) const {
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
    const engine::Vector2 d = distance > 1e-5f ? toQ / distance : engine::Vector2(0, 0);
    const float h = std::sqrt(r.width * r.width + r.height * r.height) * 0.5f;
    // The edge lines in the order top, bottom, left, right: (is horizontal, coordinate).
    const struct {
        bool horizontal;
        float at;
    } edges[4] = {{true, r.yMax()}, {true, r.yMin()}, {false, r.xMin()}, {false, r.xMax()}};
    for (const auto& e : edges) {
        const float along = e.horizontal ? d.y : d.x;
        if (along == 0) continue;
        const float t = ((e.horizontal ? e.at - c.y : e.at - c.x)) / along;
        if (!(t > 0 && t < h)) continue;
        out.inside = false;
        out.position = engine::Vector3(c.x + d.x * t, c.y + d.y * t, 0);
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
    const engine::Rect inner =
        InnerRect(engine::Vector2(static_cast<float>(cam->pixelWidth()), static_cast<float>(cam->pixelHeight())));
    for (size_t i = 0; i < markers.size(); ++i) {
        Marker* marker = markers[i];
        Placement placement;
        if (!Place(cam->WorldToScreenPoint(marker->SlimePosition()), inner, placement)) continue;
        marker->UpdatePosition(placement.inside, CameraToOverlay(*cam, placement.position),
                               engine::Vector3(0, 0, placement.angle));
    }
}

}  // namespace Zelvo::GameUI
