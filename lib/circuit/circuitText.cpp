/*
 * Writes circuits and project lists as JSON by appending straight to one string, with writeJson as
 * the fallback for values the short paths do not cover. The helpers only add to the end of `out`,
 * and the commas between members and elements are up to whoever calls them.
 * ProjectListWriter::write keeps each circuit's text under the addresses of its two lists and
 * takes it over on the next call, so only circuits with new lists are written again. That relies
 * on a list never changing once it is shared.
 */
#include "lib/circuit/circuitText.hpp"

#include "lib/records/circuitJson.hpp"

namespace sparkbench {
namespace {

// Copies stretches of plain characters in one go and stops only at those that need an escape. For
// a"b the quote at index 1 first copies "a", then adds the escaped quote and sets `run` to 2; the
// "b" follows after the loop.
void appendString(const std::string& text, std::string& out) {
  std::size_t start = out.size();
  out += '"';
  std::size_t run = 0;  // start of the characters not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      // Non-ASCII text takes the general writer, which also mends invalid UTF-8.
      out.resize(start);
      // writeJson supplies the whole string with its quotes, so the opening quote and anything
      // already copied had to be cut off first.
      out += writeJson(Json(text));
      return;
    }
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    out.append(text, run, i - run);
    run = i + 1;
    // Each `continue` goes on with the for loop; only control characters without a short escape
    // reach the code after the switch.
    switch (byte) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\b':
        out += "\\b";
        continue;
      case '\f':
        out += "\\f";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      default:
        break;
    }
    static constexpr char HEX[] = "0123456789abcdef";
    out += "\\u00";
    out += HEX[byte >> 4];
    out += HEX[byte & 0x0f];
  }
  out.append(text, run, text.size() - run);
  out += '"';
}

// Property values are mostly numbers, text and flags; anything else takes the general writer.
void appendProperties(const Json& properties, std::string& out) {
  if (!properties.is_object()) {
    out += "{}";
    return;
  }
  out += '{';
  bool first = true;
  for (auto it = properties.begin(); it != properties.end(); ++it) {
    if (!first) out += ',';
    first = false;
    appendString(it.key(), out);
    out += ':';
    const Json& value = it.value();
    // True for floating-point values only; integers go to writeJson below, as do null, arrays and
    // nested objects.
    if (value.is_number_float()) {
      appendJsonNumber(value.get<double>(), out);
    } else if (value.is_string()) {
      appendString(value.get_ref<const std::string&>(), out);
    } else if (value.is_boolean()) {
      out += value.get<bool>() ? "true" : "false";
    } else {
      out += writeJson(value);
    }
  }
  out += '}';
}

// N counts the literal's closing zero: "id" has N = 3 and two characters are copied. The key is
// not escaped, so it must hold no quote, backslash or control character.
template <std::size_t N>
void appendKey(const char (&key)[N], std::string& out) {
  out += '"';
  out.append(key, N - 1);
  out += "\":";
}

void appendTerminal(const Terminal& terminal, std::string& out) {
  out += '{';
  appendKey("id", out);
  appendString(terminal.id, out);
  out += ',';
  appendKey("componentId", out);
  appendString(terminal.componentId, out);
  out += ',';
  appendKey("x", out);
  appendJsonNumber(terminal.x, out);
  out += ',';
  appendKey("y", out);
  appendJsonNumber(terminal.y, out);
  out += ',';
  // An unset nodeId is written as null, while an unset label is left out altogether.
  appendKey("nodeId", out);
  if (terminal.nodeId) {
    appendString(*terminal.nodeId, out);
  } else {
    out += "null";
  }
  if (terminal.label) {
    out += ',';
    appendKey("label", out);
    appendString(*terminal.label, out);
  }
  out += '}';
}

void appendComponent(const Component& component, std::string& out) {
  out += '{';
  appendKey("id", out);
  appendString(component.id, out);
  out += ',';
  appendKey("type", out);
  appendString(component.type, out);
  out += ',';
  appendKey("x", out);
  appendJsonNumber(component.x, out);
  out += ',';
  appendKey("y", out);
  appendJsonNumber(component.y, out);
  out += ',';
  appendKey("rotation", out);
  appendJsonNumber(component.rotation, out);
  out += ',';
  appendKey("terminals", out);
  out += '[';
  for (std::size_t i = 0; i < component.terminals.size(); ++i) {
    if (i > 0) out += ',';
    appendTerminal(component.terminals[i], out);
  }
  out += "],";
  appendKey("properties", out);
  appendProperties(component.properties, out);
  out += '}';
}

void appendWire(const Wire& wire, std::string& out) {
  out += '{';
  appendKey("id", out);
  appendString(wire.id, out);
  out += ',';
  appendKey("fromTerminal", out);
  appendString(wire.fromTerminal, out);
  out += ',';
  appendKey("toTerminal", out);
  appendString(wire.toTerminal, out);
  out += '}';
}

}  // namespace

// A missing list is written as an empty array and null entries are skipped, so the text is
// complete JSON either way.
void appendCircuitText(const Circuit& circuit, std::string& out) {
  std::size_t terminals = 0;
  if (circuit.components) {
    for (const ComponentPtr& component : *circuit.components) {
      if (component) terminals += component->terminals.size();
    }
  }
  // About what a part, a terminal and a wire take, so the text grows without copying.
  std::size_t parts = circuit.components ? circuit.components->size() : 0;
  std::size_t wires = circuit.wires ? circuit.wires->size() : 0;
  // Two parts with two terminals each and one wire reserve 64 + 320 + 400 + 130 = 914 bytes beyond
  // the present text. A low estimate costs only a reallocation.
  out.reserve(out.size() + 64 + parts * 160 + terminals * 100 + wires * 130);
  out += '{';
  appendKey("components", out);
  out += '[';
  // A flag rather than the index decides on the comma: with a null entry in front, the index would
  // put a comma before the first part written.
  bool first = true;
  if (circuit.components) {
    for (const ComponentPtr& component : *circuit.components) {
      if (!component) continue;
      if (!first) out += ',';
      first = false;
      appendComponent(*component, out);
    }
  }
  out += "],";
  appendKey("wires", out);
  out += '[';
  first = true;
  if (circuit.wires) {
    for (const WirePtr& wire : *circuit.wires) {
      if (!wire) continue;
      if (!first) out += ',';
      first = false;
      appendWire(*wire, out);
    }
  }
  out += "]}";
}

std::string ProjectListWriter::write(const std::vector<Project>& projects) {
  std::map<Key, Entry> used;
  std::size_t circuitBytes = 0;
  for (const Project& project : projects) {
    for (const ProjectCircuit& circuit : project.circuits) {
      Key key{circuit.circuit.components.get(), circuit.circuit.wires.get()};
      // Circuits that share both lists share one entry, and its text is copied for each of them
      // below.
      if (used.contains(key)) continue;
      auto old = cache_.find(key);
      if (old != cache_.end()) {
        // The size is read before the text is moved out of the old entry.
        circuitBytes += old->second.text.size();
        used.emplace(key, std::move(old->second));
        cache_.erase(old);
        continue;
      }
      // The entry keeps the two lists along with their text. While it holds them no new list can
      // get the same address, which would make the key find the text of another circuit.
      Entry entry{circuit.circuit.components, circuit.circuit.wires, {}};
      appendCircuitText(circuit.circuit, entry.text);
      circuitBytes += entry.text.size();
      used.emplace(key, std::move(entry));
    }
  }
  std::string out;
  out.reserve(circuitBytes + projects.size() * 256);
  out += '[';
  for (std::size_t p = 0; p < projects.size(); ++p) {
    const Project& project = projects[p];
    if (p > 0) out += ',';
    out += '{';
    appendKey("id", out);
    appendString(project.id, out);
    out += ',';
    appendKey("name", out);
    appendString(project.name, out);
    out += ',';
    appendKey("circuits", out);
    out += '[';
    for (std::size_t c = 0; c < project.circuits.size(); ++c) {
      const ProjectCircuit& circuit = project.circuits[c];
      if (c > 0) out += ',';
      out += '{';
      appendKey("id", out);
      appendString(circuit.id, out);
      out += ',';
      appendKey("name", out);
      appendString(circuit.name, out);
      out += ',';
      appendKey("circuit", out);
      // The first loop made an entry for every circuit in the list, so at() finds one here.
      out += used.at({circuit.circuit.components.get(), circuit.circuit.wires.get()}).text;
      out += '}';
    }
    out += "],";
    appendKey("activeCircuitId", out);
    appendString(project.activeCircuitId, out);
    out += ',';
    appendKey("updatedAt", out);
    appendJsonNumber(project.updatedAt, out);
    out += '}';
  }
  out += ']';
  cache_ = std::move(used);  // circuits no longer in the list drop out
  return out;
}

}  // namespace sparkbench
