#pragma once
// An error in authored data: which file, where in it (a JSON pointer) and what is wrong.
// The validator and the game print it as one line "FILE: JSON-PATH: what is wrong".
#include <stdexcept>
#include <string>

namespace engine {

class DataError : public std::runtime_error {
public:
    DataError(std::string file, std::string jsonPath, std::string message)
        : std::runtime_error(file + ": " + (jsonPath.empty() ? "/" : jsonPath) + ": " + message),
          file(std::move(file)), jsonPath(std::move(jsonPath)), message(std::move(message)) {}

    std::string file;
    std::string jsonPath;
    std::string message;
};

}  // namespace engine
