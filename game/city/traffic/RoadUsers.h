#pragma once
// Who walks and drives in a city: the pedestrian root template, the body models put under it
// (one picked at random per pedestrian) and the car templates (one picked at random per car).
// Authored as a template object that a scene places and its entry points at:
//
//   data/templates/traffic/RoadUsers.json
//   { "name": "RoadUsers", "components": [ { "type": "RoadUsers",
//       "pedestrianRoot": "templates/traffic/pedestrian",
//       "pedestrian": ["templates/traffic/body_red", ...],
//       "carMoves": ["templates/traffic/car_red", ...] } ] }
//
// Every path must name an existing template file; a list may repeat an entry to make it more
// common (the cabs of the big city).
#include <vector>

#include "engine/core/Component.h"
#include "engine/data/FieldsFwd.h"
#include "engine/data/SceneLoader.h"

namespace Zelvo::Traffic {

class RoadUsers : public engine::Component {
public:
    // The Pedestrian template.
    engine::Template pedestrianRoot;
    // Pedestrian body models.
    std::vector<engine::Template> pedestrian;
    // Car templates.
    std::vector<engine::Template> carMoves;

    const engine::Template& PedestrianRoot() const { return pedestrianRoot; }
    const std::vector<engine::Template>& Pedestrian() const { return pedestrian; }
    const std::vector<engine::Template>& Cars() const { return carMoves; }

    static void Describe(engine::FieldSet<RoadUsers>& f);
};

}  // namespace Zelvo::Traffic
