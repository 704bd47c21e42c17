// Import from a photo: the assistant service proposes the parts and connections it sees in a
// photographed circuit, and this turns its answer into new parts and wires for the circuit store.
// The answer is untrusted: only catalogue types, a fixed set of property keys with values of the
// expected form, and connections between parts and terminals that exist are taken over, and the
// program lays everything out on its own grid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/records/catalogue.hpp"
#include "lib/records/circuitJson.hpp"

namespace sparkbench {

// The largest photo file accepted, in bytes (a limit on the file, not on its encoded form).
inline constexpr std::uint64_t MAX_PHOTO_BYTES = 6000000;

// Every part of the palette.
inline const TypeSet KNOWN_COMPONENT_TYPES = [] {
  TypeSet types;
  for (const ComponentCategory& category : COMPONENT_CATEGORIES) {
    types.insert(category.types.begin(), category.types.end());
  }
  return types;
}();

// Imported parts sit in rows of four, this far apart, starting at (IMPORT_ORIGIN_X,
// IMPORT_ORIGIN_Y).
inline constexpr double IMPORT_SPACING = 3 * GRID_SIZE;
inline constexpr double IMPORT_ORIGIN_X = 480;
inline constexpr double IMPORT_ORIGIN_Y = 320;
inline constexpr std::size_t IMPORT_COLUMNS = 4;

// An answer with more entries than these is refused whole: no photo of a breadboard holds that
// many parts, and the canvas and the solver should not be handed thousands at once.
inline constexpr std::size_t MAX_RECONSTRUCTED_COMPONENTS = 500;
inline constexpr std::size_t MAX_RECONSTRUCTED_CONNECTIONS = 2000;
// The service's remark is shown in the dialog; a longer one is cut there, ending in "…".
inline constexpr std::size_t MAX_RECONSTRUCTION_NOTES_BYTES = 2000;

// The service's answer in its outer shape. The entries are kept as they came; their contents
// are judged one by one when the circuit is rebuilt.
struct ReconstructedCircuit {
  Json components = Json::array();   // each {id, type, properties?}
  Json connections = Json::array();  // each {fromId, fromTerminal, toId, toTerminal}
  std::optional<std::string> notes;  // the service's remark, cut to the bound above
};

// Reads an answer body. Refused: a body that is not an object, `components` missing or not a
// list, `connections` present but not a list, or more entries than the bounds allow. A `notes`
// that is not a string is ignored.
ReadResult<ReconstructedCircuit> readReconstructedCircuit(const Json& answer);
// The same from the answer's text, through the JSON gateway.
ReadResult<ReconstructedCircuit> parseReconstructedCircuit(std::string_view text);

// New parts and wires for the circuit store's importCircuit, and what was left out and why
// (one line per skipped entry or connection, then the service's notes after "AI note: ").
struct ImportedCircuit {
  std::vector<ComponentPtr> components;
  std::vector<WirePtr> wires;
  std::vector<std::string> notes;
  // The answer's id of each part, in the same order, cut like the ids in the notes ("" when
  // the entry's id was not a text).
  std::vector<std::string> answerIds;
};

// Entry i of the answer's components (skipped ones count too, leaving their place empty) goes
// to column i mod 4 and row i / 4 of the import grid, with fresh ids. Accepted properties
// ("resistance" > 0, "voltage", "current", "distance" as finite numbers, "closed" as a boolean,
// "color" one of the LED colour keys) are laid over the type's defaults; everything else is
// ignored. A later entry with an id already used takes that id over for the connections.
ImportedCircuit reconstructionToCircuit(const ReconstructedCircuit& answer);

// Imported parts never land on the learner's: the box around all of them moves as one block, a
// grid step at a time to the right or down (right first at each distance), to the first place
// where it overlaps no part of `existing`. Beyond IMPORT_PLACEMENT_STEPS steps it goes just
// right of everything. Parts keep their terminal ids, so the wires still join them.
inline constexpr std::size_t IMPORT_PLACEMENT_STEPS = 200;
void placeClearOf(ImportedCircuit& imported, const std::vector<ComponentPtr>& existing);

// A note for each imported part that no imported wire reaches (such a part floats in the
// solve until the learner wires or deletes it), placed before the service's remark.
void noteUnconnectedParts(ImportedCircuit& imported);

}  // namespace sparkbench
