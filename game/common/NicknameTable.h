#pragma once
// The bots' nickname table (data/tables/nicknames.json): {"names": [322 texts]}, each 2 to 14
// Latin letters, digits or hyphens; one entry is in the table twice.
#include <string>
#include <vector>

#include "engine/data/FieldsFwd.h"

namespace Zelvo {

class NicknameTable {
public:
    static constexpr const char* resource = "tables/nicknames";
    static constexpr size_t Count = 322;
    static constexpr size_t MinLength = 2;
    static constexpr size_t MaxLength = 14;

    // The table in file order. Throws engine::DataError for a missing or bad file.
    static const std::vector<std::string>& Names();
    // Reads and checks a table document (the loader and the data validator share it).
    static std::vector<std::string> FromJson(const engine::Json& document, const std::string& file);
    static bool IsValidName(const std::string& name);
};

}  // namespace Zelvo
