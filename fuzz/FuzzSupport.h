#pragma once
// What the fuzz targets share: a scratch folder for inputs that must be files, and quiet logs.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace fuzz {

// A folder of this process under the system's temporary folder (created once, removed at exit).
const std::filesystem::path& ScratchDir();
// Writes the bytes to ScratchDir()/name and returns the full path.
std::filesystem::path WriteScratch(const std::string& name, const uint8_t* data, size_t size);
// Silences the engine's log echo (the targets log for every rejected input otherwise).
void QuietLogs();

}  // namespace fuzz

// The libFuzzer entry point every target defines.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
