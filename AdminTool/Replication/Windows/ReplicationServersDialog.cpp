/*
 * Edits a working copy of the replication graph from the viewpoint of one selected server, with
 * the other servers as rows of a list. The list model keeps no data of its own: it reads the
 * dialog's graph_, selected_ and predecessors_ by reference whenever the list asks. A change to
 * the links or the selected server must therefore be followed by RecomputePredecessors and then
 * RowsChanged. A timer brings in fresh data from the database, and the copy is written back only
 * by ValidateAndSave, which the surrounding dialog calls on OK.
 */
#include "AdminTool/Replication/Windows/ReplicationServersDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

#include "AdminTool/Replication/Windows/ReplicationGraphEditDialog.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Queries/Replication/ReplicationGraphAlgorithms.h"
#include "Database/Queries/Replication/ReplicationTopology.h"
#include "Sharewell/Log/RequirementCheck.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/TimeText.h"
#include "Windows/Controls/ControlTexts.h"
#include "Windows/Controls/MessageBoxes.h"

namespace {

QString AnsiText(const std::string& text) { return AnsiToQString(text); }

// Ties the wait cursor to a scope, so that every return and exception takes it back.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Present before absent; two absent values are equal.
template <typename T>
bool PresentLess(const std::optional<T>& a, const std::optional<T>& b) {
    // Makes a strict order with gaps at the end: 3 comes before an absent value, an absent value
    // never before 3, and two absent ones neither way.
    if (a && b) return *a < *b;
    return a.has_value() && !b.has_value();
}

}  // namespace

// Passes itself to the selection base class in both of its roles. The three arguments are kept as
// references, so their owner must keep them alive as long as the model.
ReplicationServersListCtrlModel::ReplicationServersListCtrlModel(const ReplicationGraph& graph,
                                                                 const ReplicationServerID& selected,
                                                                 const PredecessorMap& predecessors)
    : DefaultListCtrlSelectionModel<unsigned char>(*this, *this),
      graph_(graph),
      selected_(selected),
      predecessors_(predecessors) {}

// Defines what a row number means: the servers in ID order without the selected one. With servers
// 1, 2 and 3 and server 2 selected, row 0 is 1 and row 1 is 3. It is worked out on each call, so
// it follows changes to the graph without being told.
std::vector<ReplicationServerID> ReplicationServersListCtrlModel::RowServers() const {
    std::vector<ReplicationServerID> servers;
    for (const auto& [id, server] : graph_.Servers)
        if (id != selected_) servers.push_back(id);
    return servers;
}

unsigned long ReplicationServersListCtrlModel::GetItemCount() {
    return static_cast<unsigned long>(RowServers().size());
}

// A row is identified by its server ID, as row numbers shift when another server is selected. A
// row that does not exist makes at() throw.
unsigned char ReplicationServersListCtrlModel::GetKey(unsigned long item) { return RowServers().at(item); }

std::string ReplicationServersListCtrlModel::GetColumnName(unsigned long column) {
    switch (column) {
        case kServer: return "Server";
        case kDistance: return "Distance";
        case kLatency: return "Expected Latency";
        case kLastReplication: return "Last Replication Time";
        case kLastError: return "Last Error Message";
        default: RequirementCheck(false, "false", __FILE__, __LINE__); return "";
    }
}

// The latency from the row's server to the selected one. The callers read zero as no working
// route, not as an immediate one.
TimeInterval ReplicationServersListCtrlModel::LatencyOf(ReplicationServerID server) const {
    return ExpectedLatency(graph_, predecessors_, server, selected_);
}

std::string ReplicationServersListCtrlModel::GetText(unsigned long item, unsigned long column) {
    const ReplicationServerID server = GetKey(item);
    switch (column) {
        case kServer: return ServerLabel(graph_, server);
        // The link runs from the row's server to the selected one; the opposite direction is a
        // record of its own and is not shown.
        case kDistance: return DistanceText(EdgeWeightOf(graph_, server, selected_));
        case kLatency: {
            const TimeInterval latency = LatencyOf(server);
            return latency.GetMicroseconds() == 0 ? "<connection broken>" : IntervalText(latency);
        }
        case kLastReplication: {
            // The time belongs to the first hop on the way to the selected server. If server 3
            // reaches server 1 through 2, predecessors_ maps 3 to 2 and the link from 3 to 2
            // supplies the time. The error column below looks at the direct link instead.
            const auto predecessor = predecessors_.find(server);
            if (predecessor == predecessors_.end()) return "";
            const auto edge = graph_.Edges.find({server, predecessor->second});
            if (edge == graph_.Edges.end() || !edge->second.LastReplicationTime) return "";
            // A copy is converted to local time, so the graph keeps the time as it was loaded.
            ZonedTime local = *edge->second.LastReplicationTime;
            local.ConvertToOffset(GetLocalUTCOffset());
            return FormatZonedTime(local);
        }
        case kLastError: {
            const auto edge = graph_.Edges.find({server, selected_});
            return edge == graph_.Edges.end() ? "" : ShortenedErrorText(edge->second.LastError);
        }
        default: RequirementCheck(false, "false", __FILE__, __LINE__); return "";
    }
}

// Ignores the column, so a row without a route is red across its whole width.
COLORREF ReplicationServersListCtrlModel::GetTextColor(unsigned long item, unsigned long) {
    return LatencyOf(GetKey(item)).GetMicroseconds() == 0 ? RGB(255, 0, 0) : GetSysColor(SystemColor::WindowText);
}

// Compares the values behind the cells and not their texts, which would put a distance of 10
// before 9. In the latency column, rows with a broken connection count as zero and so sort lowest.
bool ReplicationServersListCtrlModel::IsLess(unsigned long column, unsigned long itemA, unsigned long itemB) {
    const ReplicationServerID a = GetKey(itemA);
    const ReplicationServerID b = GetKey(itemB);
    switch (column) {
        case kServer: return ServerLabel(graph_, a) < ServerLabel(graph_, b);
        case kDistance: return PresentLess(EdgeWeightOf(graph_, a, selected_), EdgeWeightOf(graph_, b, selected_));
        case kLatency: return LatencyOf(a).GetMicroseconds() < LatencyOf(b).GetMicroseconds();
        case kLastReplication: {
            auto time = [&](ReplicationServerID server) -> std::optional<std::int64_t> {
                const auto predecessor = predecessors_.find(server);
                if (predecessor == predecessors_.end()) return std::nullopt;
                const auto edge = graph_.Edges.find({server, predecessor->second});
                if (edge == graph_.Edges.end() || !edge->second.LastReplicationTime) return std::nullopt;
                // Times are compared as instants, so offsets do not mislead: 12:00 at +02:00 is
                // earlier than 11:00 UTC.
                return Instant::FromZonedTime(*edge->second.LastReplicationTime).GetMicroseconds();
            };
            return PresentLess(time(a), time(b));
        }
        case kLastError: {
            auto error = [&](ReplicationServerID server) -> std::optional<std::string> {
                const auto edge = graph_.Edges.find({server, selected_});
                // A row without a direct link sorts after the others, while a link with an empty
                // error text is present and sorts before any message.
                if (edge == graph_.Edges.end()) return std::nullopt;
                return ShortenedErrorText(edge->second.LastError);
            };
            return PresentLess(error(a), error(b));
        }
        default: RequirementCheck(false, "false", __FILE__, __LINE__); return false;
    }
}

std::vector<ReplicationServerID> ReplicationServersListCtrlModel::SelectedServers() {
    std::vector<ReplicationServerID> selected;
    const unsigned long count = GetItemCount();
    for (unsigned long item = 0; item < count; ++item)
        if (IsSelected(item)) selected.push_back(GetKey(item));
    return selected;
}

// Builds and wires the controls only; the data is loaded by OnInitDialog when the page is first
// shown. The model can be created at once because it refers to members that are filled later.
CReplicationServersDialog::CReplicationServersDialog(DatabaseConnection& database, QWidget* parent)
    : CDialogTab(parent), database_(database) {
    model_ = std::make_unique<ReplicationServersListCtrlModel>(graph_, selected_, predecessors_);
    instructions_ = new QLabel(this);
    instructions_->setWordWrap(true);
    servers_ = new CToolTipComboBox(this);
    servers_->setObjectName("1076");
    interval_ = new CToolTipComboBox(this);
    interval_->setObjectName("1097");
    distance_ = new CToolTipComboBox(this);
    distance_->setObjectName("1098");
    distance_->setEditable(true);
    distance_->setInsertPolicy(QComboBox::NoInsert);
    // Lets eventFilter catch Enter on a typed distance before the surrounding dialog gets it.
    distance_->lineEdit()->installEventFilter(this);
    list_ = new CModeledListCtrl(*model_, *model_, *model_, *model_, this);
    list_->setObjectName("1004");
    editGraph_ = new QPushButton("Edit Replication Graph", this);
    editGraph_->setObjectName("1000");
    refresh_ = new QPushButton("Refresh", this);
    refresh_->setObjectName("1154");
    editGraph_->setAutoDefault(false);
    refresh_->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(instructions_, 0, 0, 1, 3);
    grid->addWidget(servers_, 1, 0);
    grid->addWidget(interval_, 1, 1);
    grid->addWidget(distance_, 1, 2);
    grid->addWidget(list_, 2, 0, 1, 3);
    grid->addWidget(refresh_, 3, 0, Qt::AlignLeft);
    grid->addWidget(editGraph_, 3, 2, Qt::AlignRight);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 1);

    // These signals report only choices made by the user; code that sets a combo itself has to
    // call the handler too, as OnInitDialog does.
    connect(servers_, &QComboBox::activated, this, [this](int) { OnServerSelected(); });
    connect(interval_, &QComboBox::activated, this, [this](int index) { OnIntervalSelected(index); });
    connect(distance_, &QComboBox::activated, this, [this](int index) { OnDistanceSelected(index); });
    connect(editGraph_, &QPushButton::clicked, this, [this] { OnEditReplicationGraph(); });
    connect(refresh_, &QPushButton::clicked, this, [this] { RefreshReplicationData(false); });
    connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(); });
}

CReplicationServersDialog::~CReplicationServersDialog() {
    timer_.stop();
    selectionChanged_ = SignalConnection();
}

void CReplicationServersDialog::showEvent(QShowEvent* event) {
    CDialogTab::showEvent(event);
    // Show events come again whenever the page reappears, but loading must happen once, or the
    // user's unsaved edits would be replaced.
    if (!initialized_) OnInitDialog();
}

void CReplicationServersDialog::OnInitDialog() {
    if (initialized_) return;
    initialized_ = true;
    instructions_->setText(
        "To edit the replication interval and connections from a server, select that server in the dropdown on the "
        "left.  That server will replicate on the interval specified in the dropdown on the right, connecting to the "
        "servers in the list with the specified priorities.");
    // The graph comes first, as the server and distance combos are filled from it.
    graph_ = GetReplicationGraph(database_.GetODBCHandle());
    servers_->clear();
    for (const auto& [id, server] : graph_.Servers) AddServerItem(id);
    FillIntervalCombo(*interval_);
    FillDistanceCombo();
    selectionChanged_ =
        model_->SelectionChanged.connect([this](const std::set<unsigned long>&) { UpdateDistanceCombo(); });
    UpdateDistanceCombo();
    if (!graph_.Servers.empty()) {
        servers_->setCurrentIndex(0);
        OnServerSelected();
        RowsChanged();
    }
    timer_.start(kRefreshMilliseconds);
}

void CReplicationServersDialog::AddServerItem(ReplicationServerID server) {
    // The ID travels as the item's data, so OnServerSelected does not depend on the order of the
    // items.
    servers_->addItem(AnsiText(ServerLabel(graph_, server)), static_cast<int>(server));
}

void CReplicationServersDialog::RowsChanged() {
    model_->ListCtrlModel::Changed();
    list_->FitColumnsToContents();
}

// Rebuilds the tree of shortest ways to the selected server. With an empty tree the rows show no
// last replication time.
void CReplicationServersDialog::RecomputePredecessors() {
    try {
        predecessors_ = GetShortestPathTree(graph_, selected_);
    } catch (const std::exception&) {
        // The selected server is gone from the tables: no way leads to it.
        predecessors_.clear();
    }
}

void CReplicationServersDialog::OnServerSelected() {
    if (servers_->currentIndex() < 0) return;
    selected_ = static_cast<ReplicationServerID>(servers_->currentData().toInt());
    // The combo may still list a server that a refresh has dropped from the graph, so it is looked
    // up and not assumed to be there.
    const auto server = graph_.Servers.find(selected_);
    if (server != graph_.Servers.end()) SelectInterval(*interval_, server->second.Interval);
    RecomputePredecessors();
    RowsChanged();
}

void CReplicationServersDialog::OnIntervalSelected(int index) {
    const auto server = graph_.Servers.find(selected_);
    // No server (an empty database, or one gone from it): nothing to set.
    if (index < 0 || server == graph_.Servers.end() || servers_->count() == 0) return;
    server->second.Interval = TimeInterval(interval_->itemData(index).toLongLong() * 1000000);
    RowsChanged();
}

void CReplicationServersDialog::FillDistanceCombo() {
    distance_->clear();
    for (const std::int32_t distance : DistanceChoices(graph_))
        distance_->addItem(AnsiText(DistanceText(distance)), distance);
    // Refilling loses the current item, so the value for the selected rows is set again.
    UpdateDistanceCombo();
}

// Shows the distance the selected rows have in common. Rows at 1 and 1 show 1; rows at 1 and 4
// show the neutral caption, as does an empty selection, which also disables the combo. A missing
// link counts as 0.
void CReplicationServersDialog::UpdateDistanceCombo() {
    const std::vector<ReplicationServerID> rows = model_->SelectedServers();
    if (rows.empty()) {
        distance_->setEnabled(false);
        distance_->setCurrentIndex(-1);
        distance_->setEditText(kConnectionDistance);
        return;
    }
    std::set<std::int32_t> values;
    for (const ReplicationServerID server : rows) values.insert(EdgeWeightOf(graph_, server, selected_).value_or(0));
    distance_->setEnabled(true);
    if (values.size() > 1) {
        distance_->setCurrentIndex(-1);
        distance_->setEditText(kConnectionDistance);
        return;
    }
    const int index = distance_->findData(*values.begin());
    if (index >= 0) distance_->setCurrentIndex(index);
}

// Sets the link in both directions and creates records that are missing. With server 1 selected
// and rows 2 and 3, distance 5 goes to 2-1, 1-2, 3-1 and 1-3. The routes depend on these weights,
// so the tree is rebuilt before the rows are redrawn.
void CReplicationServersDialog::ApplyDistance(std::int32_t distance) {
    for (const ReplicationServerID server : model_->SelectedServers()) {
        graph_.Edges[{server, selected_}].EdgeWeight = distance;
        graph_.Edges[{selected_, server}].EdgeWeight = distance;
    }
    RecomputePredecessors();
    RowsChanged();
}

void CReplicationServersDialog::OnDistanceSelected(int index) {
    if (index < 0) return;
    ApplyDistance(distance_->itemData(index).toInt());
}

void CReplicationServersDialog::OnDistanceTyped() {
    const std::optional<std::int32_t> distance = ParseTypedDistance(QStringToAnsi(distance_->currentText()));
    // A negative distance would stop the route computation: refused as well.
    if (!distance || *distance < 0) {
        ShowMessageBox(this, "You must enter an integer value for the distance between two servers.",
                       "Invalid Distance", MessageIcon::Error);
        return;
    }
    ApplyDistance(*distance);
    // Comes after ApplyDistance because the choices are drawn from the graph, which now holds the
    // typed value.
    FillDistanceCombo();
}

bool CReplicationServersDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == distance_->lineEdit() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter is consumed only for text that is not simply the current item's; otherwise it goes
        // on to the usual handling.
        const bool typed =
            distance_->currentIndex() < 0 || distance_->currentText() != distance_->itemText(distance_->currentIndex());
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && typed) {
            OnDistanceTyped();
            return true;
        }
    }
    return CDialogTab::eventFilter(watched, event);
}

void CReplicationServersDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5) {
        RefreshReplicationData(false);
        event->accept();
        return;
    }
    CDialogTab::keyPressEvent(event);
}

bool CReplicationServersDialog::ValidateAndSave() {
    // Each server must reach every other along the direction of the links, so one-way links alone
    // can fail: 1 to 2 without a way back from 2 is refused. This is tested before the database is
    // touched.
    if (!IsStronglyConnected(graph_)) {
        ShowMessageBox(this,
                       "You have separated your VNT Servers into two or more disconnected groups.  All servers\nmust "
                       "be able to replicate with every other server through at least one pathway.",
                       "Invalid Configuration", MessageIcon::Error);
        return false;
    }
    try {
        // The whole graph is written in one transaction. An exception leaves the block before
        // Commit, and the caller learns from the false result that nothing was confirmed.
        ODBCTransaction transaction(database_.GetODBCHandle());
        UpdateReplicationGraph(database_.GetODBCHandle(), graph_);
        transaction.Commit();
    } catch (const std::exception& failure) {
        ShowMessageBox(this, failure.what(), "Error", MessageIcon::Error);
        return false;
    }
    return true;
}

// Reads the graph anew. A silent call, from the timer, neither asks nor replaces the user's edits;
// one from the button or F5 may do both. A hidden page skips the database altogether.
void CReplicationServersDialog::RefreshReplicationData(bool silent) {
    if (!isVisible()) return;
    const WaitCursor wait;
    ReplicationGraph fresh;
    try {
        // Loaded into a separate graph, so a failed query leaves the working copy as it was.
        fresh = GetReplicationGraph(database_.GetODBCHandle());
    } catch (const std::exception& failure) {
        // The timer tries again; an operator's refresh is told.
        if (!silent) ShowMessageBox(this, failure.what(), "Error", MessageIcon::Error);
        return;
    }
    // Done before the comparison, so that the copied part reaches the list even on a silent
    // refresh and does not by itself raise the question about reverting.
    graph_.CopyConnectivity(fresh);
    if (!graph_.Differs(fresh) || silent) {
        RowsChanged();
        return;
    }
    if (ShowMessageBox(this, "Are you sure you want to refresh replication data and revert your current changes?",
                       "Confirm Revert", MessageIcon::Warning, MessageButtons::OkCancel) != MessageAnswer::Ok) {
        RowsChanged();
        return;
    }
    // Has to run before graph_.Servers is replaced, since afterwards no fresh server would look
    // new and none would be added to the combo.
    for (const auto& [id, server] : fresh.Servers)
        if (!graph_.Servers.contains(id)) servers_->addItem(AnsiText(server.DNS + " (" + std::to_string(id) + ")"), id);
    graph_.Servers = fresh.Servers;
    graph_.Edges = fresh.Edges;
    RecomputePredecessors();
    RowsChanged();
    // Puts the reloaded interval of the current server into its combo, which still shows the value
    // from before the revert.
    OnServerSelected();
}

void CReplicationServersDialog::OnTimer() {
    // Stopped during the refresh, so that a slow query cannot be overtaken by the next tick; the
    // full pause starts again when the refresh is over.
    timer_.stop();
    RefreshReplicationData(true);
    timer_.start(kRefreshMilliseconds);
}

void CReplicationServersDialog::OnEditReplicationGraph() {
    // The editor works directly on graph_, so its changes join the unsaved ones here and reach the
    // database through ValidateAndSave. The true makes its OK store the node layout.
    CReplicationGraphEditDialog editor(database_, graph_, true, this);
    editor.exec();
}

CReplicationServersDialogHolder::CReplicationServersDialogHolder(DatabaseConnection& database, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("Replication Servers");
    setSizeGripEnabled(true);
    resize(640, 420);
    page_ = new CReplicationServersDialog(database, this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setCenterButtons(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(page_, 1);
    layout->addWidget(buttons);
    // accept is virtual, so this connection runs the override below and with it the validation.
    // Cancel closes without saving.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setWindowIcon(QApplication::windowIcon());
}

void CReplicationServersDialogHolder::accept() {
    // If validation or saving fails, the dialog stays open with the edits intact; ValidateAndSave
    // has already told the user why.
    if (page_->ValidateAndSave()) QDialog::accept();
}
