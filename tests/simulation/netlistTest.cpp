#include <gtest/gtest.h>

#include <algorithm>

#include "lib/simulation/mnaLayout.hpp"
#include "lib/simulation/netlist.hpp"
#include "lib/simulation/terminalIndex.hpp"
#include "support/partsBuilder.hpp"

namespace sparkbench {
namespace {

using testing::PartsBuilder;

std::string nodeOf(const Graph& graph, std::size_t component, std::size_t terminal) {
  return graph.components.at(component)->terminals.at(terminal).nodeId.value_or("?");
}

TEST(Netlist, EmptyCircuit) {
  const Graph graph = buildGraph(Circuit{});
  EXPECT_TRUE(graph.components.empty());
  EXPECT_EQ(graph.nodeCount, 0u);
}

TEST(Netlist, WiresJoinTerminalsIntoNodesNamedInTerminalOrder) {
  PartsBuilder b;
  const auto r1 = b.add("resistor");
  const auto r2 = b.add("resistor");
  const auto r3 = b.add("resistor");
  b.wire(r1, 1, r2, 0);
  b.wire(r2, 0, r3, 0);               // a chain through several terminals is one node
  b.wire(r3, 1, r3, 1);               // a wire to itself changes nothing
  b.wire(r1, 1, r2, 0);               // neither does a repeated wire
  b.wire("gone", b.terminal(r3, 1));  // a deleted terminal is skipped
  const Circuit circuit = b.circuit();
  const Graph graph = buildGraph(circuit);

  EXPECT_EQ(graph.nodeCount, 4u);
  EXPECT_EQ(nodeOf(graph, 0, 0), "n0");
  EXPECT_EQ(nodeOf(graph, 0, 1), "n1");
  EXPECT_EQ(nodeOf(graph, 1, 0), "n1");
  EXPECT_EQ(nodeOf(graph, 1, 1), "n2");
  EXPECT_EQ(nodeOf(graph, 2, 0), "n1");
  EXPECT_EQ(nodeOf(graph, 2, 1), "n3");
  // The input keeps its null node ids; everything else is carried over.
  EXPECT_FALSE(circuit.components->at(0)->terminals[0].nodeId);
  EXPECT_EQ(graph.components[1]->properties, circuit.components->at(1)->properties);
  EXPECT_EQ(graph.components[1]->id, r2);
}

TEST(Netlist, LongChainNeedsNoDeepRecursion) {
  // 20,000 parts in a chain, wired so the union-find builds one long parent path first.
  constexpr int COUNT = 20000;
  std::vector<ComponentPtr> components;
  std::vector<WirePtr> wires;
  for (int i = 0; i < COUNT; ++i) {
    components.push_back(createComponent("r" + std::to_string(i), "resistor", 0, 0));
  }
  for (int i = 0; i + 1 < COUNT; ++i) {
    wires.push_back(
        std::make_shared<Wire>(Wire{"w" + std::to_string(i), components[i]->terminals[0].id,
                                    components[i + 1]->terminals[0].id}));
    wires.push_back(
        std::make_shared<Wire>(Wire{"v" + std::to_string(i), components[i]->terminals[1].id,
                                    components[i + 1]->terminals[1].id}));
  }
  const Graph graph = buildGraph(Circuit{makeComponentList(components), makeWireList(wires)});
  EXPECT_EQ(graph.nodeCount, 2u);
  EXPECT_EQ(nodeOf(graph, COUNT - 1, 0), "n0");
  EXPECT_EQ(nodeOf(graph, COUNT - 1, 1), "n1");
}

TEST(Netlist, TerminalsSharingAnIdShareANode) {
  // Only a hand-edited file can do this; the node follows the id.
  auto a = std::make_shared<Component>(*createComponent("a", "resistor", 0, 0));
  auto c = std::make_shared<Component>(*createComponent("c", "resistor", 0, 0));
  c->terminals[1].id = a->terminals[0].id;
  const Graph graph = buildGraph(Circuit{makeComponentList({a, c}), makeWireList({})});
  EXPECT_EQ(nodeOf(graph, 1, 1), "n0");
  EXPECT_EQ(graph.nodeCount, 3u);
}

}  // namespace
}  // namespace sparkbench

namespace sparkbench {
namespace {

// The interning table behind the nodes: every id found at its entry, shared ids sharing one, and
// near misses (one character off, a prefix, longer, empty) found nowhere, over enough ids to fill
// the table's probe chains.
TEST(TerminalIndexTable, FindsEveryIdAndNothingElse) {
  std::vector<ComponentPtr> components;
  for (int i = 0; i < 20000; ++i) {
    auto part = std::make_shared<Component>();
    part->id = "c" + std::to_string(i);
    const std::string stem = "tmjf3k2a" + std::to_string(i);
    // Every tenth part's second terminal repeats its first one's id.
    for (const std::string& id : {stem + "a", i % 10 == 0 ? stem + "a" : stem + "b"}) {
      Terminal terminal;
      terminal.id = id;
      terminal.componentId = part->id;
      part->terminals.push_back(std::move(terminal));
    }
    components.push_back(part);
  }
  components.push_back(nullptr);
  const TerminalIndex index(components);
  EXPECT_EQ(index.entryCount(), 40000u - 2000u);
  ASSERT_EQ(index.terminalEntries().size(), 40000u);
  for (std::size_t c = 0; c + 1 < components.size(); ++c) {
    const auto& terminals = components[c]->terminals;
    EXPECT_EQ(index.find(terminals[0].id), index.terminalEntries()[2 * c]);
    EXPECT_EQ(index.find(terminals[1].id), index.terminalEntries()[2 * c + 1]);
  }
  EXPECT_EQ(index.terminalEntries()[0], index.terminalEntries()[1]);
  for (const char* missing :
       {"", "t", "tmjf3k2a1", "tmjf3k2a1c", "tmjf3k2a19999ab", "tmjf3k2a20000a", "umjf3k2a5a"}) {
    EXPECT_EQ(index.find(missing), TerminalIndex::NOT_FOUND) << missing;
  }
}

// Ids are compared inside the table up to fifteen bytes and by their text beyond: ids around
// that length, ids that differ only in their length or in a zero byte, and long ids that share a
// long prefix are all told apart, and each is found at its own entry.
TEST(TerminalIndexTable, TellsApartIdsAroundTheLengthKeptInTheTable) {
  using namespace std::string_literals;
  const std::vector<std::string> ids = {
      ""s,
      "a"s,
      "a\0"s,
      "\0a"s,
      "abcdefg"s,
      "abcdefgh"s,
      "abcdefgh\0"s,
      "abcdefghi"s,
      "abcdefghijklmno"s,
      "abcdefghijklmn\0"s,
      "abcdefghijklmnop"s,
      "abcdefghijklmnoq"s,
      "abcdefghijklmnopq"s,
      "tmjf3k2a1234567890"s,
      "tmjf3k2a1234567891"s,
      std::string(300, 'x'),
      std::string(299, 'x') + "y"s,
  };
  auto part = std::make_shared<Component>();
  auto add = [&](const std::string& id) {
    Terminal terminal;
    terminal.id = id;
    part->terminals.push_back(std::move(terminal));
  };
  for (const std::string& id : ids) add(id);
  // Repeats share the entry of their first occurrence.
  for (const std::string& id : {ids[2], ids[10], ids[15]}) add(id);
  const TerminalIndex index({part});
  ASSERT_EQ(index.entryCount(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(index.find(ids[i]), i) << i;
    EXPECT_EQ(index.terminalEntries()[i], i) << i;
  }
  EXPECT_EQ(index.terminalEntries()[ids.size()], 2u);
  EXPECT_EQ(index.terminalEntries()[ids.size() + 1], 10u);
  EXPECT_EQ(index.terminalEntries()[ids.size() + 2], 15u);
  for (const std::string& missing : {"b"s, "\0"s, "abcdefghijklmn"s, "abcdefghijklmnopqr"s,
                                     std::string(301, 'x'), std::string(300, 'y')}) {
    EXPECT_EQ(index.find(missing), TerminalIndex::NOT_FOUND) << missing.size();
  }
}

// The systems take their nodes in the order of the nodes' ids as text; that order is made
// without sorting, and matches sorting the ids themselves, at the counts where the number of
// digits changes and in between.
TEST(NodeTextualOrder, MatchesTheIdsSortedAsText) {
  for (const std::size_t count : {0u, 1u, 2u, 9u, 10u, 11u, 19u, 20u, 99u, 100u, 101u, 110u, 999u,
                                  1000u, 1001u, 4567u, 10000u, 10001u, 23456u}) {
    std::vector<std::size_t> sorted(count);
    for (std::size_t i = 0; i < count; ++i) sorted[i] = i;
    std::sort(sorted.begin(), sorted.end(),
              [](std::size_t a, std::size_t b) { return nodeName(a) < nodeName(b); });
    EXPECT_EQ(textualOrder(count), sorted) << count;
  }
}

}  // namespace
}  // namespace sparkbench
