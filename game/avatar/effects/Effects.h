#pragma once
// The slime's particles: a trail in its colour, a burst of stars on every level-up and a splash
// of droplets on death. The splash leaves the slime's tree when it dies, so it keeps playing
// while the slime's objects are inactive, and comes back under this object on resurrection.
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "game/avatar/AvatarComponent.h"

namespace engine {
class Material;
class ParticleSystem;
class ParticleSystemRenderer;
}  // namespace engine

namespace Zelvo::Avatar {

class Move;

class Effects : public AvatarComponent {
public:
    // ---- scene data
    engine::ParticleSystem* slimeTrail = nullptr;
    engine::ParticleSystem* levelUp = nullptr;
    engine::Ref<engine::ParticleSystem> die;  // outlives the slime's tree while detached
    std::shared_ptr<engine::Material> trailMaterial;

    Zelvo::Avatar::Move* move = nullptr;

    void OnInitialized() override;
    // Trail tint: its start colour, and a fresh copy of trailMaterial in that colour (keeping the
    // material's alpha) on its renderer; then the trail starts.
    void SetColor(const engine::Color& color);
    void PlayLevelUp();
    void PlayDie(Slime& slime);
    void Resurect(Slime& slime);

    void OnDestroy() override;

    static void Describe(engine::FieldSet<Effects>& f);

private:
    std::shared_ptr<engine::Material> Tinted(const engine::Color& color) const;

    std::vector<engine::Ref<engine::ParticleSystemRenderer>> dieRenderers;
    std::vector<std::shared_ptr<engine::Material>> dieTints;  // one per renderer, recoloured at each death
    engine::Vector3 dieLocalScale = engine::Vector3::one();
    engine::Quaternion dieLocalRotation = engine::Quaternion::identity();
};

}  // namespace Zelvo::Avatar
