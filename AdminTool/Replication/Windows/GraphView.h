#pragma once
// CGraphView: the window that shows the replication graph and lets the user
// edit it: nodes as rounded boxes with captions, edges as arrows, over a
// background colour and picture; selecting by click, Ctrl+click and rubber
// band, dragging the selected nodes, panning with Shift, zooming with the
// wheel and scrolling. The model (GraphViewModel) lives in the view; every
// change is told through its notifications.
//
// On Qt Graphics View: the scene's coordinates are world units, nodes and
// edges are items drawn from the model, the scene rectangle is the world and
// the view's transform is the zoom around the centre.

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>

#include <map>
#include <string>

#include "AdminTool/Replication/Model/GraphViewGeometry.h"
#include "AdminTool/Replication/Model/GraphViewModel.h"

class GraphNodeItem;
class GraphEdgeItem;

// The mouse flags of RightButtonUp.
inline constexpr std::uint32_t kGraphMouseControl = 0x0008;
inline constexpr std::uint32_t kGraphMouseShift = 0x0004;

class CGraphView : public QGraphicsView, public GraphViewModel {
public:
    static constexpr std::uint32_t kDefaultBackground = 0xFF7F7F7F;
    static constexpr std::uint32_t kRubberBandFill = 0x327171FF;
    static constexpr const char* kCaptionFont = "Courier New";

    explicit CGraphView(QWidget* parent = nullptr);
    ~CGraphView() override;

    void ZoomIn();
    void ZoomOut();
    bool CanZoomIn() const { return state_.CanZoomIn(); }
    bool CanZoomOut() const { return state_.CanZoomOut(); }
    // The union of all nodes (visible or not) fills the view, at 0.9.
    void FrameAllNodes();
    void FrameSelectedNodes();
    // The centre and zoom for the rectangle; the transform is not updated.
    void ZoomToRect(const GraphRect& rect) { state_.ZoomToRect(rect); }
    // Keeps the visible area inside the world, applies the zoom and centre,
    // updates the scroll bars; ViewChanged.
    void UpdateTransform();
    // Clamps every node into the world, updates the transform, repaints.
    void ResetWorld();

    // The picture becomes the background and its size the world. A picture
    // that cannot be read leaves the view without one and keeps the world as
    // it was (so that no node is moved to the origin); false then.
    bool SetBackgroundImageFile(const std::string& path);
    bool SetBackgroundImageBitmap(const QImage& picture);
    const QImage& BackgroundImage() const { return backgroundImage_; }
    void SetBackgroundColour(std::uint32_t argb);
    std::uint32_t BackgroundColour() const { return backgroundColour_; }

    // The width the caption needs in the caption font, at most 500.
    float MeasureNodeText(const std::string& text) const;

    const GraphViewState& State() const { return state_; }
    GraphViewState& MutableState() { return state_; }
    // The node and edge under a client point, as the clicks see them.
    GraphRect HitRect(QPoint client) const;
    std::optional<GraphViewNodeID> NodeAt(QPoint client) const;
    // Whether the edge is drawn: it and both its ends are visible.
    bool IsEdgeDrawn(const GraphViewEdgeKey& key);

    std::uint32_t nodeSelectionColour = 0xFF0000FF;
    std::uint32_t edgeSelectionColour = 0xFF0000FF;

protected:
    void RepaintAll() override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Items for every node and edge of the model, in the drawing order.
    void SyncItems();
    void SelectInRectangle(const GraphRect& band, bool toggle);
    void ClampNodesIntoWorld();
    std::vector<GraphViewEdgeKey> EdgesIn(const GraphRect& rect) const;
    QRect BandRect() const;
    void ApplyWorld(int width, int height);

    QGraphicsScene scene_;
    std::map<GraphViewNodeID, GraphNodeItem*> nodeItems_;
    std::map<GraphViewEdgeKey, GraphEdgeItem*> edgeItems_;
    ScopedSignalConnection graphChanged_;
    GraphViewState state_;
    QImage backgroundImage_;
    std::uint32_t backgroundColour_ = kDefaultBackground;
    bool leftButtonDown_ = false;
    bool panning_ = false;
    bool rubberBand_ = false;
    QPoint pressPoint_;
    QPoint releasePoint_;
    QPoint lastPoint_;
    bool applyingTransform_ = false;

    friend class GraphNodeItem;
    friend class GraphEdgeItem;
};

// ARGB to a Qt colour and back.
QColor ArgbColour(std::uint32_t argb);
