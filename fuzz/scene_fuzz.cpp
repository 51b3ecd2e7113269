// Fuzz target: the scene and template loader, with every component of the game registered.
// Any text is loaded as a scene file and as a template into a fresh engine (also as the data
// template "fuzz/input" of a data folder that holds the game's data, so an input can name
// itself, directly or from a child: a template cycle), and a loaded scene runs two frames (Awake, OnEnable, Start, Update of whatever it built). Bad data must end in a
// DataError (file, place, what is wrong) or, for broken references, a std::logic_error; any other
// exception, a crash or a sanitizer report is a finding.
#include <filesystem>
#include <string>

#include "engine/core/Engine.h"
#include "engine/data/DataError.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "engine/navigation/NavMesh.h"
#include "fuzz/FuzzSupport.h"

namespace {
template <class F>
void Expecting(F&& f) {
    try {
        f();
    } catch (const engine::DataError&) {
    } catch (const std::logic_error&) {
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool setUp = [] {
        fuzz::QuietLogs();
        engine::LoadProjectSettings(engine::Resources::Root());
        return true;
    }();
    (void)setUp;
    // The loader caches documents by file; this input replaces the last one under the same name.
    engine::DataLoader::ClearCache();
    engine::NavMeshModule::ClearCache();
    const std::string file = fuzz::WriteScratch("input.json", data, size).string();
    // A data folder of the game's data plus the input as fuzz/input.json.
    static const std::filesystem::path dataRoot = [] {
        const std::filesystem::path root = fuzz::ScratchDir() / "data";
        std::filesystem::create_directories(root);
        for (const auto& entry : std::filesystem::directory_iterator(engine::Resources::Root()))
            std::filesystem::create_symlink(entry.path(), root / entry.path().filename());
        return root;
    }();
    fuzz::WriteScratch("data/fuzz/input.json", data, size);
    {
        engine::Engine e;
        e.buildList = {"MainMenu", "NewYork", "Village"};
        engine::DataLoader::InstallSceneResolver(e);
        e.Service<engine::NavMeshModule>();
        Expecting([&] {
            e.LoadSceneNow(file);
            e.Step(1.0 / 60.0);
            e.Step(1.0 / 60.0);
        });
    }
    {
        engine::Engine e;
        Expecting([&] {
            engine::DataLoader::BuildTemplate(e, file, nullptr);
            e.Step(1.0 / 60.0);
        });
    }
    {
        const std::filesystem::path gameRoot = engine::Resources::Root();
        engine::Resources::SetRoot(dataRoot);
        engine::DataLoader::ClearCache();
        {
            engine::Engine e;
            Expecting([&] {
                engine::Template("fuzz/input").Instantiate();
                e.Step(1.0 / 60.0);
            });
        }
        engine::Resources::SetRoot(gameRoot);
        engine::DataLoader::ClearCache();
    }
    return 0;
}
