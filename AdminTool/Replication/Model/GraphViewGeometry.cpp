/*
 * Converts between world units and client pixels and works out where edges are drawn and what part
 * of the world is visible. Edge drawing and hit testing share one clipping routine, which solves
 * each axis separately and then combines the parameters along the segment. The view functions
 * derive the visible area from the centre, zoom and client size on demand, so nothing has to be
 * refreshed after one of those changes. Framing and scrolling write the centre or zoom without
 * looking at the world's borders; call KeepInsideWorld after them.
 */
#include "AdminTool/Replication/Model/GraphViewGeometry.h"
#include "AdminTool/Replication/Model/GraphViewGeometryInternal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

float ClampZoom(float zoom) { return std::clamp(zoom, kMinimumZoom, kMaximumZoom); }

// The parameters at which the line meets the two sides of one axis: the
// entry first in the direction of travel.
std::pair<float, float> AxisParameters(float from, float to, float low, float high) {
    const float delta = to - from;
    // An exact zero needs its own branch: the divisions below would give 0 / 0 when the line runs
    // along a side.
    if (delta == 0) {
        // Parallel to the sides: inside for every t, or for none.
        if (from >= low && from <= high)
            return {-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
        // Entry after exit is the mark for "never inside". It survives the max and min in
        // ClipSegmentToRect and fails the entry > exit test there, whatever the other axis gives.
        return {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    }
    const float a = (low - from) / delta;
    const float b = (high - from) / delta;
    // Travelling towards smaller values meets the high side first. From 40 to 0 with sides 10 and
    // 30, a is 0.75 and b is 0.25, so the pair is swapped to {0.25, 0.75}.
    return delta > 0 ? std::pair{a, b} : std::pair{b, a};
}

}  // namespace

std::optional<GraphPoint> ClipSegmentToRect(const GraphRect& rect, GraphPoint from, GraphPoint to) {
    const auto [xEntry, xExit] = AxisParameters(from.x, to.x, rect.x, rect.Right());
    const auto [yEntry, yExit] = AxisParameters(from.y, to.y, rect.y, rect.Bottom());
    // Both crossings before the start or both past the end mean the segment never reaches this
    // axis's band, although the infinite line does.
    if ((xEntry < 0 && xExit < 0) || (xEntry > 1 && xExit > 1)) return std::nullopt;
    if ((yEntry < 0 && yExit < 0) || (yEntry > 1 && yExit > 1)) return std::nullopt;
    const float entry = std::max(xEntry, yEntry);
    const float exit = std::min(xExit, yExit);
    // The line leaves one axis's band before it enters the other's, so it passes a corner outside.
    if (entry > exit) return std::nullopt;
    float t = 0;
    // A segment that starts inside has a negative entry, and its exit is taken instead. One that
    // lies wholly inside has entry < 0 and exit > 1 and yields nothing.
    if (entry >= 0 && entry <= 1)
        t = entry;
    else if (exit >= 0 && exit <= 1)
        t = exit;
    else
        return std::nullopt;
    return GraphPoint{from.x + t * (to.x - from.x), from.y + t * (to.y - from.y)};
}

std::pair<GraphPoint, GraphPoint> GetEdgeEndpoints(const GraphViewNode& from, const GraphViewNode& to) {
    GraphPoint start = from.Rect().Centre();
    GraphPoint end = to.Rect().Centre();
    // The difference points from the target back to the source. Swapping the nodes flips its sign
    // and so the side of the shift, which keeps a->b and b->a apart.
    const float dx = start.x - end.x;
    const float dy = start.y - end.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Two nodes with one centre give no direction; the edge stays unshifted.
    if (length > 0) {
        const GraphPoint side{-kEdgeOffset * dy / length, kEdgeOffset * dx / length};
        start = {start.x + side.x, start.y + side.y};
        end = {end.x + side.x, end.y + side.y};
    }
    const GraphPoint centreStart = start;
    // With small nodes the shifted line can miss the rectangle: a node 20 units high reaches 10
    // from its centre, less than the shift of 15. The end then stays at the shifted centre.
    if (const auto clipped = ClipSegmentToRect(to.Rect(), centreStart, end)) end = *clipped;
    // Clipped in the opposite direction, so that the entry found is the source's border facing the
    // target.
    if (const auto clipped = ClipSegmentToRect(from.Rect(), end, centreStart)) start = *clipped;
    return {start, end};
}

bool EdgeIsInRect(const GraphViewNode& from, const GraphViewNode& to, const GraphRect& rect) {
    const auto [start, end] = GetEdgeEndpoints(from, to);
    // The clip reports nothing for a segment wholly inside the rectangle; testing the end point
    // covers that case.
    return ClipSegmentToRect(rect, start, end).has_value() || rect.Contains(end);
}

GraphRect GraphViewState::VisibleArea() const {
    // Uses exact halves, while WorldToScreen uses integer ones. With a client width of 401 the
    // visible left edge therefore maps to 200 - 200.5 = -0.5 pixels.
    return {centre.x - clientWidth * 0.5F / zoom, centre.y - clientHeight * 0.5F / zoom, clientWidth / zoom,
            clientHeight / zoom};
}

GraphPoint GraphViewState::WorldToScreen(GraphPoint point) const {
    return {(point.x - centre.x) * zoom + static_cast<float>(clientWidth / 2),
            (point.y - centre.y) * zoom + static_cast<float>(clientHeight / 2)};
}

GraphPoint GraphViewState::ScreenToWorld(GraphPoint point) const {
    return {(point.x - static_cast<float>(clientWidth / 2)) / zoom + centre.x,
            (point.y - static_cast<float>(clientHeight / 2)) / zoom + centre.y};
}

GraphRect GraphViewState::HitRect(int x, int y) const {
    const GraphPoint topLeft =
        ScreenToWorld({static_cast<float>(x - kHitTolerance), static_cast<float>(y - kHitTolerance)});
    const GraphPoint bottomRight =
        ScreenToWorld({static_cast<float>(x + kHitTolerance), static_cast<float>(y + kHitTolerance)});
    return {topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
}

void GraphViewState::ZoomToRect(const GraphRect& rect) {
    centre = rect.Centre();
    const float clientRatio = static_cast<float>(clientHeight) / static_cast<float>(clientWidth);
    // An empty rectangle has no ratio to fit, so this returns before dividing 0 by 0.
    if (rect.width == 0 && rect.height == 0) {
        zoom = kMaximumZoom;
        return;
    }
    // Infinity sends a rectangle of zero width to the height branch, so its width is never a
    // divisor.
    const float rectRatio = rect.width == 0 ? std::numeric_limits<float>::infinity() : rect.height / rect.width;
    if (clientRatio < rectRatio)
        zoom = static_cast<float>(clientHeight) / rect.height;
    else
        zoom = static_cast<float>(clientWidth) / rect.width;
    zoom = ClampZoom(zoom);
}

void GraphViewState::KeepInsideWorld() {
    GraphRect visible = VisibleArea();
    const bool inside = visible.x >= world.x && visible.y >= world.y && visible.Right() <= world.Right() &&
                        visible.Bottom() <= world.Bottom();
    if (inside) return;
    // The left side is tested first, so a view overhanging both sides is aligned to the left one.
    if (world.x > visible.x)
        centre.x += world.x - visible.x;
    else if (world.Right() < visible.Right())
        centre.x -= visible.Right() - world.Right();
    if (world.y > visible.y)
        centre.y += world.y - visible.y;
    else if (world.Bottom() < visible.Bottom())
        centre.y -= visible.Bottom() - world.Bottom();
    visible = VisibleArea();
    // The shift above comes first because a view lying wholly off the world would have an empty
    // intersection, and ZoomToRect would jump to the largest zoom.
    if (visible.width > world.width || visible.height > world.height) ZoomToRect(world.Intersected(visible));
}

// The steps are relative, so one in and one out do not cancel: 1.075 * 0.925 = 0.994375.
void GraphViewState::ZoomIn() { zoom = std::min(zoom * (1 + kZoomStep), kMaximumZoom); }
void GraphViewState::ZoomOut() { zoom = std::max(zoom * (1 - kZoomStep), kMinimumZoom); }
bool GraphViewState::CanZoomIn() const { return zoom < kMaximumZoom; }

bool GraphViewState::CanZoomOut() const {
    const GraphRect visible = VisibleArea();
    return std::ceil(visible.height) < world.height || std::ceil(visible.width) < world.width;
}

void GraphViewState::Wheel(int delta) {
    const int notches = delta / 120;
    // Notches add up from the starting zoom and do not compound: -240 at zoom 1 gives 0.85, where
    // two ZoomOut calls give 0.855625.
    zoom = ClampZoom(zoom + kZoomStep * zoom * static_cast<float>(notches));
}

void FrameNodes(GraphViewState& state, const std::vector<GraphRect>& nodes) {
    if (nodes.empty()) return;
    // Starting from an empty rectangle instead would pull the origin into the union.
    GraphRect all = nodes.front();
    for (const GraphRect& rect : nodes) all = all.United(rect);
    state.ZoomToRect(all);
    // The margin comes after ZoomToRect's clamp and can drop below the minimum again, hence the
    // second bound. The largest framed zoom is 2.0 * 0.9 = 1.8.
    state.zoom = std::max(state.zoom * kFramingMargin, kMinimumZoom);
}

void FrameSelectedNodes(GraphViewState& state, const std::vector<GraphRect>& selected) {
    constexpr float epsilon = std::numeric_limits<float>::epsilon();
    GraphRect frame;
    for (const GraphRect& rect : selected) {
        // A frame without area is replaced, not united, so the initial rectangle at the origin
        // does not stretch the result.
        if (frame.width <= epsilon || frame.height <= epsilon)
            frame = rect;
        else
            frame = frame.United(rect);
    }
    state.ZoomToRect(frame);
    state.zoom = std::max(state.zoom * kFramingMargin, kMinimumZoom);
}

namespace {

GraphScrollBar Axis(float worldSize, float visibleStart, float visibleSize) {
    return {static_cast<int>(worldSize) - 1, static_cast<int>(std::ceil(visibleSize)),
            static_cast<int>(std::floor(visibleStart))};
}

void Scroll(float& centre, GraphScroll scroll, int position, float visibleSize, int clientSize, float zoom,
            float worldSize) {
    switch (scroll) {
        case GraphScroll::LineUp: centre -= kScrollLine; break;
        case GraphScroll::LineDown: centre += kScrollLine; break;
        case GraphScroll::PageUp: centre -= visibleSize; break;
        case GraphScroll::PageDown: centre += visibleSize; break;
        // The position is the visible start, so half the visible size is added to get the centre.
        case GraphScroll::Thumb:
            centre = static_cast<float>(clientSize) * 0.5F / zoom + static_cast<float>(position);
            break;
        // Puts the centre itself on the border, leaving half the view outside until
        // KeepInsideWorld moves it.
        case GraphScroll::Top: centre = 0; break;
        case GraphScroll::Bottom: centre = worldSize; break;
    }
}

}  // namespace

GraphScrollBar VerticalScrollBar(const GraphViewState& state) {
    const GraphRect visible = state.VisibleArea();
    return Axis(state.world.height, visible.y, visible.height);
}

void ScrollHorizontally(GraphViewState& state, GraphScroll scroll, int position) {
    Scroll(state.centre.x, scroll, position, state.VisibleArea().width, state.clientWidth, state.zoom,
           state.world.width);
}

void ScrollVertically(GraphViewState& state, GraphScroll scroll, int position) {
    Scroll(state.centre.y, scroll, position, state.VisibleArea().height, state.clientHeight, state.zoom,
           state.world.height);
}
