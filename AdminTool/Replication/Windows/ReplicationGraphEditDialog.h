#pragma once
// CReplicationGraphEditDialog: "Replication Configuration", the replication
// topology as a picture: one node per server, one arrow per link of non-zero
// distance (towards the server that pulls), an overview beside it, and a
// panel for the selected servers' interval and the selected links' distance.
// Every change of an interval or a distance is made in the ReplicationGraph
// it is given (the tab's working copy, saved by the tab); the editor itself
// stores only the node layout (on OK, when asked to) and the view's
// background (when the view is customised).

#include <QAction>
#include <QDialog>

#include <map>
#include <set>

#include "AdminTool/Replication/Windows/GraphViewOverview.h"
#include "Database/Interface/DatabaseConnection.h"
#include "Database/Queries/Replication/ReplicationGraph.h"
#include "Windows/Controls/CDialogToolBar.h"
#include "Windows/Controls/CToolTipControls.h"

class QPushButton;
class QMenu;

// An operation that needs the graph view before it was created.
class GraphViewNotInitialized : public ExceptionPL {
public:
    GraphViewNotInitialized() : ExceptionPL("The replication graph view has not been created.") {}
};

class CReplicationGraphEditDialog : public QDialog {
public:
    // The menu commands, by number.
    enum Command : int {
        kSelectAllServers = 32795,
        kSelectAllLinks = 32798,
        kFrameAllServers = 32783,
        kFrameSelectedServers = 32786,
        kZoomIn = 32792,
        kZoomOut = 32793,
        kCustomizeView = 32791
    };
    // The name the window placement is kept under.
    static constexpr const char* kPlacementName = "ReplicationGraphEditor";
    // The picture shown while the database has none.
    static constexpr const char* kDefaultPicture = "VNTAdminReference/blueMap.jpg";

    CReplicationGraphEditDialog(DatabaseConnection& database, ReplicationGraph& graph, bool saveLayoutOnOK,
                                QWidget* parent = nullptr);
    ~CReplicationGraphEditDialog() override;

    CGraphView& GraphView() const;
    CGraphViewOverview* Overview() const { return overviewFrame_ ? overviewFrame_->Overview() : nullptr; }
    GraphViewNodeID NodeOf(ReplicationServerID server) const { return nodeOf_.at(server); }
    bool HasNode(ReplicationServerID server) const { return nodeOf_.contains(server); }
    const std::set<ReplicationServerID>& SelectedServers() const { return selectedServers_; }
    const std::set<ReplicationEdgeKey>& SelectedLinks() const { return selectedLinks_; }

    // The panel's controls (their numbers are their object names).
    CToolTipStaticText& DNSText() const { return *dns_; }
    CToolTipStaticText& URLText() const { return *url_; }
    CToolTipStaticText& FromText() const { return *from_; }
    CToolTipStaticText& ToText() const { return *to_; }
    CToolTipComboBox& IntervalCombo() const { return *interval_; }
    CToolTipComboBox& PriorityCombo() const { return *priority_; }
    QPushButton& LinkServersButton() const { return *linkServers_; }
    QPushButton& RemoveLinkButton() const { return *removeLink_; }
    QAction& CommandAction(Command command) const { return *actions_.at(command); }
    CDialogToolBar& ToolBar() const { return *toolBar_; }

    // The operations behind the controls, as the controls call them.
    void OnGraphSelectionChanged();
    void OnIntervalSelected(int index);
    void OnPrioritySelected(int index);
    void OnRemoveLink();
    void OnLinkServers();
    void OnCustomizeView();
    // Enter in the priority combo with a typed text.
    void OnPriorityTyped();
    void RunCommand(Command command);
    // The context menu of the graph at a point of the view's client area.
    std::unique_ptr<QMenu> MakeContextMenu();

    void accept() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadGraph();
    void AddServerNode(ReplicationServerID server);
    void AddLinkEdge(const ReplicationEdgeKey& link);
    void UpdateServerDetails();
    void UpdateLinkDetails();
    void FillLinkPriorityCombo();
    void SetSelectedLinksDistance(std::int32_t distance);
    void CreateToolBar();
    void UpdateCommandStates();
    void SavePlacement() const;
    void RestorePlacement();

    DatabaseConnection& database_;
    ReplicationGraph& graph_;
    bool saveLayoutOnOK_;
    CGraphViewFrame* graphFrame_ = nullptr;
    CGraphViewOverviewFrame* overviewFrame_ = nullptr;
    std::map<ReplicationServerID, GraphViewNodeID> nodeOf_;
    std::map<GraphViewNodeID, ReplicationServerID> serverOf_;
    std::set<ReplicationServerID> selectedServers_;
    std::set<ReplicationEdgeKey> selectedLinks_;
    float placementOffset_ = 0;
    CDialogToolBar* toolBar_ = nullptr;
    std::map<Command, QAction*> actions_;
    CToolTipStaticText* dns_ = nullptr;
    CToolTipStaticText* url_ = nullptr;
    CToolTipStaticText* from_ = nullptr;
    CToolTipStaticText* to_ = nullptr;
    CToolTipComboBox* interval_ = nullptr;
    CToolTipComboBox* priority_ = nullptr;
    QPushButton* linkServers_ = nullptr;
    QPushButton* removeLink_ = nullptr;
    ScopedSignalConnection selectionChanged_;
    ScopedSignalConnection rightButtonUp_;
    ScopedSignalConnection viewChanged_;
    std::string layoutFailures_;
    bool framed_ = false;
};

// The interval combo's items: the presets, each its text with the seconds as
// data; an interval that matches none is appended and selected.
void FillIntervalCombo(QComboBox& combo);
void SelectInterval(QComboBox& combo, TimeInterval interval);
