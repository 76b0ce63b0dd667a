// The owner key: a 64-byte key derived from a file's owner text. Transfers of
// such a file are enciphered in 64-byte blocks on write and deciphered on
// read. The transform (a keyed XOR stream that depends on the offset) is this
// engine's own; none of the application's files has an owner text.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zdb {

inline constexpr std::size_t kOwnerBlock = 64;

struct OwnerKey {
  std::array<std::uint8_t, kOwnerBlock> key{};

  static OwnerKey fromText(const std::string& text);
  // Enciphers or deciphers (the transform is its own inverse) `count` bytes
  // that start at file offset `offset`.
  void apply(std::uint64_t offset, std::uint8_t* bytes, std::size_t count) const;
};

}  // namespace zdb
