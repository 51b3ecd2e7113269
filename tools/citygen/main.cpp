// gloopolis-citygen: writes the cities of the three scenes as ordinary data.
//
//   gloopolis-citygen --out DATA_DIR [--levels FILE] [--report] [--trace CITY]
//
// Writes, under DATA_DIR: scenes/NewYork.json, scenes/Village.json, scenes/MainMenu.json (their
// city roots and the settings the generator owns), templates/props/** (the food templates) and
// materials/** (the shared materials); files it no longer makes are removed from those two
// folders. A scene that already exists keeps every root object and setting the generator does
// not own, so others can add their objects beside the city. The output depends only on the
// level table (default DATA_DIR/tables/SlimeProgressPlayer.json): the same table gives the same
// bytes. --report prints the sizes, the size ladder and the eating-time estimate (see EatSim.h)
// from every slime start; --trace CITY adds, for the first start of that city, the run second by
// second and what was left when 90 % was eaten.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tools/citygen/Catalog.h"
#include "tools/citygen/Cities.h"
#include "tools/citygen/EatSim.h"
#include "tools/citygen/Ladder.h"
#include "tools/citygen/Palette.h"
#include "tools/citygen/Schema.h"

namespace fs = std::filesystem;
using namespace citygen;

namespace {

void WriteFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    if (!out) throw std::runtime_error(file.string() + ": cannot write");
    out << text;
    if (!out) throw std::runtime_error(file.string() + ": write failed");
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The scene file: the generator's roots and settings replaced, everything else kept in place.
Json MergeScene(const fs::path& file, const CityOutput& city) {
    Json scene;
    const bool fresh = !fs::exists(file);
    if (!fresh) {
        try {
            scene = Json::parse(ReadFile(file));
        } catch (const Json::exception& e) {
            throw std::runtime_error(file.string() + ": not valid JSON, not overwriting it: " + e.what());
        }
        if (!scene.is_object()) throw std::runtime_error(file.string() + ": not a scene object, not overwriting it");
    }
    Json out;
    out[schema::kSceneName] = city.sceneName;
    Json settings = fresh || !scene.contains(schema::kSceneSettings) ? Json::object() : scene[schema::kSceneSettings];
    settings[schema::kSettingsNavigation] = city.navigation;
    settings[schema::kSettingsRender] = city.render;
    out[schema::kSceneSettings] = settings;
    Json objects = Json::array();
    bool placed = false;
    if (!fresh && scene.contains(schema::kSceneObjects)) {
        for (const Json& o : scene[schema::kSceneObjects]) {
            if (o.is_object() && o.value(schema::kName, "") == city.rootName) {
                if (!placed) objects.push_back(city.root);
                placed = true;
                continue;
            }
            objects.push_back(o);
        }
    }
    if (!placed) objects.insert(objects.begin(), city.root);
    if (fresh)
        for (const Json& seed : city.seedRoots) objects.push_back(seed);
    out[schema::kSceneObjects] = objects;
    // Keys of the scene other than these three are not the generator's: keep them too.
    if (!fresh)
        for (auto it = scene.begin(); it != scene.end(); ++it)
            if (!out.contains(it.key())) out[it.key()] = it.value();
    return out;
}

// Removes .json files under `dir` that are not in `keep` (the generator owns the folder).
void RemoveStale(const fs::path& dir, const std::set<fs::path>& keep) {
    if (!fs::exists(dir)) return;
    std::vector<fs::path> stale;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file() && it->path().extension() == ".json" && !keep.count(it->path().lexically_normal()))
            stale.push_back(it->path());
    for (const fs::path& p : stale) fs::remove(p);
}

void Report(const CityOutput& city, const LevelTable& levels, const std::string& trace) {
    std::printf("%s", city.summary.c_str());
    double all = 0;
    for (const sim::Food& f : city.foods) all += f.points;
    std::printf("  points in the city: %.0f (level %d needs %.0f in total)\n", all, levels.Rows(),
                levels.PointsTo(levels.Rows()));
    std::printf("%s", LadderReport(levels, city.foods).c_str());
    std::vector<sim::Level> table;
    for (int i = 0; i < levels.Rows(); ++i)
        table.push_back({levels.size[static_cast<size_t>(i)], levels.needed[static_cast<size_t>(i)]});
    double worst = 0, sum = 0;
    int n = 0;
    for (size_t i = 0; i < city.slimeSpawns.size(); ++i) {
        sim::Params params;
        const bool tracing = i == 0 && city.sceneName == trace;
        if (tracing)
            params.trace = [](double t, double x, double z, int level, double eaten) {
                std::printf("    t=%5.0f at (%6.1f, %6.1f) level %2d eaten %6.0f\n", t, x, z, level, eaten);
            };
        sim::Result r =
            sim::Simulate(city.foods, table, city.slimeSpawns[i].x, city.slimeSpawns[i].z, params, &city.traffic);
        auto at = [&](int level) {
            return level < static_cast<int>(r.levelReachedAt.size()) ? r.levelReachedAt[static_cast<size_t>(level)]
                                                                     : -1;
        };
        std::printf(
            "  start %zu (%.0f, %.0f): %s in %.1f s (%.1f %%, level %d); level 5/10/15 at %.0f/%.0f/%.0f s; "
            "50/80/90/95/99+ %% at %.0f/%.0f/%.0f/%.0f/%.0f s\n",
            i, city.slimeSpawns[i].x, city.slimeSpawns[i].z,
            r.finished ? "all eaten" : (r.stuck ? "STUCK" : "time out"), r.time, r.eatenShare * 100, r.level, at(5),
            at(10), at(15), r.shareAt[0], r.shareAt[1], r.shareAt[2], r.shareAt[3], r.ceilFullAt);
        if (tracing) {
            std::map<std::string, std::pair<int, double>> left;
            for (int fi : r.leftAt90) {
                const sim::Food& f = city.foods[static_cast<size_t>(fi)];
                char key[64];
                std::snprintf(key, sizeof key, "size %.2f x %.0f pts", f.eatenSize, f.points);
                left[key].first++;
                left[key].second += f.points;
            }
            for (auto& [k, v] : left)
                std::printf("    left at 90 %%: %s: %d (%.0f points)\n", k.c_str(), v.first, v.second);
        }
        worst = std::max(worst, r.finished ? r.time : 1e9);
        sum += r.time;
        ++n;
    }
    if (n) std::printf("  estimate: mean %.1f s, worst %.1f s\n", sum / n, worst);
}

int Usage() {
    std::fprintf(stderr, "usage: gloopolis-citygen --out DATA_DIR [--levels FILE] [--report] [--trace CITY]\n");
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path out, levelsFile;
    bool report = false;
    std::string trace;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (a == "--levels" && i + 1 < argc)
            levelsFile = argv[++i];
        else if (a == "--report")
            report = true;
        else if (a == "--trace" && i + 1 < argc)
            trace = argv[++i], report = true;
        else
            return Usage();
    }
    if (out.empty()) return Usage();
    if (levelsFile.empty()) levelsFile = out / "tables" / "SlimeProgressPlayer.json";
    try {
        const LevelTable levels = LevelTable::Load(levelsFile.string());
        Catalog catalog(levels);
        std::vector<CityOutput> cities;
        cities.push_back(BuildNewYork(catalog));
        cities.push_back(BuildVillage(catalog));
        cities.push_back(BuildMainMenu(catalog));

        std::set<fs::path> materialFiles, templateFiles;
        for (const MaterialFile& m : Materials()) {
            fs::path f = (out / schema::kMaterialsDir / (m.name + ".json")).lexically_normal();
            WriteFile(f, Print(m.data));
            materialFiles.insert(f);
        }
        for (const FoodTemplate* t : catalog.All()) {
            fs::path f = (out / (t->path + ".json")).lexically_normal();
            WriteFile(f, Print(t->ToJson()));
            templateFiles.insert(f);
        }
        RemoveStale(out / schema::kMaterialsDir, materialFiles);
        RemoveStale(out / schema::kPropsTemplateDir, templateFiles);
        for (const CityOutput& c : cities) {
            fs::path f = out / "scenes" / (c.sceneName + ".json");
            WriteFile(f, Print(MergeScene(f, c)));
        }
        if (report)
            for (const CityOutput& c : cities)
                if (!c.foods.empty()) Report(c, levels, trace);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gloopolis-citygen: %s\n", e.what());
        return 1;
    }
    return 0;
}
