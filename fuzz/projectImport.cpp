// Hostile text through the two readers of project data: the import of an export file and the
// loading of the stored project list at start-up. The first byte picks the reader.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/persistence.hpp"
#include "lib/circuit/projectListReader.hpp"
#include "lib/records/circuitJson.hpp"
#include "tests/support/fakePlatform.hpp"
#include "tests/support/projectRecordsText.hpp"

using namespace sparkbench;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  testing::FakePlatform fake;
  CircuitStore store(fake.platform());
  if (data[0] % 2 == 0) {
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
