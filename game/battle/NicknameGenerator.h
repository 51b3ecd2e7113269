#pragma once
// Hands out bot nicknames from the nickname table without repeats: every entry of the table is
// handed out once, in random order, before the pool is filled again. The table's one repeated
// entry can therefore come twice from one pool.
#include <string>
#include <vector>

class NicknameGenerator {
public:
    // Reads the table (Zelvo::NicknameTable) and fills the pool.
    NicknameGenerator();
    // A given list instead of the table (tests); must not be empty.
    explicit NicknameGenerator(std::vector<std::string> names);

    // The next nickname; refills the pool first when it is empty. Draws from engine::Random.
    std::string RandomName();

    const std::vector<std::string>& Names() const { return names; }
    const std::vector<std::string>& Pool() const { return poolName; }

private:
    void BuildPool();

    std::vector<std::string> names;
    std::vector<std::string> poolName;
};
