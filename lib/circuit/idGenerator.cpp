/*
 * Makes ids as text from 16 random bytes, with a time-based form for when no random bytes can be
 * read. generateId asks readSystemRandom, which tries the getrandom call first and the random
 * device file second.
 */
#include "lib/circuit/idGenerator.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>

namespace sparkbench {
namespace {

// Fills the buffer from the kernel's random source; false when it is unavailable.
bool readSystemRandom(std::uint8_t* data, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    // The call may give fewer bytes than asked for, so the loop continues after those already
    // filled. An interrupted call is repeated.
    ssize_t got = getrandom(data + filled, size - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    filled += static_cast<std::size_t>(got);
  }
  if (filled == size) return true;
  std::FILE* file = std::fopen("/dev/urandom", "rb");
  if (!file) return false;
  // Reads the whole buffer again from its start, replacing any part filled above.
  bool ok = std::fread(data, 1, size, file) == size;
  std::fclose(file);
  return ok;
}

}  // namespace

std::string generateFallbackId() {
  // Not for secrets: the fallback only has to keep ids of one session apart.
  static std::mt19937_64 engine{
      std::random_device{}() ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
  auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  static constexpr char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string id = "id-" + std::to_string(millis) + "-";
  // Both bounds are included, matching the 36 digits.
  std::uniform_int_distribution<int> digit(0, 35);
  for (int i = 0; i < 9; ++i) id += DIGITS[digit(engine)];
  return id;
}

std::string generateId() {
  std::array<std::uint8_t, 16> bytes{};
  if (!readSystemRandom(bytes.data(), bytes.size())) return generateFallbackId();
  // Keeps the low four bits: 0xab becomes 0x4b.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  static constexpr char HEX[] = "0123456789abcdef";
  std::string id;
  id.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens before these bytes give groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    id += HEX[bytes[i] >> 4];
    id += HEX[bytes[i] & 0x0f];
  }
  return id;
}

}  // namespace sparkbench
