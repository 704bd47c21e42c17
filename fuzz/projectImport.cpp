// Hostile text through the two readers of project data: the import of an export file and the
// loading of the stored project list at start-up. The first byte picks the reader.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/persistence.hpp"
#include "lib/circuit/projectListReader.hpp"
#include "lib/records/circuitJson.hpp"
#include "lib/records/circuitStream.hpp"
#include "tests/support/fakePlatform.hpp"
#include "tests/support/projectRecordsText.hpp"

using namespace sparkbench;

namespace {

std::string describeExport(const ReadResult<ProjectExport>& read) {
  if (!read) return "error: " + read.error;
  std::string text = read.value->name + "\n" + read.value->activeCircuitId + "\n";
  for (const ProjectCircuit& circuit : read.value->circuits) {
    text +=
        circuit.id + "\n" + circuit.name + "\n" + writeJson(circuitToJson(circuit.circuit)) + "\n";
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  testing::FakePlatform fake;
  CircuitStore store(fake.platform());
  if (data[0] % 2 == 0) {
    // Parts made into records as the text is read, in place or as a stream, give what the
    // parsed value gives: the same circuits or the same first error.
    const ReadResult<ProjectExport> streamed = readProjectExport(text);
    const ReadResult<Json> parsed = parseJson(text);
    const ReadResult<ProjectExport> whole = parsed
                                                ? projectExportFromJson(*parsed.value)
                                                : ReadResult<ProjectExport>::failure(parsed.error);
    std::istringstream in(text);
    const ReadResult<StreamedDocument> document = readStreamedDocument(in);
    if (!document && document.error != parsed.error) std::abort();
    if (describeExport(streamed) != describeExport(whole)) std::abort();
    if (document &&
        describeExport(projectExportFromJson(document.value->outline, document.value->reader())) !=
            describeExport(whole)) {
      std::abort();
    }
    store.initProjects();
    auto before = fake.storage.values;
    std::optional<std::string> id = store.importProject(text);
    if (!id && fake.storage.values != before) std::abort();  // a refused file changed storage
    if (id && !findProject(store.getState().projects, *id)) std::abort();
    if (id) {
      // What was imported exports again and imports back.
      std::optional<std::string> again = store.exportProject(*id);
      if (!again || !store.importProject(*again)) std::abort();
    }
    return 0;
  }
  // The quick reader of the program's own form gives exactly what the general reader gives.
  if (std::optional<std::vector<Project>> quick = readPlainProjectList(text)) {
    StoredProjects general = readStoredProjectsThroughJson(text);
    if (general.unreadable ||
        testing::describeProjects(*quick) != testing::describeProjects(general.projects)) {
      std::abort();
    }
  }
  fake.storage.values[PROJECTS_KEY] = text;
  store.initProjects();
  const CircuitState& state = store.getState();
  if (state.projects->empty() || !state.activeProjectId || !state.activeCircuitId) std::abort();
  // The first save writes over the stored list (a list read whole is not written at start-up).
  if (!store.saveActiveCircuit()) std::abort();
  // The text the program could not read is never lost: the whole text is kept aside, or (for
  // an array) the elements that could not be read are, each as stored.
  const std::string& aside = fake.storage.values[UNREADABLE_PROJECTS_KEY];
  if (text.empty() || aside == text) return 0;
  ReadResult<Json> whole = parseJson(text);
  if (!whole || !whole.value->is_array()) std::abort();
  StoredProjects read = readStoredProjectsThroughJson(text);
  // Every element was read (an empty list among them): nothing to keep.
  if (!read.unreadable) {
    if (fake.storage.values.contains(UNREADABLE_PROJECTS_KEY) && !aside.empty()) std::abort();
    return 0;
  }
  ReadResult<Json> kept = parseJson(aside);
  if (!kept || !kept.value->is_array()) std::abort();
  if (kept.value->empty()) std::abort();
  for (const Json& element : *kept.value) {
    if (std::find(whole.value->begin(), whole.value->end(), element) == whole.value->end()) {
      std::abort();
    }
  }
  return 0;
}
