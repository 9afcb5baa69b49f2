// The path requests' answers, node for node, against answers recorded from
// the search as it was before it was made faster: any change to the order in
// which the search expands or to the prices it keeps shows up here.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/math/random.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "game/foundation/used_events.h"
#include "game/match/arena/arena.h"
#include "game/match/grid/a_star.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/match_events.h"
#include "game/match/testing/grid_test_support.h"

namespace {

using AStar::GridNode;
using Cost = GridGenerator::CostConversionType;

// "+" for a path that reached its goal, "-" for one that did not, then the
// node ids from the start.
std::string Describe(const std::vector<GridNode*>& nodes, bool found) {
  // The sign alone is the whole text for an empty node list; otherwise each id follows with a
  // space before it, so a found path of the single node 26 reads "+ 26".
  std::string text = found ? "+" : "-";
  for (const GridNode* node : nodes) text += " " + std::to_string(node->id);
  return text;
}

// Folds answers into one number, so long runs of requests can be compared.
struct Digest {
  // Each value is xored in before the multiplication, and the product wraps modulo 2^64, so the
  // result depends on the order of the values as well as on the values themselves. The start value
  // and the multiplier are part of the recorded digest: changing either one breaks the comparison
  // even when no path has changed.
  std::uint64_t hash = 1469598103934665603ull;
  int found = 0;
  long long nodes = 0;
  void Add(std::uint64_t v) {
    hash ^= v;
    hash *= 1099511628211ull;
  }
  // The leading 1 or 2 goes in even when the path has no nodes, so a failed request still moves
  // the hash, and consecutive paths are kept apart by it. Ids follow in path order, which makes a
  // reordered path show up too.
  void Add(const AStar::GridPath& path) {
    Add(path.found ? 1 : 2);
    found += path.found ? 1 : 0;
    for (const GridNode* node : path) Add(static_cast<std::uint64_t>(node->id));
    nodes += static_cast<long long>(path.size());
  }
  // Needs at most 50 bytes with the closing zero: 16 hex digits, an int of up to 11 characters, a
  // long long of up to 20, and two spaces. The two counts stand beside the hash because they hint
  // at what changed: fewer paths found, or the same number with longer or shorter ways.
  std::string Text() const {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%016llx %d %lld", static_cast<unsigned long long>(hash), found, nodes);
    return buffer;
  }
};

// The last answer raised on "IA_ReceivePath".
struct LastAnswer {
  // Holds pointers to the grid's nodes, not copies of them, so it has to be described or digested
  // before the grid is destroyed.
  AStar::GridPath path;
  // The lambda writes through this, so the object must stay where it was built: a copy's listener
  // would still write into the first object. The destructor takes the listener off again, so that
  // later answers don't reach a dead object.
  Zelvo::Callback<int, AStar::GridPath> listener{[this](const int&, const AStar::GridPath& p) { path = p; }};
  LastAnswer() { Zelvo::Notifications<int, AStar::GridPath>::AddListener(UsedEvents::IA_ReceivePath, listener); }
  ~LastAnswer() { Zelvo::Notifications<int, AStar::GridPath>::RemoveListener(UsedEvents::IA_ReceivePath, listener); }
};

// The grid hangs somewhere below the arena's root, so destroying the root takes the whole arena
// with it. The dogs are destroyed one by one from their own list. Node pointers taken from the
// grid must not be used after this.
void DestroyArena(GridGenerator* grid, const std::vector<PlayerGlorp*>& dogs) {
  for (PlayerGlorp* dog : dogs) engine::DestroyImmediate(dog->gameObject());
  engine::DestroyImmediate(grid->gameObject()->transform()->root()->gameObject());
}

// Small grids for the ends of the search: a walled-in goal, a start shut in
// for good, start and goal on one cell, and prices over grass and marks.
TEST(GridSearchRecordTest, TheEdgeCasesKeepTheirRecordedPaths) {
  std::vector<std::string> answers;
  {
    // The only target is walled in: the search expands what it can reach and
    // hands over the way to the last node it expanded.
    GridTesting::Picture p = GridTesting::Open(12, 10);
    p.targetable.assign(10, std::string(12, '.'));
    // Ids run down the columns. With ten rows, column 9 and row 7 make 9 * 10 + 7 = 97, an id the
    // recorded path never reaches, while the start at {1, 0, -1} is column 1, row 1, id 11.
    p.targetable[7][9] = 'x';
    // Four walls are enough to close the cell off, because the recorded path steps only between
    // side neighbours: its ids change by 1 or by 10.
    for (auto [dx, dy] : {std::pair{0, -1}, {-1, 0}, {1, 0}, {0, 1}})
      p.floor[static_cast<std::size_t>(7 + dy)][static_cast<std::size_t>(9 + dx)] = '#';
    GridGenerator* grid = GridTesting::MakeGrid(p);
    grid->playerList.clear();
    AStar::GridPath path;
    grid->GenerateNewPathArea({0, Cost::GlorpNormal, {1, 0, -1}, 0, 1}, path);
    answers.push_back(Describe(path.nodes, path.found));
    // Pins how far the search went, not just where it ended: 120 cells less the four walls and the
    // goal leave 115, so everything within reach was expanded before it gave up.
    answers.push_back(std::to_string(grid->astar->closedList.size()));
    DestroyArena(grid, {});
  }
  {
    // The start is walled in for good: the search fails at once.
    GridGenerator* grid = GridTesting::MakeGrid(GridTesting::Picture{{"......", ".###..", ".#.#..", ".###..", "......"}});
    grid->playerList.clear();
    AStar::GridPath path;
    // Column 2, row 2 of a grid five rows high is id 12, so the recorded "- 12" is a path made of
    // the start alone.
    grid->GenerateNewPathArea({0, Cost::GlorpRush, {2, 0, -2}, 0, 1}, path);
    answers.push_back(Describe(path.nodes, path.found));
    DestroyArena(grid, {});
  }
  {
    // Start and goal on one cell, then priced searches over grass and marked
    // floor between walls, with either table and either player.
    GridTesting::Picture p{{"..gg....#.", ".#gg.##.#.", ".#...#..g.", ".####.#.g.", "......#...", "gggg..#.#."}};
    GridGenerator* grid = GridTesting::MakeGrid(p);
    grid->playerList.clear();
    grid->PaintGridPointsInside({2, 0, -1}, 1.75f, 0);
    grid->PaintGridPointsInside({7, 0, -3}, 1.75f, 1);
    grid->PaintGridPointsInside({4, 0, -5}, 1.25f, 2);
    // From here the test drives the search directly instead of through a path request, so it does
    // the preparation itself: choose the table, clear the nodes, Reset, Run, and only then ask for
    // the path.
    AStar::AStar& search = *grid->astar;
    // Six rows this time, so column 4, row 2 is id 4 * 6 + 2 = 26. Equal ends count as found, with
    // that one cell as the path.
    GridNode* cell = grid->Node(4, 2);
    search.Reset(cell, cell);
    const AStar::State same = search.Run(0, 1);
    answers.push_back(Describe(search.GetPath(), same == AStar::State::GoalFound));
    // Each end is a column and a row: {9, 0} to {0, 5} runs from id 54 to id 5. Four pairs with
    // two tables and three players make 24 answers, in the order of the nested loops.
    const std::pair<int, int> ends[][2] = {{{0, 0}, {9, 5}}, {{9, 0}, {0, 5}}, {{5, 4}, {9, 2}}, {{0, 4}, {7, 0}}};
    for (const auto& [from, to] : ends) {
      for (const Cost table : {Cost::GlorpNormal, Cost::GlorpRush}) {
        for (int player = 0; player < 3; ++player) {
          grid->SetCost(table);
          // The searches share one set of nodes, so list flags and parents left by the previous
          // run are wiped first; otherwise an answer could depend on the searches made before it.
          for (GridNode& node : grid->Nodes()) {
            node.isOpenList = node.isClosedList = false;
            node.SetParent(nullptr);
          }
          search.Reset(grid->Node(from.first, from.second), grid->Node(to.first, to.second));
          // The second player is the next one round, so player 2 is paired with 0. The pairing
          // matters: from 54 to 5 under GlorpRush, players 0 and 2 go through grass cell 50 in 19
          // cells, while player 1 goes round it in 23.
          const AStar::State state = search.Run(player, (player + 1) % 3);
          answers.push_back(Describe(search.GetPath(), state == AStar::State::GoalFound));
        }
      }
    }
    // Unpriced, as the fountain requests search.
    for (const auto& [from, to] : ends) {
      for (GridNode& node : grid->Nodes()) {
        node.isOpenList = node.isClosedList = false;
        node.SetParent(nullptr);
      }
      search.Reset(grid->Node(from.first, from.second), grid->Node(to.first, to.second));
      // With no players given, 54 to 5 takes the 19-cell way through grass cell 50, which all
      // three players avoid under GlorpNormal.
      const AStar::State state = search.Run(std::nullopt, std::nullopt);
      answers.push_back(Describe(search.GetPath(), state == AStar::State::GoalFound));
    }
    DestroyArena(grid, {});
  }
  // Same order as the pushes above: the walled-in goal and its closed count, the walled-in start,
  // the single cell, 24 priced paths, then four unpriced ones. A new case has to be added at the
  // same place in both lists.
  const std::vector<std::string> recorded = {
      "- 11 21 31 41 51 61 71 81 91 92 93 94 95 105 106 116 117 118 119",
      "115",
      "- 12",
      "+ 26",
      "+ 0 6 12 18 24 30 36 42 43 44 45 46 52 58 59",
      "+ 0 6 12 18 24 30 36 42 43 44 45 46 52 58 59",
      "+ 0 6 12 18 24 30 36 42 43 44 45 46 52 58 59",
      "+ 0 6 12 18 24 30 36 42 43 44 45 46 52 58 59",
      "+ 0 6 12 18 24 30 36 42 43 44 45 46 52 58 59",
      "+ 0 6 12 18 24 30 36 42 43 44 45 46 52 58 59",
      "+ 54 55 56 57 58 52 46 45 44 43 42 36 30 24 18 12 6 0 1 2 3 4 5",
      "+ 54 55 56 57 58 52 46 45 44 43 42 36 30 24 18 12 6 0 1 2 3 4 5",
      "+ 54 55 56 57 58 52 46 45 44 43 42 36 30 24 18 12 6 0 1 2 3 4 5",
      "+ 54 55 56 50 44 43 42 36 30 24 18 12 6 0 1 2 3 4 5",
      "+ 54 55 56 57 58 52 46 45 44 43 42 36 30 24 18 12 6 0 1 2 3 4 5",
      "+ 54 55 56 50 44 43 42 36 30 24 18 12 6 0 1 2 3 4 5",
      "+ 34 28 22 16 10 4 3 2 1 0 6 12 18 24 30 36 42 43 44 45 46 52 58 57 56",
      "+ 34 28 22 16 10 4 3 2 1 0 6 12 18 24 30 36 42 43 44 45 46 52 58 57 56",
      "+ 34 28 22 16 10 4 3 2 1 0 6 12 18 24 30 36 42 43 44 45 46 52 58 57 56",
      "+ 34 28 22 16 10 4 3 2 1 0 6 12 18 24 30 36 42 43 44 50 56",
      "+ 34 28 22 16 10 4 3 2 1 0 6 12 18 24 30 36 42 43 44 45 46 52 58 57 56",
      "+ 34 28 22 16 10 4 3 2 1 0 6 12 18 24 30 36 42 43 44 50 56",
      "+ 4 3 2 1 0 6 12 18 24 30 36 42",
      "+ 4 3 2 1 0 6 12 18 24 30 36 42",
      "+ 4 3 2 1 0 6 12 18 24 30 36 42",
      "+ 4 3 2 1 0 6 12 18 24 30 36 42",
      "+ 4 3 2 1 0 6 12 18 24 30 36 42",
      "+ 4 3 2 1 0 6 12 18 24 30 36 42",
      "+ 0 6 12 18 24 30 36 42 43 44 50 56 57 58 59",
      "+ 54 55 56 50 44 43 42 36 30 24 18 12 6 0 1 2 3 4 5",
      "+ 34 28 22 16 10 4 3 2 1 0 6 12 18 24 30 36 42 43 44 50 56",
      "+ 4 3 2 1 0 6 12 18 24 30 36 42",
  };
  EXPECT_EQ(answers, recorded);
}

// The authored arena during a match: four dogs at their start spots and a
// third of the floor marked.
struct Backyard {
  Arena::ArenaData arena;
  GridGenerator* grid = nullptr;
  std::vector<PlayerGlorp*> dogs;
  Backyard() {
    std::optional<Arena::ArenaData> loaded = Arena::Load("Backyard");
    // Thrown before grid is set. A constructor that throws leaves no object to destroy, so
    // DestroyArena is never reached with a null grid.
    if (!loaded) throw std::runtime_error("the Backyard arena cannot be read");
    arena = *loaded;
    grid = Arena::Build(arena).grid;
    for (int team = 0; team < 4; ++team)
      dogs.push_back(GridTesting::MakeDog(arena.startSpots[static_cast<std::size_t>(team)], team, 1.75f));
    engine::World::Get().Step(0);
    // Replaces whatever the list held with these four dogs in team order, the same order in which
    // At() looks up a player's position.
    grid->playerList.assign(dogs.begin(), dogs.end());
    engine::RandomGenerator random(1);
    // Each player paints 30 times. The position is a braced list, which C++ evaluates from left to
    // right, so x is drawn before z under every compiler; as plain call arguments the two draws
    // could swap and mark other cells.
    for (int i = 0; i < 120; ++i)
      grid->PaintGridPointsInside({random.Range(-19.0f, 19.0f), 0, random.Range(-14.0f, 14.0f)}, 1.75f, i % 4);
  }
  ~Backyard() { DestroyArena(grid, dogs); }
  engine::Vector3 At(int player) const { return dogs[static_cast<std::size_t>(player)]->transform()->position(); }
};

TEST(GridSearchRecordTest, TheAuthoredArenasRequestsKeepTheirRecordedPaths) {
  Backyard b;
  // Declared after the arena and therefore destroyed before it, so the listener is gone by the
  // time the arena is torn down.
  LastAnswer last;
  std::vector<std::string> answers;
  // Seeds the shared generator once for the whole test, so whatever the requests draw from it
  // repeats. The order of the requests is thereby part of the record: a new one that draws numbers
  // would shift the answers after it.
  engine::Random::InitState(4);
  const std::vector<int>& zones = b.grid->AreasID();
  // Player and table share the parity of i, so players 0 and 2 ask with GlorpRush and players 1
  // and 3 with GlorpNormal, three times each. The zone index moves on by seven per request and
  // wraps at the end of the list, which must not be empty, since the remainder is taken by its
  // size.
  for (int i = 0; i < 12; ++i) {
    const int player = i % 4;
    b.grid->GenerateNewPathArea({player, i % 2 ? Cost::GlorpNormal : Cost::GlorpRush, b.At(player),
                                 zones[static_cast<std::size_t>((i * 7) % static_cast<int>(zones.size()))],
                                 (player + 1) % 4});
    // Read straight after the request, so the answer has to be raised before the call returns. If
    // a request raised nothing, the previous path would be described a second time.
    answers.push_back(Describe(last.path.nodes, last.path.found));
  }
  // These requests name no goal. Players 0 and 1 ask twice from the same spot and get different
  // ends: player 0 arrives at 1045 first and at 1065 the second time.
  for (int i = 0; i < 6; ++i) {
    b.grid->GenerateNewPath(i % 4, b.At(i % 4));
    answers.push_back(Describe(last.path.nodes, last.path.found));
  }
  // Each fountain is asked for with all three tables before the next one. The arena's two
  // fountains give six answers, and for each fountain the three tables agree.
  for (std::size_t f = 0; f < b.arena.fountains.size(); ++f) {
    for (const Cost table : {Cost::LookingForWaterNormal, Cost::LookingForWaterRush, Cost::NONE}) {
      const int player = static_cast<int>(f) % 4;
      b.grid->GenerateNewFontPath({player, table, b.At(player), b.arena.fountains[f].position});
      answers.push_back(Describe(last.path.nodes, last.path.found));
    }
  }
  // Twelve zone answers, six without a goal, then three per fountain. Neighbouring string literals
  // join into one, so a line that breaks inside a path must keep its trailing space, or two ids
  // would run together.
  const std::vector<std::string> recorded = {
      "+ 123 153 183 213 243 273 303 304",
      "+ 1083 1084 1085 1086 1087 1088 1089 1059 1060 1030 1000 970 940 939 909 908 878 848 818 788 758 757 "
      "727 697 667 637 607 577 578 548 549 550 551 552 522 492 462 432 402 372 342 312 282 252 251 221 191 "
      "161 131 132 102 72 73 74 44 45 46",
      "+ 147 177 207 237 236 266 296 326 325 355 385 415 414 413 412 411 410 409 408 407 406 405 404 403 "
      "402 401 431 430 460 490 489 519 549 579 609 639 669 670",
      "+ 1107 1137 1167 1166 1165 1164 1163 1133 1132 1131 1130 1129 1099 1069 1039 1009 979 949 919 889 "
      "888 887 857 827 797 767 737 707 677 678 679 649 650 620 590 591 592 593 623 624 625 626 627 628 598",
      "+ 123 153 183 213 243 273 303 304 305 306 336 366 396 426 456 486 516 546 576 606 636 666 696 726 "
      "756 786 785 784 783 813 843 842 872 871 901 931",
      "+ 1083 1084 1085 1086 1087 1088 1089 1090 1091 1121 1151 1152 1153 1154 1155 1156 1157 1158 1159 "
      "1160 1161 1162 1163 1164 1165 1166 1167 1168 1138",
      "+ 147 177 207 237 236 266 296 326 325 355 385 415 414 413 412 411 410 409 408 407 377 347 317 316 "
      "315 314 313 312 311 310 309 308 307 306 305 304 303 302 301",
      "+ 1107 1137 1167 1166 1165 1164 1163 1133 1132 1131 1130 1129 1099 1069 1039 1009 979 949 919 889 "
      "888 887 857 827 797 767 737 707 677 678 679 649 650 620 590 560 559 558 557 556 555 554 553 552 522 "
      "492 462 432 402 372 342 312 282 252 251 221 191 161 131 132 102 72 73 74 44 45 46 47 48 49 50 51 52 "
      "53 54 55 56 57 87 88 118 148",
      "+ 123 153 183 213 212 242 272 302 332 362 363 393 394",
      "+ 1083 1084 1085 1086 1087 1088 1089 1059 1060 1030 1000 970 940 941 942 912 882 852 853 823 793 763 "
      "733 703 704 705 706 707 677 678 648 649 650 651 652 622 623 624 625 626 627 628 598 568 538 508",
      "+ 147 177 207 237 236 266 296 326 325 355 385 415 414 413 443 473 472 502 532 562 592 622 652 651 "
      "681 711 741 771 801 800 799 829 828 858 857 856 855 854 853 852 882 881 880 910 940",
      "+ 1107 1137 1167 1166 1165 1164 1163 1162 1132",
      "+ 123 153 183 213 243 273 303 304 305 306 307 308 309 339 369 399 400 401 402 432 462 492 522 552 "
      "553 554 555 556 557 558 559 560 590 591 592 622 652 682 712 742 772 802 832 862 892 891 921 920 919 "
      "949 979 1009 1039 1069 1099 1129 1130 1131 1132 1133 1103 1073 1074 1044 1045",
      "+ 1083 1084 1085 1086 1087 1088 1089 1090 1091 1121 1151 1152 1153 1154 1155 1156 1157 1158 1159 "
      "1160 1161 1162 1163 1164 1165 1166 1167 1168 1138 1108 1078 1048 1047 1017 1016 986 956 926 927 928 "
      "898 868 838 808 778 748 718",
      "+ 147 177 176 206 236 266 296 295 294 293 292 322 352 382 412 442 472 502 532 562 592 622 652 651 "
      "681 711 741 771 801 802 832 862 892 891 890 889 888 887 886 885 884 914 944 943 942 941 971 1001 "
      "1031 1061 1091 1121 1151 1152 1153 1154 1155 1125",
      "+ 1107 1137 1167 1166 1165 1164 1163 1162 1161 1160 1159 1129 1099 1069 1039 1009 979 949 919 889 "
      "888 887 886 885 884 883 853 823 793 763",
      "+ 123 153 183 213 243 273 303 304 334 364 394 424 454 484 514 513 543 573 603 602 601 631 661 691 "
      "721 751 781 811 812 813 814 815 816 817 847 877 907 908 909 939 940 970 1000 1030 1060 1061 1062 "
      "1063 1064 1065",
      "+ 1083 1084 1085 1086 1087 1088 1089 1059 1060 1030 1000 970 940 941 942 912 882 852 853 823 793 763 "
      "733 703 704 705 706 707 677 678 648 649 650 651 652 622 623 624 625 626 627 628 598 568 538",
      "+ 123 153 183 213 243 273 303 304 305 306 307 308 309 310 311 312 313",
      "+ 123 153 183 213 243 273 303 304 305 306 307 308 309 310 311 312 313",
      "+ 123 153 183 213 243 273 303 304 305 306 307 308 309 310 311 312 313",
      "+ 1083 1084 1054 1024 994 964 934 904 874 844 845 846 847 848 849 850 851 852 853 854 855",
      "+ 1083 1084 1054 1024 994 964 934 904 874 844 845 846 847 848 849 850 851 852 853 854 855",
      "+ 1083 1084 1054 1024 994 964 934 904 874 844 845 846 847 848 849 850 851 852 853 854 855",
  };
  EXPECT_EQ(answers, recorded);
}

// A long run of mixed requests from all over a large floor with scattered
// boxes. (A run on the authored arena with marks painted at random points
// between requests answered differently under gcc and clang, with the
// search before it was made faster too: the float inputs round apart
// somewhere, so that run is left out.)
TEST(GridSearchRecordTest, LongRunsOfRequestsKeepTheirRecordedAnswers) {
  std::vector<std::string> digests;
  {
    // 128 x 96 cells with boxes, twelve zones, four dogs, marks in every zone.
    engine::RandomGenerator random(2);
    Arena::ArenaData arena = GridTesting::BoxedArena(random);
    GridGenerator* grid = Arena::Build(arena).grid;
    std::vector<PlayerGlorp*> dogs;
    // Puts a dog near each corner: team 0 at x 10, z -10, team 1 at 110, -10, team 2 at 10, -80
    // and team 3 at 110, -80. Rows run toward negative z, hence the minus signs here and in the
    // draws below.
    for (int team = 0; team < 4; ++team)
      dogs.push_back(GridTesting::MakeDog({10.0f + 100 * (team % 2), 0, -10.0f - 70 * (team / 2)}, team, 1.75f));
    engine::World::Get().Step(0);
    grid->playerList.assign(dogs.begin(), dogs.end());
    for (int k = 0; k < 1200; ++k)
      grid->PaintGridPointsInside({random.Range(0.0f, 127.0f), 0, -random.Range(0.0f, 95.0f)}, 1.75f, k % 4);
    LastAnswer last;
    Digest digest;
    engine::Random::InitState(12);
    const std::vector<int>& zones = grid->AreasID();
    // Players repeat every four requests and kinds every three, so 36 requests give each player
    // each kind exactly three times.
    for (int i = 0; i < 36; ++i) {
      const int player = i % 4;
      const engine::Vector3 from{random.Range(0.0f, 127.0f), 0, -random.Range(0.0f, 95.0f)};
      // Moves the dog to the drawn point first, so that its own position and the start named in
      // the request agree.
      dogs[static_cast<std::size_t>(player)]->transform()->SetPosition(from);
      // The three branches take different numbers of draws from random: none without a goal, one
      // for a zone, two for a fountain goal. The zone draw relies on the integer Range stopping
      // short of its upper end, as an index equal to zones.size() would lie outside the list.
      if (i % 3 == 0)
        grid->GenerateNewPath(player, from);
      else if (i % 3 == 1)
        grid->GenerateNewPathArea({player, i % 2 ? Cost::GlorpNormal : Cost::GlorpRush, from,
                                   zones[static_cast<std::size_t>(random.Range(0, static_cast<int>(zones.size())))],
                                   (player + 1) % 4});
      else
        grid->GenerateNewFontPath({player, Cost::LookingForWaterRush, from,
                                   {random.Range(0.0f, 127.0f), 0, -random.Range(0.0f, 95.0f)}});
      digest.Add(last.path);
    }
    digests.push_back(digest.Text());
    DestroyArena(grid, dogs);
  }
  // Hash, paths found, nodes in total: all 36 requests reached a goal, with 3218 nodes between
  // them. A changed hash doesn't tell which request differs; for that, compare the paths one by
  // one.
  const std::vector<std::string> recorded = {
      "118c23146dabb347 36 3218",
  };
  EXPECT_EQ(digests, recorded);
}

}  // namespace
