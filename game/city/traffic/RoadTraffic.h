#pragma once
// Creates a city's traffic once, when its scene starts: a pedestrian at every active "Human"
// spawn point, walking the people graph, and a car at the start of every lane of the car graph
// that is at least 20 units long. Either graph may be missing (the menu has people only); then
// no traffic of that kind is made. The units are driven by the scene's Nanny, which collects
// them when it is initialised, so Create() must run before Nanny::Initialize().
#include <vector>

#include "engine/data/SceneLoader.h"

class Road;

namespace Zelvo::Traffic {

class Car;
class Pedestrian;
class RoadUsers;

class RoadTraffic {
public:
    // Lanes shorter than this get no car.
    static constexpr float kMinCarLane = 20.0f;

    Road* humanRoad = nullptr;
    Road* carRoad = nullptr;
    const RoadUsers* roadUsers = nullptr;

    RoadTraffic(Road* humanRoad, Road* carRoad, const RoadUsers* roadUsers);

    // Builds the graphs' search records and creates all traffic. Throws std::logic_error when
    // there are no road users, or a template lacks its unit component; logs an error and makes
    // no units of a kind whose graph has no nodes or whose templates are missing.
    void Create();
    // A random body model under a new pedestrian root, at the origin, not yet on a road.
    Pedestrian* CreateHuman();
    // A copy of a random car template, not yet on a road.
    Car* CreateCar();
    // A car at the start of every lane of 20 units or more, in node and link order; car i of n
    // starts keeping its distance after i / n seconds, so the first probes spread over a second.
    void CreateCars();

    // What Create() made, in creation order.
    const std::vector<Pedestrian*>& Pedestrians() const { return pedestrians; }
    const std::vector<Car*>& Cars() const { return cars; }

private:
    void CreatePedestrians();

    std::vector<engine::Template> pedestrian;  // body models
    std::vector<engine::Template> carMoves;    // car templates
    std::vector<Pedestrian*> pedestrians;
    std::vector<Car*> cars;
};

}  // namespace Zelvo::Traffic
