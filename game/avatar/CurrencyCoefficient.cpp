/*
 * Registers the component by name; its behaviour is entirely in the header.
 */
#include "game/avatar/CurrencyCoefficient.h"

#include "engine/data/ComponentRegistry.h"

GLOOPOLIS_COMPONENT(Zelvo::Avatar::CurrencyCoefficient, "CurrencyCoefficient");
