#pragma once
// The arithmetic of the graph view, apart from its window: where an edge
// starts and ends, hit tests, the visible area kept inside the world, zoom
// steps, framing and scrolling. The view (CGraphView) applies the results.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "AdminTool/Replication/Model/GraphViewModel.h"

inline constexpr float kMinimumZoom = 0.05F;
inline constexpr float kMaximumZoom = 2.0F;
inline constexpr float kZoomStep = 0.075F;
inline constexpr float kFramingMargin = 0.9F;
inline constexpr int kHitTolerance = 5;  // pixels on each side of the pointer
inline constexpr float kScrollLine = 20;
inline constexpr float kEdgeOffset = 15;

// The drawn ends of the edge from a to b: the centres moved 15 units to the
// side, so that a->b and b->a run 30 units apart, each clipped to its node's
// rectangle where the clip finds a crossing.
std::pair<GraphPoint, GraphPoint> GetEdgeEndpoints(const GraphViewNode& from, const GraphViewNode& to);

// Whether the edge's drawn segment crosses the rectangle or ends inside it.
bool EdgeIsInRect(const GraphViewNode& from, const GraphViewNode& to, const GraphRect& rect);

// The zoom, centre and world of a view with the size of its client area.
struct GraphViewState {
    float zoom = 1.0F;
    GraphPoint centre;
    GraphRect world{0, 0, 6000, 3000};  // whole units
    int clientWidth = 1;
    int clientHeight = 1;

    // centre - client / 2 / zoom, client / zoom.
    GraphRect VisibleArea() const;
    // World to client pixels: translate by minus the centre, scale by the
    // zoom, translate by the integer halves of the client size; and back.
    GraphPoint WorldToScreen(GraphPoint point) const;
    GraphPoint ScreenToWorld(GraphPoint point) const;
    // The 10 x 10 pixel square centred on a client point, in world units.
    GraphRect HitRect(int x, int y) const;

    // The centre at the rectangle's centre, the zoom fitting it (by height
    // when the client is relatively wider), clamped to 0.05..2.0.
    void ZoomToRect(const GraphRect& rect);
    // Moves the centre so the visible area lies in the world; zooms in to the
    // world's part of it when it is larger.
    void KeepInsideWorld();
    void ZoomIn();
    void ZoomOut();
    bool CanZoomIn() const;
    // The visible area, each side rounded up, is smaller than the world in
    // height or in width.
    bool CanZoomOut() const;
    // Whole notches of 120, truncated toward zero, each 0.075 of the zoom.
    void Wheel(int delta);
};

// Framing: the union of the nodes' rectangles (all of them, visible or
// not), the zoom to it times 0.9. Nothing without nodes.
void FrameNodes(GraphViewState& state, const std::vector<GraphRect>& nodes);
// The selected nodes: always zooms; with none, the origin at the largest
// zoom (times 0.9).
void FrameSelectedNodes(GraphViewState& state, const std::vector<GraphRect>& selected);

// The scroll bar positions of one axis: range 0 .. world size - 1, page the
// visible size rounded up, position the visible start rounded down.
struct GraphScrollBar {
    int maximum = 0;
    int page = 0;
    int position = 0;
};

enum class GraphScroll { LineUp, LineDown, PageUp, PageDown, Thumb, Top, Bottom };
