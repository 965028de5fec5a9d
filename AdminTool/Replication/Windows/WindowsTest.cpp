// The replication windows driven as an operator would, on the offscreen
// platform, against a server database of the private PostgreSQL: the tab and
// its holder, the graph editor with its view and overview, and the view
// customisation dialog. Each window is kept as a PNG in window-grabs/.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest/QTest>

#include <fstream>
#include <string>

#include "AdminTool/Replication/Model/NodeSettingsXML.h"
#include "AdminTool/Replication/Windows/CustomizeGraphViewDialog.h"
#include "AdminTool/Replication/Windows/ReplicationGraphEditDialog.h"
#include "AdminTool/Replication/Windows/ReplicationServersDialog.h"
#include "Database/Queries/Replication/ReplicationGraphView.h"
#include "Database/Queries/Replication/ReplicationTestSupport.h"
#include "Database/Queries/Replication/ReplicationTopology.h"
#include "ReportIngest/Replication/ReplicationSources.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Windows/Controls/ControlTexts.h"
#include "Windows/Controls/Testing/ListColumns.h"
#include "Windows/Controls/Testing/ModalDriver.h"

namespace {

using controls_test::ModalDriver;
using controls_test::SaveWindowGrab;

// Delivers what Qt has queued, such as layout requests of a window just shown, so that positions
// and texts read next are settled ones.
void ProcessEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

ReplicationServer Server(ReplicationServerID id, std::int64_t seconds = 300) {
    return {"db" + std::to_string(id) + ".example", "http://root" + std::to_string(id) + ".example:52311/",
            TimeInterval::Seconds(seconds)};
}

std::string Text(const QString& text) { return QStringToAnsi(text); }

// Where a node's centre is on the view's client area.
QPoint CentreOf(CGraphView& view, GraphViewNodeID id) {
    // The rectangle is in world units; mapFromScene applies the view's current zoom and scroll, so
    // the point has to be computed again after either changes.
    const GraphPoint centre = view.GetNode(id).Rect().Centre();
    return view.mapFromScene(QPointF(centre.x, centre.y));
}

// The middle of an edge's drawn segment.
QPoint MiddleOf(CGraphView& view, GraphViewEdgeKey key) {
    // The key has a direction: {2, 3} and {3, 2} are two edges, and callers count on this point
    // selecting the one they name and not its opposite.
    const auto [start, end] = GetEdgeEndpoints(view.GetNode(key.from), view.GetNode(key.to));
    return view.mapFromScene(QPointF((start.x + end.x) / 2, (start.y + end.y) / 2));
}

// The viewport, not the view itself, receives mouse events in a QGraphicsView, and mapFromScene
// gives points in the viewport's coordinates.
void Click(CGraphView& view, QPoint point, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, point);
}

// setCurrentIndex alone does not raise activated, which Qt keeps for a choice made by the user, so
// it is emitted by hand. The text must match an item exactly. A failed ASSERT here leaves this
// helper but not the case that called it.
void Choose(QComboBox& combo, const std::string& text) {
    const int index = combo.findText(AnsiToQString(text));
    ASSERT_GE(index, 0) << text;
    combo.setCurrentIndex(index);
    emit combo.activated(index);
}

// setEditText just places the text; the Return key is what makes the window take it, through the
// same path as an operator's typing.
void TypeAndEnter(QComboBox& combo, const std::string& text) {
    combo.lineEdit()->setFocus();
    combo.setEditText(AnsiToQString(text));
    QTest::keyClick(combo.lineEdit(), Qt::Key_Return);
}

// Kept in the order shown, so a comparison with a list checks the sorting as well as the contents.
std::vector<std::string> Items(const QComboBox& combo) {
    std::vector<std::string> items;
    for (int i = 0; i < combo.count(); ++i) items.push_back(Text(combo.itemText(i)));
    return items;
}

// Cases share one database but no rows: each stores the graph it needs, opens a window on it, and
// then checks the window's copy of the graph and the tables separately, because edits stay in the
// copy until something saves them.
class ReplicationWindows : public ::testing::Test {
protected:
    // Writes directly, without the page's connectivity check, so a case can start from a graph
    // that the page would refuse to save.
    void Store(const ReplicationGraph& graph) { UpdateReplicationGraph(database_.Handle(), graph); }
    // A layout as an earlier session stored it.
    void StoreLayout(ReplicationServerID server, float x, float y) {
        GraphViewNode node;
        node.XPosition = x;
        node.YPosition = y;
        // With a fixed size the centres are known: a node at (100, 320) has its centre at (175,
        // 335).
        node.Width = 150;
        node.Height = 30;
        node.Text = Server(server).DNS;
        node.Color = 0xFFFFFFFF;
        UpdateReplicationGraphViewNode(database_.Handle(), server, NodeSettingsToXML(node));
    }
    // Asks the table itself, since GetReplicationGraph leaves out edges stored at 0. The source is
    // the server pulled from and the destination the one that pulls.
    std::string Weight(int src, int dst) {
        return database_.QueryText("select EdgeWeight from REPLICATION_EDGE_WEIGHTS where SrcServerID = " +
                                   std::to_string(src) + " and DstServerID = " + std::to_string(dst));
    }
    std::string IntervalSeconds(int server) {
        return database_.QueryText("select IntervalSeconds from REPLICATION_SERVERS where ServerID = " +
                                   std::to_string(server));
    }
    // Five servers in a chain, 1 - 2 - 3 - 4 - 5, linked both ways at 1.
    ReplicationGraph FiveServers() {
        ReplicationGraph graph;
        for (ReplicationServerID id = 1; id <= 5; ++id) graph.Servers[id] = Server(id);
        // Stops at 4 because the body links id with id + 1: four pairs, both ways, make 8 edges.
        // The casts are there because id + 1 is an int, which braces will not narrow implicitly.
        for (ReplicationServerID id = 1; id < 5; ++id) {
            graph.Edges[{id, static_cast<ReplicationServerID>(id + 1)}] = {};
            graph.Edges[{static_cast<ReplicationServerID>(id + 1), id}] = {};
        }
        return graph;
    }

    // One database for the suite, its replication tables emptied before
    // each case: making a database costs more than the cases.
    static void SetUpTestSuite() { shared_ = new ServerDatabase(1); }
    // Runs after the last case of the suite; the pointer is cleared so that nothing is left
    // pointing to the deleted database.
    static void TearDownTestSuite() {
        delete shared_;
        shared_ = nullptr;
    }
    // The tables that refer to servers by ID are emptied before the table of servers. One case
    // also calls this directly, to carry on with no server at all.
    void SetUp() override {
        for (const char* table : {"REPLICATION_EDGE_CONNECTIVITY", "REPLICATION_EDGE_WEIGHTS",
                                  "REPLICATION_GRAPH_VIEW_NODES", "REPLICATION_SERVERS"})
            database_.Execute(std::string("delete from ") + table);
        // The settings row is reset in place and not deleted: cases read it back and expect it to
        // exist, with a black background and no picture.
        database_.Execute(
            "update REPLICATION_GRAPH_VIEW_SETTINGS set BackgroundRed = 0, BackgroundGreen = 0, BackgroundBlue = 0, "
            "BackgroundImage = null");
    }

    TemporaryInstallationRoot root_;
    static inline ServerDatabase* shared_ = nullptr;
    // Bound when the fixture object is made, once per case. SetUpTestSuite has run by then, so
    // shared_ already points to a database.
    ServerDatabase& database_ = *shared_;
};

// Replaces the selection, and an empty list just clears it. IDs are turned into row numbers
// because the selected server has no row: with server 3 selected the rows are 1, 2, 4, so server 4
// is row 2. Each ID given must be one of the rows, otherwise the search yields a number past the
// last row.
void SelectRows(CReplicationServersDialog& page, const std::vector<ReplicationServerID>& servers) {
    page.ListModel().SelectAll(false);
    std::set<unsigned long> items;
    const std::vector<ReplicationServerID> rows = page.ListModel().RowServers();
    for (const ReplicationServerID server : servers)
        items.insert(static_cast<unsigned long>(std::find(rows.begin(), rows.end(), server) - rows.begin()));
    page.ListModel().SetSelected(items, true);
}

// The row is looked up on each call, because choosing another server in the combo changes which
// row a server has. The server asked for must have a row.
std::string Cell(CReplicationServersDialog& page, ReplicationServerID server, unsigned long column) {
    const std::vector<ReplicationServerID> rows = page.ListModel().RowServers();
    const auto item = static_cast<unsigned long>(std::find(rows.begin(), rows.end(), server) - rows.begin());
    return page.ListModel().GetText(item, column);
}

}  // namespace

// The steps build on one another: edits in the tab, then in the editor opened from it, then one
// save, whose rows are read back both as plain values and as routes.
TEST_F(ReplicationWindows, FiveServersEditedAsAnOperatorWouldAndTheEngineFollows) {
    Store(FiveServers());
    // The nodes stand at x = 100, 350, 600, 850, 1100, with odd IDs at y = 320 and even ones at
    // 200. Being 150 wide they do not overlap, so each can be clicked at its centre.
    for (ReplicationServerID id = 1; id <= 5; ++id) StoreLayout(id, 100.0F + 250 * (id - 1), 200.0F + 120 * (id % 2));

    CReplicationServersDialogHolder holder(database_.Connection());
    // The page loads its tables when it first shows; before this there is nothing in its controls
    // to check.
    holder.show();
    ProcessEvents();
    CReplicationServersDialog& page = holder.Page();
    ASSERT_TRUE(page.IsInitialized());
    EXPECT_EQ(page.SelectedServer(), 1) << "the lowest server ID";
    EXPECT_EQ(Text(page.ServerCombo().currentText()), "db1.example (1)");
    // Five servers less the selected one, which has no row of its own.
    EXPECT_EQ(page.List().GetItemCount(), 4);

    // In the tab: server 1 replicates every 5 minutes... and every hour.
    Choose(page.IntervalCombo(), "1 hour");
    // So far this is in the page's copy alone. The table is checked for 3600 after OK.
    EXPECT_EQ(page.WorkingGraph().GetServer(1).Interval, TimeInterval::Seconds(3600));
    // Server 3 and server 1 at the secondary distance, both ways.
    SelectRows(page, {3});
    // The distance combo needs a selected row to act on. The chain has no link between 3 and 1,
    // hence the text expected next.
    EXPECT_TRUE(page.DistanceCombo().isEnabled());
    EXPECT_EQ(Text(page.DistanceCombo().currentText()), "<no connection>");
    Choose(page.DistanceCombo(), "100 (Secondary Connection)");
    // One choice sets both directions, and creates them: neither {3, 1} nor {1, 3} was in the
    // graph before.
    EXPECT_EQ(page.WorkingGraph().GetEdge({3, 1}).EdgeWeight, 100);
    EXPECT_EQ(page.WorkingGraph().GetEdge({1, 3}).EdgeWeight, 100);
    EXPECT_EQ(Cell(page, 3, ReplicationServersListCtrlModel::kDistance), "100 (Secondary Connection)");
    SaveWindowGrab(holder, "replication-servers-tab");

    // In the editor: link servers 1 and 5, give server 2 an interval, and
    // remove the link along which server 3 pulls from server 2.
    ModalDriver driver;
    // The step must be queued before the click that opens the editor, because that click does not
    // return until the modal window has closed. The driver runs the step on the open window.
    driver.Then([&](QWidget& window) {
        // A cast to a reference throws if some other window came up, so the step cannot go on with
        // the wrong one.
        auto& editor = dynamic_cast<CReplicationGraphEditDialog&>(window);
        CGraphView& view = editor.GraphView();
        Click(view, CentreOf(view, editor.NodeOf(1)));
        // Ctrl adds to the selection. The plain click on server 2 further down replaces it, which
        // is why just {2} is selected there.
        Click(view, CentreOf(view, editor.NodeOf(5)), Qt::ControlModifier);
        EXPECT_EQ(editor.SelectedServers(), (std::set<ReplicationServerID>{1, 5}));
        EXPECT_EQ(Text(editor.DNSText().text()), "<multiple selected>");
        ASSERT_TRUE(editor.LinkServersButton().isEnabled());
        QTest::mouseClick(&editor.LinkServersButton(), Qt::LeftButton);
        EXPECT_TRUE(view.HasEdge({editor.NodeOf(1), editor.NodeOf(5)}));
        EXPECT_TRUE(view.HasEdge({editor.NodeOf(5), editor.NodeOf(1)}));

        Click(view, CentreOf(view, editor.NodeOf(2)));
        EXPECT_EQ(editor.SelectedServers(), (std::set<ReplicationServerID>{2}));
        EXPECT_EQ(Text(editor.DNSText().text()), "db2.example");
        EXPECT_EQ(Text(editor.URLText().text()), "http://root2.example:52311/");
        // Applied to the selected server at once, without a separate confirmation; it ends up as
        // 1800 seconds in the table.
        Choose(editor.IntervalCombo(), "30 minutes");

        Click(view, MiddleOf(view, {editor.NodeOf(2), editor.NodeOf(3)}));
        EXPECT_EQ(editor.SelectedLinks(), (std::set<ReplicationEdgeKey>{{2, 3}}));
        EXPECT_EQ(Text(editor.FromText().text()), "db2.example");
        EXPECT_EQ(Text(editor.ToText().text()), "db3.example");
        EXPECT_EQ(Text(editor.PriorityCombo().currentText()), "1 (Primary Connection)");
        SaveWindowGrab(editor, "replication-graph-editor");
        QTest::mouseClick(&editor.RemoveLinkButton(), Qt::LeftButton);
        EXPECT_FALSE(view.HasEdge({editor.NodeOf(2), editor.NodeOf(3)}));
        // Removing the link also takes it out of the selection, so there is nothing left for the
        // button to act on.
        EXPECT_FALSE(editor.RemoveLinkButton().isEnabled());
        // Closes the editor, which lets the click on the Edit button return.
        editor.accept();
    });
    QTest::mouseClick(&page.EditGraphButton(), Qt::LeftButton);
    // No step left means that the editor did open and the checks inside the step did run; without
    // this, an editor that never opened would pass unnoticed.
    EXPECT_EQ(driver.StepsLeft(), 0u);
    EXPECT_TRUE(driver.Unexpected().empty());
    // The editor worked on the tab's copy; the list shows it.
    EXPECT_EQ(page.WorkingGraph().GetEdge({2, 3}).EdgeWeight, 0);
    // The combo lists the servers by ascending ID, so index 2 is server 3. The signal is emitted
    // by hand for the same reason as in Choose.
    page.ServerCombo().setCurrentIndex(2);
    emit page.ServerCombo().activated(2);
    EXPECT_EQ(page.SelectedServer(), 3);
    // The row shows the distance at which the selected server pulls from the row's server, here
    // {2, 3}. The opposite link {3, 2} is still at 1 and does not show.
    EXPECT_EQ(Cell(page, 2, ReplicationServersListCtrlModel::kDistance), "<no connection>");

    // OK saves; the rows are the edited ones.
    QTest::mouseClick(holder.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // The holder accepts only when the page has saved, so this also says that the connectivity
    // check passed: 2 still reaches 3 by way of 1, 5 and 4.
    EXPECT_EQ(holder.result(), QDialog::Accepted);
    EXPECT_EQ(IntervalSeconds(1), "3600");
    EXPECT_EQ(IntervalSeconds(2), "1800");
    EXPECT_EQ(IntervalSeconds(3), "300");
    EXPECT_EQ(Weight(1, 5), "1");
    EXPECT_EQ(Weight(5, 1), "1");
    EXPECT_EQ(Weight(1, 3), "100");
    EXPECT_EQ(Weight(3, 1), "100");
    // A removed link is saved as a row at 0, replacing the 1 stored before; the row is not
    // deleted.
    EXPECT_EQ(Weight(2, 3), "0");
    EXPECT_EQ(Weight(3, 2), "1");
    // The chain's 8 directions, counting the one now at 0, plus two each for the links 1 - 5 and 1
    // - 3.
    EXPECT_EQ(database_.QueryText("select count(*) from REPLICATION_EDGE_WEIGHTS"), "12");

    // The engine reads the same graph: server 2's rows reach server 3 through
    // 1, 5 and 4 (weight 4), not through the secondary link from 1 (101).
    const ReplicationGraph saved = GetReplicationGraph(database_.Handle());
    // The arguments are the server that receives and the server where the rows began; the result
    // is the neighbour to pull from. From 2 the way is 2, 1, 5, 4, 3, four links at 1.
    EXPECT_EQ(GetReplicationNextHop(saved, 3, 2), 4);
    // Rows of 1 come by 5 and 4 at a total of 3, against 100 directly; those of 5 cost 2 and those
    // of 4 cost 1. As they all arrive through 4, it is the one source.
    EXPECT_EQ(GetReplicationSources(saved, 3), std::set<ReplicationServerID>{4})
        << "2's link was removed, 1's secondary link is heavier than the way round";
    EXPECT_EQ(GetReplicationNextHop(saved, 5, 1), 1) << "the new link";
    EXPECT_EQ(GetReplicationNextHop(saved, 1, 3), 2) << "3 -> 2 -> 1 (2) beats 3 -> 1 (100)";
}

TEST_F(ReplicationWindows, ALayoutSavedAndReopened) {
    ReplicationGraph graph = FiveServers();
    Store(graph);
    {
        // The block destroys this editor before the layout is read back, so the later values can
        // come from the database alone.
        CReplicationGraphEditDialog editor(database_.Connection(), graph, true);
        editor.show();
        ProcessEvents();
        CGraphView& view = editor.GraphView();
        // Without a stored layout: (0, 0), (20, 20), ... 30 high and 20 wider
        // than the caption; the colour of the first node, white at first.
        for (ReplicationServerID id = 1; id <= 5; ++id) {
            const GraphViewNode& node = view.GetNode(editor.NodeOf(id));
            EXPECT_EQ(node.XPosition, 20.0F * (id - 1)) << static_cast<int>(id);
            EXPECT_EQ(node.YPosition, 20.0F * (id - 1));
            EXPECT_EQ(node.Height, 30);
            // Measured with the view's own font, so the expected width does not depend on the
            // fonts of the machine.
            EXPECT_EQ(node.Width, view.MeasureNodeText(node.Text) + 20);
            EXPECT_EQ(node.Text, Server(id).DNS);
            EXPECT_EQ(node.Color, 0xFFFFFFFFu);
        }
        // The default picture of the program's folder is the world.
        EXPECT_EQ(view.BackgroundImage().size(), QSize(1600, 800));
        EXPECT_EQ(view.BackgroundColour(), 0xFF000000u) << "the schema's settings row: black";

        // Node 5 lies on top (its centre is clear of the others at 80, 80);
        // drag it to the right and down, beyond the world's right edge.
        const GraphViewNodeID five = editor.NodeOf(5);
        view.BringToFront(five);
        const QPoint from = CentreOf(view, five);
        // Press, move and release are sent one by one because a drag lives in the moves between
        // the other two. The release is at the last moved point, so it adds no distance.
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(view.viewport(), from + QPoint(40, 30));
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, from + QPoint(40, 30));
        const GraphViewNode moved = view.GetNode(five);
        // Just the direction is checked: the mouse moved 40 and 30 pixels on the screen, and what
        // that is in world units depends on the zoom.
        EXPECT_GT(moved.XPosition, 80);
        EXPECT_GT(moved.YPosition, 80);
        // Dragged beyond the world's right edge it stops there.
        const QPoint start = CentreOf(view, five);
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, start);
        QTest::mouseMove(view.viewport(), start + QPoint(5000, 0));
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, start + QPoint(5000, 0));
        // XPosition is the left edge, so the node stops when its right edge reaches 1600, the
        // width of the picture.
        EXPECT_EQ(view.GetNode(five).XPosition, 1600 - moved.Width) << "kept inside the world";

        // A click in the overview moves the view there.
        CGraphViewOverview& overview = *editor.Overview();
        // (800, 400) is the middle of the 1600 by 800 world, converted to the overview's own
        // scale. The cast to whole pixels loses a fraction, so the check is that 800 is within the
        // visible area, not that it is exactly centred.
        const GraphPoint target = overview.WorldToOverview({800, 400});
        QTest::mouseClick(&overview, Qt::LeftButton, {},
                          QPoint(static_cast<int>(target.x), static_cast<int>(target.y)));
        const GraphRect visible = view.State().VisibleArea();
        EXPECT_LE(visible.x, 800);
        EXPECT_GE(visible.Right(), 800);
        // A click is a press and a release; the release has to end the drag that the press may
        // have begun.
        EXPECT_FALSE(overview.IsDragging());
        SaveWindowGrab(overview, "replication-graph-overview");
        // Set directly on the node, since a mouse drag would not give a round number to compare
        // after reloading. accept is what stores both changes.
        view.GetNode(five).XPosition = 900;
        view.GetNode(editor.NodeOf(2)).Color = 0xFF336699;
        editor.accept();
    }
    // The 5 is a server ID. Layouts are stored by server, while the view's node IDs are reached
    // through NodeOf and belong to one editor.
    const GraphViewNode stored = NodeSettingsFromXML(GetReplicationGraphViewNode(database_.Handle(), 5));
    EXPECT_EQ(stored.XPosition, 900);
    EXPECT_EQ(NodeSettingsFromXML(GetReplicationGraphViewNode(database_.Handle(), 2)).Color, 0xFF336699u);

    CReplicationGraphEditDialog reopened(database_.Connection(), graph, true);
    reopened.show();
    ProcessEvents();
    const GraphViewNode again = reopened.GraphView().GetNode(reopened.NodeOf(5));
    EXPECT_EQ(again.XPosition, 900);
    // Compared with the stored value, because the drag left Y at a number that depends on the
    // zoom.
    EXPECT_EQ(again.YPosition, stored.YPosition);
    EXPECT_EQ(reopened.GraphView().GetNode(reopened.NodeOf(2)).Color, 0xFF336699u);
    SaveWindowGrab(reopened, "replication-graph-editor-reopened");
    reopened.reject();

    // Cancel writes nothing.
    CReplicationGraphEditDialog cancelled(database_.Connection(), graph, true);
    cancelled.show();
    ProcessEvents();
    cancelled.GraphView().GetNode(cancelled.NodeOf(5)).XPosition = 10;
    cancelled.reject();
    EXPECT_EQ(NodeSettingsFromXML(GetReplicationGraphViewNode(database_.Handle(), 5)).XPosition, 900);
}

// The graph is handed to the editor directly and never stored, so results are read from this same
// object; the layouts alone come from the database.
TEST_F(ReplicationWindows, EditorLinksDistancesAndTheirLooks) {
    ReplicationGraph graph;
    for (ReplicationServerID id = 1; id <= 4; ++id) graph.Servers[id] = Server(id);
    // Different distances in the two directions of a pair show that each direction is kept and
    // drawn by itself.
    graph.Edges[{1, 2}].EdgeWeight = 50;
    graph.Edges[{2, 1}].EdgeWeight = 100;
    graph.Edges[{2, 3}].EdgeWeight = 1000;
    graph.Edges[{3, 2}].EdgeWeight = 7;
    graph.Edges[{3, 2}].IsConnected = false;
    graph.Edges[{3, 4}].EdgeWeight = 0;
    // Left edges at 100, 400, 700 and 1000 leave gaps of 150 between nodes. The middle of the link
    // between 1 and 2 is at x = 325, clear of both, so a click there hits a link.
    for (ReplicationServerID id = 1; id <= 4; ++id) StoreLayout(id, 100.0F + 300 * (id - 1), 300);

    CReplicationGraphEditDialog editor(database_.Connection(), graph, false);
    editor.show();
    ProcessEvents();
    CGraphView& view = editor.GraphView();
    // Looks the edge up on each use rather than keeping a reference, because edges are removed and
    // added again in the course of the case.
    auto edge = [&](ReplicationServerID a, ReplicationServerID b) -> GraphViewEdge& {
        return view.GetEdge({editor.NodeOf(a), editor.NodeOf(b)});
    };
    // The line style follows the distance: 50 is solid, 100 dashed, 1000 dotted, and the 250 typed
    // later is dashed again. Colour is separate and shows the replication state.
    EXPECT_EQ(edge(1, 2).lineStyle, GraphViewEdge::Solid);
    EXPECT_EQ(edge(2, 1).lineStyle, GraphViewEdge::Dashed);
    EXPECT_EQ(edge(2, 3).lineStyle, GraphViewEdge::Dotted);
    EXPECT_EQ(edge(3, 2).colour, 0xFFFF0000u) << "its last replication failed";
    EXPECT_FALSE(view.HasEdge({editor.NodeOf(3), editor.NodeOf(4)})) << "a link at 0 is no edge";
    EXPECT_EQ(view.Edges().size(), 4u);

    // Two links of different distances: "<multiple selected>", the first
    // link's distance in the combo, whose items are in text order.
    Click(view, MiddleOf(view, {editor.NodeOf(1), editor.NodeOf(2)}));
    Click(view, MiddleOf(view, {editor.NodeOf(2), editor.NodeOf(3)}), Qt::ControlModifier);
    ASSERT_EQ(editor.SelectedLinks(), (std::set<ReplicationEdgeKey>{{1, 2}, {2, 3}}));
    EXPECT_EQ(Text(editor.FromText().text()), "<multiple selected>");
    EXPECT_EQ(Text(editor.ToText().text()), "<multiple selected>");
    // Below, text order puts "10000" before "50" and "7", and "<" sorts after the digits, so "<no
    // connection>" is last. The tab's combo sorts by number instead.
    EXPECT_EQ(Text(editor.PriorityCombo().currentText()), "50");
    // The link at 0 puts "<no connection>" among them.
    EXPECT_EQ(Items(editor.PriorityCombo()),
              (std::vector<std::string>{"1 (Primary Connection)", "100 (Secondary Connection)", "1000",
                                        "10000 (Tertiary Connection)", "50", "7", "<no connection>"}));

    // A typed priority out of range is refused; one in range applies.
    {
        ModalDriver driver;
        driver.ThenMessage();
        // One more than 2147483647, the largest 32-bit signed value, so this is the first number
        // that does not fit.
        TypeAndEnter(editor.PriorityCombo(), "2147483648");
        ProcessEvents();
        // The driver gives title and text as one string with a bar between them.
        EXPECT_EQ(driver.LastMessage(),
                  "Invalid Distance|You must enter an integer value between 0 and 2147483647 for the distance between "
                  "two servers.");
        EXPECT_EQ(graph.GetEdge({1, 2}).EdgeWeight, 50);
    }
    TypeAndEnter(editor.PriorityCombo(), "250");
    EXPECT_EQ(graph.GetEdge({1, 2}).EdgeWeight, 250);
    // A typed distance goes to every selected link, not just to the one whose distance the combo
    // showed.
    EXPECT_EQ(graph.GetEdge({2, 3}).EdgeWeight, 250);
    EXPECT_EQ(edge(2, 3).lineStyle, GraphViewEdge::Dashed);
    // Typing 0 removes their edges from the view; the links stay at 0.
    TypeAndEnter(editor.PriorityCombo(), "0");
    EXPECT_FALSE(view.HasEdge({editor.NodeOf(1), editor.NodeOf(2)}));
    EXPECT_FALSE(view.HasEdge({editor.NodeOf(2), editor.NodeOf(3)}));
    EXPECT_EQ(graph.GetEdge({1, 2}).EdgeWeight, 0);
    EXPECT_TRUE(editor.SelectedLinks().empty()) << "the removal told the selection";

    // Three servers linked: the missing and the 0 links at 1, the others keep
    // their distance.
    view.ClearEdgeSelection();
    Click(view, CentreOf(view, editor.NodeOf(1)));
    Click(view, CentreOf(view, editor.NodeOf(2)), Qt::ControlModifier);
    Click(view, CentreOf(view, editor.NodeOf(3)), Qt::ControlModifier);
    QTest::mouseClick(&editor.LinkServersButton(), Qt::LeftButton);
    EXPECT_EQ(graph.GetEdge({1, 2}).EdgeWeight, 1);
    EXPECT_EQ(graph.GetEdge({2, 3}).EdgeWeight, 1);
    EXPECT_EQ(graph.GetEdge({1, 3}).EdgeWeight, 1);
    EXPECT_EQ(graph.GetEdge({3, 1}).EdgeWeight, 1);
    EXPECT_EQ(graph.GetEdge({2, 1}).EdgeWeight, 100);
    EXPECT_EQ(graph.GetEdge({3, 2}).EdgeWeight, 7);
    // Three servers linked to each other both ways make 3 x 2 = 6 edges. Server 4 was not
    // selected, and its link from 3 is still at 0.
    EXPECT_EQ(view.Edges().size(), 6u);

    // Select all, frame, zoom through the commands; the menu holds them.
    editor.RunCommand(CReplicationGraphEditDialog::kSelectAllLinks);
    EXPECT_EQ(editor.SelectedLinks().size(), 6u);
    editor.RunCommand(CReplicationGraphEditDialog::kSelectAllServers);
    EXPECT_EQ(editor.SelectedServers().size(), 4u);
    editor.RunCommand(CReplicationGraphEditDialog::kFrameAllServers);
    // Framing is expected to give the same zoom whenever it is repeated on the same nodes, so this
    // value serves to check that it undoes the zoom in, apart from float rounding.
    const float zoom = view.State().zoom;
    editor.RunCommand(CReplicationGraphEditDialog::kZoomIn);
    EXPECT_GT(view.State().zoom, zoom);
    editor.RunCommand(CReplicationGraphEditDialog::kFrameAllServers);
    EXPECT_NEAR(view.State().zoom, zoom, 1e-4);
    const std::unique_ptr<QMenu> menu = editor.MakeContextMenu();
    std::vector<std::string> entries;
    // A separator has no text of its own, so a dash stands for it and its place in the menu is
    // checked too.
    for (QAction* action : menu->actions()) entries.push_back(action->isSeparator() ? "-" : Text(action->text()));
    EXPECT_EQ(entries, (std::vector<std::string>{"Select All Servers", "Select All Links", "-", "Frame All Servers",
                                                 "Frame Selected Servers", "-", "Customize View..."}));

    // A click on empty space clears both selections; with Ctrl it leaves them.
    const QPoint empty = view.mapFromScene(QPointF(50, 700));
    // Scene point (50, 700) is left of the first node and far below the row, which spans y = 300
    // to 330, so neither a node nor a link is hit.
    Click(view, empty, Qt::ControlModifier);
    EXPECT_EQ(editor.SelectedServers().size(), 4u);
    Click(view, empty);
    EXPECT_TRUE(editor.SelectedServers().empty());
    EXPECT_TRUE(editor.SelectedLinks().empty());

    // An edge whose end node is hidden is not drawn.
    const GraphViewEdgeKey oneTwo{editor.NodeOf(1), editor.NodeOf(2)};
    EXPECT_TRUE(view.IsEdgeDrawn(oneTwo));
    view.GetNode(editor.NodeOf(1)).IsVisible = false;
    // Hiding the node leaves the edge's own visible flag alone; whether the edge is drawn is
    // worked out from the flag and both end nodes. Showing the node again therefore needs no
    // change to its edges.
    EXPECT_FALSE(view.IsEdgeDrawn(oneTwo));
    EXPECT_TRUE(view.GetEdge(oneTwo).visible);

    // A right click opens the context menu at the pointer.
    {
        ModalDriver driver;
        std::vector<std::string> shown;
        driver.Then([&](QWidget& window) {
            auto& popup = dynamic_cast<QMenu&>(window);
            for (QAction* action : popup.actions()) shown.push_back(Text(action->text()));
            // The step has to close the popup itself, as no entry is chosen that would do so.
            popup.close();
        });
        QTest::mouseClick(view.viewport(), Qt::RightButton, {}, empty);
        ProcessEvents();
        // Five commands and two separators, the same entries as MakeContextMenu gave above.
        EXPECT_EQ(shown.size(), 7u);
    }
    SaveWindowGrab(editor, "replication-graph-editor-links");
    // Cancel leaves the edits in the graph it was given.
    editor.reject();
    EXPECT_EQ(graph.GetEdge({1, 3}).EdgeWeight, 1);
    EXPECT_EQ(GetReplicationGraphViewNode(database_.Handle(), 1).empty(), false) << "stored layouts untouched";
}

TEST_F(ReplicationWindows, TabRowsLatencyColoursAndDistances) {
    // X (1) - A (2) - S (3), linked both ways at 1; 4 pulls from nobody.
    ReplicationGraph graph;
    // The intervals all differ, so a latency tells which servers were counted: 90 seconds can be
    // just 30 + 60, and 105 is 60 + 30 + 15.
    graph.Servers[1] = Server(1, 15);
    graph.Servers[2] = Server(2, 30);
    graph.Servers[3] = Server(3, 60);
    graph.Servers[4] = Server(4, 45);
    for (const ReplicationEdgeKey key : {ReplicationEdgeKey{1, 2}, {2, 1}, {2, 3}, {3, 2}}) graph.Edges[key] = {};
    graph.Edges[{4, 3}] = {};
    Store(graph);
    database_.Execute(
        "insert into REPLICATION_EDGE_CONNECTIVITY (SrcServerID, DstServerID, IsConnected, LastReplicationTime, "
        "LastError) values (4, 3, 1, '2026-03-04 05:06:07', '[Source 4][Step Users] the peer went away')");

    CReplicationServersDialogHolder holder(database_.Connection());
    holder.show();
    ProcessEvents();
    CReplicationServersDialog& page = holder.Page();
    page.ServerCombo().setCurrentIndex(2);
    emit page.ServerCombo().activated(2);
    ASSERT_EQ(page.SelectedServer(), 3);
    EXPECT_EQ(Text(page.Instructions().text()).substr(0, 45), "To edit the replication interval and connecti");
    // Server 3 is selected and so left out; the others stay in ascending order.
    EXPECT_EQ(page.ListModel().RowServers(), (std::vector<ReplicationServerID>{1, 2, 4}));
    EXPECT_EQ(Cell(page, 1, ReplicationServersListCtrlModel::kServer), "db1.example (1)");
    // Each server on the way adds its own interval when it pulls. The rows of 1 are pulled by 2
    // and then by 3, so they take 30 + 60 = 90 seconds.
    EXPECT_EQ(Cell(page, 1, ReplicationServersListCtrlModel::kLatency), "1 minute, 30 seconds")
        << "A's 30 seconds and S's 60, X's own not counted";
    EXPECT_EQ(Cell(page, 1, ReplicationServersListCtrlModel::kDistance), "<no connection>");
    EXPECT_EQ(Cell(page, 2, ReplicationServersListCtrlModel::kDistance), "1 (Primary Connection)");
    // The bracketed parts at the front of the stored error are not shown; the space that followed
    // them stays, which is why the expected text begins with one.
    EXPECT_EQ(Cell(page, 4, ReplicationServersListCtrlModel::kLastError), " the peer went away");
    // Just the year is looked for, so the check does not depend on how the time is written out.
    EXPECT_NE(Cell(page, 4, ReplicationServersListCtrlModel::kLastReplication).find("2026"), std::string::npos);
    EXPECT_EQ(page.ListModel().GetTextColor(0, 0), GetSysColor(SystemColor::WindowText));
    EXPECT_EQ(page.ListModel().GetColumnName(3), "Last Replication Time");
    // Every heading ("Expected Latency", "Last Error Message") and cell whole.
    EXPECT_EQ(controls_test::CutListTexts(page.List()), std::vector<std::string>{});

    // No server's rows reach 4, which pulls from nobody: with 4 selected
    // every row is broken, and red.
    page.ServerCombo().setCurrentIndex(3);
    emit page.ServerCombo().activated(3);
    ASSERT_EQ(page.SelectedServer(), 4);
    EXPECT_EQ(Cell(page, 1, ReplicationServersListCtrlModel::kLatency), "<connection broken>");
    EXPECT_EQ(page.ListModel().GetTextColor(0, 1), RGB(255, 0, 0));
    // 4's rows reach 1 through 3 and 2: 60 + 30 + 15 seconds.
    page.ServerCombo().setCurrentIndex(0);
    emit page.ServerCombo().activated(0);
    // 105 seconds in all. The 45 of server 4 is not part of it, as 4 is where the rows begin and
    // it pulls nothing here.
    EXPECT_EQ(Cell(page, 4, ReplicationServersListCtrlModel::kLatency), "1 minute, 45 seconds");
    SaveWindowGrab(holder, "replication-servers-tab-broken");

    // Two rows of different distances: "<Connection Distance>", enabled.
    page.ServerCombo().setCurrentIndex(2);
    emit page.ServerCombo().activated(2);
    graph = page.WorkingGraph();
    // Creates the link from 1 at 100 while the one from 2 stays at 1. It has to be done before the
    // rows are selected, because the change of selection is what updates the combo.
    page.WorkingGraph().Edges[{1, 3}].EdgeWeight = 100;
    SelectRows(page, {1, 2});
    EXPECT_TRUE(page.DistanceCombo().isEnabled());
    EXPECT_EQ(Text(page.DistanceCombo().currentText()), "<Connection Distance>");
    // The choice reaches both selected rows in both directions, four links in all. {3, 1} did not
    // exist until now.
    Choose(page.DistanceCombo(), "100 (Secondary Connection)");
    for (const ReplicationEdgeKey key : {ReplicationEdgeKey{1, 3}, {3, 1}, {2, 3}, {3, 2}})
        EXPECT_EQ(page.WorkingGraph().GetEdge(key).EdgeWeight, 100);
    SelectRows(page, {});
    // With no row selected there is no link to change, so the combo is disabled.
    EXPECT_FALSE(page.DistanceCombo().isEnabled());
    EXPECT_EQ(Text(page.DistanceCombo().currentText()), "<Connection Distance>");

    // Typed distances: 250 is applied and offered in numeric order; 25x is
    // refused.
    SelectRows(page, {4});
    TypeAndEnter(page.DistanceCombo(), "250");
    // The combo lists by distance: "<no connection>" counts as 0 and comes first, and 250 falls
    // between 100 and 10000.
    EXPECT_EQ(page.WorkingGraph().GetEdge({4, 3}).EdgeWeight, 250);
    EXPECT_EQ(Items(page.DistanceCombo()),
              (std::vector<std::string>{"<no connection>", "1 (Primary Connection)", "100 (Secondary Connection)",
                                        "250", "10000 (Tertiary Connection)"}));
    // 25x starts with a number but is not one as a whole; -4 is a whole number but negative. Both
    // get the same message, which unlike the editor's names no range.
    for (const char* refused : {"25x", "-4"}) {
        ModalDriver driver;
        driver.ThenMessage();
        TypeAndEnter(page.DistanceCombo(), refused);
        ProcessEvents();
        EXPECT_EQ(driver.LastMessage(),
                  "Invalid Distance|You must enter an integer value for the distance between two servers.")
            << refused;
    }
    EXPECT_EQ(page.WorkingGraph().GetEdge({4, 3}).EdgeWeight, 250);

    // "<no connection>" sets 0 both ways; the row shows it; saving writes
    // the 0 and such edges are not read again.
    Choose(page.DistanceCombo(), "<no connection>");
    EXPECT_EQ(Cell(page, 4, ReplicationServersListCtrlModel::kDistance), "<no connection>");
    // Server 4 now has no link in either direction: the save is refused.
    {
        ModalDriver driver;
        driver.ThenMessage();
        // Choosing "<no connection>" set {4, 3} and {3, 4} to 0, so 4 can neither send nor
        // receive. The check comes before the transaction, so the tables stay as they were.
        EXPECT_FALSE(page.ValidateAndSave());
        ProcessEvents();
        EXPECT_EQ(
            driver.LastMessage(),
            "Invalid Configuration|You have separated your VNT Servers into two or more disconnected groups.  All "
            "servers\nmust be able to replicate with every other server through at least one pathway.");
    }
    EXPECT_EQ(Weight(4, 3), "1") << "nothing written";
    // The two directions go through different servers: rows of 4 leave by 2 and those of the
    // others arrive from 3. That is enough for the check, which asks for a way between servers and
    // not for a direct link both ways.
    page.WorkingGraph().Edges[{4, 2}].EdgeWeight = 1;
    page.WorkingGraph().Edges[{3, 4}].EdgeWeight = 1;
    EXPECT_TRUE(page.ValidateAndSave());
    // The 0 is in the table, yet the next line finds no such edge in the graph read from it.
    EXPECT_EQ(Weight(4, 3), "0");
    EXPECT_FALSE(GetReplicationGraph(database_.Handle()).Edges.contains({4, 3}));
}

// A refresh brings in new replication state without touching edited distances, while a confirmed
// revert replaces everything with what is stored. Both are tried on the same unsaved edit.
TEST_F(ReplicationWindows, RefreshesKeepEditsAndAskBeforeReverting) {
    ReplicationGraph graph;
    graph.Servers[1] = Server(1);
    graph.Servers[2] = Server(2);
    graph.Edges[{1, 2}] = {};
    graph.Edges[{2, 1}] = {};
    Store(graph);
    CReplicationServersDialogHolder holder(database_.Connection());
    holder.show();
    ProcessEvents();
    CReplicationServersDialog& page = holder.Page();
    EXPECT_TRUE(page.RefreshTimer().isActive());
    EXPECT_EQ(page.RefreshTimer().interval(), 10000);
    // Changed in the page's copy and not saved; the table still has 1, which is how a revert can
    // be told from a kept edit.
    page.WorkingGraph().GetEdge({2, 1}).EdgeWeight = 100;

    // Another tool records a failed replication meanwhile.
    database_.Execute(
        "insert into REPLICATION_EDGE_CONNECTIVITY (SrcServerID, DstServerID, IsConnected, LastError) "
        "values (2, 1, 0, 'refused')");
    // Called directly, to avoid waiting 10 seconds. This refresh is silent, so no answer is queued
    // for a question.
    page.OnTimer();
    EXPECT_EQ(page.WorkingGraph().GetEdge({2, 1}).EdgeWeight, 100) << "the edit stays";
    // The two fields of one edge now come from different places: the distance from the page's
    // copy, the connection state from the database.
    EXPECT_FALSE(page.WorkingGraph().GetEdge({2, 1}).IsConnected) << "the state is new";
    EXPECT_EQ(Cell(page, 2, ReplicationServersListCtrlModel::kLastError), "refused");

    {
        ModalDriver driver;
        driver.ThenMessage(QMessageBox::Cancel);
        // Unlike the timer, the button asks first, and Cancel has to leave the edit in place.
        QTest::mouseClick(&page.RefreshButton(), Qt::LeftButton);
        ProcessEvents();
        EXPECT_EQ(driver.LastMessage(),
                  "Confirm Revert|Are you sure you want to refresh replication data and revert your current changes?");
        EXPECT_EQ(page.WorkingGraph().GetEdge({2, 1}).EdgeWeight, 100);
    }
    // A server that another tool added appears with the revert.
    UpdateReplicationServers(database_.Handle(), {{7, Server(7)}});
    {
        ModalDriver driver;
        driver.ThenMessage(QMessageBox::Ok);
        // F5 takes the same path as the Refresh button, question included; this time the answer is
        // OK.
        QTest::keyClick(&page, Qt::Key_F5);
        ProcessEvents();
        // The stored distance, back in place of the unsaved 100.
        EXPECT_EQ(page.WorkingGraph().GetEdge({2, 1}).EdgeWeight, 1);
    }
    EXPECT_EQ(Items(page.ServerCombo()),
              (std::vector<std::string>{"db1.example (1)", "db2.example (2)", "db7.example (7)"}));

    // With no server at all the page still works.
    holder.hide();
    // Empties the tables in the middle of the case, so that the next window opens on a database
    // without servers.
    SetUp();
    CReplicationServersDialogHolder none(database_.Connection());
    none.show();
    ProcessEvents();
    EXPECT_EQ(none.Page().ServerCombo().count(), 0);
    EXPECT_EQ(none.Page().List().GetItemCount(), 0);
    Choose(none.Page().IntervalCombo(), "1 hour");
    // With no server selected there is nothing that the interval could belong to, and the choice
    // must not create an entry for ID 0.
    EXPECT_TRUE(none.Page().WorkingGraph().Servers.empty());
}

TEST_F(ReplicationWindows, CustomisingTheView) {
    ReplicationGraph graph = FiveServers();
    Store(graph);
    CReplicationGraphEditDialog editor(database_.Connection(), graph, false);
    editor.show();
    ProcessEvents();
    CGraphView& view = editor.GraphView();

    // A colour that is none of the named ones shows as the custom entry; a
    // cancelled chooser keeps the colour; OK without a picture writes none.
    {
        // The colours go in with opacity in the top byte, then red, green and blue. The dialog
        // drops the opacity, so 0xFF123456 reads back as RGB(0x12, 0x34, 0x56).
        CCustomizeGraphViewDialog dialog(database_.Connection(), 0xFF123456, view.BackgroundImage(), 0xFFFF0000);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Customize Graph View");
        EXPECT_EQ(Text(dialog.BackgroundColourCombo().currentText()), "Custom");
        EXPECT_EQ(dialog.BackgroundColourCombo().GetSelectedColor(), RGB(0x12, 0x34, 0x56));
        // The dialog is never shown here, so isVisible would be false for every button.
        // isVisibleTo asks whether it would appear if the dialog did.
        EXPECT_FALSE(dialog.findChild<QPushButton*>("1003")->isVisibleTo(&dialog)) << "Set Defaults is hidden";
        ModalDriver driver;
        // Dismisses the colour chooser that the click below opens; like other steps it has to be
        // queued first.
        driver.Then([](QWidget& window) { dynamic_cast<QDialog&>(window).reject(); });
        QTest::mouseClick(dialog.findChild<QPushButton*>("1000"), Qt::LeftButton);
        EXPECT_EQ(dialog.BackgroundColourCombo().GetSelectedColor(), RGB(0x12, 0x34, 0x56));
        driver.Then([](QWidget& window) {
            auto& chooser = dynamic_cast<QColorDialog&>(window);
            chooser.setCurrentColor(QColor(10, 200, 30));
            chooser.accept();
        });
        QTest::mouseClick(dialog.findChild<QPushButton*>("1002"), Qt::LeftButton);
        EXPECT_EQ(dialog.ServerColourCombo().GetSelectedColor(), RGB(10, 200, 30));
        SaveWindowGrab(dialog, "replication-customize-view");
        dialog.accept();
        EXPECT_EQ(dialog.ServerColour(), RGB(10, 200, 30));
        ReplicationGraphViewSettings settings;
        ASSERT_TRUE(GetReplicationGraphViewSettings(database_.Handle(), settings));
        // The dialog was given the view's current picture, but just one chosen in the dialog is
        // stored, so the settings still have none.
        EXPECT_TRUE(settings.backgroundImage.empty());
    }

    // A picture chosen and then Cancel writes nothing.
    test_support::TemporaryFolder folder("vnt-pictures");
    // A size far from the default 1600 by 800 shows at once which of the two pictures a view has
    // loaded.
    QImage small(40, 20, QImage::Format_RGB32);
    small.fill(QColor(200, 10, 10));
    const std::string path = folder.Path("small.png");
    ASSERT_TRUE(small.save(QString::fromStdString(path), "PNG"));
    {
        CCustomizeGraphViewDialog dialog(database_.Connection(), 0xFF000000, view.BackgroundImage(), 0xFFFFFFFF);
        // Hands over the path directly, in place of a file chooser.
        dialog.TakePictureFile(path);
        EXPECT_EQ(dialog.Picture().size(), QSize(40, 20));
        dialog.reject();
        ReplicationGraphViewSettings settings;
        GetReplicationGraphViewSettings(database_.Handle(), settings);
        EXPECT_TRUE(settings.backgroundImage.empty());
    }

    // Through the editor's command: the colours and the picture are applied,
    // the colour and the picture stored.
    ModalDriver driver;
    driver.Then([&](QWidget& window) {
        auto& dialog = dynamic_cast<CCustomizeGraphViewDialog&>(window);
        dialog.BackgroundColourCombo().SelectColor(RGB(0, 0, 128));
        dialog.ServerColourCombo().SelectColor(RGB(255, 255, 0));
        dialog.TakePictureFile(path);
        dialog.accept();
    });
    editor.RunCommand(CReplicationGraphEditDialog::kCustomizeView);
    EXPECT_EQ(driver.StepsLeft(), 0u);
    // Going back to the view the colour is made opaque again: RGB(0, 0, 128) becomes 0xFF000080.
    EXPECT_EQ(view.BackgroundColour(), 0xFF000080u);
    for (const auto& [id, node] : view.Nodes()) EXPECT_EQ(node.Color, 0xFFFFFF00u);
    EXPECT_EQ(view.BackgroundImage().size(), QSize(40, 20));
    // The world takes the size of the new picture, and with it the limits within which nodes can
    // be dragged.
    EXPECT_EQ(view.State().world, (GraphRect{0, 0, 40, 20}));
    ReplicationGraphViewSettings settings;
    ASSERT_TRUE(GetReplicationGraphViewSettings(database_.Handle(), settings));
    EXPECT_EQ(settings.blue, 128);
    // Opened as binary so that no line ending is translated: the stored picture must be the file's
    // bytes unchanged, not an image encoded again. The extra parentheses in the next line keep it
    // from being read as a function declaration.
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(settings.backgroundImage, bytes);
    // Cancelling the editor does not undo the settings, which the customisation dialog had already
    // written when it was accepted.
    editor.reject();

    // Opened again: the stored picture.
    CReplicationGraphEditDialog again(database_.Connection(), graph, false);
    again.show();
    ProcessEvents();
    EXPECT_EQ(again.GraphView().BackgroundImage().size(), QSize(40, 20));
    EXPECT_EQ(again.GraphView().BackgroundColour(), 0xFF000080u);
    again.reject();
}
