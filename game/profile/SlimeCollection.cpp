/*
 * Turns a collection document into a checked, read-only SlimeCollection and builds or names
 * avatars from its entries. A scene field holding a path goes through FieldIO to Load, which gets
 * the document from the data loader and hands it to FromJson; the data validator calls FromJson
 * directly. FromJson throws engine::DataError at the first rule an entry breaks, so a collection
 * that comes back has unique ids of 0 or more, and the lookups by id can stop at the first match.
 * Load shares one const object between its callers until the document behind it changes.
 */
#include "game/profile/SlimeCollection.h"
#include "engine/data/Fields.h"

#include <algorithm>
#include <map>
#include <set>

#include "engine/core/Random.h"

const std::vector<std::pair<const char*, CostType>>* engine::EnumNames<CostType>::Get() {
    // Besides naming the values, this table is the list of cost types FromJson accepts: a new
    // CostType without a row here is refused there as unknown. It is static because callers keep a
    // pointer to it.
    static const std::vector<std::pair<const char*, CostType>> names = {
        {"none", CostType::none},
        {"FirstPlace", CostType::FirstPlace},
        {"PassedLevel", CostType::PassedLevel},
        {"DistanceTraveled", CostType::DistanceTraveled},
        {"EatBuilding", CostType::EatBuilding},
        {"EatEnemyAtOnce", CostType::EatEnemyAtOnce},
        {"Currency", CostType::Currency},
        {"Reward", CostType::Reward},
    };
    return &names;
}

void AvatarAndCost::Describe(engine::FieldSet<AvatarAndCost>& f) {
    // A custom reader, as the stored value is a path string while the field is a template. The
    // type is tested before the string is taken, and an empty path is reported here instead of
    // becoming a template that names nothing.
    f.Custom("slime", [](AvatarAndCost& a, const engine::Json& j, const engine::ReadContext& c) {
        if (!j.is_string() || j.get<std::string>().empty())
            c.Fail(std::string("expected the path of an avatar template, found ") + engine::JsonTypeName(j));
        a.slime = engine::Template(j.get<std::string>());
    });
    f.Field("cost", &AvatarAndCost::cost);
    f.Field("value", &AvatarAndCost::value);
    f.Field("availableByEvent", &AvatarAndCost::availableByEvent);
    // FromJson looks for this key by its exact spelling and puts it in its error paths, so a
    // rename has to be made in both places.
    f.Field("AvatarID", &AvatarAndCost::AvatarID);
}

int SlimeCollection::FirstID() const {
    // The start value doubles as the answer for an empty list. Ids need not be sorted: 12, 3, 7
    // gives 3.
    int first = 99999;
    for (const AvatarAndCost& a : avatarAndCosts) first = std::min(first, static_cast<int>(a.AvatarID));
    return first;
}

engine::GameObject* SlimeCollection::CreateRandomSlime() const {
    // An empty collection has no valid index to draw. The draw looks at neither cost nor
    // availableByEvent, so event avatars can come up too.
    if (avatarAndCosts.empty()) return nullptr;
    const int index = engine::Random::Range(0, SkinsAmount());
    return avatarAndCosts[static_cast<size_t>(index)].slime.Instantiate();
}

std::vector<engine::GameObject*> SlimeCollection::CreateAllSlimes() const {
    std::vector<engine::GameObject*> out;
    // One instance per entry, in the entries' order, so out[i] belongs to avatarAndCosts[i].
    out.reserve(avatarAndCosts.size());
    for (const AvatarAndCost& a : avatarAndCosts) out.push_back(a.slime.Instantiate());
    return out;
}

engine::GameObject* SlimeCollection::CreateSlimeWithID(int id) const {
    for (const AvatarAndCost& a : avatarAndCosts)
        if (a.AvatarID == id) return a.slime.Instantiate();
    return nullptr;
}

// Takes the name from the template document itself, without building an avatar. A root named
// "Slime_Red_Fox" gives "Fox", since only the part after the last underscore counts.
std::string SlimeCollection::SkinName(int id) const {
    for (const AvatarAndCost& a : avatarAndCosts) {
        if (a.AvatarID != id) continue;
        std::string name;
        // A template that cannot be read must not break a mere name lookup: the DataError is
        // swallowed, `name` stays empty and the file name is used below.
        try {
            auto doc = engine::DataLoader::LoadDocument(a.slime.Resource());
            if (auto n = doc->find("name"); n != doc->end() && n->is_string()) name = n->get<std::string>();
        } catch (const engine::DataError&) {
        }
        // A template without a readable name is known by its file name.
        if (name.empty()) {
            // For a resource "avatars/Slime_Fox" this leaves "Slime_Fox", which the underscore
            // rule below shortens to "Fox". A path without a slash is used whole.
            name = a.slime.Resource();
            if (const size_t slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
        }
        const size_t underscore = name.find_last_of('_');
        return underscore == std::string::npos ? name : name.substr(underscore + 1);
    }
    return "unexisted";
}

namespace {
// The root object's name of a template document: its own "name", else that of the template it
// builds on. Empty when neither names it (or the chain loops).
std::string RootName(const std::string& resource) {
    std::string at = resource;
    // The bound ends a chain that loops: A built on B built on A is given up after 16 documents. A
    // longer chain counts as unnamed even if its 17th document has a name.
    for (int depth = 0; depth < 16; ++depth) {
        auto doc = engine::DataLoader::LoadDocument(at);
        if (doc->is_object() && doc->contains("name") && (*doc)["name"].is_string())
            return (*doc)["name"].get<std::string>();
        // Reached when the document has no string "name"; without a string "template" either,
        // there is nowhere further to look.
        if (!doc->is_object() || !doc->contains("template") || !(*doc)["template"].is_string()) return "";
        at = (*doc)["template"].get<std::string>();
    }
    return "";
}

void CheckTemplate(const std::string& resource, const std::string& file, const std::string& at) {
    std::string name;
    try {
        name = RootName(resource);
    } catch (const engine::DataError& e) {
        // Rethrown with the collection's file and entry, so the message points to the line of the
        // collection to correct; the template's own problem is kept at its end.
        throw engine::DataError(file, at, "avatar template '" + resource + "' cannot be read: " + e.what());
    }
    // Both sides of the last underscore must hold text: "Slime_Fox" passes, while "Slime", "_Fox"
    // and "Slime_" are refused. An empty name from RootName has no underscore and fails here too.
    const size_t underscore = name.rfind('_');
    if (underscore == std::string::npos || underscore == 0 || underscore + 1 == name.size())
        throw engine::DataError(file, at,
                                "avatar template '" + resource + "' must name its root <prefix>_<skin>, found '" +
                                    name + "'");
}
}  // namespace

SlimeCollection SlimeCollection::FromJson(const engine::Json& document, const std::string& file) {
    engine::ReadContext ctx;
    ctx.file = file;
    SlimeCollection collection;
    engine::ReadStruct(document, collection, ctx);
    // Must come before the loop, which indexes the document by this key; on a const document that
    // needs the key to exist.
    if (!document.contains("avatarAndCosts")) throw engine::DataError(file, "/", "missing \"avatarAndCosts\"");
    std::set<int32_t> ids;
    bool anyFree = false;
    for (size_t i = 0; i < collection.avatarAndCosts.size(); ++i) {
        const AvatarAndCost& a = collection.avatarAndCosts[i];
        const std::string at = "/avatarAndCosts/" + std::to_string(i);
        // The raw entry is kept beside the parsed one because only it can tell a missing key from
        // a value that was written.
        const auto& item = document["avatarAndCosts"][i];
        if (!a.slime) throw engine::DataError(file, at + "/slime", "missing the avatar template");
        // Without this test a forgotten id would show up as the default -1 and be reported as
        // negative, which hides the real mistake.
        if (!item.contains("AvatarID")) throw engine::DataError(file, at + "/AvatarID", "missing the avatar id");
        if (a.AvatarID < 0) throw engine::DataError(file, at + "/AvatarID", "avatar ids are 0 or more");
        // insert reports false in `second` when the id is already in the set, so the later of two
        // equal ids is the one named in the error.
        if (!ids.insert(a.AvatarID).second)
            throw engine::DataError(file, at + "/AvatarID", "avatar id " + std::to_string(a.AvatarID) + " is used twice");
        // Catches numbers outside the enum, such as the unused 7, that no name stands for.
        const auto* names = engine::EnumNames<CostType>::Get();
        if (std::none_of(names->begin(), names->end(), [&](const auto& n) { return n.second == a.cost; }))
            throw engine::DataError(file, at + "/cost", "unknown cost type " + std::to_string(static_cast<int>(a.cost)));
        if (a.cost == CostType::none) {
            // Only an entry that is both free and browsable counts. A free avatar with
            // availableByEvent set does not, as it is not shown until owned.
            anyFree = anyFree || !a.availableByEvent;
            if (a.value != 0) throw engine::DataError(file, at + "/value", "an avatar owned from the start has no value");
        } else if (a.value <= 0) {
            throw engine::DataError(file, at + "/value", "the threshold, price or ad count must be positive");
        }
    }
    // An empty collection passes: there is nothing to browse, and CreateRandomSlime and FirstID
    // have answers for it.
    if (!collection.avatarAndCosts.empty() && !anyFree)
        throw engine::DataError(file, "/avatarAndCosts", "at least one browsable avatar must be owned from the start");
    // Last, as it reads other files: every template exists and names its root "<prefix>_<skin>".
    for (size_t i = 0; i < collection.avatarAndCosts.size(); ++i)
        CheckTemplate(collection.avatarAndCosts[i].slime.Resource(), file,
                      "/avatarAndCosts/" + std::to_string(i) + "/slime");
    return collection;
}

std::shared_ptr<const SlimeCollection> SlimeCollection::Load(const std::string& resource) {
    static std::map<std::string, std::pair<std::shared_ptr<const engine::Json>, std::shared_ptr<const SlimeCollection>>>
        cache;
    std::string file;
    auto doc = engine::DataLoader::LoadDocument(resource, &file);
    // Keyed by the file the loader found, so two resource names that lead to the same file share
    // one collection.
    auto& slot = cache[file];
    // A different document pointer means the file was loaded anew, so the collection is rebuilt.
    // Holding the document in the slot keeps its address from being reused by another one. If
    // FromJson throws, the slot is left as it was and the next call tries again; earlier callers
    // keep the collection they hold.
    if (slot.first != doc || !slot.second) slot = {doc, std::make_shared<const SlimeCollection>(FromJson(*doc, file))};
    return slot.second;
}

void engine::FieldIO<std::shared_ptr<const SlimeCollection>>::Read(const Json& j,
                                                                   std::shared_ptr<const SlimeCollection>& v,
                                                                   const ReadContext& c) {
    if (!j.is_string()) c.Fail(std::string("expected the path of an avatar collection, found ") + JsonTypeName(j));
    v = SlimeCollection::Load(j.get<std::string>());
}

// ---- field descriptions

void SlimeCollection::Describe(engine::FieldSet<SlimeCollection>& f) {
    // FromJson tests for this same key by hand, as an absent key would otherwise look like an
    // empty list.
    f.Field("avatarAndCosts", &SlimeCollection::avatarAndCosts);
}
