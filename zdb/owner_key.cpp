/*
 * XORs a transfer with a stream made from the owner key, each byte's mask resting on its file
 * offset alone, so a transfer can start or be split anywhere.
 */
#include "zdb/owner_key.h"

namespace zdb {

OwnerKey OwnerKey::fromText(const std::string& text) {
  OwnerKey k;
  std::uint32_t h = 2166136261u;  // FNV-1a over the text, stretched to 64 bytes
  for (std::size_t i = 0; i < kOwnerBlock; ++i) {
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    h = (h ^ static_cast<std::uint32_t>(i)) * 16777619u;
    k.key[i] = static_cast<std::uint8_t>(h >> 24);
  }
  return k;
}

void OwnerKey::apply(std::uint64_t offset, std::uint8_t* bytes, std::size_t count) const {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t at = offset + i;
    // Offset 130 is in block 2 at key byte 2, so its mask is key[2] + 2; the block number wraps at
    // 256.
    const auto block = static_cast<std::uint8_t>(at / kOwnerBlock);
    bytes[i] ^= static_cast<std::uint8_t>(key[at % kOwnerBlock] + block);
  }
}

}  // namespace zdb
