/*
 * Builds the catalogue of edible city objects: for each one a collider size, a food kind, a root
 * mesh and a list of coloured parts, which ToJson() turns into a scene template. Street, village
 * and plant props have hand-written sizes and are registered in the Catalog constructor. Buildings
 * are made on request: Building() looks in the byName map and, on a miss, has MakeBuilding() work
 * out a size from the level table so that the result becomes edible at the wanted level. Heights
 * in the part lists are measured from the ground, and the shift to the root's origin happens only
 * in ToJson(). All() lists what the map holds at that moment, so ask for the buildings first.
 */
#include "tools/citygen/Catalog.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/citygen/Geometry.h"
#include "tools/citygen/Palette.h"
#include "tools/citygen/Schema.h"

namespace citygen {

namespace s = schema;

// ---------------------------------------------------------------- meshes

namespace mesh {

namespace {

// The corner order carries no meaning here, since DataMesh() settles the winding itself.
struct Tri {
    V3 a, b, c;
};

// A data mesh: one vertex per triangle corner (flat faces), wound so that each face's front
// looks away from the shape's centre (the engine's winding: Cross(b - a, c - a) is the front).
Json DataMesh(const std::vector<Tri>& tris) {
    // The centre is the plain mean of the triangle corners, not weighted by area. For a convex
    // shape that is still a point inside, which is all the winding test needs. A shape with
    // hollows could have faces whose outer side looks toward this point, and those would be turned
    // the wrong way.
    V3 centre;
    for (const Tri& t : tris) {
        centre.x += (t.a.x + t.b.x + t.c.x) / (3.0 * static_cast<double>(tris.size()));
        centre.y += (t.a.y + t.b.y + t.c.y) / (3.0 * static_cast<double>(tris.size()));
        centre.z += (t.a.z + t.b.z + t.c.z) / (3.0 * static_cast<double>(tris.size()));
    }
    Json v = Json::array(), idx = Json::array();
    int n = 0;
    // Taken by value because the winding step may swap two corners, and the caller's list is
    // const.
    for (Tri t : tris) {
        V3 e1{t.b.x - t.a.x, t.b.y - t.a.y, t.b.z - t.a.z}, e2{t.c.x - t.a.x, t.c.y - t.a.y, t.c.z - t.a.z};
        V3 cr{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        V3 mid{(t.a.x + t.b.x + t.c.x) / 3 - centre.x, (t.a.y + t.b.y + t.c.y) / 3 - centre.y,
               (t.a.z + t.b.z + t.c.z) / 3 - centre.z};
        // A negative dot product of the face normal and the direction from the centre to the face
        // means the front looks inward; swapping two corners reverses it. For the prism's
        // underside l0, r0, r1 the normal is (0, -1, 0) and the face lies 1/3 below the centre, so
        // the product is +1/3 and the order stays.
        if (cr.x * mid.x + cr.y * mid.y + cr.z * mid.z < 0) std::swap(t.b, t.c);
        for (const V3& p : {t.a, t.b, t.c}) {
            v.push_back(Num(p.x));
            v.push_back(Num(p.y));
            v.push_back(Num(p.z));
            // Indices simply count up, as no vertex is shared: the cone's 16 triangles give 48
            // vertices and 48 indices.
            idx.push_back(n++);
        }
    }
    return Json{{"vertices", v}, {"indices", idx}};
}

}  // namespace

// The plain names are unit shapes that a part stretches with its scale. The part lists rely on the
// box and sphere being 1 across, and on the cylinder being 1 across but 2 tall, so a cylinder
// part's y scale is half its height.
Json Box() { return "box"; }
Json Sphere() { return "sphere"; }
Json Cylinder() { return "cylinder"; }

// A cone with 8 sides, 1 across and 1 tall, centred on its middle, so that unlike with the
// cylinder a part's y scale is its full height. The mesh is built on the first call and copied out
// afterwards.
Json Cone() {
    static const Json cone = [] {
        std::vector<Tri> tris;
        const int n = 8;
        V3 apex{0, 0.5, 0}, base{0, -0.5, 0};
        for (int i = 0; i < n; ++i) {
            double a0 = 2 * kPi * i / n, a1 = 2 * kPi * (i + 1) / n;
            V3 p0{0.5 * std::sin(a0), -0.5, 0.5 * std::cos(a0)}, p1{0.5 * std::sin(a1), -0.5, 0.5 * std::cos(a1)};
            tris.push_back({apex, p0, p1});
            // The base triangles share the middle of the bottom; without them the cone would be
            // open from below.
            tris.push_back({base, p1, p0});
        }
        return DataMesh(tris);
    }();
    return cone;
}

// A gable roof that fills a unit box, with its ridge along x at the top and the triangular ends
// facing -x and +x. A roof whose gable should face the front therefore needs a yaw of 90 and its x
// and z scales exchanged, as the barn does.
Json Prism() {
    static const Json prism = [] {
        V3 l0{-0.5, -0.5, -0.5}, l1{-0.5, -0.5, 0.5}, lt{-0.5, 0.5, 0};
        V3 r0{0.5, -0.5, -0.5}, r1{0.5, -0.5, 0.5}, rt{0.5, 0.5, 0};
        std::vector<Tri> tris = {
            {l0, l1, lt}, {r0, rt, r1},  // gable ends
            {l0, lt, rt}, {l0, rt, r0},  // slope toward -z
            {l1, r1, rt}, {l1, rt, lt},  // slope toward +z
            {l0, r0, r1}, {l0, r1, l1},  // underside
        };
        return DataMesh(tris);
    }();
    return prism;
}

// The sized forms are for root meshes. ToJson() writes no scale for the root, so its real size has
// to be in the mesh itself. The cylinder takes its radius and full height here, in contrast to the
// scale of a cylinder part.
Json SizedBox(double w, double h, double d) { return Json{{"primitive", "box"}, {"size", Vec(w, h, d)}}; }
Json SizedSphere(double r) { return Json{{"primitive", "sphere"}, {"radius", Num(r)}}; }
Json SizedCylinder(double r, double h) {
    return Json{{"primitive", "cylinder"}, {"radius", Num(r)}, {"height", Num(h)}};
}

}  // namespace mesh

// Mind the order of the angles: yaw (ry) comes first, then rx, then rz. So a trailing "0, 90, 0"
// tips a part about x and "0, 0, 90" about z. The y given is the height of the part's centre above
// the ground, not above the root's pivot.
Part MakePart(std::string name, Json m, std::string material, double x, double y, double z, double sx, double sy,
              double sz, double ry, double rx, double rz) {
    Part p;
    p.name = std::move(name);
    p.mesh = std::move(m);
    p.material = std::move(material);
    p.x = x, p.y = y, p.z = z;
    p.sx = sx, p.sy = sy, p.sz = sz;
    p.rx = rx, p.ry = ry, p.rz = rz;
    return p;
}

// ---------------------------------------------------------------- template

float FoodTemplate::EatenSize() const {
    // The factor is 0.3333 and not a true third, which matters at whole numbers: 3 + 3 + 3 gives
    // 2.9997, and Point() then floors it to 2. MakeBuilding() repeats this float arithmetic to the
    // letter, so change both together.
    return (static_cast<float>(w) + static_cast<float>(h) + static_cast<float>(d)) * 0.3333f;
}
// At least 1, so small things still count. The hydrant has (0.42 + 0.8 + 0.42) * 0.3333 = 0.55,
// which floors to 0 and is raised to 1. The food truck has 9.8 * 0.3333 = 3.27, so 3 points here,
// 9 from EatPoint() and about 0.86 seconds from DigestSeconds().
float FoodTemplate::Point() const { return std::max(std::floor(EatenSize()), 1.0f); }
float FoodTemplate::EatPoint() const { return Point() * Point(); }
float FoodTemplate::DigestSeconds() const { return 0.6f * (1.0f + Point() / 7.0f); }

Json FoodTemplate::ToJson() const {
    // The name is what follows the last slash. Without a slash rfind() gives npos, npos + 1 wraps
    // to 0, and the whole path is used.
    std::string name = path.substr(path.rfind('/') + 1);
    Json components = Json::array();
    components.push_back(Json{{s::kType, s::kMeshFilter}, {s::kMeshFilterMesh, rootMesh}});
    components.push_back(Json{{s::kType, s::kMeshRenderer}, {s::kRendererMaterial, rootMaterial}});
    // The origin of the template lies pivotY above the ground, so the collider's centre is lowered
    // by the same amount to make the box stand on the ground. The hydrant's centre is 0.8 / 2 -
    // 0.33 = 0.07, and its box reaches down to -0.33. The collider depends on w, h and d alone;
    // parts do not widen it.
    components.push_back(Json{
        {s::kType, s::kBoxCollider}, {s::kBoxSize, Vec(w, h, d)}, {s::kColliderCenter, Vec(0, h / 2 - pivotY, 0)}});
    components.push_back(Json{{s::kType, s::kFoodPreset}, {s::kFoodPresetType, foodType}});
    Json children = Json::array();
    for (const Part& p : parts) {
        // This is the one place where part heights change from above the ground to relative to the
        // root. Subtracting pivotY in a part list as well would sink the part.
        Json c{{s::kName, p.name}, {s::kPosition, Vec(p.x, p.y - pivotY, p.z)}};
        // Rotation and scale are left out when they are the neutral 0 and 1, which keeps the
        // output short.
        if (p.rx != 0 || p.ry != 0 || p.rz != 0) c[s::kRotation] = Vec(p.rx, p.ry, p.rz);
        if (p.sx != 1 || p.sy != 1 || p.sz != 1) c[s::kScale] = Vec(p.sx, p.sy, p.sz);
        c[s::kComponents] = Json::array({Json{{s::kType, s::kMeshFilter}, {s::kMeshFilterMesh, p.mesh}},
                                         Json{{s::kType, s::kMeshRenderer}, {s::kRendererMaterial, p.material}}});
        children.push_back(std::move(c));
    }
    Json t{{s::kName, name}, {s::kLayer, s::kLayerFood}, {s::kComponents, components}};
    if (!children.empty()) t[s::kChildren] = children;
    return t;
}

// ---------------------------------------------------------------- level table

double LevelTable::SizeOf(int level) const {
    const int n = Rows();
    // From the last row on, a formula replaces the table: with n rows, level n gives the last size
    // minus 3, level n + 1 gives it minus 6, and so on. For rows 1, 2, 9 the limits of levels 1 to
    // 3 are 1, 2 and 6. The limits thus need not rise with the level. Since back() needs a row,
    // the table must not be empty.
    if (level >= n) return size.back() + 3.0 * (n - level - 1);
    // Levels below 1 read the first row.
    return size[static_cast<size_t>(std::max(level, 1) - 1)];
}

// Finds the lowest level whose limit reaches the eaten size; an equal size counts as edible. Both
// sides are compared as floats to match EatenSize(). With rows 1, 2, 9 a size of 1.5 gives level
// 2, while 7 gives 0, the answer for no level at all, because the last limit is 6.
int LevelTable::LevelToEat(double eatenSize) const {
    for (int l = 1; l <= Rows(); ++l)
        if (static_cast<float>(SizeOf(l)) >= static_cast<float>(eatenSize)) return l;
    return 0;
}

// Adds up the points of the rows before the given level: level 1 needs 0, level 3 needs rows one
// and two. Levels past the table count as the last one, so the last row's own points are not
// included.
double LevelTable::PointsTo(int level) const {
    int k = level <= 0 ? 0 : std::min(level, Rows()) - 1;
    double sum = 0;
    for (int i = 0; i < k; ++i) sum += needed[static_cast<size_t>(i)];
    return sum;
}

// Reads the whole file and keeps size and neededPoint of each row in two lists that run in step.
// Broken JSON or a missing key ends in an exception from the JSON library, so a half-read table is
// not returned.
LevelTable LevelTable::Load(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(file + ": cannot open the level table");
    std::stringstream ss;
    ss << in.rdbuf();
    Json j = Json::parse(ss.str());
    LevelTable t;
    for (const Json& row : j.at("sizeAndPoints")) {
        t.size.push_back(row.at("size").get<double>());
        t.needed.push_back(row.at("neededPoint").get<double>());
    }
    // SizeOf() takes the last element without checking, so an empty table is refused here.
    if (t.size.empty()) throw std::runtime_error(file + ": the level table has no rows");
    return t;
}

// ---------------------------------------------------------------- catalogue

namespace {

using mesh::Box;
using mesh::Cone;
using mesh::Cylinder;
using mesh::Prism;
using mesh::Sphere;

// Sizes come in the order w, h, d. They set the collider and the eaten size and are not checked
// against the parts, so a changed part list may need them changed too. The root mesh has no offset
// of its own, which makes pivotY the height of its centre above the ground.
FoodTemplate Make(const std::string& path, const std::string& type, double w, double h, double d, double pivotY,
                  Json rootMesh, const std::string& rootMaterial) {
    FoodTemplate t;
    t.path = std::string(s::kPropsTemplateDir) + "/" + path;
    t.foodType = type;
    t.w = w, t.h = h, t.d = d;
    t.pivotY = pivotY;
    t.rootMesh = std::move(rootMesh);
    t.rootMaterial = rootMaterial;
    return t;
}

// ---- props (kind "Other")

FoodTemplate Hydrant() {
    // This shows how the numbers fit together: the root cylinder is 0.66 high around 0.33 and so
    // spans 0 to 0.66, the cap spans 0.56 to 0.8, which is h, and the nozzles are 0.42 wide, which
    // is w.
    auto t = Make("street/hydrant", "Other", 0.42, 0.8, 0.42, 0.33, mesh::SizedCylinder(0.15, 0.66), mat::kRed);
    t.parts.push_back(MakePart("Cap", Sphere(), mat::kRed, 0, 0.68, 0, 0.3, 0.24, 0.3));
    t.parts.push_back(MakePart("Nozzles", Box(), mat::kMetal, 0, 0.45, 0, 0.42, 0.1, 0.1));
    return t;
}

FoodTemplate Bin(const std::string& colour, const std::string& name) {
    auto t = Make("street/" + name, "Other", 0.56, 0.9, 0.56, 0.42, mesh::SizedCylinder(0.26, 0.84), colour);
    // The y scale of 0.03 makes a lid 0.06 thick, from the top of the body at 0.84 to the full
    // height of 0.9.
    t.parts.push_back(MakePart("Lid", Cylinder(), mat::kBlack, 0, 0.87, 0, 0.56, 0.03, 0.56));
    return t;
}

FoodTemplate Mailbox() {
    auto t = Make("street/mailbox", "Other", 0.56, 1.15, 0.5, 0.82, mesh::SizedBox(0.54, 0.62, 0.48), mat::kBlue);
    t.parts.push_back(MakePart("Top", Cylinder(), mat::kBlue, 0, 1.1, 0, 0.54, 0.05, 0.48, 0, 0, 90));
    t.parts.push_back(MakePart("Legs", Box(), mat::kBlack, 0, 0.26, 0, 0.4, 0.52, 0.3));
    // The slot is centred just outside the box's front at z = 0.24 and comes out to 0.26. A thin
    // part exactly level with the wall would compete with it for the same depth and flicker.
    t.parts.push_back(MakePart("Slot", Box(), mat::kWhite, 0, 0.96, 0.25, 0.3, 0.05, 0.02));
    return t;
}

FoodTemplate Bollard() {
    auto t = Make("street/bollard", "Other", 0.3, 0.9, 0.3, 0.42, mesh::SizedCylinder(0.14, 0.84), mat::kBlack);
    t.parts.push_back(MakePart("Band", Cylinder(), mat::kYellow, 0, 0.72, 0, 0.3, 0.05, 0.3));
    t.parts.push_back(MakePart("Top", Sphere(), mat::kBlack, 0, 0.84, 0, 0.28, 0.12, 0.28));
    return t;
}

FoodTemplate TrafficCone() {
    // The root is the cone's flat foot; the cone itself is a part (a data mesh scaled to size).
    auto t = Make("street/cone", "Other", 0.46, 0.72, 0.46, 0.02, mesh::SizedCylinder(0.22, 0.04), mat::kOrange);
    // The cone spans 0.04 to 0.72, so it starts on top of the foot and ends at h.
    t.parts.push_back(MakePart("Cone", Cone(), mat::kOrange, 0, 0.38, 0, 0.42, 0.68, 0.42));
    t.parts.push_back(MakePart("Stripe", Cylinder(), mat::kWhite, 0, 0.4, 0, 0.26, 0.04, 0.26));
    return t;
}

FoodTemplate NewsBox() {
    auto t = Make("street/newsbox", "Other", 0.6, 1.0, 0.5, 0.6, mesh::SizedBox(0.58, 0.7, 0.48), mat::kYellow);
    t.parts.push_back(MakePart("Stand", Box(), mat::kBlack, 0, 0.13, 0, 0.4, 0.26, 0.36));
    t.parts.push_back(MakePart("Window", Box(), mat::kWindow, 0, 0.7, 0.245, 0.44, 0.3, 0.02));
    return t;
}

FoodTemplate ParkingMeter() {
    // The root is the box at the top, hence the high pivot; the post fills 0 to 0.96 and ends 0.01
    // inside it.
    auto t = Make("street/meter", "Other", 0.3, 1.3, 0.3, 1.12, mesh::SizedBox(0.26, 0.34, 0.22), mat::kMetal);
    t.parts.push_back(MakePart("Post", Cylinder(), mat::kBlack, 0, 0.48, 0, 0.1, 0.48, 0.1));
    t.parts.push_back(MakePart("Head", Sphere(), mat::kMetal, 0, 1.27, 0, 0.26, 0.1, 0.22));
    return t;
}

FoodTemplate Bench() {
    auto t = Make("street/bench", "Other", 1.8, 0.9, 0.6, 0.42, mesh::SizedBox(1.76, 0.08, 0.46), mat::kWood);
    // The -10 is rx and leans the backrest; the legs reach up to 0.4, a little into the seat that
    // starts at 0.38.
    t.parts.push_back(MakePart("Back", Box(), mat::kWood, 0, 0.7, -0.24, 1.76, 0.3, 0.07, 0, -10, 0));
    t.parts.push_back(MakePart("LegL", Box(), mat::kBlack, -0.75, 0.2, 0, 0.08, 0.4, 0.5));
    t.parts.push_back(MakePart("LegR", Box(), mat::kBlack, 0.75, 0.2, 0, 0.08, 0.4, 0.5));
    return t;
}

FoodTemplate Planter() {
    auto t = Make("street/planter", "Other", 1.2, 0.95, 1.2, 0.28, mesh::SizedBox(1.16, 0.56, 1.16), mat::kWoodDark);
    t.parts.push_back(MakePart("Soil", Box(), mat::kSoil, 0, 0.57, 0, 1.04, 0.04, 1.04));
    t.parts.push_back(MakePart("FlowerA", Sphere(), mat::kPink, -0.28, 0.75, -0.25, 0.42, 0.36, 0.42));
    t.parts.push_back(MakePart("FlowerB", Sphere(), mat::kYellow, 0.28, 0.74, 0.2, 0.4, 0.34, 0.4));
    t.parts.push_back(MakePart("Leaves", Sphere(), mat::kLeaf, 0.05, 0.7, 0.02, 0.7, 0.3, 0.7));
    return t;
}

FoodTemplate PhoneBooth() {
    auto t = Make("street/phonebooth", "Other", 1.0, 2.3, 1.0, 1.1, mesh::SizedBox(0.96, 2.2, 0.96), mat::kRed);
    t.parts.push_back(MakePart("Roof", Box(), mat::kRed, 0, 2.25, 0, 1.0, 0.1, 1.0));
    // Two crossed boxes give windows on four sides: each is 1.0 long in one direction and comes
    // 0.02 out of the 0.96 wide body at both ends, while its 0.7 side stays inside.
    t.parts.push_back(MakePart("Glass", Box(), mat::kWindow, 0, 1.25, 0, 1.0, 1.3, 0.7));
    t.parts.push_back(MakePart("Glass2", Box(), mat::kWindow, 0, 1.25, 0, 0.7, 1.3, 1.0));
    return t;
}

FoodTemplate HotDogCart() {
    auto t = Make("street/hotdogcart", "Other", 1.6, 1.6, 1.0, 0.62, mesh::SizedBox(1.3, 0.66, 0.8), mat::kWhite);
    t.parts.push_back(MakePart("Stripe", Box(), mat::kRed, 0, 0.62, 0.41, 1.3, 0.2, 0.02));
    // The turn of 90 about x lays the wheel's axis along z. Its centre height of 0.2 is half its
    // diameter of 0.4, so it touches the ground.
    t.parts.push_back(MakePart("Wheel", Cylinder(), mat::kBlack, 0.45, 0.2, 0.42, 0.4, 0.04, 0.4, 0, 90, 0));
    t.parts.push_back(MakePart("Pole", Cylinder(), mat::kMetal, 0, 1.15, 0, 0.05, 0.3, 0.05));
    t.parts.push_back(MakePart("Umbrella", Cone(), mat::kYellow, 0, 1.5, 0, 1.6, 0.2, 1.0));
    return t;
}

FoodTemplate StreetLamp() {
    // Only the foot is the root, so the pivot is low although the lamp is 4 high. The pole with a
    // y scale of 1.85 spans 0.1 to 3.8.
    auto t = Make("street/lamp", "Other", 0.4, 4.0, 0.4, 0.1, mesh::SizedCylinder(0.18, 0.2), mat::kBlack);
    t.parts.push_back(MakePart("Pole", Cylinder(), mat::kBlack, 0, 1.95, 0, 0.12, 1.85, 0.12));
    t.parts.push_back(MakePart("Head", Box(), mat::kBlack, 0, 3.88, 0, 0.36, 0.2, 0.36));
    t.parts.push_back(MakePart("Light", Box(), mat::kWindowLit, 0, 3.74, 0, 0.3, 0.08, 0.3));
    return t;
}

FoodTemplate BusStop() {
    // The root here is the roof slab, 2.24 to 2.4; the posts end at 2.3 inside it.
    auto t = Make("street/busstop", "Other", 3.0, 2.4, 1.4, 2.32, mesh::SizedBox(3.0, 0.16, 1.4), mat::kGreen);
    t.parts.push_back(MakePart("Back", Box(), mat::kWindow, 0, 1.2, -0.62, 2.9, 2.2, 0.06));
    t.parts.push_back(MakePart("PostL", Box(), mat::kMetal, -1.42, 1.15, 0.6, 0.08, 2.3, 0.08));
    t.parts.push_back(MakePart("PostR", Box(), mat::kMetal, 1.42, 1.15, 0.6, 0.08, 2.3, 0.08));
    t.parts.push_back(MakePart("Seat", Box(), mat::kWood, 0, 0.45, -0.4, 2.2, 0.08, 0.36));
    return t;
}

FoodTemplate Kiosk() {
    auto t = Make("street/kiosk", "Building", 2.4, 2.6, 2.2, 1.0, mesh::SizedBox(2.2, 2.0, 2.0), mat::kGreen);
    t.parts.push_back(MakePart("Roof", Box(), mat::kWhite, 0, 2.3, 0, 2.4, 0.6, 2.2));
    t.parts.push_back(MakePart("Window", Box(), mat::kWindowLit, 0, 1.3, 1.01, 1.7, 0.7, 0.04));
    t.parts.push_back(MakePart("Counter", Box(), mat::kWood, 0, 0.9, 1.04, 1.9, 0.1, 0.12));
    return t;
}

FoodTemplate FoodTruck() {
    auto t = Make("street/foodtruck", "Other", 2.2, 2.6, 5.0, 1.45, mesh::SizedBox(2.1, 1.9, 3.4), mat::kPink);
    t.parts.push_back(MakePart("Cab", Box(), mat::kPink, 0, 1.1, 2.0, 2.0, 1.4, 1.0));
    t.parts.push_back(MakePart("Windshield", Box(), mat::kWindow, 0, 1.45, 2.45, 1.8, 0.6, 0.1));
    t.parts.push_back(MakePart("Hatch", Box(), mat::kWindowLit, 1.06, 1.6, -0.2, 0.04, 0.8, 2.2));
    t.parts.push_back(MakePart("Sign", Box(), mat::kYellow, 0, 2.5, -0.3, 1.6, 0.2, 2.4));
    // Odd wheels go to the +x side and even ones to -x; the first two are at the front axle (z =
    // 1.6) and the others at the rear one (-1.3). The turn about z lays the axis across the truck,
    // and the centre height of 0.36 equals the radius.
    for (int i = 0; i < 4; ++i)
        t.parts.push_back(MakePart("Wheel" + std::to_string(i), Cylinder(), mat::kBlack, (i % 2 ? 1 : -1) * 1.0, 0.36,
                                   i < 2 ? 1.6 : -1.3, 0.72, 0.12, 0.72, 0, 0, 90));
    return t;
}

FoodTemplate Fountain() {
    auto t = Make("park/fountain", "Building", 3.8, 1.8, 3.8, 0.25, mesh::SizedCylinder(1.9, 0.5), mat::kStone);
    t.parts.push_back(MakePart("Water", Cylinder(), mat::kWater, 0, 0.52, 0, 3.4, 0.02, 3.4));
    t.parts.push_back(MakePart("Column", Cylinder(), mat::kStone, 0, 0.9, 0, 0.5, 0.45, 0.5));
    t.parts.push_back(MakePart("Bowl", Cylinder(), mat::kStone, 0, 1.38, 0, 1.4, 0.08, 1.4));
    t.parts.push_back(MakePart("Jet", Sphere(), mat::kWater, 0, 1.62, 0, 0.5, 0.36, 0.5));
    return t;
}

// ---- village props

FoodTemplate Fence(const std::string& colour, const std::string& name) {
    auto t = Make("village/" + name, "Other", 2.0, 1.0, 0.2, 0.62, mesh::SizedBox(2.0, 0.12, 0.08), colour);
    t.parts.push_back(MakePart("RailLow", Box(), colour, 0, 0.32, 0, 2.0, 0.12, 0.08));
    // The posts stand at -0.9, 0 and 0.9 on a piece 2.0 long, so two pieces laid end to end have
    // their end posts 0.2 apart.
    for (int i = 0; i < 3; ++i)
        t.parts.push_back(MakePart("Post" + std::to_string(i), Box(), colour, -0.9 + 0.9 * i, 0.5, 0, 0.12, 1.0, 0.14));
    return t;
}

FoodTemplate HayBale() {
    auto t = Make("village/haybale", "Plant", 1.2, 1.1, 1.2, 0.55, mesh::SizedCylinder(0.55, 1.0), mat::kHay);
    t.parts.push_back(MakePart("Band", Cylinder(), mat::kWoodDark, 0, 0.55, 0, 1.12, 0.04, 1.12));
    return t;
}

FoodTemplate Crate() {
    auto t = Make("village/crate", "Other", 0.8, 0.8, 0.8, 0.4, mesh::SizedBox(0.8, 0.8, 0.8), mat::kWood);
    // Slightly wider than the crate, so that the slat shows 0.01 outside each upright face instead
    // of vanishing in it.
    t.parts.push_back(MakePart("Slat", Box(), mat::kWoodDark, 0, 0.4, 0, 0.82, 0.1, 0.82));
    return t;
}

FoodTemplate MilkCan() {
    auto t = Make("village/milkcan", "Other", 0.4, 0.7, 0.4, 0.3, mesh::SizedCylinder(0.19, 0.6), mat::kMetal);
    t.parts.push_back(MakePart("Neck", Cylinder(), mat::kMetal, 0, 0.65, 0, 0.22, 0.05, 0.22));
    return t;
}

FoodTemplate Scarecrow() {
    auto t = Make("village/scarecrow", "Other", 1.4, 2.0, 0.3, 1.2, mesh::SizedBox(0.5, 0.7, 0.25), mat::kBlue);
    t.parts.push_back(MakePart("Post", Box(), mat::kWoodDark, 0, 0.45, 0, 0.1, 0.9, 0.1));
    t.parts.push_back(MakePart("Arms", Box(), mat::kWoodDark, 0, 1.35, 0, 1.4, 0.08, 0.08));
    t.parts.push_back(MakePart("Head", Sphere(), mat::kHay, 0, 1.72, 0, 0.32, 0.32, 0.28));
    t.parts.push_back(MakePart("Hat", Cylinder(), mat::kWoodDark, 0, 1.93, 0, 0.5, 0.04, 0.3));
    return t;
}

FoodTemplate Wheelbarrow() {
    // The lookup name comes from this path and not from the function: Get() finds this one as
    // "village/cart".
    auto t = Make("village/cart", "Other", 1.4, 1.2, 2.6, 0.75, mesh::SizedBox(1.3, 0.5, 1.8), mat::kWood);
    t.parts.push_back(MakePart("Wheel", Cylinder(), mat::kWoodDark, 0.7, 0.45, 0.2, 0.9, 0.05, 0.9, 0, 0, 90));
    t.parts.push_back(MakePart("Wheel2", Cylinder(), mat::kWoodDark, -0.7, 0.45, 0.2, 0.9, 0.05, 0.9, 0, 0, 90));
    t.parts.push_back(MakePart("Shaft", Box(), mat::kWoodDark, 0, 0.6, 1.1, 0.9, 0.06, 0.8));
    t.parts.push_back(MakePart("Load", Box(), mat::kHay, 0, 1.1, -0.1, 1.1, 0.2, 1.4));
    return t;
}

FoodTemplate Well() {
    auto t = Make("village/well", "Building", 1.8, 2.2, 1.8, 0.4, mesh::SizedCylinder(0.85, 0.8), mat::kStone);
    t.parts.push_back(MakePart("Water", Cylinder(), mat::kWater, 0, 0.8, 0, 1.3, 0.01, 1.3));
    t.parts.push_back(MakePart("PostL", Box(), mat::kWoodDark, -0.7, 1.3, 0, 0.12, 1.2, 0.12));
    t.parts.push_back(MakePart("PostR", Box(), mat::kWoodDark, 0.7, 1.3, 0, 0.12, 1.2, 0.12));
    // The prism's ridge runs along x, over the two posts at x = -0.7 and 0.7, and its top at 1.98
    // + 0.22 is the full height of 2.2.
    t.parts.push_back(MakePart("Roof", Prism(), mat::kRed, 0, 1.98, 0, 1.8, 0.44, 1.2));
    return t;
}

FoodTemplate Tractor() {
    auto t = Make("village/tractor", "Other", 2.2, 2.4, 3.6, 1.05, mesh::SizedBox(1.2, 0.8, 2.6), mat::kRed);
    t.parts.push_back(MakePart("Cab", Box(), mat::kRed, 0, 1.85, -0.6, 1.3, 1.1, 1.2));
    // Wider than the cab but less deep, so the glass shows on the two sides only and is hidden at
    // front and back.
    t.parts.push_back(MakePart("Glass", Box(), mat::kWindow, 0, 1.95, -0.6, 1.34, 0.6, 1.0));
    // The centre height is half the wheel's diameter, here 0.75 and below 0.45. Change both
    // numbers together, or the wheels sink or float.
    t.parts.push_back(MakePart("BigWheelL", Cylinder(), mat::kBlack, -0.85, 0.75, -0.8, 1.5, 0.2, 1.5, 0, 0, 90));
    t.parts.push_back(MakePart("BigWheelR", Cylinder(), mat::kBlack, 0.85, 0.75, -0.8, 1.5, 0.2, 1.5, 0, 0, 90));
    t.parts.push_back(MakePart("WheelL", Cylinder(), mat::kBlack, -0.75, 0.45, 1.2, 0.9, 0.15, 0.9, 0, 0, 90));
    t.parts.push_back(MakePart("WheelR", Cylinder(), mat::kBlack, 0.75, 0.45, 1.2, 0.9, 0.15, 0.9, 0, 0, 90));
    t.parts.push_back(MakePart("Pipe", Cylinder(), mat::kBlack, 0.3, 1.9, 0.9, 0.12, 0.45, 0.12));
    return t;
}

FoodTemplate Haystack() {
    auto t = Make("village/haystack", "Plant", 3.2, 3.2, 3.2, 1.0, mesh::SizedCylinder(1.55, 2.0), mat::kHay);
    t.parts.push_back(MakePart("Top", Cone(), mat::kHay, 0, 2.6, 0, 3.1, 1.2, 3.1));
    return t;
}

FoodTemplate MarketStall(const std::string& colour, const std::string& name) {
    auto t = Make("village/" + name, "Building", 3.0, 2.6, 2.0, 0.45, mesh::SizedBox(2.8, 0.9, 1.2), mat::kWood);
    t.parts.push_back(MakePart("Goods", Box(), mat::kPumpkin, 0, 0.95, 0.1, 2.5, 0.12, 0.9));
    t.parts.push_back(MakePart("PostL", Box(), mat::kWoodDark, -1.4, 1.3, -0.9, 0.1, 2.6, 0.1));
    t.parts.push_back(MakePart("PostR", Box(), mat::kWoodDark, 1.4, 1.3, -0.9, 0.1, 2.6, 0.1));
    t.parts.push_back(MakePart("Awning", Box(), colour, 0, 2.45, -0.1, 3.0, 0.1, 2.0, 0, 8, 0));
    return t;
}

FoodTemplate Shed() {
    auto t = Make("village/shed", "Building", 3.2, 2.8, 3.2, 0.9, mesh::SizedBox(3.0, 1.8, 3.0), mat::kWood);
    t.parts.push_back(MakePart("Roof", Prism(), mat::kWoodDark, 0, 2.3, 0, 3.2, 1.0, 3.2));
    t.parts.push_back(MakePart("Door", Box(), mat::kWoodDark, 0, 0.75, 1.51, 1.0, 1.5, 0.04));
    return t;
}

// ---- plants (kind "Plant")

FoodTemplate Flower(const std::string& colour, const std::string& name) {
    // Tall (1.3), so that a big slime passing by still reaches it.
    auto t = Make("plants/" + name, "Plant", 0.34, 1.3, 0.34, 1.14, mesh::SizedSphere(0.16), colour);
    // The stem spans 0 to 1.0 and ends just inside the flower head, the root sphere, whose lowest
    // point is at 0.98.
    t.parts.push_back(MakePart("Stem", Cylinder(), mat::kLeafDark, 0, 0.5, 0, 0.06, 0.5, 0.06));
    t.parts.push_back(MakePart("Leaf", Sphere(), mat::kLeaf, 0.06, 0.45, 0, 0.3, 0.1, 0.14));
    t.parts.push_back(MakePart("Heart", Sphere(), mat::kWoodDark, 0, 1.14, 0.1, 0.14, 0.14, 0.08));
    return t;
}

FoodTemplate Cabbage() {
    auto t = Make("plants/cabbage", "Plant", 0.5, 0.42, 0.5, 0.2, mesh::SizedSphere(0.22), mat::kCabbage);
    t.parts.push_back(MakePart("Leaves", Sphere(), mat::kLeaf, 0, 0.1, 0, 0.5, 0.18, 0.5));
    return t;
}

FoodTemplate Pumpkin() {
    auto t = Make("plants/pumpkin", "Plant", 0.62, 0.46, 0.62, 0.22, mesh::SizedSphere(0.26), mat::kPumpkin);
    t.parts.push_back(MakePart("Body", Sphere(), mat::kPumpkin, 0, 0.22, 0, 0.62, 0.42, 0.62));
    t.parts.push_back(MakePart("Stalk", Cylinder(), mat::kLeafDark, 0, 0.44, 0, 0.06, 0.03, 0.06));
    return t;
}

FoodTemplate Bush() {
    auto t = Make("plants/bush", "Plant", 1.0, 0.8, 1.0, 0.4, mesh::SizedSphere(0.4), mat::kLeaf);
    t.parts.push_back(MakePart("Lobe", Sphere(), mat::kLeafDark, 0.22, 0.38, 0.15, 0.56, 0.5, 0.56));
    t.parts.push_back(MakePart("Lobe2", Sphere(), mat::kLeafLight, -0.2, 0.42, -0.12, 0.5, 0.46, 0.5));
    return t;
}

FoodTemplate Hedge() {
    auto t = Make("plants/hedge", "Plant", 2.0, 0.9, 0.7, 0.45, mesh::SizedBox(1.96, 0.86, 0.66), mat::kLeafDark);
    t.parts.push_back(MakePart("Top", Box(), mat::kLeaf, 0, 0.84, 0, 1.9, 0.1, 0.6));
    return t;
}

FoodTemplate StreetTree() {
    auto t = Make("plants/tree_street", "Plant", 1.3, 2.9, 1.3, 2.2, mesh::SizedSphere(0.65), mat::kLeaf);
    t.parts.push_back(MakePart("Trunk", Cylinder(), mat::kTrunk, 0, 0.8, 0, 0.22, 0.8, 0.22));
    t.parts.push_back(MakePart("Crown", Sphere(), mat::kLeafLight, 0.15, 2.5, 0.1, 0.8, 0.7, 0.8));
    return t;
}

FoodTemplate SmallTree() {
    auto t = Make("plants/tree_small", "Plant", 1.5, 3.2, 1.5, 2.35, mesh::SizedSphere(0.75), mat::kLeafLight);
    t.parts.push_back(MakePart("Trunk", Cylinder(), mat::kTrunk, 0, 0.8, 0, 0.24, 0.8, 0.24));
    t.parts.push_back(MakePart("Top", Sphere(), mat::kLeaf, 0.1, 2.85, -0.1, 0.8, 0.7, 0.8));
    return t;
}

FoodTemplate RoundTree() {
    auto t = Make("plants/tree_round", "Plant", 2.0, 3.6, 2.0, 2.55, mesh::SizedSphere(1.0), mat::kLeaf);
    t.parts.push_back(MakePart("Trunk", Cylinder(), mat::kTrunk, 0, 0.9, 0, 0.34, 0.9, 0.34));
    t.parts.push_back(MakePart("Crown", Sphere(), mat::kLeafDark, -0.2, 3.05, 0.15, 1.1, 1.0, 1.1));
    return t;
}

FoodTemplate Pine() {
    auto t = Make("plants/tree_pine", "Plant", 1.8, 4.2, 1.8, 0.5, mesh::SizedCylinder(0.16, 1.0), mat::kTrunk);
    // The two cones overlap, 0.95 to 2.85 and 2.4 to 4.2, so that no gap shows between them; the
    // lower one also covers the end of the trunk at 1.0.
    t.parts.push_back(MakePart("Low", Cone(), mat::kLeafDark, 0, 1.9, 0, 1.8, 1.9, 1.8));
    t.parts.push_back(MakePart("High", Cone(), mat::kLeafDark, 0, 3.3, 0, 1.3, 1.8, 1.3));
    return t;
}

FoodTemplate BigTree() {
    auto t = Make("plants/tree_big", "Plant", 2.6, 4.6, 2.6, 3.2, mesh::SizedSphere(1.3), mat::kLeaf);
    t.parts.push_back(MakePart("Trunk", Cylinder(), mat::kTrunk, 0, 1.1, 0, 0.42, 1.1, 0.42));
    t.parts.push_back(MakePart("Crown", Sphere(), mat::kLeafLight, 0.3, 3.8, -0.2, 1.5, 1.4, 1.5));
    t.parts.push_back(MakePart("Crown2", Sphere(), mat::kLeafDark, -0.4, 3.4, 0.3, 1.3, 1.2, 1.3));
    return t;
}

FoodTemplate Oak() {
    // A village oak: wide enough to wait for a mid-size slime.
    auto t = Make("plants/tree_oak", "Plant", 5.2, 6.6, 5.2, 4.4, mesh::SizedSphere(2.3), mat::kLeaf);
    t.parts.push_back(MakePart("Trunk", Cylinder(), mat::kTrunk, 0, 1.6, 0, 0.8, 1.6, 0.8));
    t.parts.push_back(MakePart("CrownA", Sphere(), mat::kLeafDark, 1.1, 4.6, 0.6, 2.8, 2.6, 2.8));
    t.parts.push_back(MakePart("CrownB", Sphere(), mat::kLeafLight, -1.0, 5.2, -0.5, 2.6, 2.4, 2.6));
    return t;
}

FoodTemplate Apple() {
    auto t = Make("plants/tree_apple", "Plant", 2.2, 3.0, 2.2, 2.1, mesh::SizedSphere(0.95), mat::kLeaf);
    t.parts.push_back(MakePart("Trunk", Cylinder(), mat::kTrunk, 0, 0.6, 0, 0.26, 0.6, 0.26));
    for (int i = 0; i < 4; ++i)
        t.parts.push_back(MakePart("Apple" + std::to_string(i), Sphere(), mat::kRed, std::sin(i * 1.7) * 0.8,
                                   2.0 + 0.2 * (i % 2), std::cos(i * 1.7) * 0.8, 0.2, 0.2, 0.2));
    return t;
}

// ---- buildings

// The style's proportions: w = pw × f, d = pd × f, h = rest of the sum.
struct Style {
    // ph serves only to find the factor f. The height itself is what remains of the wanted sum
    // after w and d, so it also takes up their rounding.
    double pw, pd, ph;
};

// A new style needs a line here and a branch of its own in MakeBuilding(); with only the line it
// would come out with a size but without meshes. Several branches take distances along z from w,
// so tower-like and round styles such as clocktower, silo, watertower, pavilion and windmill need
// pw and pd to stay equal.
Style StyleOf(const std::string& style) {
    if (style == "tower") return {1.0, 1.0, 3.6};
    if (style == "slab") return {1.3, 1.0, 3.2};
    if (style == "block") return {1.1, 1.0, 2.8};
    if (style == "poplar") return {1.0, 1.0, 5.2};
    if (style == "clocktower") return {1.0, 1.0, 4.4};
    if (style == "shop") return {1.7, 1.0, 0.95};
    if (style == "rowhouse") return {1.0, 1.1, 2.4};
    if (style == "spire") return {1.0, 1.0, 3.4};
    if (style == "pavilion") return {1.0, 1.0, 1.25};
    if (style == "cottage") return {1.15, 1.0, 1.5};
    if (style == "house2") return {1.05, 0.95, 1.95};
    if (style == "barn") return {1.0, 1.2, 1.9};
    if (style == "silo") return {1.0, 1.0, 3.2};
    if (style == "hall") return {1.15, 1.0, 2.1};
    if (style == "church") return {1.0, 1.6, 2.6};
    if (style == "watertower") return {1.0, 1.0, 2.9};
    if (style == "windmill") return {1.0, 1.0, 2.8};
    throw std::runtime_error("citygen: unknown building style '" + style + "'");
}

// Rounds to steps of 0.05, for example 7.13 * 20 = 142.6, then 143, then 7.15.
double Round05(double v) { return std::round(v * 20.0) / 20.0; }

// Limit for w * d * h of a building's collider box. The fixed props are not tested against it.
constexpr double kMaxFoodVolume = 2600;

// One box per floor, 0.04 proud of the wall on each side, makes a ring of windows around the
// building. Centres start at from and must stay more than 1.2 below top. With top = 12 they are at
// 2.2, 5.2 and 8.2, as 11.2 is past 10.8. If top is 3.4 or less, the defaults give none.
void Bands(FoodTemplate& t, double w, double d, double top, const std::string& material, double every = 3.0,
           double from = 2.2) {
    int i = 0;
    for (double y = from; y < top - 1.2; y += every, ++i)
        t.parts.push_back(MakePart("Windows" + std::to_string(i), Box(), material, 0, y, 0, w + 0.08, 1.0, d + 0.08));
}

// Adds exactly one part at the end of the list, and the tower branch counts on that to recolour
// it. The door stands on the ground; callers give a z 0.02 outside the wall, so its thickness of
// 0.08 is partly sunk into it.
void Door(FoodTemplate& t, double x, double z, double width, double height, double facing = 0) {
    t.parts.push_back(MakePart("Door", Box(), mat::kDoor, x, height / 2, z, width, height, 0.08, facing));
}

}  // namespace

// Only the fixed props are entered here; buildings join the map when Building() is called for
// them.
Catalog::Catalog(const LevelTable& table) : levels(table) {
    Add(Hydrant());
    Add(Bin(mat::kGreen, "bin_green"));
    Add(Bin(mat::kBlue, "bin_blue"));
    Add(Mailbox());
    Add(Bollard());
    Add(TrafficCone());
    Add(NewsBox());
    Add(ParkingMeter());
    Add(Bench());
    Add(Planter());
    Add(PhoneBooth());
    Add(HotDogCart());
    Add(StreetLamp());
    Add(BusStop());
    Add(Kiosk());
    Add(FoodTruck());
    Add(Fountain());
    Add(Fence(mat::kWhite, "fence_white"));
    Add(Fence(mat::kWood, "fence_wood"));
    Add(HayBale());
    Add(Crate());
    Add(MilkCan());
    Add(Scarecrow());
    Add(Wheelbarrow());
    Add(Well());
    Add(Tractor());
    Add(Haystack());
    Add(MarketStall(mat::kRed, "stall_red"));
    Add(MarketStall(mat::kBlue, "stall_blue"));
    Add(MarketStall(mat::kYellow, "stall_yellow"));
    Add(Shed());
    Add(Flower(mat::kRed, "flower_red"));
    Add(Flower(mat::kYellow, "flower_yellow"));
    Add(Flower(mat::kPink, "flower_pink"));
    Add(Flower(mat::kPurple, "flower_purple"));
    Add(Flower(mat::kWhite, "flower_white"));
    Add(Cabbage());
    Add(Pumpkin());
    Add(Bush());
    Add(Hedge());
    Add(StreetTree());
    Add(SmallTree());
    Add(RoundTree());
    Add(Pine());
    Add(BigTree());
    Add(Oak());
    Add(Apple());
}

void Catalog::Add(FoodTemplate t) {
    // The key is the path without the template folder and its slash, such as "street/hydrant", so
    // the path must begin with that folder, as Make() ensures. It is taken before t is moved from,
    // when the path would no longer be reliable.
    std::string shortName = t.path.substr(std::string(s::kPropsTemplateDir).size() + 1);
    // Each template has its own heap object, so references handed out earlier stay valid while the
    // map grows. Adding a name a second time replaces the old template and would leave such
    // references dangling.
    byName[shortName] = std::make_unique<FoodTemplate>(std::move(t));
}

// Does not create anything: a building is found here only after Building() has made it, and an
// unknown name throws.
const FoodTemplate& Catalog::Get(const std::string& name) const {
    auto it = byName.find(name);
    if (it == byName.end()) throw std::runtime_error("citygen: no template '" + name + "'");
    return *it->second;
}

// Returns the same template for the same style, tier and family, and makes it on the first
// request. family is used as an index without a check, so it must lie within Families(). If the
// style is unknown or the tier has no room, MakeBuilding() throws before the map is touched.
const FoodTemplate& Catalog::Building(const std::string& style, int tier, int family) {
    // This must be spelled exactly like the path in MakeBuilding(), because Add() derives the key
    // from that path. If the two differ, the lookup at the end throws.
    const std::string name =
        "buildings/" + style + "_t" + std::to_string(tier) + "_" + Families()[static_cast<size_t>(family)].name;
    auto it = byName.find(name);
    if (it != byName.end()) return *it->second;
    Add(MakeBuilding(style, tier, family));
    return *byName.at(name);
}

// The pointers belong to the catalogue. Sorting by path gives an order that does not depend on how
// the map is arranged or on when buildings were requested.
std::vector<const FoodTemplate*> Catalog::All() const {
    std::vector<const FoodTemplate*> out;
    for (const auto& [name, t] : byName) out.push_back(t.get());
    std::sort(out.begin(), out.end(), [](const FoodTemplate* a, const FoodTemplate* b) { return a->path < b->path; });
    return out;
}

// Picks an eaten size inside the level's band, spreads it over w, h and d by the style's
// proportions, corrects h, and then cuts h into storeys, roofs and the like. Say the band is 5 to
// 6.5 and the style tower: the target is 6.235, the sum 18.71, f 3.35, so w and d are 3.35 and h
// is 12.0. The eaten size is then 6.23, worth 6 points.
FoodTemplate Catalog::MakeBuilding(const std::string& style, int tier, int familyIndex) const {
    // The band of eaten sizes that needs exactly this level and stays edible at every later one.
    const double lo = tier > 1 ? levels.SizeOf(tier - 1) : 0.0;
    double hi = levels.SizeOf(tier);
    // Later limits can be lower, since SizeOf() drops from the last row on. With rows 10, 12, 13
    // the limits are 10, 12 and 10, so for tier 2 hi falls to 10, equal to lo, and the tier is
    // refused below.
    for (int l = tier + 1; l <= levels.Rows(); ++l) hi = std::min(hi, levels.SizeOf(l));
    if (!(hi > lo + 0.1))
        throw std::runtime_error("citygen: level " + std::to_string(tier) + " leaves no room for a building size");
    // As many points as the band allows: the top whole number inside it.
    const double k = std::floor(hi - 0.04);
    // Aims at the middle between the whole number and the upper limit, so that rounding does not
    // cost a point. If the band holds no whole number, lo takes over: for 6.1 to 6.9 the range is
    // 6.15 to 6.87 and the target 6.51.
    const double target = (std::max(k, lo + 0.05) + (hi - 0.03)) / 2;
    const Style st = StyleOf(style);
    // Divided by the same 0.3333 that EatenSize() multiplies with.
    const double sum = target / 0.3333;
    const double f = Round05(sum / (st.pw + st.pd + st.ph));
    double w = Round05(st.pw * f), d = Round05(st.pd * f);
    // Computed from the rounded w and d, so h absorbs their error and the sum stays close to what
    // was wanted.
    double h = Round05(sum - w - d);
    // The biggest buildings get a narrower footprint and more height for the same eaten size,
    // keeping every food box under kMaxFoodVolume. This began as a way round bodies heavier than
    // ~1.45e7 (box volume × 5000) falling through the floor; the physics now takes any mass, and
    // the rule stays as a shape choice the cities' layout and eating-time figures are tuned with
    // (dropping it widens nine templates of levels 17-18 and changes all three scenes).
    double fit = f;
    // The sum is held while the footprint shrinks: for proportions of 1 and 1, a pass takes 0.05
    // from w and from d and gives 0.1 to h.
    for (int guard = 0; guard < 200 && w * d * h > kMaxFoodVolume; ++guard) {
        fit -= 0.05;
        w = Round05(st.pw * fit), d = Round05(st.pd * fit);
        h = Round05(sum - w - d);
    }
    // Same float steps in the same order as EatenSize(), so the limits are tested against the
    // value the template will report. It captures by reference and therefore follows h in the two
    // loops.
    auto eaten = [&] { return (static_cast<float>(w) + static_cast<float>(h) + static_cast<float>(d)) * 0.3333f; };
    // Rounding may have pushed the size over an edge of the band, and h is moved back in steps of
    // 0.05, each worth about 0.017 of eaten size. As the band is wider than 0.1, stepping down
    // over the upper edge cannot fall through the lower one.
    for (int guard = 0; guard < 100 && eaten() > hi - 0.01; ++guard) h -= 0.05;
    for (int guard = 0; guard < 100 && eaten() <= lo + 0.01; ++guard) h += 0.05;
    // h was on the 0.05 grid already; this removes the drift from repeated adding.
    h = Round05(h);

    const Family& fam = Families()[static_cast<size_t>(familyIndex)];
    const std::string path = std::string("buildings/") + style + "_t" + std::to_string(tier) + "_" + fam.name;
    FoodTemplate t;
    if (style == "tower" || style == "slab" || style == "block" || style == "spire") {
        const double cap = 0.4, unit = std::min(2.0, 0.08 * h + 0.6);
        // The three heights add up to h. For h = 12 the rooftop box is 0.08 * 12 + 0.6 = 1.56, the
        // roof slab 0.4 and the body 10.04.
        double body = h - cap - unit;
        if (style == "spire") body = h * 0.8;
        t = Make(path, "Building", w, h, d, body / 2, mesh::SizedBox(w, body, d), fam.wall);
        Bands(t, w, d, body, style == "block" ? mat::kWindow : (familyIndex % 2 ? mat::kWindowLit : mat::kWindow),
              style == "block" ? 2.6 : 3.0);
        // The slab overhangs the walls by 0.1 on each side and so reaches beyond the collider,
        // which keeps to w and d.
        t.parts.push_back(MakePart("Roof", Box(), fam.roof, 0, body + cap / 2, 0, w + 0.2, cap, d + 0.2));
        if (style == "spire") {
            const double set = h * 0.09;
            t.parts.push_back(MakePart("Setback", Box(), fam.trim, 0, body + cap + set / 2, 0, w * 0.7, set, d * 0.7));
            // What is left for the needle is 0.11 * h - 0.4, for example 1.8 at h = 20. Raising
            // the shares of body or setback eats into it directly. The halved y scale below is the
            // cylinder's convention.
            const double needle = h - body - cap - set;
            t.parts.push_back(MakePart("Spire", Cylinder(), mat::kMetal, 0, body + cap + set + needle / 2, 0, w * 0.12,
                                       needle / 2, w * 0.12));
        } else {
            t.parts.push_back(MakePart("Rooftop", Box(), mat::kConcrete, w * 0.15, body + cap + unit / 2, -d * 0.1,
                                       w * 0.35, unit, d * 0.35));
        }
        Door(t, 0, d / 2 + 0.02, std::min(2.4, w * 0.3), std::min(2.6, body * 0.3));
        // Recolours the door just added, so nothing may be added between the two lines.
        t.parts.back().material = fam.trim;
    } else if (style == "shop" || style == "rowhouse") {
        const double body = h - 0.3;
        t = Make(path, "Building", w, h, d, body / 2, mesh::SizedBox(w, body, d), fam.wall);
        t.parts.push_back(MakePart("Cornice", Box(), fam.roof, 0, body + 0.15, 0, w + 0.2, 0.3, d + 0.2));
        t.parts.push_back(
            MakePart("Display", Box(), mat::kWindowLit, 0, body * 0.32, d / 2 + 0.02, w * 0.8, body * 0.36, 0.06));
        t.parts.push_back(MakePart("Awning", Box(), familyIndex % 2 ? mat::kRed : mat::kGreen, 0, body * 0.58,
                                   d / 2 + 0.35, w * 0.86, 0.12, 0.7, 0, 12, 0));
        t.parts.push_back(MakePart("Sign", Box(), fam.trim, 0, body * 0.8, d / 2 + 0.03, w * 0.6, body * 0.16, 0.06));
        if (body > 5) Bands(t, w, d, body, mat::kWindow, 2.8, body * 0.8 + 1.6);
    } else if (style == "cottage" || style == "house2" || style == "hall") {
        const double wallShare = style == "cottage" ? 0.56 : (style == "house2" ? 0.66 : 0.62);
        // A cottage 6 high gets walls of 3.36 and a roof of 2.64.
        const double walls = h * wallShare, roof = h - walls;
        // The walls are 0.3 narrower than w and d while the roof uses them in full, which gives
        // eaves of 0.15 on each side.
        t = Make(path, "Building", w, h, d, walls / 2, mesh::SizedBox(w - 0.3, walls, d - 0.3), fam.wall);
        t.parts.push_back(MakePart("Roof", Prism(), fam.roof, 0, walls + roof / 2, 0, w, roof, d));
        // Spans from a tenth of the roof's height up to its ridge, so the chimney does not rise
        // above h.
        t.parts.push_back(MakePart("Chimney", Box(), mat::kBrick, w * 0.28, walls + roof * 0.55, -d * 0.15,
                                   std::max(0.4, w * 0.08), roof * 0.9, std::max(0.4, w * 0.08)));
        Door(t, 0, (d - 0.3) / 2 + 0.02, std::max(0.9, w * 0.14), std::min(2.4, walls * 0.5));
        const int floors = style == "cottage" ? 1 : 2;
        for (int fl = 0; fl < floors; ++fl) {
            // Shares of the wall height: a single row of windows at 0.55, two rows at 0.3 and
            // 0.72.
            double y = walls * (floors == 1 ? 0.55 : (fl == 0 ? 0.3 : 0.72));
            for (int side = -1; side <= 1; side += 2)
                t.parts.push_back(MakePart("Window" + std::to_string(fl) + (side < 0 ? "L" : "R"), Box(),
                                           mat::kWindowLit, side * w * 0.28, y, (d - 0.3) / 2 + 0.02, w * 0.16,
                                           walls * 0.18, 0.06));
        }
        // One box right through the house, 0.05 proud of both side walls, shows as a window on
        // each.
        t.parts.push_back(
            MakePart("SideWindows", Box(), mat::kWindow, 0, walls * 0.55, 0, w - 0.2, walls * 0.16, d * 0.3));
        if (style == "hall") {
            // Turned 90 about x, so the flat face of the disc looks to the front.
            t.parts.push_back(MakePart("Clock", Cylinder(), mat::kWhite, 0, walls * 0.86, (d - 0.3) / 2 + 0.05,
                                       w * 0.12, 0.04, w * 0.12, 0, 90, 0));
        }
    } else if (style == "barn") {
        const double walls = h * 0.55, roof = h - walls;
        t = Make(path, "Building", w, h, d, walls / 2, mesh::SizedBox(w - 0.3, walls, d - 0.3), mat::kRed);
        // The scale applies before the turn, so d stands in the x place and w in the z place:
        // after the yaw of 90 the ridge runs along z for the length d, and the gable faces the
        // front.
        t.parts.push_back(MakePart("Roof", Prism(), fam.roof, 0, walls + roof / 2, 0, d, roof, w, 90));
        t.parts.push_back(
            MakePart("BigDoor", Box(), mat::kWhite, 0, walls * 0.4, (d - 0.3) / 2 + 0.02, w * 0.45, walls * 0.8, 0.06));
        t.parts.push_back(
            MakePart("Cross", Box(), mat::kRed, 0, walls * 0.4, (d - 0.3) / 2 + 0.06, w * 0.4, 0.3, 0.04, 0, 0, 45));
        t.parts.push_back(MakePart("Loft", Box(), mat::kWhite, 0, walls + roof * 0.3, (d - 0.3) / 2 - 0.2, w * 0.2,
                                   roof * 0.3, 0.06));
    } else if (style == "silo") {
        const double r = w / 2, dome = r, tube = h - dome;
        t = Make(path, "Building", w, h, d, tube / 2, mesh::SizedCylinder(r * 0.96, tube), mat::kConcrete);
        // A full sphere centred on the rim of the tube: its lower half is hidden inside, and the
        // upper half, w / 2 high, ends at h. Tube and sphere share the width 0.96 * w, so no step
        // shows.
        t.parts.push_back(MakePart("Dome", Sphere(), mat::kMetal, 0, tube, 0, w * 0.96, dome * 2, d * 0.96));
        for (int i = 0; i < 3; ++i)
            t.parts.push_back(
                MakePart("Ring" + std::to_string(i), Cylinder(), fam.wall, 0, tube * (0.25 + 0.25 * i), 0, w, 0.15, d));
    } else if (style == "church") {
        // The root is a stone plinth under the whole church; nave, tower and spire stand on it.
        const double tower = Round05(w * 0.44);
        const double naveWalls = h * 0.28, naveRoof = h * 0.17, naveLen = d - tower;
        const double towerBody = h * 0.6, spire = h - towerBody;
        // The nave fills the back and the tower the front, without a gap. For w = 10 and d = 16
        // the tower is 4.4 wide, the nave runs from z = -8 to 3.6, and the tower from 3.6 to 8.
        const double naveZ = -d / 2 + naveLen / 2, towerZ = d / 2 - tower / 2;
        t = Make(path, "Building", w, h, d, 0.05, mesh::SizedBox(w, 0.1, d), mat::kConcrete);
        t.parts.push_back(
            MakePart("Nave", Box(), mat::kStone, 0, naveWalls / 2, naveZ, w - 0.4, naveWalls, naveLen - 0.2));
        // Turned like the barn's roof, so the length goes in the x place and the width in the z
        // place.
        t.parts.push_back(
            MakePart("NaveRoof", Prism(), fam.roof, 0, naveWalls + naveRoof / 2, naveZ, naveLen, naveRoof, w, 90));
        t.parts.push_back(MakePart("NaveWindows", Box(), mat::kWindowLit, 0, naveWalls * 0.55, naveZ, w - 0.3,
                                   naveWalls * 0.3, naveLen * 0.7));
        t.parts.push_back(MakePart("Tower", Box(), mat::kStone, 0, towerBody / 2, towerZ, tower, towerBody, tower));
        t.parts.push_back(MakePart("Belfry", Box(), mat::kWindow, 0, towerBody * 0.82, towerZ, tower + 0.08,
                                   towerBody * 0.1, tower * 0.5));
        // The tower takes 0.6 of h and the spire the rest, so the tip is what reaches the full
        // height.
        t.parts.push_back(
            MakePart("Spire", Cone(), fam.roof, 0, towerBody + spire / 2, towerZ, tower * 1.1, spire, tower * 1.1));
        t.parts.push_back(MakePart("Rose", Cylinder(), mat::kWindowLit, 0, towerBody * 0.55, d / 2 + 0.03, tower * 0.45,
                                   0.04, tower * 0.45, 0, 90, 0));
        Door(t, 0, d / 2 + 0.03, tower * 0.4, towerBody * 0.2);
    } else if (style == "watertower") {
        const double legs = h * 0.56, tank = h * 0.3, cap = h - legs - tank;
        // The root is the tank, so the pivot is high up, at legs plus half the tank.
        t = Make(path, "Building", w, h, d, legs + tank / 2, mesh::SizedCylinder(w / 2, tank), fam.wall);
        for (int i = 0; i < 4; ++i) {
            // The low bit of i picks the side in x and i < 2 the side in z, which gives the four
            // corners.
            double x = (i % 2 ? 1 : -1) * w * 0.32, z = (i < 2 ? 1 : -1) * d * 0.32;
            t.parts.push_back(
                MakePart("Leg" + std::to_string(i), Box(), mat::kMetal, x, legs / 2, z, 0.35, legs, 0.35));
        }
        t.parts.push_back(MakePart("Brace", Box(), mat::kMetal, 0, legs * 0.5, 0, w * 0.7, 0.25, 0.25, 45));
        t.parts.push_back(MakePart("Brace2", Box(), mat::kMetal, 0, legs * 0.5, 0, w * 0.7, 0.25, 0.25, -45));
        t.parts.push_back(MakePart("Cap", Cone(), fam.roof, 0, legs + tank + cap / 2, 0, w * 1.05, cap, d * 1.05));
        t.parts.push_back(MakePart("Band", Cylinder(), fam.trim, 0, legs + tank * 0.5, 0, w * 1.02, 0.25, d * 1.02));
    } else if (style == "poplar") {
        // A tall, narrow tree: a lot of points on little ground.
        const double trunk = h * 0.22, crown = h - trunk;
        // The root mesh is the stem inside the crown; the crown is a stretched sphere part.
        t = Make(path, "Plant", w, h, d, trunk + crown / 2, mesh::SizedCylinder(w * 0.12, crown * 0.9), mat::kTrunk);
        t.parts.push_back(MakePart("Trunk", Cylinder(), mat::kTrunk, 0, trunk / 2, 0, w * 0.22, trunk / 2, w * 0.22));
        t.parts.push_back(MakePart("Crown", Sphere(), familyIndex % 2 ? mat::kLeaf : mat::kLeafDark, 0,
                                   trunk + crown / 2, 0, w, crown, d));
        // Its top is at 0.78 + 0.175 = 0.955 of the crown, so this lighter patch does not add
        // height.
        t.parts.push_back(MakePart("Tip", Sphere(), mat::kLeafLight, w * 0.08, trunk + crown * 0.78, w * 0.06, w * 0.6,
                                   crown * 0.35, d * 0.6));
    } else if (style == "clocktower") {
        const double cap = h * 0.14, shaft = h - cap;
        t = Make(path, "Building", w, h, d, shaft / 2, mesh::SizedBox(w * 0.9, shaft, d * 0.9), mat::kStone);
        t.parts.push_back(MakePart("Cap", Cone(), fam.roof, 0, shaft + cap / 2, 0, w, cap, d));
        t.parts.push_back(MakePart("Band", Box(), fam.wall, 0, shaft * 0.8, 0, w, shaft * 0.12, d));
        for (int i = 0; i < 4; ++i) {
            // The dials sit 0.02 outside the band, which is w wide. The yaw follows the side and
            // the turn of 90 about x stands the disc upright, so each face looks outward.
            P2 at = Forward(i * 90.0) * (w * 0.5 + 0.02);
            t.parts.push_back(MakePart("Clock" + std::to_string(i), Cylinder(), mat::kWhite, at.x, shaft * 0.8, at.z,
                                       w * 0.6, 0.03, w * 0.6, i * 90.0, 90, 0));
        }
        // The shaft is only 0.9 * d deep, so its front wall is at 0.45 * d.
        Door(t, 0, d * 0.45 + 0.02, w * 0.35, std::min(2.2, shaft * 0.2));
    } else if (style == "pavilion") {
        // A round park pavilion: a low drum, posts, a cone roof.
        const double drum = h * 0.22, posts = h * 0.38, roof = h - drum - posts;
        t = Make(path, "Building", w, h, d, drum / 2, mesh::SizedCylinder(w * 0.48, drum), mat::kStone);
        for (int i = 0; i < 6; ++i) {
            P2 at = Forward(i * 60.0) * (w * 0.4);
            // For h = 10 the drum ends at 2.2 and the post centre is 4.1 with a y scale of 1.9, so
            // the posts span 2.2 to 6.0, where the roof begins.
            t.parts.push_back(MakePart("Post" + std::to_string(i), Cylinder(), mat::kWhite, at.x, drum + posts / 2,
                                       at.z, w * 0.06, posts / 2, w * 0.06));
        }
        t.parts.push_back(MakePart("Roof", Cone(), fam.roof, 0, drum + posts + roof / 2, 0, w, roof, d));
        t.parts.push_back(MakePart("Eave", Cylinder(), fam.wall, 0, drum + posts, 0, w * 1.02, 0.12, d * 1.02));
    } else if (style == "windmill") {
        const double towerH = h * 0.72, cap = h * 0.12;
        t = Make(path, "Building", w, h, d, towerH / 2, mesh::SizedCylinder(w * 0.3, towerH), mat::kWhite);
        t.parts.push_back(MakePart("Cap", Cone(), fam.roof, 0, towerH + cap / 2, 0, w * 0.7, cap, w * 0.7));
        // The blade's full length is limited by the width and by twice the space above the hub, so
        // the tips stay within w and h at any angle. For w = 8 and h = 22.4 the hub is at 14.8,
        // the space allows 15.1, and the width decides: 7.84.
        const double hub = towerH * 0.92, blade = std::min(w, 2 * (h - hub)) * 0.98;
        t.parts.push_back(MakePart("BladeA", Box(), mat::kWood, 0, hub, d * 0.36, blade, w * 0.1, 0.12, 0, 0, 45));
        t.parts.push_back(MakePart("BladeB", Box(), mat::kWood, 0, hub, d * 0.36, blade, w * 0.1, 0.12, 0, 0, -45));
        // The tower is round with a radius of 0.3 * w, so the door goes there and not at d / 2.
        Door(t, 0, w * 0.3 + 0.02, w * 0.14, towerH * 0.16);
    }
    // Make() has already stored the same path and sizes. The collider and eaten size come from
    // these values, so they must remain the ones the band check above was done with.
    t.path = std::string(s::kPropsTemplateDir) + "/" + path;
    t.w = w, t.h = h, t.d = d;
    return t;
}

}  // namespace citygen
