#pragma once
// What the graph view of the replication topology holds and edits: nodes
// with their position, size, colours, caption and flags; directed edges with
// their width, colour and line style; the selection; the drawing order; and
// the notifications that tell the owner about changes.
//
// Coordinates are world units (single-precision floats), which the view maps
// to the screen. Colours are 32-bit ARGB values.

#include <compare>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>

#include "Database/Queries/Replication/ReplicationGraph.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Threads/Signal.h"

using GraphViewNodeID = std::int32_t;

struct GraphPoint {
    float x = 0;
    float y = 0;
    friend bool operator==(const GraphPoint&, const GraphPoint&) = default;
};

struct GraphRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    float Right() const { return x + width; }
    float Bottom() const { return y + height; }
    GraphPoint Centre() const { return {x + width / 2, y + height / 2}; }
    // x >= left, x < left + width, and likewise for y.
    bool Contains(GraphPoint point) const;
    // Each begins before the other ends, on both axes.
    bool Intersects(const GraphRect& other) const;
    // The smallest rectangle that holds both.
    GraphRect United(const GraphRect& other) const;
    GraphRect Intersected(const GraphRect& other) const;
    friend bool operator==(const GraphRect&, const GraphRect&) = default;
};

// One node's settings.
struct GraphViewNode {
    float XPosition = 0;
    float YPosition = 0;
    float Width = 0;
    float Height = 0;
    bool CanSelect = true;        // selecting all nodes includes it
    bool PositionLocked = false;  // carried with the node; the view's own operations do not consult it
    bool IsVisible = true;        // drawn only when set; its edges only when both ends are set
    std::uint32_t Color = 0xFF000000;
    std::string Text;  // UTF-8
    std::uint32_t TextColor = 0xFF000000;
    bool selected = false;  // never stored in the node settings document

    GraphRect Rect() const { return {XPosition, YPosition, Width, Height}; }
};

// One directed edge's settings.
struct GraphViewEdge {
    enum LineStyle : std::int32_t { Solid = 0, Dashed = 1, Dotted = 2 };

    float width = 1.0F;
    bool canSelect = true;
    bool visible = true;
    std::uint32_t colour = 0xFF000000;
    std::int32_t lineStyle = Solid;  // any other value draws solid
    bool selected = false;

    // The look of a replication link's edge: width 2; green when the link's
    // last replication succeeded, else red; solid below distance 100, dashed
    // from 100 to 999, dotted from 1000.
    void SetFromReplicationLink(const ReplicationEdge& link);
};

// (from-node ID, to-node ID): A->B and B->A are two edges.
struct GraphViewEdgeKey {
    GraphViewNodeID from = 0;
    GraphViewNodeID to = 0;
    friend auto operator<=>(const GraphViewEdgeKey&, const GraphViewEdgeKey&) = default;
};

class NoSuchGraphViewNode : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};
class NoSuchGraphViewEdge : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// The model inside the graph view. IDs are handed out from 0 and never
// reused; there is no removal of nodes. The drawing order's first entry is
// drawn last, on top, and hit tests look at it first.
class GraphViewModel {
public:
    GraphViewModel() = default;
    GraphViewModel(const GraphViewModel&) = delete;
    GraphViewModel& operator=(const GraphViewModel&) = delete;
    virtual ~GraphViewModel();

    // A node with the defaults under the next ID, at the end of the drawing
    // order (under the nodes already there); GraphChanged.
    GraphViewNodeID AddNode();
    // NoSuchGraphViewNode "A node with this node ID is not in the graph."
    GraphViewNode& GetNode(GraphViewNodeID id);
    const GraphViewNode& GetNode(GraphViewNodeID id) const;
    // Both ends must be nodes (else NoSuchGraphViewNode "Attempted to add an
    // edge connecting a node that does not exist in the graph"); a new key
    // gets the defaults, an existing edge keeps its settings; GraphChanged.
    GraphViewEdgeKey AddEdge(GraphViewNodeID from, GraphViewNodeID to);
    // NoSuchGraphViewEdge "An edge between these nodes is not in the graph."
    GraphViewEdge& GetEdge(const GraphViewEdgeKey& key);
    const GraphViewEdge& GetEdge(const GraphViewEdgeKey& key) const;
    bool HasEdge(const GraphViewEdgeKey& key) const { return edges_.contains(key); }
    // Removes the edge when present, repaints the whole view, then
    // GraphChanged and SelectionChanged.
    void RemoveEdge(const GraphViewEdgeKey& key);

    // Each fires SelectionChanged.
    void ClearNodeSelection();
    // The nodes whose CanSelect is set; the others keep their flag.
    void SelectAllNodes();
    void ClearEdgeSelection();
    void SelectAllEdges();
    std::set<GraphViewEdgeKey> GetSelectedEdges() const;

    const std::map<GraphViewNodeID, GraphViewNode>& Nodes() const { return nodes_; }
    const std::map<GraphViewEdgeKey, GraphViewEdge>& Edges() const { return edges_; }
    const std::list<GraphViewNodeID>& DrawingOrder() const { return drawingOrder_; }
    // Moves the node to the front of the drawing order (drawn on top).
    void BringToFront(GraphViewNodeID id);

    // Notifications, handlers called in connection order.
    Signal<void()> GraphChanged;
    Signal<void()> ViewChanged;
    // The mouse flags and the point in the view's client coordinates.
    Signal<void(std::uint32_t flags, int x, int y)> RightButtonUp;
    Signal<void()> SelectionChanged;

protected:
    // The window repaints all of itself; the model alone has nothing to paint.
    virtual void RepaintAll() {}

private:
    GraphViewNodeID nextNodeID_ = 0;
    std::map<GraphViewNodeID, GraphViewNode> nodes_;
    std::map<GraphViewEdgeKey, GraphViewEdge> edges_;
    std::list<GraphViewNodeID> drawingOrder_;
};
