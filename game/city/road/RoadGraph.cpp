/*
 * Binds the data keys of a road's nodes and edges to the members that receive their values.
 */
#include "game/city/road/RoadGraph.h"
#include "engine/data/Fields.h"

// ---- field descriptions

void Node::Describe(engine::FieldSet<Node>& f) {
    f.Field("position", &Node::position);
    f.Field("radius", &Node::radius);
}

void Edge::Describe(engine::FieldSet<Edge>& f) {
    f.Field("node1", &Edge::node1);
    f.Field("node2", &Edge::node2);
}
