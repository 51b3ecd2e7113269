/*
 * Folds a battle's final state into one 64-bit value in a fixed sequence: the slime count, each
 * slime's fields, then the eaten points. Each step builds on the value before it, so the order of
 * slimes and fields matters as much as their contents.
 */
#include "harness/replay/StateHash.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/core/Transform.h"
#include "game/avatar/Slime.h"

namespace harness::replay {

namespace {

class Fnv {
public:
    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            value ^= p[i];
            value *= 0x100000001b3ull;
        }
    }
    // The fixed width gives every number eight bytes, whatever type the caller started from.
    void Int(int64_t v) { Bytes(&v, sizeof v); }
    // A NaN or an infinity hashes as a fixed marker rather than as an undefined conversion.
    void Rounded(double v, double scale) {
        if (!std::isfinite(v)) {
            Int(INT64_MIN);
            return;
        }
        // With scale 100, 1.234 becomes 123 and 1.236 becomes 124.
        Int(static_cast<int64_t>(std::llround(v * scale)));
    }
    uint64_t value = 0xcbf29ce484222325ull;
};

}  // namespace

std::string StateHash(const std::vector<Zelvo::Avatar::Slime*>& slimes, float eatenPoints) {
    Fnv h;
    h.Int(static_cast<int64_t>(slimes.size()));
    for (const Zelvo::Avatar::Slime* s : slimes) {
        h.Bytes(s->Nickname.data(), s->Nickname.size());
        h.Int(s->Level);
        h.Rounded(s->EatenPoint, 1000);
        h.Int(s->IsDead() ? 1 : 0);
        const engine::Vector3 p = s->transform().position();
        h.Rounded(p.x, 100);
        h.Rounded(p.y, 100);
        h.Rounded(p.z, 100);
    }
    h.Rounded(eatenPoints, 1000);
    // Sixteen digits and the terminator; the format pads short values with leading zeros.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h.value));
    return text;
}

}  // namespace harness::replay
