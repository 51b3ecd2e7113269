/*
 * Registers the component that lists the traffic templates and reads its three keys from data.
 * Describe binds each key to a custom reader, and the readers check that a path names an existing
 * file before making a template from it, so a wrong path is reported while the data is read.
 */
#include "game/city/traffic/RoadUsers.h"

#include <filesystem>

#include "engine/data/ComponentRegistry.h"

GLOOPOLIS_COMPONENT(Zelvo::Traffic::RoadUsers, "RoadUsers");

namespace Zelvo::Traffic {
namespace {

engine::Template ReadTemplate(const engine::Json& j, const engine::ReadContext& c) {
    if (!j.is_string() || j.get<std::string>().empty())
        c.Fail(std::string("expected the path of a template, found ") + engine::JsonTypeName(j));
    const std::string resource = j.get<std::string>();
    // With the error code overload, a file check that fails counts as no file instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(engine::DataLoader::ResolveFile(resource), ec))
        c.Fail("no template file '" + resource + "' (looked for " + engine::DataLoader::ResolveFile(resource).string() + ")");
    return engine::Template(resource);
}

std::vector<engine::Template> ReadTemplates(const engine::Json& j, const engine::ReadContext& c) {
    if (!j.is_array()) c.Fail(std::string("expected an array of template paths, found ") + engine::JsonTypeName(j));
    std::vector<engine::Template> out;
    out.reserve(j.size());
    // Each entry gets its own context, so a failure points at the element. Order and repeated
    // entries are kept.
    for (size_t i = 0; i < j.size(); ++i) out.push_back(ReadTemplate(j[i], c.At(i)));
    return out;
}

}  // namespace

void RoadUsers::Describe(engine::FieldSet<RoadUsers>& f) {
    f.Custom("pedestrianRoot", [](RoadUsers& r, const engine::Json& j, const engine::ReadContext& c) {
        r.pedestrianRoot = ReadTemplate(j, c);
    });
    f.Custom("pedestrian", [](RoadUsers& r, const engine::Json& j, const engine::ReadContext& c) {
        r.pedestrian = ReadTemplates(j, c);
    });
    f.Custom("carMoves", [](RoadUsers& r, const engine::Json& j, const engine::ReadContext& c) {
        r.carMoves = ReadTemplates(j, c);
    });
}

}  // namespace Zelvo::Traffic
