// Checks every file under the data folder; prints one line per problem and exits 2 if any.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "engine/data/Resources.h"
#include "engine/data/Validation.h"

int main(int argc, char** argv) {
    CLI::App cli{"gloopolis-validate: checks the game's data files"};
    std::string dataRoot = engine::Resources::Root().string();
    cli.add_option("--data", dataRoot, "data folder to check")->check(CLI::ExistingDirectory);
    CLI11_PARSE(cli, argc, argv);

    auto errors = engine::ValidateDataTree(dataRoot);
    for (const auto& e : errors) std::printf("%s\n", e.c_str());
    if (!errors.empty()) {
        std::fprintf(stderr, "gloopolis-validate: %zu problem(s) in %s\n", errors.size(), dataRoot.c_str());
        return 2;
    }
    return 0;
}
