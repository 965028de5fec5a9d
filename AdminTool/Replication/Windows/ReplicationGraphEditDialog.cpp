/*
 * Draws a ReplicationGraph in a graph view and lets the user edit it there. The constructor builds
 * the controls, then LoadGraph turns servers into nodes and links into arrows, with nodeOf_ and
 * serverOf_ translating between server IDs and node IDs. A change of selection in the view
 * rebuilds selectedServers_ and selectedLinks_; the panel shows what those sets hold, and its
 * handlers write to the graph for each member. Interval and distance edits reach the caller's
 * graph at once, so Cancel does not take them back; OK adds the saving of the node layout.
 */
#include "AdminTool/Replication/Windows/ReplicationGraphEditDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "AdminTool/Replication/Model/NodeSettingsXML.h"
#include "AdminTool/Replication/Model/ReplicationTexts.h"
#include "AdminTool/Replication/Windows/CustomizeGraphViewDialog.h"
#include "Database/Queries/Replication/ReplicationGraphView.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Windows/Controls/ControlTexts.h"
#include "Windows/Controls/MessageBoxes.h"
#include "Windows/Registry/Registry.h"
#include "Windows/System/ExecutableDirectory.h"

namespace {

constexpr const char* kMultipleSelected = "<multiple selected>";
constexpr const char* kPlacementKey = "Software\\Vantrel\\VNTAdmin\\Placements";

QString Text(const std::string& text) { return AnsiToQString(text); }

// The zoom buttons' pictures: a lens with a plus or a minus, hot in colour.
QIcon ZoomIcon(bool in) {
    QIcon icon;
    for (const bool hot : {false, true}) {
        QPixmap picture(16, 16);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(hot ? QColor(0, 90, 200) : QColor(60, 60, 60), 2));
        painter.drawEllipse(2, 2, 9, 9);
        painter.drawLine(10, 10, 14, 14);
        painter.drawLine(4, 6, 9, 6);
        // The horizontal bar is drawn for both pictures; this upright one turns the minus into a
        // plus.
        if (in) painter.drawLine(6, 4, 6, 9);
        icon.addPixmap(picture, hot ? QIcon::Active : QIcon::Normal);
    }
    return icon;
}

}  // namespace

void FillIntervalCombo(QComboBox& combo) {
    combo.clear();
    // The seconds are stored as qlonglong, the type SelectInterval searches with, so that findData
    // compares like with like.
    for (const std::int64_t seconds : IntervalPresetSeconds())
        combo.addItem(Text(IntervalText(TimeInterval::Seconds(seconds))), QVariant::fromValue<qlonglong>(seconds));
}

void SelectInterval(QComboBox& combo, TimeInterval interval) {
    // Whole seconds only: 90,500,000 microseconds become 90, and the fraction is dropped from the
    // search and from any item appended below.
    const qlonglong seconds = interval.GetMicroseconds() / 1000000;
    int index = combo.findData(QVariant::fromValue(seconds));
    if (index < 0) {
        combo.addItem(Text(IntervalText(TimeInterval::Seconds(seconds))), QVariant::fromValue(seconds));
        index = combo.count() - 1;
    }
    combo.setCurrentIndex(index);
}

CReplicationGraphEditDialog::CReplicationGraphEditDialog(DatabaseConnection& database, ReplicationGraph& graph,
                                                         bool saveLayoutOnOK, QWidget* parent)
    : QDialog(parent), database_(database), graph_(graph), saveLayoutOnOK_(saveLayoutOnOK) {
    setWindowTitle("Replication Configuration");
    setSizeGripEnabled(true);
    resize(900, 600);

    graphFrame_ = new CGraphViewFrame(this);
    graphFrame_->setObjectName("Replication Graph View");
    // The rest of the constructor needs a created view, so it ends here when there is none; the
    // pointers set further down then stay null.
    if (!graphFrame_->CreateView()) return;
    overviewFrame_ = new CGraphViewOverviewFrame(*graphFrame_->View(), this);
    overviewFrame_->setObjectName("Replication Graph Overview");
    if (!overviewFrame_->CreateView()) return;
    overviewFrame_->setFixedSize(200, 110);

    auto* serverGroup = new QGroupBox("Server Details", this);
    serverGroup->setObjectName("1152");
    dns_ = new CToolTipStaticText(serverGroup);
    dns_->setObjectName("1136");
    url_ = new CToolTipStaticText(serverGroup);
    url_->setObjectName("1137");
    interval_ = new CToolTipComboBox(serverGroup);
    interval_->setObjectName("1138");
    auto* serverGrid = new QGridLayout(serverGroup);
    serverGrid->addWidget(new QLabel("DNS:", serverGroup), 0, 0);
    serverGrid->addWidget(dns_, 0, 1);
    serverGrid->addWidget(new QLabel("URL:", serverGroup), 1, 0);
    serverGrid->addWidget(url_, 1, 1);
    serverGrid->addWidget(new QLabel("Replication Time:", serverGroup), 2, 0);
    serverGrid->addWidget(interval_, 2, 1);

    auto* linkGroup = new QGroupBox("Link Details", this);
    linkGroup->setObjectName("1148");
    from_ = new CToolTipStaticText(linkGroup);
    from_->setObjectName("1141");
    to_ = new CToolTipStaticText(linkGroup);
    to_->setObjectName("1142");
    priority_ = new CToolTipComboBox(linkGroup);
    priority_->setObjectName("1143");
    priority_->setEditable(true);
    priority_->setInsertPolicy(QComboBox::NoInsert);
    // Enter in the edit line has to be seen before the dialog sees it, because OK is the default
    // button; eventFilter decides who gets the key.
    priority_->lineEdit()->installEventFilter(this);
    auto* linkGrid = new QGridLayout(linkGroup);
    linkGrid->addWidget(new QLabel("From:", linkGroup), 0, 0);
    linkGrid->addWidget(from_, 0, 1);
    linkGrid->addWidget(new QLabel("To:", linkGroup), 1, 0);
    linkGrid->addWidget(to_, 1, 1);
    linkGrid->addWidget(new QLabel("Link Priority:", linkGroup), 2, 0);
    linkGrid->addWidget(priority_, 2, 1);

    linkServers_ = new QPushButton("Link Servers", this);
    linkServers_->setObjectName("1000");
    removeLink_ = new QPushButton("Remove Link", this);
    removeLink_->setObjectName("1002");
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("1");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("2");
    // An auto-default button becomes the default one while it has the focus. Switching that off
    // leaves Enter with OK.
    for (QPushButton* button : {linkServers_, removeLink_, cancel}) button->setAutoDefault(false);

    interval_->setMinimumWidth(180);
    priority_->setMinimumWidth(180);
    auto* panel = new QVBoxLayout;
    panel->addWidget(serverGroup);
    panel->addWidget(linkGroup);
    auto* linkButtons = new QHBoxLayout;
    linkButtons->addWidget(linkServers_);
    linkButtons->addWidget(removeLink_);
    panel->addLayout(linkButtons);
    panel->addStretch(1);
    panel->addWidget(overviewFrame_, 0, Qt::AlignRight);
    auto* body = new QHBoxLayout;
    body->addWidget(graphFrame_, 1);
    body->addLayout(panel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    // The tool bar must exist before the next line hands it to the layout, as toolBar_ is null
    // until then.
    CreateToolBar();
    layout->setMenuBar(toolBar_);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    CGraphView& view = GraphView();
    // The three connections are held in members because their handlers capture this; the
    // destructor ends them.
    selectionChanged_ = view.SelectionChanged.connect([this] { OnGraphSelectionChanged(); });
    rightButtonUp_ = view.RightButtonUp.connect([this](std::uint32_t, int x, int y) {
        // The menu lives for one click only. Its position arrives in viewport coordinates and is
        // mapped to the screen, which is what exec expects.
        const std::unique_ptr<QMenu> menu = MakeContextMenu();
        menu->exec(GraphView().viewport()->mapToGlobal(QPoint(x, y)));
    });
    viewChanged_ = view.ViewChanged.connect([this] { UpdateCommandStates(); });

    // Qt raises activated only for a choice made by the user, not for setCurrentIndex.
    // UpdateServerDetails and UpdateLinkDetails can therefore show a value in these combos without
    // writing it back to the graph.
    connect(interval_, &QComboBox::activated, this, [this](int index) { OnIntervalSelected(index); });
    connect(priority_, &QComboBox::activated, this, [this](int index) { OnPrioritySelected(index); });
    connect(linkServers_, &QPushButton::clicked, this, [this] { OnLinkServers(); });
    connect(removeLink_, &QPushButton::clicked, this, [this] { OnRemoveLink(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    RestorePlacement();
    LoadGraph();
    FillIntervalCombo(*interval_);
    UpdateServerDetails();
    UpdateLinkDetails();
    setWindowIcon(QApplication::windowIcon());
}

CReplicationGraphEditDialog::~CReplicationGraphEditDialog() {
    // The handlers read the selection sets and the ID maps, so they are cut off while those
    // members still exist and before Qt deletes the child widgets.
    selectionChanged_ = SignalConnection();
    rightButtonUp_ = SignalConnection();
    viewChanged_ = SignalConnection();
}

CGraphView& CReplicationGraphEditDialog::GraphView() const {
    // Throwing here spares the callers a null check: a reference that comes back belongs to a
    // created view.
    if (!graphFrame_ || !graphFrame_->IsViewCreated()) throw GraphViewNotInitialized();
    return *graphFrame_->View();
}

// Makes one QAction for each command and keeps it in actions_. The tool bar takes the two zoom
// actions, MakeContextMenu the other five, and every one of them ends in RunCommand.
void CReplicationGraphEditDialog::CreateToolBar() {
    toolBar_ = new CDialogToolBar(this);
    toolBar_->setIconSize(QSize(16, 16));
    const struct {
        Command command;
        const char* text;
    } commands[] = {{kSelectAllServers, "Select All Servers"},
                    {kSelectAllLinks, "Select All Links"},
                    {kFrameAllServers, "Frame All Servers"},
                    {kFrameSelectedServers, "Frame Selected Servers"},
                    {kZoomIn, "Zoom In"},
                    {kZoomOut, "Zoom Out"},
                    {kCustomizeView, "Customize View..."}};
    for (const auto& entry : commands) {
        auto* action = new QAction(entry.text, this);
        // The command number serves as the object name, under which the action can be looked up
        // from outside.
        action->setObjectName(QString::number(entry.command));
        action->setToolTip(entry.text);
        // The handler outlives the local table, so it captures a copy of the number and not a
        // reference to the entry.
        const Command command = entry.command;
        connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
        actions_[entry.command] = action;
    }
    actions_[kZoomIn]->setIcon(ZoomIcon(true));
    actions_[kZoomOut]->setIcon(ZoomIcon(false));
    // Ctrl with "=" and Ctrl with "-".
    actions_[kZoomIn]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal));
    actions_[kZoomOut]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    // Adding the actions to the dialog as well ties their shortcuts to the whole window and not
    // just to the tool bar.
    addAction(actions_[kZoomIn]);
    addAction(actions_[kZoomOut]);
    toolBar_->addAction(actions_[kZoomIn]);
    toolBar_->addAction(actions_[kZoomOut]);
    toolBar_->SetUpdateHandler(actions_[kZoomIn],
                               [this](QAction& action) { action.setEnabled(GraphView().CanZoomIn()); });
    toolBar_->SetUpdateHandler(actions_[kZoomOut],
                               [this](QAction& action) { action.setEnabled(GraphView().CanZoomOut()); });
}

// Brings the zoom actions in line with what the view allows. It is called after each command, on
// changes of the view and on show and resize events, hence the tests for a tool bar and a view
// that may not exist yet.
void CReplicationGraphEditDialog::UpdateCommandStates() {
    if (toolBar_) toolBar_->OnIdleUpdateCmdUI(false);
    if (graphFrame_ && graphFrame_->IsViewCreated()) {
        actions_[kZoomIn]->setEnabled(GraphView().CanZoomIn());
        actions_[kZoomOut]->setEnabled(GraphView().CanZoomOut());
    }
}

// Builds a new menu from the shared actions. The dialog owns the actions, so deleting the menu
// leaves them intact. The dialog is also the menu's Qt parent, so the caller must let go of the
// menu before the dialog is destroyed, or it would be deleted twice.
std::unique_ptr<QMenu> CReplicationGraphEditDialog::MakeContextMenu() {
    auto menu = std::make_unique<QMenu>(this);
    menu->addAction(actions_[kSelectAllServers]);
    menu->addAction(actions_[kSelectAllLinks]);
    menu->addSeparator();
    menu->addAction(actions_[kFrameAllServers]);
    menu->addAction(actions_[kFrameSelectedServers]);
    menu->addSeparator();
    menu->addAction(actions_[kCustomizeView]);
    return menu;
}

void CReplicationGraphEditDialog::RunCommand(Command command) {
    CGraphView& view = GraphView();
    switch (command) {
        case kSelectAllServers:
            view.SelectAllNodes();
            view.viewport()->update();
            break;
        case kSelectAllLinks:
            view.SelectAllEdges();
            view.viewport()->update();
            break;
        case kFrameAllServers: view.FrameAllNodes(); break;
        case kFrameSelectedServers: view.FrameSelectedNodes(); break;
        case kZoomIn:
            // Asked again although the action is disabled at the limit, since this public method
            // can also be called directly.
            if (view.CanZoomIn()) view.ZoomIn();
            view.viewport()->update();
            break;
        case kZoomOut:
            if (view.CanZoomOut()) view.ZoomOut();
            view.viewport()->update();
            break;
        case kCustomizeView: OnCustomizeView(); break;
    }
    UpdateCommandStates();
}

// Runs once, from the constructor, and relies on nodeOf_ and serverOf_ being empty: AddServerNode
// passes over a server that already has a node.
void CReplicationGraphEditDialog::LoadGraph() {
    CGraphView& view = GraphView();
    view.ResetWorld();
    ReplicationGraphViewSettings settings;
    const bool stored = GetReplicationGraphViewSettings(database_.GetODBCHandle(), settings);
    // Packs the stored parts as 0xAARRGGBB with full opacity: red 16, green 32 and blue 48 give
    // 0xFF102030. Without stored settings the background is opaque black.
    view.SetBackgroundColour(stored ? 0xFF000000u | (static_cast<std::uint32_t>(settings.red) << 16) |
                                          (static_cast<std::uint32_t>(settings.green) << 8) | settings.blue
                                    : 0xFF000000u);
    if (!stored || settings.backgroundImage.empty()) {
        view.SetBackgroundImageFile(std::string(GetExecutableDirectory().c_str()) + "/" + kDefaultPicture);
    } else {
        // The view is given a file name, so the picture from the database goes through a temporary
        // file, which has to exist until the view has been told of it.
        const TemporaryFile picture;
        {
            // The inner block closes the stream, and so writes out its buffer, before the view
            // opens the file. Binary mode keeps the picture's bytes from being changed as line
            // ends.
            std::ofstream file(picture.GetLocation().GetSystemPath(), std::ios::binary);
            file.write(settings.backgroundImage.data(), static_cast<std::streamsize>(settings.backgroundImage.size()));
        }
        view.SetBackgroundImageFile(picture.GetLocation().GetSystemPath());
    }
    layoutFailures_.clear();
    // Nodes come before arrows, because AddLinkEdge drops a link whose ends are not both in
    // nodeOf_.
    for (const auto& [server, record] : graph_.Servers) AddServerNode(server);
    for (const auto& [link, edge] : graph_.Edges) AddLinkEdge(link);
    view.FrameAllNodes();
    // Unreadable layouts are collected while the nodes are added and reported in a single message,
    // so one bad entry neither stops the loading nor opens a box of its own.
    if (!layoutFailures_.empty())
        ShowMessageBox(this,
                       "The stored layout of these servers could not be read; they are placed anew:" + layoutFailures_,
                       "Error", MessageIcon::Error);
}

// Gives a server its node, either with the stored layout or with a default one. A layout that
// cannot be parsed is noted in layoutFailures_ and then treated as if none were stored. Calling it
// twice for a server has no effect.
void CReplicationGraphEditDialog::AddServerNode(ReplicationServerID server) {
    if (nodeOf_.contains(server) || !graph_.Servers.contains(server)) return;
    CGraphView& view = GraphView();
    std::optional<GraphViewNode> stored;
    const std::string layout = GetReplicationGraphViewNode(database_.GetODBCHandle(), server);
    if (!layout.empty()) {
        try {
            stored = NodeSettingsFromXML(layout);
        } catch (const std::exception& failure) {
            layoutFailures_ += "\r\n" + ServerLabel(graph_, server) + ": " + failure.what();
        }
    }
    std::optional<std::uint32_t> firstColour;
    // Read before AddNode, as afterwards the first node could be the new one itself. A server
    // without a layout thus takes the colour already in use, or opaque white when it is the first.
    if (!view.Nodes().empty()) firstColour = view.Nodes().begin()->second.Color;
    const GraphViewNodeID id = view.AddNode();
    GraphViewNode& node = view.GetNode(id);
    if (stored) {
        node = *stored;
    } else {
        node.Text = graph_.GetServer(server).DNS;
        // Servers without a stored layout are set out as a staircase so that they do not cover
        // each other completely: the first at 0,0, the second at 20,20, the third at 40,40.
        // Servers with a layout do not advance the offset.
        node.XPosition = node.YPosition = placementOffset_;
        node.Width = view.MeasureNodeText(node.Text) + 20;
        node.Height = 30;
        node.Color = firstColour.value_or(0xFFFFFFFF);
        placementOffset_ += 20;
    }
    // Both maps must be filled together: nodeOf_ is used to draw and save, serverOf_ to turn a
    // selection in the view back into servers.
    nodeOf_[server] = id;
    serverOf_[id] = server;
    view.GraphChanged();
}

void CReplicationGraphEditDialog::AddLinkEdge(const ReplicationEdgeKey& link) {
    const auto from = nodeOf_.find(link.SrcServerID);
    const auto to = nodeOf_.find(link.DstServerID);
    if (from == nodeOf_.end() || to == nodeOf_.end()) return;
    CGraphView& view = GraphView();
    if (view.HasEdge({from->second, to->second})) return;
    const auto edge = graph_.Edges.find(link);
    // Weight 0 means no link: the record may stay in the graph, but it gets no arrow.
    if (edge == graph_.Edges.end() || edge->second.EdgeWeight == 0) return;
    const GraphViewEdgeKey key = view.AddEdge(from->second, to->second);
    view.GetEdge(key).SetFromReplicationLink(edge->second);
    view.GraphChanged();
}

// Rebuilds both sets from the view, which is the authority on what is selected, and then refreshes
// the panel. The at() lookups require each node in the view to have come from AddServerNode.
void CReplicationGraphEditDialog::OnGraphSelectionChanged() {
    CGraphView& view = GraphView();
    selectedServers_.clear();
    for (const auto& [id, node] : view.Nodes())
        if (node.selected) selectedServers_.insert(serverOf_.at(id));
    selectedLinks_.clear();
    for (const GraphViewEdgeKey& key : view.GetSelectedEdges())
        selectedLinks_.insert({serverOf_.at(key.from), serverOf_.at(key.to)});
    UpdateServerDetails();
    UpdateLinkDetails();
}

void CReplicationGraphEditDialog::UpdateServerDetails() {
    // A link needs two different ends, so the button wants at least two servers.
    linkServers_->setEnabled(selectedServers_.size() >= 2);
    if (selectedServers_.empty()) {
        interval_->setEnabled(false);
        dns_->setText("");
        url_->setText("");
        return;
    }
    // With several servers selected the combo shows the interval of the lowest ID: for servers 3
    // and 7 it is that of 3. A choice made there is still written to both.
    const ReplicationServer& first = graph_.GetServer(*selectedServers_.begin());
    SelectInterval(*interval_, first.Interval);
    interval_->setEnabled(true);
    if (selectedServers_.size() == 1) {
        dns_->setText(Text(first.DNS));
        url_->setText(Text(first.URL));
    } else {
        dns_->setText(kMultipleSelected);
        url_->setText(kMultipleSelected);
    }
}

// Refilled from the graph each time, so that a distance typed earlier can turn up among the
// choices. Items are later found by their data, since sorting makes their positions meaningless.
void CReplicationGraphEditDialog::FillLinkPriorityCombo() {
    priority_->clear();
    for (const std::int32_t distance : LinkPriorityChoices(graph_))
        priority_->addItem(Text(DistanceText(distance)), distance);
    // The combo keeps its items in the order of their texts.
    priority_->model()->sort(0);
}

void CReplicationGraphEditDialog::UpdateLinkDetails() {
    if (selectedLinks_.empty()) {
        priority_->setEnabled(false);
        removeLink_->setEnabled(false);
        from_->setText("");
        to_->setText("");
        return;
    }
    priority_->setEnabled(true);
    removeLink_->setEnabled(true);
    FillLinkPriorityCombo();
    const ReplicationEdgeKey first = *selectedLinks_.begin();
    // When no item carries the weight, findData returns -1 and the combo is left without a current
    // item; eventFilter then takes Enter as typed input.
    const int index = priority_->findData(graph_.GetEdge(first).EdgeWeight);
    priority_->setCurrentIndex(index);
    if (selectedLinks_.size() == 1) {
        from_->setText(Text(graph_.GetServer(first.SrcServerID).DNS));
        to_->setText(Text(graph_.GetServer(first.DstServerID).DNS));
    } else {
        from_->setText(kMultipleSelected);
        to_->setText(kMultipleSelected);
    }
}

void CReplicationGraphEditDialog::OnIntervalSelected(int index) {
    if (index < 0) return;
    const std::int64_t seconds = interval_->itemData(index).toLongLong();
    for (const ReplicationServerID server : selectedServers_)
        graph_.GetServer(server).Interval = TimeInterval(seconds * 1000000);
}

// Gives every selected link the same distance, first in the graph and then in the picture. A
// distance of 0 takes the arrow away but leaves the record in graph_.Edges, where OnLinkServers
// can find and revive it.
void CReplicationGraphEditDialog::SetSelectedLinksDistance(std::int32_t distance) {
    for (const ReplicationEdgeKey& link : selectedLinks_) graph_.GetEdge(link).EdgeWeight = distance;
    CGraphView& view = GraphView();
    // The loop walks over a copy because OnGraphSelectionChanged clears and refills
    // selectedLinks_; should removing an arrow raise that signal, the iteration stays valid.
    const std::set<ReplicationEdgeKey> links = selectedLinks_;
    for (const ReplicationEdgeKey& link : links) {
        const GraphViewEdgeKey key{nodeOf_.at(link.SrcServerID), nodeOf_.at(link.DstServerID)};
        if (graph_.GetEdge(link).EdgeWeight != 0) {
            view.GetEdge(key).SetFromReplicationLink(graph_.GetEdge(link));
            view.GraphChanged();
        } else {
            view.RemoveEdge(key);
        }
    }
    view.viewport()->update();
}

void CReplicationGraphEditDialog::OnPrioritySelected(int index) {
    if (index < 0) return;
    SetSelectedLinksDistance(priority_->itemData(index).toInt());
    UpdateLinkDetails();
}

// Removing is the same as setting distance 0. The selection is emptied afterwards, since its
// arrows are gone, and the panel goes blank and disabled.
void CReplicationGraphEditDialog::OnRemoveLink() {
    SetSelectedLinksDistance(0);
    selectedLinks_.clear();
    UpdateLinkDetails();
}

// Links the selected servers with one another in both directions: servers 1, 2 and 3 give the six
// pairs 1-2, 1-3, 2-1, 2-3, 3-1 and 3-2. Pairs that already have a non-zero distance keep it.
void CReplicationGraphEditDialog::OnLinkServers() {
    std::vector<ReplicationEdgeKey> noted;
    for (const ReplicationServerID a : selectedServers_) {
        for (const ReplicationServerID b : selectedServers_) {
            if (a == b) continue;
            const auto found = graph_.Edges.find({a, b});
            if (found == graph_.Edges.end()) {
                graph_.Edges[{a, b}] = ReplicationEdge();
                noted.push_back({a, b});
            } else if (found->second.EdgeWeight == 0) {
                // A record left behind by a removed link is used again, with distance 1, so
                // whatever else it holds is kept.
                found->second.EdgeWeight = 1;
                noted.push_back({a, b});
            }
        }
    }
    CGraphView& view = GraphView();
    std::sort(noted.begin(), noted.end());
    // Only pairs created or revived above get an arrow; the others already had a link and are left
    // alone.
    for (const ReplicationEdgeKey& link : noted) {
        const GraphViewEdgeKey key = view.AddEdge(nodeOf_.at(link.SrcServerID), nodeOf_.at(link.DstServerID));
        view.GetEdge(key).SetFromReplicationLink(graph_.GetEdge(link));
    }
    view.GraphChanged();
    view.viewport()->update();
}

// Applies the typed text to the selected links. Text that does not parse and an exception while
// applying it both leave applied false and lead to the same message.
void CReplicationGraphEditDialog::OnPriorityTyped() {
    const std::optional<std::int32_t> distance = ParseTypedPriority(QStringToAnsi(priority_->currentText()));
    bool applied = false;
    if (distance) {
        try {
            SetSelectedLinksDistance(*distance);
            UpdateLinkDetails();
            applied = true;
        } catch (const std::exception&) {}
    }
    if (!applied)
        ShowMessageBox(this,
                       "You must enter an integer value between 0 and 2147483647 for the distance between two servers.",
                       "Invalid Distance", MessageIcon::Error);
}

bool CReplicationGraphEditDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == priority_->lineEdit() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Text counts as typed when no item is current or when it differs from the current item's.
        // Enter on an unchanged item passes through to the usual handling; on typed text it is
        // consumed, so that it does not press OK as well.
        const bool typed =
            priority_->currentIndex() < 0 || priority_->currentText() != priority_->itemText(priority_->currentIndex());
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && typed) {
            OnPriorityTyped();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CReplicationGraphEditDialog::OnCustomizeView() {
    CGraphView& view = GraphView();
    // The dialog starts from the first node's colour, standing for all of them, or from opaque
    // black when there are no nodes.
    const std::uint32_t serverColour = view.Nodes().empty() ? 0xFF000000u : view.Nodes().begin()->second.Color;
    CCustomizeGraphViewDialog dialog(database_, view.BackgroundColour(), view.BackgroundImage(), serverColour, this);
    if (dialog.exec() != QDialog::Accepted) return;
    view.SetBackgroundColour(OpaqueArgbOf(dialog.BackgroundColour()));
    // Changing a node's colour neither adds nor removes nodes, so the loop over Nodes() stays
    // valid while GetNode gives write access.
    for (const auto& [id, node] : view.Nodes()) view.GetNode(id).Color = OpaqueArgbOf(dialog.ServerColour());
    view.SetBackgroundImageBitmap(dialog.Picture());
    view.GraphChanged();
    try {
        // A failure to store the colour is only reported; the view keeps the new look. GetRValue
        // and its siblings take the COLORREF apart, whose byte order is not the view's 0xAARRGGBB.
        SetReplicationGraphViewBackgroundColor(database_.GetODBCHandle(), GetRValue(dialog.BackgroundColour()),
                                               GetGValue(dialog.BackgroundColour()),
                                               GetBValue(dialog.BackgroundColour()));
    } catch (const std::exception& failure) {
        ShowMessageBox(this, failure.what(), "Error", MessageIcon::Error);
    }
}

// Stores the layout of each server that has a node, if the caller asked for it, and closes the
// dialog only when that worked. After a failure the dialog stays open and the user can try again
// or cancel.
void CReplicationGraphEditDialog::accept() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        if (saveLayoutOnOK_) {
            CGraphView& view = GraphView();
            for (const auto& [server, record] : graph_.Servers) {
                const auto node = nodeOf_.find(server);
                if (node == nodeOf_.end()) continue;
                UpdateReplicationGraphViewNode(database_.GetODBCHandle(), server,
                                               NodeSettingsToXML(view.GetNode(node->second)));
            }
        }
    } catch (const std::exception& failure) {
        // Each path takes the override cursor back exactly once, as Qt stacks them; here it
        // happens before the message so that the box is not shown with a wait cursor.
        QApplication::restoreOverrideCursor();
        ShowMessageBox(this, failure.what(), "Error", MessageIcon::Error);
        return;
    }
    QApplication::restoreOverrideCursor();
    QDialog::accept();
}

void CReplicationGraphEditDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The first framing once the view has the size it is shown in.
    if (framed_ || !graphFrame_ || !graphFrame_->IsViewCreated()) return;
    framed_ = true;
    // Forces the pending layout through now, since FrameAllNodes works from the view's size.
    layout()->activate();
    GraphView().FrameAllNodes();
    UpdateCommandStates();
}

void CReplicationGraphEditDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    UpdateCommandStates();
}

// QDialog's accept and reject both end here, so the placement is saved whichever button was used.
void CReplicationGraphEditDialog::done(int result) {
    SavePlacement();
    QDialog::done(result);
}

// Closing by the window frame arrives here. QDialog then rejects a visible dialog, which passes
// through done and writes the same placement a second time.
void CReplicationGraphEditDialog::closeEvent(QCloseEvent* event) {
    SavePlacement();
    QDialog::closeEvent(event);
}

void CReplicationGraphEditDialog::SavePlacement() const {
    // geometry() leaves out the window frame, as setGeometry in RestorePlacement does, so the
    // window does not creep from one session to the next. The text is x, y, width and height, such
    // as "100 80 900 600".
    const QRect frame = geometry();
    const std::string text = std::to_string(frame.x()) + " " + std::to_string(frame.y()) + " " +
                             std::to_string(frame.width()) + " " + std::to_string(frame.height());
    if (CreateRegistryKey(HKEY_CURRENT_USER, kPlacementKey))
        WriteRegistryString(HKEY_CURRENT_USER, StringPL(kPlacementKey), StringPL(kPlacementName), StringPL(text));
}

void CReplicationGraphEditDialog::RestorePlacement() {
    std::istringstream text(ReadRegistryTextOr(HKEY_CURRENT_USER, kPlacementKey, kPlacementName, ""));
    int x = 0, y = 0, width = 0, height = 0;
    // A missing or unreadable value fails the extraction and the constructor's size stands.
    // Negative x and y are accepted, as a screen may lie left of or above the main one; an empty
    // size is not.
    if (text >> x >> y >> width >> height && width > 0 && height > 0) setGeometry(x, y, width, height);
}
