// The board's answers compressed once, when they are made: httplib would
// otherwise compress each answer again for every browser that asks.
#pragma once

#include <string>
#include <string_view>

namespace vk::board {

// `bytes` as a gzip stream (zlib, best compression).
std::string gzip(std::string_view bytes);

// Whether an Accept-Encoding header takes `coding` ("gzip"): named as a
// coding of its own, not with q=0 (or "*" not refused).
bool acceptsCoding(std::string_view acceptEncoding, std::string_view coding);

}  // namespace vk::board
