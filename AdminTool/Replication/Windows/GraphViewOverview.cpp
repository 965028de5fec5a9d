/*
 * Paints a small map of the graph view's world and moves the view when the map is clicked or
 * dragged. Changes in the view arrive through ViewChanged and GraphChanged; the other way,
 * MoveViewTo writes the view's centre and calls UpdateTransform, whose ViewChanged comes back as a
 * refresh. The two frames create their window on the first CreateView, and the overview's frame
 * needs an existing view to refer to.
 */
#include "AdminTool/Replication/Windows/GraphViewOverview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

CGraphViewOverview::CGraphViewOverview(CGraphView& view, QWidget* parent) : QWidget(parent), view_(view) {
    viewChanged_ = view_.ViewChanged.connect([this] { Refresh(); });
    graphChanged_ = view_.GraphChanged.connect([this] { Refresh(); });
    // paintEvent fills the whole widget, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    Fit();
}

void CGraphViewOverview::Fit() {
    const GraphRect& world = view_.State().world;
    // An empty world keeps the previous centre and zoom, and the divisions below never see a zero.
    if (world.width == 0 || world.height == 0) return;
    centre_ = world.Centre();
    const float w = static_cast<float>(std::max(1, width()));
    const float h = static_cast<float>(std::max(1, height()));
    // The smaller of the two ratios is taken so that the whole world fits. A 300 x 100 window on a
    // 6000 x 3000 world is relatively flatter, 0.33 against 0.5, so the zoom is 100 / 3000; the
    // world is then 200 pixels wide with 50 free on each side.
    zoom_ = h / w < world.height / world.width ? h / world.height : w / world.width;
}

GraphPoint CGraphViewOverview::WorldToOverview(GraphPoint point) const {
    return {(point.x - centre_.x) * zoom_ + static_cast<float>(width() / 2),
            (point.y - centre_.y) * zoom_ + static_cast<float>(height() / 2)};
}

// The exact inverse of WorldToOverview, with the same whole-number halves of the window size, so a
// click lands on the world point drawn there.
GraphPoint CGraphViewOverview::OverviewToWorld(GraphPoint point) const {
    return {(point.x - static_cast<float>(width() / 2)) / zoom_ + centre_.x,
            (point.y - static_cast<float>(height() / 2)) / zoom_ + centre_.y};
}

void CGraphViewOverview::Refresh() {
    Fit();
    repaint();
}

void CGraphViewOverview::paintEvent(QPaintEvent*) {
    // Fitted again because a resize leads here without passing through Refresh.
    Fit();
    QPainter painter(this);
    painter.fillRect(rect(), ArgbColour(kOutside));
    // The painter applies these steps to a point from the last to the first, which gives the same
    // mapping as WorldToOverview.
    painter.translate(width() / 2, height() / 2);
    painter.scale(zoom_, zoom_);
    painter.translate(-centre_.x, -centre_.y);
    const GraphRect& world = view_.State().world;
    painter.fillRect(QRectF(world.x, world.y, world.width, world.height), Qt::white);
    painter.setPen(QPen(Qt::black, 1));
    for (const auto& [key, edge] : view_.Edges()) {
        const GraphPoint a = view_.GetNode(key.from).Rect().Centre();
        const GraphPoint b = view_.GetNode(key.to).Rect().Centre();
        painter.drawLine(QPointF(a.x, a.y), QPointF(b.x, b.y));
    }
    for (const auto& [id, node] : view_.Nodes())
        painter.fillRect(QRectF(node.XPosition, node.YPosition, node.Width, node.Height), Qt::black);
    // Drawn last with the see-through band colour, so the nodes beneath the marked area still
    // show.
    const GraphRect visible = view_.State().VisibleArea();
    const QRectF area(visible.x, visible.y, visible.width, visible.height);
    painter.fillRect(area, ArgbColour(CGraphView::kRubberBandFill));
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(area);
}

void CGraphViewOverview::MoveViewTo(QPoint point) {
    view_.MutableState().centre = OverviewToWorld({static_cast<float>(point.x()), static_cast<float>(point.y())});
    // Keeps the new centre inside the world, so a click beside the miniature world is accepted
    // too.
    view_.UpdateTransform();
    // repaint draws at once, where update would wait for the event loop, so both windows keep up
    // with a drag.
    view_.viewport()->repaint();
    repaint();
}

void CGraphViewOverview::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = true;
    MoveViewTo(event->position().toPoint());
}

void CGraphViewOverview::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) MoveViewTo(event->position().toPoint());
}

void CGraphViewOverview::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragging_ = false;
}

CGraphViewFrame::CGraphViewFrame(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setFocusPolicy(Qt::StrongFocus);
}

bool CGraphViewFrame::CreateView() {
    // A second call keeps the existing view. The frame is its Qt parent and deletes it.
    if (view_) return true;
    view_ = new CGraphView(this);
    view_->setObjectName("Replication Graph View");
    layout()->addWidget(view_);
    view_->show();
    return true;
}

void CGraphViewFrame::focusInEvent(QFocusEvent*) {
    // Focus given to the frame is handed on, so that keys reach the view once it exists.
    if (view_) view_->setFocus();
}

CGraphViewOverviewFrame::CGraphViewOverviewFrame(CGraphView& view, QWidget* parent) : QWidget(parent), view_(view) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

bool CGraphViewOverviewFrame::CreateView() {
    // As in the other frame, repeated calls keep the one overview, which this frame owns as its
    // parent.
    if (overview_) return true;
    overview_ = new CGraphViewOverview(view_, this);
    overview_->setObjectName("Replication Graph Overview");
    layout()->addWidget(overview_);
    overview_->show();
    return true;
}
