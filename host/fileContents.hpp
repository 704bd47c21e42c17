// How chosen files become text or data URLs, and how a suggested file name is made safe.
#pragma once

#include <string>

namespace sparkbench {

// UTF-8 text of a file: a leading byte-order mark is dropped and invalid bytes become U+FFFD,
// so the views never see broken text.
std::string textFromBytes(const std::string& bytes);

// "data:<media type>;base64,<bytes>"; the media type is guessed from the name and the bytes.
std::string dataUrlFromBytes(const std::string& fileName, const std::string& bytes);

// A suggested name may not choose a folder: path separators become "_", and a name that is
// empty or only dots becomes "download".
std::string safeFileName(const std::string& suggested);

}  // namespace sparkbench
