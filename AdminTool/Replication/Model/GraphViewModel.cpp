/*
 * Keeps the nodes, edges, selection flags and drawing order of a graph and tells listeners about
 * changes. Nodes live in a map by ID and edges in a map by their pair of end IDs; the drawing
 * order is a separate list of node IDs. Operations that signal do so after the data is changed, so
 * handlers see the new state. Settings written through the references from GetNode and GetEdge
 * raise no signal. The rectangle arithmetic at the top is also what the view geometry builds on.
 */
#include "AdminTool/Replication/Model/GraphViewModel.h"

#include <algorithm>

bool GraphRect::Contains(GraphPoint point) const {
    return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
}

// Rectangles that merely touch do not intersect: {0, 0, 10, 10} and {10, 0, 5, 5} share only the
// border at 10.
bool GraphRect::Intersects(const GraphRect& other) const {
    return x < other.Right() && other.x < Right() && y < other.Bottom() && other.y < Bottom();
}

// Empty rectangles get no special treatment: uniting with {0, 0, 0, 0} draws the origin in.
GraphRect GraphRect::United(const GraphRect& other) const {
    const float left = std::min(x, other.x);
    const float top = std::min(y, other.y);
    return {left, top, std::max(Right(), other.Right()) - left, std::max(Bottom(), other.Bottom()) - top};
}

GraphRect GraphRect::Intersected(const GraphRect& other) const {
    const float left = std::max(x, other.x);
    const float top = std::max(y, other.y);
    const float right = std::min(Right(), other.Right());
    const float bottom = std::min(Bottom(), other.Bottom());
    // Rectangles that are apart or just touch give a zero size, never a negative one.
    if (right <= left || bottom <= top) return {left, top, 0, 0};
    return {left, top, right - left, bottom - top};
}

void GraphViewEdge::SetFromReplicationLink(const ReplicationEdge& link) {
    width = 2.0F;
    colour = link.IsConnected ? 0xFF00FF00 : 0xFFFF0000;
    if (link.EdgeWeight < 100)
        lineStyle = Solid;
    else if (link.EdgeWeight < 1000)
        lineStyle = Dashed;
    else
        lineStyle = Dotted;
}

GraphViewModel::~GraphViewModel() = default;

GraphViewNodeID GraphViewModel::AddNode() {
    const GraphViewNodeID id = nextNodeID_++;
    nodes_.emplace(id, GraphViewNode());
    drawingOrder_.push_back(id);
    GraphChanged();
    return id;
}

// The reference stays valid while the model lives: a map does not move its entries, and nodes are
// not removed.
GraphViewNode& GraphViewModel::GetNode(GraphViewNodeID id) {
    const auto found = nodes_.find(id);
    if (found == nodes_.end()) throw NoSuchGraphViewNode("A node with this node ID is not in the graph.");
    return found->second;
}

const GraphViewNode& GraphViewModel::GetNode(GraphViewNodeID id) const {
    // The cast avoids a second lookup body; the called overload only searches and does not write.
    return const_cast<GraphViewModel*>(this)->GetNode(id);
}

GraphViewEdgeKey GraphViewModel::AddEdge(GraphViewNodeID from, GraphViewNodeID to) {
    if (!nodes_.contains(from) || !nodes_.contains(to))
        throw NoSuchGraphViewNode("Attempted to add an edge connecting a node that does not exist in the graph");
    const GraphViewEdgeKey key{from, to};
    // Leaves an existing edge untouched, yet GraphChanged still fires for the repeated call.
    edges_.try_emplace(key);
    GraphChanged();
    return key;
}

GraphViewEdge& GraphViewModel::GetEdge(const GraphViewEdgeKey& key) {
    const auto found = edges_.find(key);
    if (found == edges_.end()) throw NoSuchGraphViewEdge("An edge between these nodes is not in the graph.");
    return found->second;
}

const GraphViewEdge& GraphViewModel::GetEdge(const GraphViewEdgeKey& key) const {
    return const_cast<GraphViewModel*>(this)->GetEdge(key);
}

void GraphViewModel::RemoveEdge(const GraphViewEdgeKey& key) {
    // Ends the life of the edge, so references from GetEdge to it must not be used afterwards. A
    // missing key erases nothing, but the notifications below still go out.
    edges_.erase(key);
    RepaintAll();
    GraphChanged();
    SelectionChanged();
}

void GraphViewModel::ClearNodeSelection() {
    for (auto& [id, node] : nodes_) node.selected = false;
    SelectionChanged();
}

void GraphViewModel::SelectAllNodes() {
    for (auto& [id, node] : nodes_)
        if (node.CanSelect) node.selected = true;
    SelectionChanged();
}

void GraphViewModel::ClearEdgeSelection() {
    for (auto& [key, edge] : edges_) edge.selected = false;
    SelectionChanged();
}

void GraphViewModel::SelectAllEdges() {
    for (auto& [key, edge] : edges_)
        if (edge.canSelect) edge.selected = true;
    SelectionChanged();
}

std::set<GraphViewEdgeKey> GraphViewModel::GetSelectedEdges() const {
    std::set<GraphViewEdgeKey> selected;
    for (const auto& [key, edge] : edges_)
        if (edge.selected) selected.insert(key);
    return selected;
}

void GraphViewModel::BringToFront(GraphViewNodeID id) {
    const auto found = std::find(drawingOrder_.begin(), drawingOrder_.end(), id);
    if (found == drawingOrder_.end()) return;
    // Relinks the existing list entry, so no ID is copied or lost. No signal fires here; an
    // unknown ID has already returned above.
    drawingOrder_.splice(drawingOrder_.begin(), drawingOrder_, found);
}
