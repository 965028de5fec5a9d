// The graph view's model, its node settings document, the view's geometry
// and the replication screens' texts, without a window.

#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>
#include <cmath>
#include <string>
#include <vector>

#include "AdminTool/Replication/Model/GraphViewGeometry.h"
#include "AdminTool/Replication/Model/GraphViewGeometryInternal.h"
#include "AdminTool/Replication/Model/GraphViewModel.h"
#include "AdminTool/Replication/Model/NodeSettingsXML.h"
#include "AdminTool/Replication/Model/ReplicationTexts.h"
#include "Sharewell/XML/XMLErrors.h"

namespace {

// Sets the geometry alone; colours, flags and caption keep the defaults of GraphViewNode.
GraphViewNode NodeAt(float x, float y, float width, float height) {
    GraphViewNode node;
    node.XPosition = x;
    node.YPosition = y;
    node.Width = width;
    node.Height = height;
    return node;
}

// Supplies the declaration and the root element, so that a case spells out just what stands
// inside. An empty argument gives a root without children.
std::string Document(const std::string& nodes) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><GraphViewNode>" + nodes + "</GraphViewNode>";
}

// Compares with a tolerance, because clipped and converted points come from single-precision
// divisions and may be off in the last digits.
void ExpectNear(GraphPoint actual, GraphPoint expected, const char* what = "") {
    EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
}

}  // namespace

// Walks one model through its operations while two counters record the signals. The later totals
// depend on all the calls before them, so a call inserted in the middle shifts the expected
// counts.
TEST(GraphViewModel, NodesEdgesAndTheirNotifications) {
    GraphViewModel model;
    int graphChanges = 0;
    int selectionChanges = 0;
    // Both connections are declared after the model and the counters and so are destroyed before
    // them, while everything the handlers refer to still exists.
    const ScopedSignalConnection graph = model.GraphChanged.connect([&] { ++graphChanges; });
    const ScopedSignalConnection selection = model.SelectionChanged.connect([&] { ++selectionChanges; });

    EXPECT_EQ(model.AddNode(), 0);
    EXPECT_EQ(model.AddNode(), 1);
    EXPECT_EQ(model.AddNode(), 2);
    EXPECT_EQ(graphChanges, 3);
    // The node added last is drawn under the others.
    EXPECT_EQ(model.DrawingOrder(), (std::list<GraphViewNodeID>{0, 1, 2}));
    model.BringToFront(2);
    // Only the moved node changes its place; the others keep their relative order. The count of 6
    // further down shows that this call did not raise GraphChanged.
    EXPECT_EQ(model.DrawingOrder(), (std::list<GraphViewNodeID>{2, 0, 1}));

    const GraphViewNode& fresh = model.GetNode(1);
    EXPECT_EQ(fresh.Color, 0xFF000000u);
    EXPECT_TRUE(fresh.CanSelect);
    EXPECT_TRUE(fresh.IsVisible);
    EXPECT_FALSE(fresh.PositionLocked);
    // Caught by hand and not with EXPECT_THROW, so that the message text can be checked too.
    // ADD_FAILURE is reached only if nothing was thrown.
    try {
        model.GetNode(7);
        ADD_FAILURE();
    } catch (const NoSuchGraphViewNode& error) {
        EXPECT_STREQ(error.what(), "A node with this node ID is not in the graph.");
    }

    // (1, 2) twice keeps one edge and its settings; (2, 1) is another.
    model.AddEdge(1, 2);
    // A colour that differs from the default shows whether the second AddEdge resets the edge.
    model.GetEdge({1, 2}).colour = 0xFF123456;
    model.AddEdge(1, 2);
    EXPECT_EQ(model.GetEdge({1, 2}).colour, 0xFF123456u);
    model.AddEdge(2, 1);
    EXPECT_EQ(model.Edges().size(), 2u);
    // Three nodes and three AddEdge calls, counting the repeated one that added nothing.
    EXPECT_EQ(graphChanges, 6);
    try {
        model.AddEdge(1, 9);
        ADD_FAILURE();
    } catch (const NoSuchGraphViewNode& error) {
        EXPECT_STREQ(error.what(), "Attempted to add an edge connecting a node that does not exist in the graph");
    }
    // The refused call left no half-made edge behind; the end IDs are checked before anything is
    // stored.
    EXPECT_EQ(model.Edges().size(), 2u);
    // Nodes 0 and 1 both exist, so the error is about the missing edge and not about a node.
    EXPECT_THROW(model.GetEdge({0, 1}), NoSuchGraphViewEdge);

    // Select all leaves a node that cannot be selected as it was.
    model.GetNode(0).CanSelect = false;
    // Node 0 starts selected and node 1 does not, though neither can be selected. Together they
    // show that SelectAllNodes neither clears nor sets the flag of such a node.
    model.GetNode(0).selected = true;
    model.GetNode(1).CanSelect = false;
    model.SelectAllNodes();
    EXPECT_TRUE(model.GetNode(0).selected);
    EXPECT_FALSE(model.GetNode(1).selected);
    EXPECT_TRUE(model.GetNode(2).selected);
    model.ClearNodeSelection();
    // Clearing ignores CanSelect: node 0 loses its flag although it cannot be selected.
    EXPECT_FALSE(model.GetNode(0).selected);
    model.GetEdge({2, 1}).canSelect = false;
    model.SelectAllEdges();
    EXPECT_EQ(model.GetSelectedEdges(), (std::set<GraphViewEdgeKey>{{1, 2}}));
    model.ClearEdgeSelection();
    EXPECT_TRUE(model.GetSelectedEdges().empty());
    // One signal for each of the two select-all and the two clear calls; flags written directly
    // through GetNode raised none.
    EXPECT_EQ(selectionChanges, 4);

    model.RemoveEdge({1, 2});
    model.RemoveEdge({5, 6});  // missing: ignored, still told
    EXPECT_FALSE(model.HasEdge({1, 2}));
    EXPECT_EQ(selectionChanges, 6);
    // Six from before plus one for each RemoveEdge, the missing edge included. The refused
    // AddEdge(1, 9) added nothing to the count.
    EXPECT_EQ(graphChanges, 8);
}

// The weights sit on both sides of the two limits, 99 and 100, then 999 and 1000, so a comparison
// changed from < to <= shows up. A negative weight falls into the solid range.
TEST(GraphViewModel, EdgeLookOfAReplicationLink) {
    const struct {
        std::int32_t weight;
        bool connected;
        std::uint32_t colour;
        std::int32_t style;
    } cases[] = {{50, true, 0xFF00FF00, GraphViewEdge::Solid},    {99, true, 0xFF00FF00, GraphViewEdge::Solid},
                 {100, true, 0xFF00FF00, GraphViewEdge::Dashed},  {999, false, 0xFFFF0000, GraphViewEdge::Dashed},
                 {1000, true, 0xFF00FF00, GraphViewEdge::Dotted}, {-5, true, 0xFF00FF00, GraphViewEdge::Solid}};
    for (const auto& c : cases) {
        ReplicationEdge link;
        link.EdgeWeight = c.weight;
        link.IsConnected = c.connected;
        GraphViewEdge edge;
        edge.SetFromReplicationLink(link);
        EXPECT_EQ(edge.width, 2.0F);
        // The weight is printed on failure, since all cases share these lines.
        EXPECT_EQ(edge.colour, c.colour) << c.weight;
        EXPECT_EQ(edge.lineStyle, c.style) << c.weight;
    }
}

// Pins the written text down to tabs and line breaks, then reads it back. Changing the layout or
// the order of the elements in the writer means changing the expected string here.
TEST(NodeSettingsDocument, WrittenIndentedAndReadBack) {
    // 33.5 and 96.25 have exact binary forms, so the values read back can be compared with
    // EXPECT_EQ.
    GraphViewNode node = NodeAt(120, 33.5F, 96.25F, 30);
    // The bytes C0, A0 and B0 are the 192, 160 and 176 expected in the document. The alpha byte 80
    // has no element there, so it cannot survive the round trip.
    node.Color = 0x80C0A0B0;  // half transparent
    node.Text = "db <one> & two";
    node.TextColor = 0xFF010203;
    node.PositionLocked = true;
    // Set so that the test can show it is left out: the expected text has no element for it, and
    // the node read back is not selected.
    node.selected = true;
    const std::string text = NodeSettingsToXML(node);
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GraphViewNode>\n\t<Node>\n"
              "\t\t<XPosition>120</XPosition>\n\t\t<YPosition>33.5</YPosition>\n"
              "\t\t<Width>96.25</Width>\n\t\t<Height>30</Height>\n"
              "\t\t<Color>\n\t\t\t<Red>192</Red>\n\t\t\t<Green>160</Green>\n\t\t\t<Blue>176</Blue>\n\t\t</Color>\n"
              "\t\t<CanSelect>true</CanSelect>\n\t\t<PositionLocked>true</PositionLocked>\n"
              "\t\t<IsVisible>true</IsVisible>\n\t\t<Text>db &lt;one&gt; &amp; two</Text>\n"
              "\t\t<TextColor>\n\t\t\t<Red>1</Red>\n\t\t\t<Green>2</Green>\n\t\t\t<Blue>3</Blue>\n\t\t</TextColor>\n"
              "\t</Node>\n</GraphViewNode>");
    const GraphViewNode read = NodeSettingsFromXML(text);
    EXPECT_EQ(read.XPosition, 120);
    EXPECT_EQ(read.YPosition, 33.5F);
    EXPECT_EQ(read.Width, 96.25F);
    EXPECT_EQ(read.Color, 0xFFC0A0B0u) << "the same colour, opaque";
    EXPECT_EQ(read.Text, node.Text);
    EXPECT_EQ(read.TextColor, 0xFF010203u);
    EXPECT_TRUE(read.PositionLocked);
    EXPECT_FALSE(read.selected);
    // Holds even though the two nodes differ in alpha and selection, because neither of these is
    // written.
    EXPECT_EQ(NodeSettingsToXML(read), NodeSettingsToXML(node)) << "a round trip writes the same document";
    // Seven significant digits are written, so 1.2345678 becomes 1.234568 in the document and is
    // read back as that.
    EXPECT_EQ(NodeSettingsFromXML(NodeSettingsToXML(NodeAt(1.2345678F, 0, 0, 0))).XPosition, 1.234568F)
        << "seven digits";
}

// Covers what the reader makes of incomplete, repeated and malformed input: absent elements keep
// defaults, repeated ones override, and bad values throw different exceptions by kind.
TEST(NodeSettingsDocument, ReadingRules) {
    // Only Text: every other field keeps its default.
    const GraphViewNode text = NodeSettingsFromXML(Document("<Node><Text>only</Text></Node>"));
    EXPECT_EQ(text.Text, "only");
    EXPECT_EQ(text.XPosition, 0);
    EXPECT_EQ(text.Color, 0xFF000000u);
    EXPECT_TRUE(text.IsVisible);

    // Among these texts just "0" and lower-case "false" switch the flag off. "FALSE", "no" and an
    // empty element all read as true.
    const struct {
        std::string flag;
        bool value;
    } flags[] = {{"FALSE", true}, {"0", false}, {"false", false}, {"no", true}, {"", true}};
    for (const auto& f : flags)
        EXPECT_EQ(NodeSettingsFromXML(Document("<Node><IsVisible>" + f.flag + "</IsVisible></Node>")).IsVisible,
                  f.value)
            << f.flag;

    // A Color element with Red alone gives 0 for green and blue and full alpha, hence 0xFFFF0000.
    EXPECT_EQ(NodeSettingsFromXML(Document("<Node><Color><Red>255</Red></Color></Node>")).Color, 0xFFFF0000u);
    // Two Node elements: both read, the second wins where both have one.
    const GraphViewNode two =
        NodeSettingsFromXML(Document("<Node><XPosition>5</XPosition><Text>a</Text></Node>"
                                     "<Other/><Node><Text>b</Text><Text>c</Text><Height>7</Height></Node>"));
    // The second Node has no XPosition, so the 5 from the first remains. Its own two Text elements
    // follow the same rule, and the later "c" wins over "b".
    EXPECT_EQ(two.XPosition, 5);
    EXPECT_EQ(two.Height, 7);
    EXPECT_EQ(two.Text, "c");

    // Refused are a root of another name, a root without children, and a root whose children
    // include no Node. All three give the same message.
    for (const std::string& refused : {std::string("<?xml version=\"1.0\"?><GraphViewNodes><Node/></GraphViewNodes>"),
                                       Document(""), Document("<Nodes/><Other/>")}) {
        try {
            NodeSettingsFromXML(refused);
            ADD_FAILURE() << refused;
        } catch (const ExceptionPL& error) {
            EXPECT_STREQ(error.what(), "Failed to parse node settings.") << refused;
        }
    }
    // Colour parts must fit 0 to 255 and consist of digits. 256 is reported as too large, while an
    // empty text and "-1" are reported as no numeral at all.
    EXPECT_THROW(NodeSettingsFromXML(Document("<Node><Color><Red>256</Red></Color></Node>")), NumeralTooLarge);
    EXPECT_THROW(NodeSettingsFromXML(Document("<Node><Color><Red></Red></Color></Node>")), NotANumeral);
    EXPECT_THROW(NodeSettingsFromXML(Document("<Node><Color><Blue>-1</Blue></Color></Node>")), NotANumeral);
    // Sizes are parsed by another route than colour parts, so a bad one surfaces as Boost's
    // exception. A trailing unit is not skipped.
    EXPECT_THROW(NodeSettingsFromXML(Document("<Node><Width>12px</Width></Node>")), boost::bad_lexical_cast);
    EXPECT_THROW(NodeSettingsFromXML("<GraphViewNode><Node>"), XMLParseError);
}

// Checks the clip alone first, then the edge ends built on it, then the hit tests built on those
// ends. When several parts fail together, begin with the first.
TEST(GraphViewGeometry, ClippingAndEdgeEnds) {
    const GraphRect box{10, 10, 20, 20};
    // The box spans 10 to 30 on both axes. The entry is at t = (10 - 0) / 20 = 0.5, and y = 20
    // runs parallel inside the box, so it sets no limit.
    ExpectNear(ClipSegmentToRect(box, {0, 20}, {20, 20}).value(), {10, 20});
    // The start lies inside, so the entry is at -0.5 and the exit at (30 - 20) / 20 = 0.5 is used.
    ExpectNear(ClipSegmentToRect(box, {20, 20}, {40, 20}).value(), {30, 20}, "leaving: the exit");
    EXPECT_FALSE(ClipSegmentToRect(box, {0, 0}, {5, 5}).has_value()) << "stops short";
    EXPECT_FALSE(ClipSegmentToRect(box, {0, 40}, {40, 40}).has_value()) << "passes by";
    // The line enters the x band at 10 / 15 = 0.667 but has left the y band at 5 / 15 = 0.333, so
    // it is never in both at once.
    EXPECT_FALSE(ClipSegmentToRect(box, {0, 15}, {15, 0}).has_value()) << "passes the corner: no overlap";

    // Two nodes side by side: the edges both ways run 30 units apart, each
    // ending at the border of its target.
    const GraphViewNode a = NodeAt(0, 0, 100, 40);
    const GraphViewNode b = NodeAt(300, 0, 100, 40);
    const auto [abStart, abEnd] = GetEdgeEndpoints(a, b);
    const auto [baStart, baEnd] = GetEdgeEndpoints(b, a);
    // The centres are (50, 20) and (350, 20). The a->b shift is (0, -15), which puts the edge at y
    // = 5, and clipping cuts it to x from 100 to 300.
    ExpectNear(abStart, {100, 5});
    ExpectNear(abEnd, {300, 5});
    // The opposite direction shifts by +15 to y = 35, so the edge starts at b's left border.
    ExpectNear(baStart, {300, 35});
    ExpectNear(baEnd, {100, 35});
    EXPECT_NEAR(std::fabs(abEnd.y - baStart.y), 30, 1e-3);

    EXPECT_TRUE(EdgeIsInRect(a, b, {190, 0, 10, 10}));
    // Same x range as the line above but y from 10 to 20, which the a->b edge at y = 5 does not
    // touch.
    EXPECT_FALSE(EdgeIsInRect(a, b, {190, 10, 10, 10}));
    EXPECT_TRUE(EdgeIsInRect(b, a, {190, 30, 10, 10}));
    // The rectangle covers x from 299 to 303. The edge enters it 199 units along its 200 and stops
    // at 300, still inside.
    EXPECT_TRUE(EdgeIsInRect(a, b, {299, 3, 4, 4})) << "the end point inside";

    EXPECT_TRUE(GraphRect({0, 0, 10, 10}).Contains({0, 0}));
    // The right side is exclusive, so x = 10 already belongs to a neighbouring rectangle.
    EXPECT_FALSE(GraphRect({0, 0, 10, 10}).Contains({10, 5}));
    EXPECT_TRUE(GraphRect({0, 0, 10, 10}).Intersects({9, 9, 5, 5}));
    EXPECT_FALSE(GraphRect({0, 0, 10, 10}).Intersects({10, 0, 5, 5}));
}

// Runs zooming, scrolling, shrinking the world and framing on a 400 x 300 client. Most steps start
// from the state the last one left, so their order matters.
TEST(GraphViewGeometry, ZoomFramingAndKeepingInsideTheWorld) {
    GraphViewState state;
    state.clientWidth = 400;
    state.clientHeight = 300;
    state.zoom = 1.9F;
    state.ZoomIn();
    // 1.9 * 1.075 = 2.0425 is capped at the maximum. The result is the constant itself, so an
    // exact comparison works.
    EXPECT_EQ(state.zoom, 2.0F);
    EXPECT_FALSE(state.CanZoomIn());
    state.zoom = 0.052F;
    state.ZoomOut();
    // 0.052 * 0.925 = 0.0481 is raised to the minimum.
    EXPECT_EQ(state.zoom, 0.05F);
    state.zoom = 1;
    state.Wheel(60);
    EXPECT_EQ(state.zoom, 1.0F) << "less than a notch";
    state.Wheel(-240);
    EXPECT_NEAR(state.zoom, 0.85F, 1e-6);
    state.Wheel(120 * 100);
    // 100 notches from 0.85 would give 0.85 + 7.5 * 0.85 = 7.225 without the clamp.
    EXPECT_EQ(state.zoom, 2.0F);

    // Scrolled to the left end the world's left edge is at the window's; past
    // it the view is put back.
    state.zoom = 1;
    state.centre = {1000, 1000};
    // The centre goes to x = 0 and the view covers -200 to 200; KeepInsideWorld then moves the
    // centre to 200.
    ScrollHorizontally(state, GraphScroll::Top);
    state.KeepInsideWorld();
    EXPECT_EQ(state.VisibleArea().x, 0);
    EXPECT_EQ(state.WorldToScreen({0, 1000}).x, 0);
    // One line up moves the centre from 200 to 180, so the view would begin at -20 and is pushed
    // back.
    ScrollHorizontally(state, GraphScroll::LineUp);
    state.KeepInsideWorld();
    EXPECT_EQ(state.VisibleArea().x, 0);
    ScrollVertically(state, GraphScroll::Bottom);
    state.KeepInsideWorld();
    // The centre is set to 3000 and the view ends at 3150, so it is moved up by 150 to a centre of
    // 2850.
    EXPECT_EQ(state.VisibleArea().Bottom(), 3000);
    const GraphScrollBar vertical = VerticalScrollBar(state);
    EXPECT_EQ(vertical.maximum, 2999);
    EXPECT_EQ(vertical.page, 300);
    // At the lower end the position and page add up to the world's height: 2700 + 300 = 3000.
    EXPECT_EQ(vertical.position, 2700);
    ScrollVertically(state, GraphScroll::Thumb, 1000);
    // The centre becomes 150 + 1000 = 1150. The view from 1000 to 1300 lies inside the world, so
    // no correction is needed.
    EXPECT_EQ(state.VisibleArea().y, 1000);

    // A world smaller than the view: zoomed in until it fits.
    state.world = {0, 0, 200, 100};
    state.zoom = 1;
    state.KeepInsideWorld();
    // The width decides: 400 / 200 = 2.0, which is also the largest zoom.
    EXPECT_EQ(state.zoom, 2.0F);
    // At zoom 2.0 the view measures 200 x 150 against a world of 200 x 100, so it is smaller on
    // neither axis.
    EXPECT_FALSE(state.CanZoomOut());

    // Framing no selected node: the origin at 2.0 x 0.9, then kept inside.
    GraphViewState framed;
    framed.clientWidth = 400;
    framed.clientHeight = 300;
    FrameSelectedNodes(framed, {});
    EXPECT_EQ(framed.centre, (GraphPoint{0, 0}));
    EXPECT_NEAR(framed.zoom, 1.8F, 1e-6);
    framed.KeepInsideWorld();
    EXPECT_GE(framed.VisibleArea().x, 0);
    FrameNodes(framed, {{100, 100, 200, 100}, {500, 100, 100, 50}});
    // The union runs from 100 to 600 in x and from 100 to 200 in y. Being relatively wider than
    // the client, it is fitted by width.
    EXPECT_EQ(framed.centre, (GraphPoint{350, 150}));
    EXPECT_NEAR(framed.zoom, 400.0F / 500 * 0.9F, 1e-6);
    FrameSelectedNodes(framed, {{0, 0, 0, 0}, {10, 10, 40, 30}, {100, 100, 10, 10}});
    // The union of the last two spans 10 to 110 on both axes, centre 60. Had the first been united
    // as well, the span would be 0 to 110 and the centre 55.
    EXPECT_EQ(framed.centre, (GraphPoint{60, 60})) << "an empty rectangle is replaced, later ones united";

    const GraphRect hit = framed.HitRect(200, 150);
    // The tolerance is fixed in pixels, so its size in world units shrinks as the zoom grows.
    EXPECT_NEAR(hit.width, 10 / framed.zoom, 1e-4);
    ExpectNear(framed.ScreenToWorld(framed.WorldToScreen({12, 34})), {12, 34});
}

// Fixes the wording that the screens show and the limits of what may be typed, so a change of text
// or range in those functions has to be repeated here.
TEST(ReplicationTexts, LabelsDistancesIntervalsAndErrors) {
    ReplicationGraph graph;
    graph.Servers[3] = {"db3.example", "http://db3.example:52311", TimeInterval::Seconds(300)};
    EXPECT_EQ(ServerLabel(graph, 3), "db3.example (3)");
    // The values 1, 100 and 10000 carry a name after the number, while others, negative ones
    // included, appear as bare numbers. A distance of 0 reads the same as no distance at all.
    const std::vector<std::pair<std::optional<std::int32_t>, std::string>> distances = {
        {std::nullopt, "<no connection>"},
        {0, "<no connection>"},
        {1, "1 (Primary Connection)"},
        {100, "100 (Secondary Connection)"},
        {10000, "10000 (Tertiary Connection)"},
        {250, "250"},
        {-7, "-7"}};
    for (const auto& [distance, text] : distances) EXPECT_EQ(DistanceText(distance), text);
    EXPECT_EQ(IntervalText(TimeInterval::Seconds(90)), "1 minute, 30 seconds");
    EXPECT_EQ(IntervalText(TimeInterval::Seconds(86400)), "1 day");
    EXPECT_EQ(IntervalPresetSeconds().size(), 13u);
    // The presets begin at 15 seconds and end at 86400 seconds, which is one day.
    EXPECT_EQ(IntervalPresetSeconds().front(), 15);
    EXPECT_EQ(IntervalPresetSeconds().back(), 86400);

    // Both leading bracketed parts go, but the space after the last one stays. Text without
    // brackets is returned unchanged.
    EXPECT_EQ(ShortenedErrorText("[Source 2][Step ActionResults] connection refused"), " connection refused");
    EXPECT_EQ(ShortenedErrorText("no brackets here"), "no brackets here");
    EXPECT_EQ(ShortenedErrorText(""), "");

    EXPECT_EQ(ParseTypedDistance("250"), 250);
    EXPECT_EQ(ParseTypedDistance("-3"), -3);
    // The whole text must be a number: trailing letters, a leading space and a fraction are
    // refused. 2147483648 is one more than a signed 32-bit integer holds.
    for (const char* refused : {"25x", " 25", "", "2147483648", "1.5"})
        EXPECT_FALSE(ParseTypedDistance(refused).has_value()) << refused;
    EXPECT_EQ(ParseTypedPriority("2147483647"), 2147483647);
    EXPECT_EQ(ParseTypedPriority("0"), 0);
    // Unlike a distance, a priority may not be negative, so "-3" is refused here although it is
    // accepted above.
    for (const char* refused : {"2147483648", "-3", "", "1e3"})
        EXPECT_FALSE(ParseTypedPriority(refused).has_value()) << refused;
}

TEST(ReplicationTexts, LatencyAndChoices) {
    // X - A - S, connected both ways at weight 1; intervals 15 s, 30 s, 60 s.
    ReplicationGraph graph;
    graph.Servers[1] = {"x", "", TimeInterval::Seconds(15)};
    graph.Servers[2] = {"a", "", TimeInterval::Seconds(30)};
    graph.Servers[3] = {"s", "", TimeInterval::Seconds(60)};
    graph.Servers[4] = {"lone", "", TimeInterval::Seconds(60)};
    for (const ReplicationEdgeKey key : {ReplicationEdgeKey{1, 2}, {2, 1}, {2, 3}, {3, 2}}) graph.Edges[key] = {};
    // Maps a server to the next one on its way to server 3. Servers 3 and 4 point to themselves,
    // so a walk from 4 never arrives at 3.
    const PredecessorMap predecessors = {{1, 2}, {2, 3}, {3, 3}, {4, 4}};
    // The intervals of the servers after the start are added, 30 + 60 = 90; the 15 of server 1
    // itself is not counted.
    EXPECT_EQ(ExpectedLatency(graph, predecessors, 1, 3), TimeInterval::Seconds(90));
    EXPECT_EQ(IntervalText(ExpectedLatency(graph, predecessors, 1, 3)), "1 minute, 30 seconds");
    EXPECT_EQ(ExpectedLatency(graph, predecessors, 2, 3), TimeInterval::Seconds(60));
    // An unreachable server gives a zero interval and not an error, as does a map without an entry
    // for the start.
    EXPECT_EQ(ExpectedLatency(graph, predecessors, 4, 3), TimeInterval()) << "unreached";
    EXPECT_EQ(ExpectedLatency(graph, {}, 1, 3), TimeInterval()) << "no entry";

    graph.Edges[{1, 2}].EdgeWeight = 250;
    graph.Edges[{2, 3}].EdgeWeight = 0;
    // The named distances 1, 100 and 10000 are merged with the weights in use, sorted and without
    // duplicates. The two untouched edges still have weight 1 and add nothing new.
    EXPECT_EQ(DistanceChoices(graph), (std::vector<std::int32_t>{0, 1, 100, 250, 10000}));
    EXPECT_EQ(LinkPriorityChoices(graph), (std::vector<std::int32_t>{0, 1, 100, 250, 10000}));
    graph.Edges[{2, 3}].EdgeWeight = 1;
    // Once no edge has weight 0 the choice 0 disappears, so it was offered just because an edge
    // used it.
    EXPECT_EQ(LinkPriorityChoices(graph), (std::vector<std::int32_t>{1, 100, 250, 10000}));
    EXPECT_EQ(EdgeWeightOf(graph, 1, 2), 250);
    // Servers 1 and 3 are connected through 2, but there is no direct edge between them and hence
    // no weight.
    EXPECT_FALSE(EdgeWeightOf(graph, 1, 3).has_value());
}
