#pragma once
// The parts of GraphViewGeometry that only its own file and its tests use; not for
// other production code.

#include "AdminTool/Replication/Model/GraphViewGeometry.h"

// Where the segment P -> Q crosses into the rectangle: the larger entry
// parameter when it lies in 0..1, else the smaller exit parameter when that
// does; nothing when the line misses the rectangle within the segment.
std::optional<GraphPoint> ClipSegmentToRect(const GraphRect& rect, GraphPoint from, GraphPoint to);

GraphScrollBar VerticalScrollBar(const GraphViewState& state);

// Moves the centre along one axis as a scroll bar asks (the thumb's position
// given in world units); the caller keeps the view inside the world after.
void ScrollHorizontally(GraphViewState& state, GraphScroll scroll, int position = 0);

void ScrollVertically(GraphViewState& state, GraphScroll scroll, int position = 0);
