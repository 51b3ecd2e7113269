#pragma once
// Off-screen enemy markers. Every bot gets one Marker: over the bot while it is inside a
// central rectangle of the screen, or as an arrow on that rectangle's border pointing at it.
// Markers leave the list when their bot dies and return when it comes back.
//
// Every frame the name labels are laid out on the screen: each stays whole inside the screen
// (with a margin), above its bot's body, and one that would cover a label placed before it
// (nearer the middle first) moves above or below it (over at most three others); one that finds
// no free place, or an arrow's label in the way of another, is faded. Arrows that would lie on
// one another move apart along their edge.
// The player's own slime carries the player mark (a white arrow over it), which labels keep
// clear of too.
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector3.h"
#include "game/battle_ui/TextWidth.h"

namespace engine {
class Camera;
class CanvasGroup;
class Image;
class Text;
class RectTransform;
}  // namespace engine
namespace Zelvo::Avatar {
class Slime;
}

namespace Zelvo::GameUI {

class ScreenProjector;

class Marker final : public engine::Component {
public:
    // ---- scene data
    engine::Image* outsideMarker = nullptr;  // the border arrow, authored pointing down
    engine::Image* insideMarker = nullptr;   // drawn over a visible bot
    engine::Text* levels = nullptr;          // "<level>lvl"
    engine::Text* nick = nullptr;
    // The block of the name and level texts (moved by the layout) and its fading group; both
    // optional.
    engine::RectTransform* label = nullptr;
    engine::CanvasGroup* labelGroup = nullptr;

    // ---- state
    Zelvo::Avatar::Slime* slime = nullptr;
    engine::Event<Marker*> SlimeDied;
    engine::Event<Marker*> SlimeResurected;

    // Binds the marker to its bot: colours, texts and the bot's death, return and level-up.
    void Init(Zelvo::Avatar::Slime& slime);
    // Shows the inside image or the arrow, moves the marker to `position` (screen pixels) and,
    // outside, turns the arrow to `elueAngle` (Euler degrees).
    void UpdatePosition(bool inside, engine::Vector3 position, engine::Vector3 elueAngle);
    // World position of the bot's movement.
    engine::Vector3 SlimePosition() const;
    // World position of the top of the bot's body.
    engine::Vector3 SlimeTop() const;
    // Whether the arrow (not the inside pointer) shows.
    bool Outside() const;

    // The label's texts in the label block's own reference pixels: left/right from the block's
    // centre line, bottom/top from its bottom edge (the texts' widths measured with the font).
    engine::Rect LabelExtent() const;
    // Moves the label block by `offset` reference pixels from where it was authored, at `alpha`.
    void PlaceLabel(engine::Vector2 offset, float alpha);
    engine::Vector2 LabelRest() const { return labelRest; }

    static void Describe(engine::FieldSet<Marker>& f);

private:
    void OnDie(Zelvo::Avatar::Slime&);
    void OnResurect(Zelvo::Avatar::Slime&);
    void OnLevelChange();

    engine::Vector2 labelRest;
    // The texts' drawn widths, measured again only when a text or the screen's scale changes.
    mutable TextWidthCache levelsWidth, nickWidth;
};

// Width of a text's characters in reference pixels, estimated from the bold interface font's
// widest common advance (a little over the real width, never under it for names).
float EstimatedTextWidth(const engine::Text& text);

class EnemyMarkerViewer final : public engine::Component {
public:
    // ---- scene data
    engine::RectTransform* markerParent = nullptr;  // where marker copies are made
    Marker* markerTemplate = nullptr;
    // The inner rectangle, in percent of the camera's pixel width and height.
    float xMin = 10, yMin = 10, width = 80, higth = 80;
    // The camera that maps the bots to the screen; the main camera when none is set.
    engine::Camera* camera = nullptr;
    // The player mark: drawn over the player's slime; optional.
    engine::RectTransform* playerMark = nullptr;
    // Reference pixels kept free at the screen's edges and between labels.
    float edgeMargin = 10;
    float labelGap = 4;
    // Opacity of a label that finds no free place.
    float fadedAlpha = 0.15f;

    // ---- state: the active markers, in order of creation or return
    std::vector<Marker*> markers;
    Zelvo::Avatar::Slime* player = nullptr;

    // A new bot: copy the template, bind it and show it.
    void OnEnemyCreate(Zelvo::Avatar::Slime& enemy);
    // Places every marker (called each frame by the Classic and Deathmatch play screens).
    void LogicUpdate();
    // The player's slime: it carries the player mark from now on.
    void SetPlayer(Zelvo::Avatar::Slime& slime);
    void AddMarker(Marker* marker);
    void RemoveMarker(Marker* marker);

    // The inner rectangle in pixels for a camera image of `pixelSize`.
    engine::Rect InnerRect(engine::Vector2 pixelSize) const;
    // Where a bot's marker goes, all in camera pixels: `p` is the bot's screen point (z the
    // depth), `inner` the inner rectangle. Inside: the point itself. Outside: the point where the
    // ray from the centre towards the (mirrored, when behind) point leaves the rectangle, with the
    // arrow's z angle. False when no edge qualifies (the marker stays as it was).
    struct Placement {
        bool inside = false;
        engine::Vector3 position;
        float angle = 0;  // degrees about z, turning the down-pointing arrow towards the bot
    };
    static bool Place(engine::Vector3 p, const engine::Rect& inner, Placement& out);

    static void Describe(engine::FieldSet<EnemyMarkerViewer>& f);

    // Lays the labels out (see the top of this file). `screen` is the overlay in pixels,
    // `scale` the canvas scale (screen pixels per reference pixel).
    void LayOutLabels(const engine::Camera& cam, const engine::Rect& screen, float scale);

private:
    engine::Camera* Camera() const;
    void PlacePlayerMark(const ScreenProjector& projector, float scale);
    engine::Rect playerMarkRect;
    bool playerMarkShown = false;
    float markTime = 0;
    // The layout's lists, kept between frames so laying out allocates nothing once they have grown.
    std::vector<engine::Rect> placed, arrows;
    std::vector<std::pair<float, Marker*>> order;
};

}  // namespace Zelvo::GameUI
