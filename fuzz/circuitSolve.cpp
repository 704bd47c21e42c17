// Any text as a stored circuit: reading gives a circuit or an error, writing what was read reads
// back as the same value, and every readable circuit builds a graph and solves to a result.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "lib/records/circuitJson.hpp"
#include "lib/simulation/netlist.hpp"
#include "lib/simulation/solver.hpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sparkbench;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto document = parseJson(text);
  check(document.ok() != !document.error.empty());
  if (!document) return 0;

  const auto again = parseJson(writeJson(*document.value, 2));
  check(again.ok() && *again.value == *document.value);

  const auto circuit = circuitFromJson(*document.value);
  if (!circuit) return 0;
  const auto reread = circuitFromJson(circuitToJson(*circuit.value));
  check(reread.ok() && reread.value->components->size() == circuit.value->components->size());

  const Graph graph = buildGraph(*circuit.value);
  check(graph.components.size() == circuit.value->components->size());
  // The dense solve is cubic in the worst case; keep each run short.
  if (circuit.value->components->size() > 300) return 0;
  std::vector<PinDrive> drives;
  if (!graph.components.empty() && !graph.components.front()->terminals.empty()) {
    const auto& terminals = graph.components.front()->terminals;
    drives.push_back({terminals.back().id, terminals.front().id, 3.3});
  }
  for (const SolveResult& result :
       {solveCircuit(*circuit.value), solveCircuit(*circuit.value, drives)}) {
    check(result.converged == !result.error.has_value());
    // A piece that did not solve has no readings; the pieces that solved keep theirs.
    if (result.converged) check(result.unsolvedNodes.empty() && result.unsolvedComponents.empty());
    for (const auto& [node, why] : result.unsolvedNodes) {
      check(!why.empty() && !result.nodeVoltages.contains(node));
    }
    for (const auto& [part, why] : result.unsolvedComponents) {
      check(!why.empty() && !result.branchCurrents.contains(part));
    }
  }
  return 0;
}
