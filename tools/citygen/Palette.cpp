/*
 * Builds the table of named shader and colour definitions once and hands out read-only references
 * to it, along with a table that groups wall, roof and trim names into building families. The
 * first call to Materials() runs Build(), and later calls return the same vector in the same
 * order. The two tables are linked only by matching name text, so a renamed or added family has to
 * be edited in both.
 */
#include "tools/citygen/Palette.h"

namespace citygen {

namespace {

// Every plain colour goes through here, so a change to the shader name applies to all of them at
// once. Entries needing other keys build their Json directly.
Json Lit(const char* color) { return Json{{"shader", "Standard"}, {"color", color}}; }

std::vector<MaterialFile> Build() {
    std::vector<MaterialFile> m;
    // Entries are appended as they come, with no test for a name already present, so a repeated
    // name would give two entries. The order of the calls below is the order callers see.
    auto add = [&](const std::string& name, Json data) { m.push_back({name, std::move(data)}); };
    // Ground.
    add(mat::kAsphalt, Lit("#5b6270"));
    add(mat::kSidewalk, Lit("#c9ccd3"));
    add(mat::kCurb, Lit("#aeb2bb"));
    add(mat::kGrass, Lit("#7fc46a"));
    add(mat::kGrassDark, Lit("#6fb45c"));
    add(mat::kWater, Lit("#5ab4e8"));
    add(mat::kLaneWhite, Lit("#f4f4ee"));
    add(mat::kLaneYellow, Lit("#f2c94c"));
    add(mat::kDirt, Lit("#c9a97c"));
    add(mat::kPath, Lit("#e3d3b0"));
    add(mat::kPlaza, Lit("#dccfbd"));
    add(mat::kField, Lit("#b9d66f"));
    add(mat::kSoil, Lit("#9a7452"));
    // Buildings: five pastel families, each with a darker roof and a light trim.
    add("building/coral", Lit("#f28b82"));
    add("building/coral_roof", Lit("#b9544c"));
    add("building/coral_trim", Lit("#fbd3cf"));
    add("building/sand", Lit("#fbd38d"));
    add("building/sand_roof", Lit("#c4904a"));
    add("building/sand_trim", Lit("#fdeccb"));
    add("building/mint", Lit("#a8e6cf"));
    add("building/mint_roof", Lit("#5fa68a"));
    add("building/mint_trim", Lit("#dcf5ea"));
    add("building/sky", Lit("#9fc5f8"));
    add("building/sky_roof", Lit("#5a86c0"));
    add("building/sky_trim", Lit("#d9e8fc"));
    add("building/lilac", Lit("#c3aed6"));
    add("building/lilac_roof", Lit("#8a6ea3"));
    add("building/lilac_trim", Lit("#e8def0"));
    add(mat::kWindow, Lit("#4b6584"));
    add(mat::kWindowLit, Lit("#ffe9a8"));
    add(mat::kDoor, Lit("#7a4b2a"));
    add(mat::kConcrete, Lit("#b8bcc4"));
    add(mat::kStone, Lit("#d8d2c4"));
    add(mat::kBrick, Lit("#c8705a"));
    // Plants.
    add(mat::kTrunk, Lit("#8b5a2b"));
    add(mat::kLeaf, Lit("#4caf50"));
    add(mat::kLeafDark, Lit("#2e8540"));
    add(mat::kLeafLight, Lit("#8bc34a"));
    add(mat::kHay, Lit("#e9c46a"));
    add(mat::kCabbage, Lit("#a5d46a"));
    add(mat::kPumpkin, Lit("#f77f00"));
    // Props: saturated accents, so small food reads at a glance.
    add(mat::kRed, Lit("#e63946"));
    add(mat::kYellow, Lit("#ffbe0b"));
    add(mat::kBlue, Lit("#3a86ff"));
    add(mat::kGreen, Lit("#2a9d8f"));
    add(mat::kOrange, Lit("#fb8500"));
    add(mat::kPink, Lit("#ff70a6"));
    add(mat::kPurple, Lit("#9b5de5"));
    add(mat::kWhite, Lit("#f5f5f0"));
    add(mat::kBlack, Lit("#2b2d42"));
    add(mat::kMetal, Lit("#8d99ae"));
    add(mat::kWood, Lit("#b07940"));
    add(mat::kWoodDark, Lit("#7c5230"));
    // Food as the camera's food clipping sees it: the normal look and the see-through one.
    add("food", Lit("#f2e6d0"));
    // The only entry that sets a renderQueue, which is why it cannot use Lit().
    add("food_seethrough", Json{{"shader", "SeeThrough"}, {"color", "#ffffff59"}, {"renderQueue", "Transparent"}});
    // The slime body (the avatar templates set their own colour on a copy).
    add("slime_body", Json{{"shader", "Slime"},
                           {"color", "#7ed957"},
                           {"props", Json{{"_SlimeColor", "#7ed957"}, {"_RimColor", "#ffffff"}, {"_Flatten", 0}}}});
    return m;
}

}  // namespace

// The pointers refer to string literals, so they stay valid for the whole run, as does the
// returned reference.
const std::vector<Family>& Families() {
    static const std::vector<Family> f = {
        {"coral", "building/coral", "building/coral_roof", "building/coral_trim"},
        {"sand", "building/sand", "building/sand_roof", "building/sand_trim"},
        {"mint", "building/mint", "building/mint_roof", "building/mint_trim"},
        {"sky", "building/sky", "building/sky_roof", "building/sky_trim"},
        {"lilac", "building/lilac", "building/lilac_roof", "building/lilac_trim"},
    };
    return f;
}

const std::vector<MaterialFile>& Materials() {
    // Filling the vector on first use, not at program start, lets the name constants in the
    // header, which are themselves built at run time, be ready when the first call comes after
    // start-up.
    static const std::vector<MaterialFile> m = Build();
    return m;
}

}  // namespace citygen
