/*
 * Draws the graph model in a Qt graphics view and turns mouse input into changes to that model.
 * The items hold just a key and their cached bounds and read the rest from the model when
 * painting, so SyncItems has to run after a model change to add items, refresh bounds and set the
 * stacking. Zoom and centre live in state_: UpdateTransform pushes them into Qt, and
 * scrollContentsBy carries scroll bar moves back. A left press chooses between panning, rubber
 * band and node drag, and the move and release handlers follow the flags it sets.
 */
#include "AdminTool/Replication/Windows/GraphView.h"

#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// fromRgba keeps the alpha byte, which the plain QColor(QRgb) constructor would ignore.
// kRubberBandFill, 0x327171FF, thus comes out with alpha 50 of 255 and stays see-through.
QColor ArgbColour(std::uint32_t argb) { return QColor::fromRgba(argb); }

namespace {

QRectF ToQt(const GraphRect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }
QPointF ToQt(GraphPoint point) { return {point.x, point.y}; }

// Measuring and painting both take the font from here, so the width MeasureNodeText reports agrees
// with what paint elides. The style hint steers Qt to another monospace font where the named
// family is not installed.
QFont CaptionFont() {
    QFont font(CGraphView::kCaptionFont);
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(10);
    return font;
}

// Rounded corners of radius 10: four 90-degree arcs in 20 x 20 boxes.
QPainterPath NodePath(const GraphRect& rect) {
    QPainterPath path;
    path.addRoundedRect(ToQt(rect), 10, 10);
    return path;
}

}  // namespace

// One node, drawn from the model.
class GraphNodeItem : public QGraphicsItem {
public:
    GraphNodeItem(CGraphView& view, GraphViewNodeID id) : view_(view), id_(id) {}

    // One unit larger than the node on each side, because the outline is centred on the border and
    // half its width falls outside. Qt requires an item to paint within this rectangle.
    QRectF boundingRect() const override { return bounds_.adjusted(-1, -1, 1, 1); }
    void Refresh() {
        const QRectF rect = ToQt(view_.GetNode(id_).Rect());
        if (rect != bounds_) {
            // Qt has to be told before boundingRect starts to answer differently, so bounds_ may
            // change only after this call.
            prepareGeometryChange();
            bounds_ = rect;
        }
        setVisible(view_.GetNode(id_).IsVisible);
        update();
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        const GraphViewNode& node = view_.GetNode(id_);
        const QPainterPath path = NodePath(node.Rect());
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(path, ArgbColour(node.Color));
        if (!node.Text.empty()) {
            painter->setFont(CaptionFont());
            painter->setPen(ArgbColour(node.TextColor));
            // The box starts 5 units inside the top left corner. A 100 x 40 node gives a box of 95
            // x 30: it reaches the right border and leaves 5 units free above and below.
            const QRectF box(node.XPosition + 5, node.YPosition + 5, node.Width - 5, node.Height - 10);
            // Elided with the metrics of the font set above, so that a long caption ends in an
            // ellipsis within the box.
            const QString text =
                QFontMetricsF(CaptionFont()).elidedText(QString::fromStdString(node.Text), Qt::ElideRight, box.width());
            painter->drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        }
        if (node.selected) {
            painter->strokePath(path, QPen(ArgbColour(view_.nodeSelectionColour), 1));
            // The selection colour is laid over the finished node at alpha 50 of 255, so the
            // node's own colour and caption remain readable.
            QColor veil = ArgbColour(view_.nodeSelectionColour);
            veil.setAlpha(0x32);
            painter->fillPath(path, veil);
        } else {
            painter->strokePath(path, QPen(Qt::black, 1));
        }
    }

private:
    CGraphView& view_;
    GraphViewNodeID id_;
    QRectF bounds_;
};

// One edge, drawn from the model: a line ending in an arrow head at the
// border of its target.
class GraphEdgeItem : public QGraphicsItem {
public:
    GraphEdgeItem(CGraphView& view, GraphViewEdgeKey key) : view_(view), key_(key) {}

    QRectF boundingRect() const override { return bounds_; }
    void Refresh() {
        const GraphViewNode& from = view_.GetNode(key_.from);
        const GraphViewNode& to = view_.GetNode(key_.to);
        const auto [start, end] = GetEdgeEndpoints(from, to);
        // The margin makes room for the arrow head and the selected line's extra width, and keeps
        // the rectangle from being empty for a level or upright edge. With width 1, Size() is 2
        // and the margin 24 + 1 + 3 = 28, while the head needs 10 units along the line and 4 to
        // each side.
        const float margin = 12 * Size() + view_.GetEdge(key_).width + 3;
        const QRectF rect = QRectF(ToQt(start), ToQt(end)).normalized().adjusted(-margin, -margin, margin, margin);
        if (rect != bounds_) {
            prepareGeometryChange();
            bounds_ = rect;
        }
        // An edge with a hidden end is hidden too. IsEdgeDrawn reads its answer back from this
        // flag.
        setVisible(view_.GetEdge(key_).visible && from.IsVisible && to.IsVisible);
        update();
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        const GraphViewEdge& edge = view_.GetEdge(key_);
        const auto [start, end] = GetEdgeEndpoints(view_.GetNode(key_.from), view_.GetNode(key_.to));
        const float dx = end.x - start.x;
        const float dy = end.y - start.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // Ends that coincide give no direction to draw in, and the division below would be by
        // zero.
        if (length <= 0) return;
        const QPointF d(dx / length, dy / length);
        const float s = Size();
        const QPointF tip = ToQt(end);
        // The head is measured from the tip backwards along the unit vector d, with side at right
        // angles to it. Width 1 gives s = 2, a head 10 long and 8 wide; width 6 gives s = 3, a
        // head 15 long and 12 wide.
        const QPointF base = tip - 5 * s * d;
        const QPointF side = 2 * s * QPointF(-d.y(), d.x());
        painter->setRenderHint(QPainter::Antialiasing);
        // The selection line goes down first and is 2 units wider, so 1 unit of it shows on either
        // side of the edge drawn over it.
        if (edge.selected) {
            painter->setPen(QPen(ArgbColour(view_.edgeSelectionColour), edge.width + 2));
            painter->drawLine(ToQt(start), base);
        }
        QPen pen(ArgbColour(edge.colour), edge.width);
        if (edge.lineStyle == GraphViewEdge::Dashed) pen.setStyle(Qt::DashLine);
        if (edge.lineStyle == GraphViewEdge::Dotted) pen.setStyle(Qt::DotLine);
        painter->setPen(pen);
        // The line stops at the base of the head; drawn on to the tip, a wide line would blunt the
        // point.
        painter->drawLine(ToQt(start), base);
        QPainterPath head;
        head.moveTo(tip);
        head.lineTo(base + side);
        head.lineTo(base - side);
        head.closeSubpath();
        painter->fillPath(head, ArgbColour(edge.colour));
    }

private:
    // Grows by 0.2 for each unit of edge width from 2 at width 1, so the head grows far more
    // slowly than the line.
    float Size() const { return (view_.GetEdge(key_).width - 1) * 0.2F + 2; }

    CGraphView& view_;
    GraphViewEdgeKey key_;
    QRectF bounds_;
};

CGraphView::CGraphView(QWidget* parent) : QGraphicsView(parent) {
    setScene(&scene_);
    // Without anchors Qt does not shift the view by itself on a zoom or resize; UpdateTransform
    // alone decides what is centred, from state_.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    // Scroll bars that came and went with the zoom would resize the viewport, and each resize runs
    // UpdateTransform again.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    // Moves then arrive only while a button is held, which is all that the gestures in
    // mouseMoveEvent need.
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    scene_.setItemIndexMethod(QGraphicsScene::NoIndex);
    // The world has this size until a background picture brings its own.
    ApplyWorld(6000, 3000);
    graphChanged_ = GraphChanged.connect([this] { SyncItems(); });
}

CGraphView::~CGraphView() {
    // The connection goes first, so that no GraphChanged can run SyncItems while the items are
    // being destroyed. The scene owns the items, and clear deletes them.
    graphChanged_ = SignalConnection();
    scene_.clear();
}

// The two rectangles have to agree: Qt takes the scroll range from the scene, while nodes are
// clamped to state_.world. Nodes and transform are left as they are, so a caller that changes the
// size follows up with ResetWorld.
void CGraphView::ApplyWorld(int width, int height) {
    state_.world = {0, 0, static_cast<float>(width), static_cast<float>(height)};
    scene_.setSceneRect(0, 0, width, height);
}

// Brings the items in line with the model and can be called at any time: existing items are reused
// and refreshed, missing ones are made.
void CGraphView::SyncItems() {
    for (const auto& [id, node] : Nodes()) {
        auto found = nodeItems_.find(id);
        if (found == nodeItems_.end()) {
            auto* item = new GraphNodeItem(*this, id);
            scene_.addItem(item);
            found = nodeItems_.emplace(id, item).first;
        }
        found->second->Refresh();
    }
    // An edge that has left the model loses its item here, since the item's paint would look up a
    // key that is gone.
    for (auto it = edgeItems_.begin(); it != edgeItems_.end();) {
        if (!HasEdge(it->first)) {
            // removeItem hands ownership back to the caller, hence the delete. erase returns the
            // next iterator, so the loop advances only in the other branch.
            scene_.removeItem(it->second);
            delete it->second;
            it = edgeItems_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [key, edge] : Edges()) {
        auto found = edgeItems_.find(key);
        if (found == edgeItems_.end()) {
            auto* item = new GraphEdgeItem(*this, key);
            // Nodes get values from 1 upwards below, so edges lie beneath them all.
            item->setZValue(-1);
            scene_.addItem(item);
            found = edgeItems_.emplace(key, item).first;
        }
        found->second->Refresh();
    }
    // The front of the drawing order is drawn last, on top.
    double z = static_cast<double>(DrawingOrder().size());
    // With three nodes the front one gets 3 and the last one 1. at() counts on the first loop
    // having made an item for each node in the order.
    for (const GraphViewNodeID id : DrawingOrder()) nodeItems_.at(id)->setZValue(z--);
}

void CGraphView::RepaintAll() { viewport()->update(); }

void CGraphView::paintEvent(QPaintEvent* event) {
    // Code that writes a node's fields through GetNode sends no signal, so the items are brought
    // up to date once more before Qt draws them.
    SyncItems();
    QGraphicsView::paintEvent(event);
}

void CGraphView::drawBackground(QPainter* painter, const QRectF& rect) {
    painter->fillRect(rect, ArgbColour(backgroundColour_));
    // The picture is stretched over the world. After SetBackgroundImageBitmap the two have the
    // same size, one pixel to a world unit.
    if (!backgroundImage_.isNull()) painter->drawImage(ToQt(state_.world), backgroundImage_);
}

// Normalized because the user may drag up or to the left, which would give a negative size.
QRect CGraphView::BandRect() const { return QRect(pressPoint_, lastPoint_).normalized(); }

void CGraphView::drawForeground(QPainter* painter, const QRectF&) {
    if (!rubberBand_) return;
    painter->save();
    // The band is kept in viewport pixels, not world units, so the zoom has to be taken off the
    // painter. The outline then stays one pixel wide at every zoom; restore gives Qt its own
    // transform back.
    painter->resetTransform();
    const QRect band = BandRect().intersected(viewport()->rect());
    painter->fillRect(band, ArgbColour(kRubberBandFill));
    painter->setPen(QPen(Qt::black, 1));
    painter->drawRect(band);
    painter->restore();
}

// Call this after a change to zoom or centre in state_; until then Qt still shows the old view.
// Sizes are held to at least 1 so that a collapsed window gives no zero size to calculate with.
void CGraphView::UpdateTransform() {
    state_.clientWidth = std::max(1, viewport()->width());
    state_.clientHeight = std::max(1, viewport()->height());
    state_.KeepInsideWorld();
    // setTransform and centerOn both move the scroll bars and so reach scrollContentsBy. The flag
    // stops it from reading a half-applied position back into state_, and leaves a single
    // ViewChanged for the end.
    applyingTransform_ = true;
    setTransform(QTransform::fromScale(state_.zoom, state_.zoom));
    // The step is a fixed world distance turned into pixels, so an arrow click moves equally far
    // across the graph at every zoom, and at least one pixel.
    horizontalScrollBar()->setSingleStep(std::max(1, static_cast<int>(kScrollLine * state_.zoom)));
    verticalScrollBar()->setSingleStep(std::max(1, static_cast<int>(kScrollLine * state_.zoom)));
    centerOn(ToQt(state_.centre));
    applyingTransform_ = false;
    ViewChanged();
}

void CGraphView::scrollContentsBy(int dx, int dy) {
    QGraphicsView::scrollContentsBy(dx, dy);
    // A move made by UpdateTransform already comes from state_; reading it back would replace the
    // exact centre with one rounded to whole scroll bar steps.
    if (applyingTransform_) return;
    // The user moved a scroll bar: the centre follows, kept inside the world.
    const QPointF centre = mapToScene(viewport()->rect().center());
    state_.centre = {static_cast<float>(centre.x()), static_cast<float>(centre.y())};
    ViewChanged();
}

void CGraphView::ZoomIn() {
    state_.ZoomIn();
    UpdateTransform();
}

void CGraphView::ZoomOut() {
    state_.ZoomOut();
    UpdateTransform();
}

void CGraphView::FrameAllNodes() {
    std::vector<GraphRect> rects;
    for (const auto& [id, node] : Nodes()) rects.push_back(node.Rect());
    // An empty graph keeps its present zoom and centre.
    if (rects.empty()) return;
    FrameNodes(state_, rects);
    UpdateTransform();
    RepaintAll();
}

void CGraphView::FrameSelectedNodes() {
    std::vector<GraphRect> rects;
    for (const auto& [id, node] : Nodes())
        if (node.selected) rects.push_back(node.Rect());
    ::FrameSelectedNodes(state_, rects);
    UpdateTransform();
    RepaintAll();
}

void CGraphView::ClampNodesIntoWorld() {
    const GraphRect& world = state_.world;
    for (const auto& [id, node] : Nodes()) {
        GraphViewNode& changed = GetNode(id);
        // The lower bound is applied last, so it wins when a node is larger than the world. In a
        // world from 0 to 100, a node 150 wide is first limited to -50 and then put at 0. In the
        // ordinary case, a node 200 wide at 5900 in a world of 6000 moves to 5800.
        changed.XPosition = std::max(std::min(changed.XPosition, world.Right() - changed.Width), world.x);
        changed.YPosition = std::max(std::min(changed.YPosition, world.Bottom() - changed.Height), world.y);
    }
}

void CGraphView::ResetWorld() {
    // Clamping sends no GraphChanged, which is why the items are synchronised explicitly after the
    // transform.
    ClampNodesIntoWorld();
    UpdateTransform();
    SyncItems();
    RepaintAll();
}

bool CGraphView::SetBackgroundImageBitmap(const QImage& picture) {
    if (picture.isNull() || picture.width() == 0 || picture.height() == 0) {
        backgroundImage_ = QImage();
        RepaintAll();
        return false;
    }
    // Converted once here, because premultiplied ARGB is a format Qt blends quickly and the
    // picture is drawn at every repaint.
    backgroundImage_ = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The new world has to be in place first, since ResetWorld clamps the nodes against it.
    ApplyWorld(picture.width(), picture.height());
    ResetWorld();
    return true;
}

bool CGraphView::SetBackgroundImageFile(const std::string& path) {
    // A file that cannot be read yields a null image, which takes the failure branch above.
    return SetBackgroundImageBitmap(QImage(QString::fromStdString(path)));
}

void CGraphView::SetBackgroundColour(std::uint32_t argb) {
    backgroundColour_ = argb;
    RepaintAll();
}

float CGraphView::MeasureNodeText(const std::string& text) const {
    const float width =
        static_cast<float>(QFontMetricsF(CaptionFont()).horizontalAdvance(QString::fromStdString(text)));
    // Longer captions are cut off with an ellipsis when the node is painted.
    return std::min(width, 500.0F);
}

// The square is laid out in client pixels and then mapped, so the tolerance feels the same on
// screen at every zoom. At zoom 2 it covers half as many world units as at zoom 1.
GraphRect CGraphView::HitRect(QPoint client) const {
    const QRectF rect =
        mapToScene(QRect(client.x() - kHitTolerance, client.y() - kHitTolerance, 2 * kHitTolerance, 2 * kHitTolerance))
            .boundingRect();
    return {static_cast<float>(rect.x()), static_cast<float>(rect.y()), static_cast<float>(rect.width()),
            static_cast<float>(rect.height())};
}

// The drawing order begins at the front, so the first match is the topmost node. The exact point
// is tested, without the tolerance of HitRect.
std::optional<GraphViewNodeID> CGraphView::NodeAt(QPoint client) const {
    const QPointF world = mapToScene(client);
    const GraphPoint point{static_cast<float>(world.x()), static_cast<float>(world.y())};
    for (const GraphViewNodeID id : DrawingOrder())
        if (GetNode(id).Rect().Contains(point)) return id;
    return std::nullopt;
}

bool CGraphView::IsEdgeDrawn(const GraphViewEdgeKey& key) {
    // The model may have changed since the last paint, and the answer comes from the item.
    SyncItems();
    const auto found = edgeItems_.find(key);
    return found != edgeItems_.end() && found->second->isVisible();
}

std::vector<GraphViewEdgeKey> CGraphView::EdgesIn(const GraphRect& rect) const {
    std::vector<GraphViewEdgeKey> hit;
    for (const auto& [key, edge] : Edges())
        if (EdgeIsInRect(GetNode(key.from), GetNode(key.to), rect)) hit.push_back(key);
    return hit;
}

void CGraphView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const bool control = (event->modifiers() & Qt::ControlModifier) != 0;
    leftButtonDown_ = true;
    // All three points start out equal: the release compares its own with the press to tell a
    // click, and the first move measures from here.
    pressPoint_ = releasePoint_ = lastPoint_ = point;
    // Shift is tested first, so a pan begins even on top of a node and leaves the selection alone.
    if ((event->modifiers() & Qt::ShiftModifier) != 0) {
        panning_ = true;
    } else {
        const GraphRect hit = HitRect(point);
        bool nodeHit = false;
        for (const auto& [id, node] : Nodes()) nodeHit = nodeHit || node.Rect().Intersects(hit);
        const std::vector<GraphViewEdgeKey> edges = EdgesIn(hit);
        if (nodeHit || !edges.empty()) {
            // With Ctrl nothing changes yet; the release does the toggling, and doing it here as
            // well would undo it.
            if (!control) {
                // A node that is already selected keeps the whole selection, so that a drag moves
                // all selected nodes together. If the mouse does not move, the release narrows the
                // selection to what was clicked.
                if (const auto id = NodeAt(point); id && !GetNode(*id).selected) {
                    BringToFront(*id);
                    ClearNodeSelection();
                    GetNode(*id).selected = true;
                }
                for (const GraphViewEdgeKey& key : edges) {
                    if (GetEdge(key).selected) continue;
                    ClearEdgeSelection();
                    GetEdge(key).selected = true;
                }
                SelectionChanged();
            }
        } else {
            // Ctrl keeps the earlier selection for the band to toggle. The release sends the
            // SelectionChanged for both cases.
            if (!control) {
                ClearNodeSelection();
                ClearEdgeSelection();
            }
            rubberBand_ = true;
        }
    }
    SyncItems();
    RepaintAll();
    event->accept();
}

void CGraphView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const QPoint movement = point - lastPoint_;
    if (panning_) {
        // Pixels are divided by the zoom to get world units, and the centre moves against the
        // mouse so that the graph follows it. At zoom 2, a move of 30 pixels to the right takes 15
        // from the centre's x.
        state_.centre.x -= static_cast<float>(movement.x()) / state_.zoom;
        state_.centre.y -= static_cast<float>(movement.y()) / state_.zoom;
        UpdateTransform();
        RepaintAll();
    } else if (rubberBand_) {
        // lastPoint_ still holds the previous position, so the area joins the old band with the
        // new one and both are repainted, with 2 pixels more for the outline.
        viewport()->update(BandRect().united(QRect(pressPoint_, point).normalized()).adjusted(-2, -2, 2, 2));
    } else if (leftButtonDown_ && !Nodes().empty()) {
        const float dx = static_cast<float>(movement.x()) / state_.zoom;
        const float dy = static_cast<float>(movement.y()) / state_.zoom;
        for (const auto& [id, node] : Nodes()) {
            if (!node.selected) continue;
            GraphViewNode& moved = GetNode(id);
            moved.XPosition += dx;
            moved.YPosition += dy;
        }
        // Clamped before the signal, so that listeners see positions inside the world.
        // GraphChanged also runs SyncItems through the connection made in the constructor.
        ClampNodesIntoWorld();
        GraphChanged();
        RepaintAll();
    }
    // Updated last, because the movement and the old band above depend on the previous point.
    lastPoint_ = point;
    event->accept();
}

void CGraphView::SelectInRectangle(const GraphRect& band, bool toggle) {
    // The nodes are collected first so that the drawing order does not change while it is being
    // walked. Bringing them forward from last to first keeps their order: for A before B, B moves
    // first and A then lands ahead of it.
    std::vector<GraphViewNodeID> front;
    for (const GraphViewNodeID id : DrawingOrder()) {
        GraphViewNode& node = GetNode(id);
        if (!node.Rect().Intersects(band)) continue;
        node.selected = toggle ? !node.selected : true;
        front.push_back(id);
    }
    // Those nodes come to the front, keeping their order.
    for (auto it = front.rbegin(); it != front.rend(); ++it) BringToFront(*it);
    for (const GraphViewEdgeKey& key : EdgesIn(band)) {
        GraphViewEdge& edge = GetEdge(key);
        edge.selected = toggle ? !edge.selected : true;
    }
}

void CGraphView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        const QPoint point = event->position().toPoint();
        std::uint32_t flags = 0;
        if ((event->modifiers() & Qt::ControlModifier) != 0) flags |= kGraphMouseControl;
        if ((event->modifiers() & Qt::ShiftModifier) != 0) flags |= kGraphMouseShift;
        RightButtonUp(flags, point.x(), point.y());
        event->accept();
        return;
    }
    // A left release whose press this view did not handle goes to the base class, as there is no
    // gesture to finish.
    if (event->button() != Qt::LeftButton || !leftButtonDown_) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const bool control = (event->modifiers() & Qt::ControlModifier) != 0;
    releasePoint_ = point;
    if (rubberBand_) {
        const QRectF band = mapToScene(QRect(pressPoint_, releasePoint_).normalized()).boundingRect();
        SelectInRectangle({static_cast<float>(band.x()), static_cast<float>(band.y()), static_cast<float>(band.width()),
                           static_cast<float>(band.height())},
                          control);
        SelectionChanged();
    } else if (!panning_ && releasePoint_ == pressPoint_) {
        if (!control) {
            for (const auto& [id, node] : Nodes()) GetNode(id).selected = false;
            for (const auto& [key, edge] : Edges()) GetEdge(key).selected = false;
        }
        // A Ctrl+click toggles the node and a plain click selects it. A node that has just been
        // deselected keeps its place in the drawing order.
        if (const auto id = NodeAt(point)) {
            GraphViewNode& node = GetNode(*id);
            node.selected = control ? !node.selected : true;
            if (node.selected) BringToFront(*id);
        }
        for (const GraphViewEdgeKey& key : EdgesIn(HitRect(point))) {
            GraphViewEdge& edge = GetEdge(key);
            edge.selected = control ? !edge.selected : true;
        }
        SelectionChanged();
    }
    // Cleared after every kind of gesture, so that the next press starts afresh.
    leftButtonDown_ = panning_ = rubberBand_ = false;
    SyncItems();
    RepaintAll();
    event->accept();
}

// Qt delivers the second press of a double click here and not to mousePressEvent. Without the
// forwarding, leftButtonDown_ would stay false and the second release would do nothing.
void CGraphView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click is two clicks for this view.
    mousePressEvent(event);
}

void CGraphView::wheelEvent(QWheelEvent* event) {
    // Zooming in mid-gesture would change the scale beneath the press and last points, which are
    // kept in pixels.
    if (leftButtonDown_) return;
    state_.Wheel(event->angleDelta().y());
    UpdateTransform();
    RepaintAll();
    event->accept();
}

void CGraphView::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    // Needed because the resize anchor is off: the new viewport size goes into state_ and the same
    // centre is applied again.
    UpdateTransform();
    RepaintAll();
}
