#pragma once
// CReplicationServersDialog: the replication tab. For one root server at a
// time (chosen in the combo on the left) it shows and edits how often that
// server replicates and at which distance it pulls from each other server,
// with the expected latency, last replication time and last error per link.
// It works on a copy of the replication tables, loaded when the page first
// shows and refreshed every 10 seconds, and writes it back only through
// ValidateAndSave. CReplicationServersDialogHolder shows the page on its own.

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <memory>

#include "AdminTool/Replication/Model/ReplicationTexts.h"
#include "Database/Interface/DatabaseConnection.h"
#include "Database/Queries/Replication/ReplicationGraph.h"
#include "Windows/Controls/CDialogTab.h"
#include "Windows/Controls/CModeledListCtrl.h"
#include "Windows/Controls/CToolTipControls.h"
#include "Windows/Controls/ListCtrlModels.h"

// The rows are the servers other than the selected one, in ascending ID;
// the row key is the server ID.
class ReplicationServersListCtrlModel : public DefaultListCtrlModel,
                                        public ListCtrlMap<unsigned char>,
                                        public DefaultListCtrlSelectionModel<unsigned char>,
                                        public DefaultListCtrlColumnSettingsModel,
                                        public ListCtrlComparator {
public:
    enum Column : unsigned long { kServer, kDistance, kLatency, kLastReplication, kLastError, kColumns };

    ReplicationServersListCtrlModel(const ReplicationGraph& graph, const ReplicationServerID& selected,
                                    const PredecessorMap& predecessors);

    unsigned long GetItemCount() override;
    unsigned long GetColumnCount() override { return kColumns; }
    std::string GetColumnName(unsigned long column) override;
    std::string GetText(unsigned long item, unsigned long column) override;
    // Red for every cell of a row without a way to the selected server.
    COLORREF GetTextColor(unsigned long item, unsigned long column) override;
    unsigned char GetKey(unsigned long item) override;
    bool IsLess(unsigned long column, unsigned long itemA, unsigned long itemB) override;

    // The servers shown, in row order.
    std::vector<ReplicationServerID> RowServers() const;
    TimeInterval LatencyOf(ReplicationServerID server) const;
    // The rows' selected servers.
    std::vector<ReplicationServerID> SelectedServers();

private:
    const ReplicationGraph& graph_;
    const ReplicationServerID& selected_;
    const PredecessorMap& predecessors_;
};

class CReplicationServersDialog : public CDialogTab {
public:
    static constexpr int kRefreshMilliseconds = 10000;
    static constexpr const char* kConnectionDistance = "<Connection Distance>";

    CReplicationServersDialog(DatabaseConnection& database, QWidget* parent = nullptr);
    ~CReplicationServersDialog() override;

    // Loads the tables and fills the controls; runs once, when the page
    // first shows (or when the host calls it before).
    void OnInitDialog();
    // The connectivity check, then all servers and all edges written in one
    // transaction: true. Refused ("Invalid Configuration"): false, nothing
    // written.
    bool ValidateAndSave();
    // silent: the timer's refresh, which never asks to revert.
    void RefreshReplicationData(bool silent);
    // The refresh timer's tick: a silent refresh, the timer started again.
    void OnTimer();

    void OnServerSelected();
    void OnIntervalSelected(int index);
    void OnDistanceSelected(int index);
    void ApplyDistance(std::int32_t distance);
    void FillDistanceCombo();
    void UpdateDistanceCombo();
    void OnEditReplicationGraph();
    // Enter in the distance combo with a typed text.
    void OnDistanceTyped();

    ReplicationGraph& WorkingGraph() { return graph_; }
    ReplicationServerID SelectedServer() const { return selected_; }
    const PredecessorMap& Predecessors() const { return predecessors_; }
    ReplicationServersListCtrlModel& ListModel() { return *model_; }
    CModeledListCtrl& List() const { return *list_; }
    CToolTipComboBox& ServerCombo() const { return *servers_; }
    CToolTipComboBox& IntervalCombo() const { return *interval_; }
    CToolTipComboBox& DistanceCombo() const { return *distance_; }
    QPushButton& EditGraphButton() const { return *editGraph_; }
    QPushButton& RefreshButton() const { return *refresh_; }
    QTimer& RefreshTimer() { return timer_; }
    QLabel& Instructions() const { return *instructions_; }
    bool IsInitialized() const { return initialized_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SelectServer(ReplicationServerID server);
    void RecomputePredecessors();
    void RowsChanged();
    void AddServerItem(ReplicationServerID server);

    DatabaseConnection& database_;
    ReplicationGraph graph_;
    ReplicationServerID selected_ = 0;
    PredecessorMap predecessors_;
    std::unique_ptr<ReplicationServersListCtrlModel> model_;
    QLabel* instructions_ = nullptr;
    CToolTipComboBox* servers_ = nullptr;
    CToolTipComboBox* interval_ = nullptr;
    CToolTipComboBox* distance_ = nullptr;
    CModeledListCtrl* list_ = nullptr;
    QPushButton* editGraph_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QTimer timer_;
    bool initialized_ = false;
    ScopedSignalConnection selectionChanged_;
};

class CReplicationServersDialogHolder : public QDialog {
public:
    CReplicationServersDialogHolder(DatabaseConnection& database, QWidget* parent = nullptr);

    CReplicationServersDialog& Page() const { return *page_; }
    // OK only when the page saved.
    void accept() override;

private:
    CReplicationServersDialog* page_ = nullptr;
};
