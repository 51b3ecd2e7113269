/*
 * Fills the two road graphs with traffic. Create fetches the templates from the road users and
 * initialises each graph before placing anything on it, because placement reads the graph's
 * neighbour lists. Pedestrians come from the enabled human spawn points, cars from the lanes of
 * the car graph. Each new object is instantiated, positioned and only then initialised, since its
 * set-up derives the heading from where it stands.
 */
#include "game/city/traffic/RoadTraffic.h"

#include <stdexcept>

#include "engine/core/Core.h"
#include "game/city/road/Road.h"
#include "game/city/traffic/Car.h"
#include "game/city/traffic/Pedestrian.h"
#include "game/city/traffic/RoadUsers.h"
#include "game/city/traffic/SpawnPoint.h"

namespace Zelvo::Traffic {

// Null pointers are accepted here: Create throws on null road users and leaves out the traffic of
// a null road.
RoadTraffic::RoadTraffic(Road* humanRoad_, Road* carRoad_, const RoadUsers* roadUsers_)
    : humanRoad(humanRoad_), carRoad(carRoad_), roadUsers(roadUsers_) {}

void RoadTraffic::Create() {
    if (!roadUsers) throw std::logic_error("RoadTraffic: no road users to create the traffic from");
    pedestrian = roadUsers->Pedestrian();
    carMoves = roadUsers->Cars();
    if (humanRoad) {
        humanRoad->Initialize();
        CreatePedestrians();
    }
    if (carRoad) {
        carRoad->Initialize();
        CreateCars();
    }
}

// No spawn points means no pedestrians and no message. Missing nodes or templates are logged
// rather than thrown, so Create still goes on to the cars.
void RoadTraffic::CreatePedestrians() {
    std::vector<SpawnPoint*> points;
    for (SpawnPoint* s : engine::FindObjectsOfType<SpawnPoint>())
        if (s->enabled() && s->type == SpawnPoint::SpawnType::Human) points.push_back(s);
    if (points.empty()) return;
    const std::string where = "RoadTraffic: " + std::to_string(points.size()) + " pedestrian spawn points, but ";
    if (humanRoad->nodes.empty()) {
        engine::Debug::LogError(where + "the people graph '" + humanRoad->gameObject().Path() +
                                "' has no nodes; no pedestrians are created");
        return;
    }
    if (!roadUsers->PedestrianRoot() || pedestrian.empty()) {
        engine::Debug::LogError(where + "road users '" + roadUsers->gameObject().Path() +
                                "' lack the pedestrian root or body models; no pedestrians are created");
        return;
    }
    pedestrians.reserve(points.size());
    for (SpawnPoint* s : points) {
        Pedestrian* p = CreateHuman();
        p->transform().SetPosition(s->transform().position());
        p->Initialize(humanRoad);
        pedestrians.push_back(p);
    }
}

// Pairs a randomly chosen body model with the shared root. The caller still has to place the
// result and call its Initialize, which searches the tree for the body attached here.
Pedestrian* RoadTraffic::CreateHuman() {
    if (pedestrian.empty() || !roadUsers || !roadUsers->PedestrianRoot())
        throw std::logic_error("RoadTraffic: no pedestrian templates (call Create first, with road users that have them)");
    const engine::Template& bodyModel = pedestrian[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(pedestrian.size())))];
    engine::GameObject* body = bodyModel.Instantiate();
    engine::GameObject* root = roadUsers->PedestrianRoot().Instantiate();
    auto* p = root->GetComponent<Pedestrian>();
    if (!p) {
        // Both objects already exist at this point, so both are destroyed before the throw.
        engine::Destroy(body);
        engine::Destroy(root);
        throw std::logic_error("RoadTraffic: pedestrian root template '" + roadUsers->PedestrianRoot().Resource() +
                               "' has no Pedestrian on its root");
    }
    body->transform().SetParent(&root->transform(), false);
    // Puts the body at the root's origin, whatever offset its template had.
    body->transform().SetLocalPosition(engine::Vector3::zero());
    return p;
}

Car* RoadTraffic::CreateCar() {
    if (carMoves.empty()) throw std::logic_error("RoadTraffic: no car templates (call Create first, with road users that have them)");
    const engine::Template& model = carMoves[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(carMoves.size())))];
    engine::GameObject* o = model.Instantiate();
    auto* car = o->GetComponent<Car>();
    if (!car) {
        engine::Destroy(o);
        throw std::logic_error("RoadTraffic: car template '" + model.Resource() + "' has no Car on its root");
    }
    return car;
}

// Makes one car per directed link of at least kMinCarLane, starting at the link's first node: a
// node with three such lanes gets three cars.
void RoadTraffic::CreateCars() {
    const int nodeCount = static_cast<int>(carRoad->nodes.size());
    std::vector<Car*> made;
    for (int w = 0; w < nodeCount; ++w) {
        const engine::Vector3 start = carRoad->GetPointPosition(w);
        for (int n : carRoad->GetDirConectios(w)) {
            if (engine::Vector3::Distance(start, carRoad->GetPointPosition(n)) < kMinCarLane) continue;
            // Tested only once a long enough lane turns up, so a graph without one logs no error.
            // No car has been made yet when this returns.
            if (carMoves.empty()) {
                engine::Debug::LogError("RoadTraffic: the car graph '" + carRoad->gameObject().Path() +
                                        "' has lanes for cars, but road users '" + roadUsers->gameObject().Path() +
                                        "' have no car templates; no cars are created");
                return;
            }
            Car* car = CreateCar();
            car->transform().SetPosition(start);
            // Must come before Initialize, which looks up the position of this node; the default
            // of -1 is not a node.
            car->SetCurrentPoint(n);
            car->Initialize(carRoad);
            made.push_back(car);
        }
    }
    const size_t count = made.size();
    // Spreads the first probes over one second: four cars get delays of 0, 0.25, 0.5 and 0.75.
    // This needs the final count, hence the second loop, and with no cars the division is never
    // reached.
    for (size_t i = 0; i < count; ++i)
        made[i]->StartKeepDistance(static_cast<float>(i) / static_cast<float>(count));
    cars.insert(cars.end(), made.begin(), made.end());
}

}  // namespace Zelvo::Traffic
