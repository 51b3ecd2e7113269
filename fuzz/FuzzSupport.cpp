/*
 * Hands a fuzz input over as a file: the first write creates a uniquely named folder, and a static
 * object's destructor deletes it at normal exit.
 */
#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "engine/core/Debug.h"

namespace fuzz {

namespace {
struct Scratch {
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "gloopolis-fuzz-XXXXXX").string();
        // mkdtemp replaces the X's in place, so `pattern` then holds the real folder name.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder");
        path = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        // The error_code form is used because a destructor must not throw.
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};
}  // namespace

const std::filesystem::path& ScratchDir() {
    static Scratch scratch;
    return scratch.path;
}

std::filesystem::path WriteScratch(const std::string& name, const uint8_t* data, size_t size) {
    const std::filesystem::path file = ScratchDir() / name;
    // `name` may contain subfolders.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Flushing here reports a failed write before the path is returned.
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
    return file;
}

void QuietLogs() { engine::Debug::SetEchoToStderr(false); }

}  // namespace fuzz
