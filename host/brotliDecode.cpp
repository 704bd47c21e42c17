#include "host/brotliDecode.hpp"

#include <brotli/decode.h>

#include <cstdint>
#include <memory>

namespace sparkbench {

std::optional<std::string> brotliDecode(std::string_view compressed) {
  // A Brotli stream does not record its decoded size, so decode in chunks until it ends.
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;

  std::string out;
  std::size_t availableIn = compressed.size();
  const auto* nextIn = reinterpret_cast<const std::uint8_t*>(compressed.data());
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    std::size_t availableOut = sizeof chunk;
    std::uint8_t* nextOut = chunk;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        state.get(), &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
    out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - availableOut);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean the resource is not what was stored.
        if (availableIn != 0) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // the stream was cut short
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
    return std::nullopt;
  }
}

}  // namespace sparkbench
