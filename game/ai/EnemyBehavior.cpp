/*
 * Loads the bots' personalities from JSON and rejects bad ones before a battle can use them. The
 * registered validator, Load with a resource path, and a scene field holding either the object
 * itself or such a path all end in FromJson, which reads both lists first and checks them
 * afterwards. The first bad weight found stops the load with an exception.
 */
#include "game/ai/EnemyBehavior.h"
#include "engine/data/Fields.h"

#include <cmath>

#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"

namespace Zelvo::Avatar::AI {

namespace {
void CheckList(const std::vector<AIBehavior>& list, const std::string& file, const std::string& key) {
    for (size_t i = 0; i < list.size(); ++i) {
        const AIBehavior& b = list[i];
        const std::pair<const char*, float> weights[] = {
            {"angree", b.angree}, {"hunger", b.hunger}, {"curiosity", b.curiosity}};
        // The isfinite test is needed because `w < 0` is false for NaN. A negative hunger in the
        // third classic record is reported at /classic/2/hunger.
        for (const auto& [name, w] : weights)
            if (!std::isfinite(w) || w < 0)
                throw engine::DataError(file, "/" + key + "/" + std::to_string(i) + "/" + name,
                                        "a behaviour weight must be a finite number of at least 0");
    }
}
// Only the exception matters to the validator; the parsed result is dropped.
const bool registered = engine::RegisterValidator("tables/EnemyBehavior", [](const std::string& file, const engine::Json& doc) {
    (void)EnemyBehavior::FromJson(doc, file);
});
}  // namespace

std::shared_ptr<EnemyBehavior> EnemyBehavior::FromJson(const engine::Json& document, const std::string& file) {
    engine::ReadContext ctx;
    ctx.file = file;
    auto result = std::make_shared<EnemyBehavior>();
    engine::ReadStruct(document, *result, ctx);
    CheckList(result->classic, file, "classic");
    CheckList(result->deathmatch, file, "deathmatch");
    // Every battle with bots deals from the classic list, so an empty one would only fail once
    // the first bot is made.
    if (result->classic.empty())
        throw engine::DataError(file, "/classic", "the classic list needs at least one behaviour");
    return result;
}

std::shared_ptr<EnemyBehavior> EnemyBehavior::Load(const std::string& resource) {
    std::string file;
    auto doc = engine::DataLoader::LoadDocument(resource, &file);
    return FromJson(*doc, file);
}

}  // namespace Zelvo::Avatar::AI

void engine::FieldIO<std::shared_ptr<Zelvo::Avatar::AI::EnemyBehavior>>::Read(
    const Json& j, std::shared_ptr<Zelvo::Avatar::AI::EnemyBehavior>& v, const ReadContext& c) {
    using Zelvo::Avatar::AI::EnemyBehavior;
    if (j.is_object()) {
        v = EnemyBehavior::FromJson(j, c.file);
        return;
    }
    if (!j.is_string()) c.Fail(std::string("expected the path of a behaviour file, found ") + JsonTypeName(j));
    try {
        v = EnemyBehavior::Load(j.get<std::string>());
    } catch (const DataError&) {
        // A DataError from FromJson already names the behaviour file and the spot in it, so it
        // passes on unchanged; other failures are reported through the context of the field that
        // holds the path.
        throw;
    } catch (const std::exception& e) {
        c.Fail("cannot load behaviours '" + j.get<std::string>() + "': " + e.what());
    }
}

// ---- field descriptions

void Zelvo::Avatar::AI::EnemyBehavior::Describe(engine::FieldSet<EnemyBehavior>& f) {
    f.Field("deathmatch", &EnemyBehavior::deathmatch);
    f.Field("classic", &EnemyBehavior::classic);
}
