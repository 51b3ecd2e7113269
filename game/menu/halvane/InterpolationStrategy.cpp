/*
 * Builds easing strategies from JSON and lets data fields refer to them. A field that holds an
 * object is parsed on the spot by FromJson, while a string goes through Load, which parses the
 * asset once and then shares the same const instance from a cache. Errors carry the file and the
 * JSON path of the faulty key.
 */
#include "game/menu/halvane/InterpolationStrategy.h"
#include "engine/data/Fields.h"

#include <map>

#include "engine/data/DataError.h"
#include "engine/data/SceneLoader.h"

namespace Halvane {

namespace {

engine::AnimationCurve ReadCurve(const engine::Json& j, const char* key, const engine::ReadContext& c) {
    if (!j.contains(key)) c.At(key).Fail(std::string("missing curve '") + key + "'");
    engine::AnimationCurve curve;
    engine::FieldIO<engine::AnimationCurve>::Read(j.at(key), curve, c.At(key));
    return curve;
}

// Refuses keys the chosen type does not use, so a misspelt "revcurve" or a "curve" given to a
// Linear strategy is reported at its own path instead of being ignored.
void CheckKeys(const engine::Json& j, std::initializer_list<const char*> allowed, const engine::ReadContext& c) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* a : allowed) known = known || it.key() == a;
        if (!known) c.At(it.key()).Fail("unknown field '" + it.key() + "' of this strategy");
    }
}

}  // namespace

std::shared_ptr<const InterpolationStrategy> InterpolationStrategy::FromJson(const engine::Json& j,
                                                                             const engine::ReadContext& c) {
    // Also applies to asset files: a document that is only a string is refused, so one asset
    // cannot point to another.
    if (!j.is_object()) c.Fail(std::string("expected a strategy object, found ") + engine::JsonTypeName(j));
    if (!j.contains("type") || !j.at("type").is_string())
        c.At("type").Fail("a strategy needs \"type\": \"Linear\", \"MonoCurve\" or \"Curve\"");
    const std::string type = j.at("type").get<std::string>();
    if (type == "Linear") {
        CheckKeys(j, {"type"}, c);
        return std::make_shared<LinearStrategy>();
    }
    if (type == "MonoCurve") {
        CheckKeys(j, {"type", "curve"}, c);
        auto s = std::make_shared<MonoCurveStrategy>();
        s->curve = ReadCurve(j, "curve", c);
        return s;
    }
    if (type == "Curve") {
        CheckKeys(j, {"type", "curve", "revCurve"}, c);
        auto s = std::make_shared<CurveStrategy>();
        s->curve = ReadCurve(j, "curve", c);
        s->revCurve = ReadCurve(j, "revCurve", c);
        return s;
    }
    // Fail has to throw, as nothing is returned after it.
    c.At("type").Fail("unknown strategy type '" + type + "' (Linear, MonoCurve, Curve)");
}

std::shared_ptr<const InterpolationStrategy> InterpolationStrategy::Load(const std::string& resource) {
    static std::map<std::string, std::shared_ptr<const InterpolationStrategy>> cache;
    if (auto it = cache.find(resource); it != cache.end()) return it->second;
    std::string file;
    std::shared_ptr<const engine::Json> document = engine::DataLoader::LoadDocument(resource, &file);
    if (!document) throw engine::DataError(resource, "", "strategy asset not found");
    engine::ReadContext c;
    c.file = file.empty() ? resource : file;
    auto strategy = FromJson(*document, c);
    // Stored only after parsing has succeeded, so a missing or bad asset is tried again on the
    // next request. The key is the resource path as written.
    cache[resource] = strategy;
    return strategy;
}

}  // namespace Halvane

namespace engine {

void FieldIO<std::shared_ptr<const Halvane::InterpolationStrategy>>::Read(
    const Json& j, std::shared_ptr<const Halvane::InterpolationStrategy>& v, const ReadContext& c) {
    // An explicit null clears the field, leaving it without a strategy.
    if (j.is_null()) {
        v.reset();
        return;
    }
    if (j.is_string()) {
        try {
            v = Halvane::InterpolationStrategy::Load(j.get<std::string>());
        } catch (const DataError& e) {
            // Reported again through the context of the referring field, so the message names both
            // the place that uses the asset and what is wrong inside it.
            c.Fail(std::string("bad strategy asset: ") + e.what());
        }
        return;
    }
    v = Halvane::InterpolationStrategy::FromJson(j, c);
}

}  // namespace engine
