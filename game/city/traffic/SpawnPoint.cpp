/*
 * Registers the spawn point component and reads its type from data by the names "Human" and "Car".
 */
#include "game/city/traffic/SpawnPoint.h"

#include "engine/data/ComponentRegistry.h"

GLOOPOLIS_COMPONENT(Zelvo::Traffic::SpawnPoint, "SpawnPoint");

const std::vector<std::pair<const char*, Zelvo::Traffic::SpawnPoint::SpawnType>>*
engine::EnumNames<Zelvo::Traffic::SpawnPoint::SpawnType>::Get() {
    using T = Zelvo::Traffic::SpawnPoint::SpawnType;
    // Static, so the returned pointer stays valid after the call.
    static const std::vector<std::pair<const char*, T>> names = {{"Human", T::Human}, {"Car", T::Car}};
    return &names;
}

void Zelvo::Traffic::SpawnPoint::Describe(engine::FieldSet<SpawnPoint>& f) { f.Field("spawnType", &SpawnPoint::type); }
