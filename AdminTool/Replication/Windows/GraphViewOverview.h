#pragma once
// CGraphViewOverview: the whole world of a graph view in miniature, its
// visible area marked; a click or a drag moves the view there. The frames
// (CGraphViewFrame, CGraphViewOverviewFrame) hold the two windows in the
// editor's dialog and create them on request.

#include <QWidget>

#include "AdminTool/Replication/Windows/GraphView.h"

class CGraphViewOverview : public QWidget {
public:
    static constexpr std::uint32_t kOutside = 0xFFD3D3D3;

    CGraphViewOverview(CGraphView& view, QWidget* parent = nullptr);

    // The world fitted into the window: its centre and zoom.
    void Fit();
    // World to overview pixels and back.
    GraphPoint WorldToOverview(GraphPoint point) const;
    GraphPoint OverviewToWorld(GraphPoint point) const;
    bool IsDragging() const { return dragging_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Refresh();
    void MoveViewTo(QPoint point);

    CGraphView& view_;
    float zoom_ = 1;
    GraphPoint centre_;
    bool dragging_ = false;
    ScopedSignalConnection viewChanged_;
    ScopedSignalConnection graphChanged_;
};

class CGraphViewFrame : public QWidget {
public:
    explicit CGraphViewFrame(QWidget* parent = nullptr);
    // Creates the view filling the frame; false when it could not be made.
    bool CreateView();
    bool IsViewCreated() const { return view_ != nullptr; }
    // Null until CreateView.
    CGraphView* View() const { return view_; }

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    CGraphView* view_ = nullptr;
};

class CGraphViewOverviewFrame : public QWidget {
public:
    CGraphViewOverviewFrame(CGraphView& view, QWidget* parent = nullptr);
    bool CreateView();
    CGraphViewOverview* Overview() const { return overview_; }

private:
    CGraphView& view_;
    CGraphViewOverview* overview_ = nullptr;
};
