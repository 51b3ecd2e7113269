#pragma once
// The start and end events of a round.
#include "engine/core/Event.h"

class IGameRound {
public:
    virtual ~IGameRound() = default;
    virtual engine::Event<>& RoundStartedEvent() = 0;
    virtual engine::Event<>& RoundEndedEvent() = 0;
};
