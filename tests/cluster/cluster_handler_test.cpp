// The cluster handler over walked tags: the heading with the cluster's description, the closing
// line, and what it clears.
#include "cluster_fixture.h"

#include "registry/variable_registry.h"
#include "tag/tag_walker.h"

namespace {

using Lines = std::vector<std::string>;

// Heading and closing line are 77 characters wide and never indented, so the tests compare them as
// whole lines at each depth.
const std::string kHeading(77, '=');
const std::string kFooter(77, '-');

class Cluster : public ClusterTest {};

TEST_F(Cluster, HeadingShowsTheClusterAndTheEndClosesIt) {
    TagRecord tag = MakeTag({
        Data(ClusterNum, {0x31, 0x32}),
        Number(ClusterRev, 5),
        Text(Description, "Test cluster"),
        Text(Manufacturer, "Tressel test rig"),
        Data(ManufacturerCode, {0x0D, 0x01}),
        Number(Enum, 3),
        Number(SecondsSince1970, 1709280000, 4),
        Text(Location, "Cellar"),
        Group(TsCluster, {}),
    });
    // The 1 starts the walk at the front of the tag; the calls with 0 below resume where it last
    // paused. The empty cluster group leaves nothing between its start and its end.
    EXPECT_EQ(WalkTag(tag, 1, 0), kWalkPaused);
    EXPECT_EQ(recorder.lines,
              (Lines{kHeading, "Description:  Test cluster", "ClusterNum:  31 32", "ClusterRev:  5",
                     "Manufacturer:  Tressel test rig", "ManufacturerCode:  0D 01", "Enum:  3",
                     "SecondsSince1970:  1709280000"}));
    // The heading clears what it has printed, so a cluster further in cannot show values of the
    // one around it.
    for (DescriptorCode code : {Description, ClusterNum, ClusterRev, Manufacturer, ManufacturerCode,
                                Enum, SecondsSince1970}) {
        EXPECT_EQ(IsVariableMissing(code), 1) << std::hex << code;
    }
    // Location is not among the printed lines and outlives the heading.
    EXPECT_EQ(Variable(Location), Bytes({'C', 'e', 'l', 'l', 'a', 'r'})) << "never cleared";

    recorder.Clear();
    // Reaching the end of the cluster pauses the walk once more; only the next call finds the tag
    // used up and returns kWalkDone.
    EXPECT_EQ(WalkTag(tag, 0, 0), kWalkPaused);
    EXPECT_EQ(recorder.lines, (Lines{kFooter, ""}));
    EXPECT_EQ(WalkTag(tag, 0, 0), kWalkDone);
    EXPECT_TRUE(recorder.statuses.empty()) << "no script runs for a cluster";
}

TEST_F(Cluster, NestedClusterHeadingIsIndentedByItsDepth) {
    // The inner cluster is called at depth 2: its values stand one level in.
    TagRecord tag = MakeTag({
        Data(ClusterNum, {0x01}),
        Number(ClusterRev, 1),
        Group(TsCluster, {Data(ClusterNum, {0x02}), Number(ClusterRev, 2), Group(TsCluster, {})}),
    });
    // The outer heading is printed and cleared before the inner ClusterNum and ClusterRev are
    // read, so each heading shows its own pair. The closings then come innermost first, and each
    // ends with an empty line.
    EXPECT_EQ(WalkThrough(tag), kWalkDone);
    EXPECT_EQ(recorder.lines,
              (Lines{kHeading, "ClusterNum:  01", "ClusterRev:  1", kHeading, "   ClusterNum:  02",
                     "   ClusterRev:  2", kFooter, "", kFooter, ""}));
}

TEST_F(Cluster, StartWithoutTheClusterIdOrRevisionClearsNothing) {
    struct Case {
        const char* name;
        Bytes settings;
        Bytes kept; // ClusterNum after the start call
    } cases[] = {
        {"no ClusterRev", Join({Data(ClusterNum, {0x31}), Text(Description, "d")}), {0x31}},
        {"no ClusterNum", Join({Number(ClusterRev, 4), Text(Description, "d")}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.Clear();
        TagRecord tag = MakeTag({c.settings, Group(TsCluster, {})});
        EXPECT_EQ(WalkTag(tag, 1, 0), kWalkPaused);
        // This line is indented by the full depth, three blanks at depth 1, whereas the heading's
        // values at the same depth start in column 0.
        EXPECT_EQ(recorder.lines, Lines{"   RESULT: all required MIB variables not present"});
        // Variable gives empty Bytes for a variable that is not set, which is what the second case
        // expects.
        EXPECT_EQ(Variable(ClusterNum), c.kept);
        EXPECT_EQ(Variable(Description), Bytes{'d'});

        // The end call prints the closing line and clears what the start left.
        EXPECT_EQ(WalkTag(tag, 0, 0), kWalkPaused);
        // This clearing also keeps the first case's ClusterNum from standing in for the one the
        // second case leaves out.
        EXPECT_EQ(IsVariableMissing(ClusterNum), 1);
        EXPECT_EQ(IsVariableMissing(ClusterRev), 1);
        EXPECT_EQ(IsVariableMissing(Description), 1);
        EXPECT_EQ(recorder.lines.back(), "");
    }
}

} // namespace
