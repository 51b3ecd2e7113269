/*
 * Gives tests throwaway folders and runs a project executable as a child process. RunProgram sends
 * the child's output to files in a TempDir of its own and reads them back after waiting for it,
 * before that folder is removed on return.
 */
#include "tests/support/Fixtures.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

namespace testsupport {

TempDir::TempDir() {
    std::random_device rd;
    dir = std::filesystem::temp_directory_path() /
          ("gloopolis-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

std::filesystem::path TempDir::Write(const std::string& relative, const std::string& text) const {
    std::filesystem::path p = dir / relative;
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream closes at the semicolon, so the text is flushed before the path is
    // returned.
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

std::filesystem::path BinDir() {
    if (const char* env = std::getenv("GLOOPOLIS_BIN_DIR"); env && *env) return env;
    return GLOOPOLIS_BIN_DIR;
}

namespace {
std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

ProcessResult RunProgram(const std::string& name, const std::vector<std::string>& args) {
    TempDir tmp;
    auto outFile = tmp.path() / "out.txt", errFile = tmp.path() / "err.txt";
    std::string exe = (BinDir() / name).string();
    pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<std::string> all{exe};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (!std::freopen(outFile.c_str(), "w", stdout) || !std::freopen(errFile.c_str(), "w", stderr)) _exit(127);
        ::execv(exe.c_str(), argv.data());
        // Reached only if execv fails; _exit skips the exit handlers and buffered output copied
        // from the parent.
        _exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ProcessResult r;
    // A child killed by a signal gives -1, which no exit code can equal.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(outFile);
    r.err = Slurp(errFile);
    return r;
}

}  // namespace testsupport
