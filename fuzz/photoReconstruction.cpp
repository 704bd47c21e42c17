// Hostile answers of the photo reconstruction service: whatever the text, the answer is refused
// or rebuilt into parts on the import grid whose wires join terminals of those parts only.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "lib/circuit/photoImport.hpp"

using namespace sparkbench;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ReadResult<ReconstructedCircuit> answer = parseReconstructedCircuit(text);
  if (!answer) {
    if (answer.error.empty()) std::abort();
    return 0;
  }
  const ImportedCircuit imported = reconstructionToCircuit(*answer.value);
  if (imported.components.size() > answer.value->components.size()) std::abort();
  if (imported.wires.size() > answer.value->connections.size()) std::abort();
  std::unordered_set<std::string> terminals;
  for (const ComponentPtr& part : imported.components) {
    if (!KNOWN_COMPONENT_TYPES.contains(part->type)) std::abort();
    if (std::fmod(part->x, GRID_SIZE) != 0 || std::fmod(part->y, GRID_SIZE) != 0) std::abort();
    if (part->x < IMPORT_ORIGIN_X || part->y < IMPORT_ORIGIN_Y) std::abort();
    for (const Terminal& terminal : part->terminals) terminals.insert(terminal.id);
  }
  for (const WirePtr& wire : imported.wires) {
    if (!terminals.contains(wire->fromTerminal) || !terminals.contains(wire->toTerminal)) {
      std::abort();
    }
  }
  return 0;
}
