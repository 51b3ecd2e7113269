#pragma once
// A round's three timings in whole seconds; the battle UI places its warnings and labels the
// offers by them.
#include <cstdint>

class IRoundTiming {
public:
    virtual ~IRoundTiming() = default;
    // Length of the round.
    virtual int32_t RoundTime() const = 0;
    // Elapsed second at which the half-time offer is shown.
    virtual int32_t AdsTime() const = 0;
    // Seconds granted by the time-extension offer.
    virtual int32_t AdditionalTime() const = 0;
};
