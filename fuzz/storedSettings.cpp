// Hostile text as the stored settings value, read at every start: it must never stop the
// program, is never written over by reading, and what the program writes back reads again to
// the very same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lib/circuit/circuitStore.hpp"
#include "tests/support/fakePlatform.hpp"

using namespace sparkbench;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  testing::FakePlatform fake;
  fake.storage.values[SETTINGS_KEY] = text;
  CircuitStore store(fake.platform());
  store.initSettings();
  if (fake.storage.values.at(SETTINGS_KEY) != text || !fake.storage.writes.empty()) std::abort();
  if (fake.themes.applied.size() != 1) std::abort();

  store.updateSettings({});
  const std::string written = fake.storage.values.at(SETTINGS_KEY);
  if (parseSettings(written) != store.getState().settings) std::abort();
  if (serializeSettings(parseSettings(written)) != written) std::abort();
  return 0;
}
