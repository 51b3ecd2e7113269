// Fuzz target: the scene and template loader, with every component of the game registered.
// Any text is loaded as a scene file and as a template into a fresh engine, and a loaded scene
// runs two frames (Awake, OnEnable, Start, Update of whatever it built). Bad data must end in a
// DataError (file, place, what is wrong) or, for broken references, a std::logic_error; any other
// exception, a crash or a sanitizer report is a finding.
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
    {
        engine::Engine e;
        e.buildList = {"MainMenu", "NewYork", "Village"};
        engine::DataLoader::InstallSceneResolver(e);
        engine::NavMesh::Install(e);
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
    return 0;
}
