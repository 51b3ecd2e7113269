/*
 * Two scope guards for tests that touch the disk or the environment. Each makes its change in the
 * constructor and undoes it in the destructor, so a test that returns early from a failed
 * assertion still cleans up.
 */
#pragma once
// Temporary folders and environment overrides for the storage tests.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace storage_test {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "gloopolis-storage-XXXXXX").string();
        // mkdtemp writes the chosen letters over the six X's in place, so the pattern has to be a
        // writable string.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::filesystem::path path;
};

// Sets (or unsets, with nullopt) an environment variable for the guard's lifetime.
class EnvGuard {
public:
    EnvGuard(std::string name, std::optional<std::string> value) : name(std::move(name)) {
        // Copied before setenv can invalidate the pointer; stays empty if the variable was unset,
        // which the destructor restores as unset, not as "".
        if (const char* old = std::getenv(this->name.c_str())) previous = old;
        if (value) {
            setenv(this->name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(this->name.c_str());
        }
    }
    ~EnvGuard() {
        if (previous) {
            setenv(name.c_str(), previous->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    std::string name;
    std::optional<std::string> previous;
};

}  // namespace storage_test
