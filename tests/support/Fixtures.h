#pragma once
// Shared test helpers: a fresh engine per test and a way to run frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/Core.h"

namespace testsupport {

class EngineTest : public ::testing::Test {
protected:
    engine::Engine engine;

    void Frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) engine.Step(dt);
    }
};

// A fresh temporary folder, removed at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return dir; }
    std::filesystem::path Write(const std::string& relative, const std::string& text) const;

private:
    std::filesystem::path dir;
};

// Runs a built executable of the project; returns its exit status and what it printed.
struct ProcessResult {
    int status = -1;
    std::string out;
    std::string err;
};
ProcessResult RunProgram(const std::string& name, const std::vector<std::string>& args);
std::filesystem::path BinDir();

}  // namespace testsupport
