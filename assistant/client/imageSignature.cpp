#include "assistant/client/imageSignature.hpp"

#include <cstdint>

namespace sparkbench {

namespace {

bool startsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

std::uint32_t littleEndian32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

// Signature, then the IHDR chunk (length, type, 13 bytes of data, CRC), and at the end the
// IEND chunk (an empty length, its type and its CRC).
bool isPng(std::string_view bytes) {
  static constexpr std::string_view SIGNATURE("\x89PNG\r\n\x1a\n", 8);
  static constexpr std::size_t IHDR_END = 8 + 4 + 4 + 13 + 4;
  static constexpr std::size_t IEND_SIZE = 12;
  if (!startsWith(bytes, SIGNATURE) || bytes.size() < IHDR_END + IEND_SIZE) return false;
  return bytes.substr(12, 4) == "IHDR" &&
         bytes.substr(bytes.size() - IEND_SIZE, 8) == std::string_view("\0\0\0\0IEND", 8);
}

bool isJpeg(std::string_view bytes) {
  return bytes.size() >= 4 && startsWith(bytes, "\xFF\xD8\xFF");
}

// Header and logical screen descriptor.
bool isGif(std::string_view bytes) {
  return bytes.size() >= 13 && (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a"));
}

// A RIFF container of the WEBP form whose first chunk is one of the three WebP encodings.
bool isWebp(std::string_view bytes) {
  if (bytes.size() < 20 || !startsWith(bytes, "RIFF") || bytes.substr(8, 4) != "WEBP") {
    return false;
  }
  const std::string_view chunk = bytes.substr(12, 4);
  return chunk == "VP8 " || chunk == "VP8L" || chunk == "VP8X";
}

// The file header, then an information header of one of the sizes the format defines.
bool isBmp(std::string_view bytes) {
  if (bytes.size() < 26 || !startsWith(bytes, "BM")) return false;
  switch (littleEndian32(bytes, 14)) {
    case 12:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<std::string> imageMediaType(std::string_view bytes) {
  if (isPng(bytes)) return "image/png";
  if (isJpeg(bytes)) return "image/jpeg";
  if (isGif(bytes)) return "image/gif";
  if (isWebp(bytes)) return "image/webp";
  if (isBmp(bytes)) return "image/bmp";
  return std::nullopt;
}

}  // namespace sparkbench
