// Checks every file under the data folder; prints one line per problem and exits 2 if any.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>

#include "engine/core/Debug.h"
#include "engine/data/Resources.h"
#include "engine/data/Validation.h"

int main(int argc, char** argv) {
    CLI::App cli{"gloopolis-validate: checks the game's data files"};
    std::string dataRoot = engine::Resources::Root().string();
    cli.add_option("--data", dataRoot, "data folder to check")->check(CLI::ExistingDirectory);
    bool partial = false;
    cli.add_flag("--partial", partial, "check only the files present (a test fixture, not the whole game's data)");
    CLI11_PARSE(cli, argc, argv);
    // Files are opened relative to the data root; a relative root would be applied twice.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(dataRoot, ec);
    if (ec) {
        std::fprintf(stderr, "gloopolis-validate: %s: %s\n", dataRoot.c_str(), ec.message().c_str());
        return 2;
    }
    dataRoot = absolute.lexically_normal().string();

    // Only the problems are printed: the data's own log lines (built and destroyed objects) are not.
    engine::Debug::SetEchoToStderr(false);
    auto errors = engine::ValidateDataTree(dataRoot);
    if (!partial)
        for (auto& missing : engine::MissingGameFiles(dataRoot)) errors.push_back(std::move(missing));
    for (const auto& e : errors) std::printf("%s\n", e.c_str());
    if (!errors.empty()) {
        std::fprintf(stderr, "gloopolis-validate: %zu problem(s) in %s\n", errors.size(), dataRoot.c_str());
        return 2;
    }
    return 0;
}
