// zorbindex-sample DIR N [--seed S]: fills the five data files of folder DIR
// with a sample phone book of N contacts (and their appointments, relations,
// special days and a few bug reports), the same for the same seed.
#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/sample/sample_fill.h"

namespace {

constexpr unsigned long long kMostContacts = 10000000;

int usage() {
  std::cerr << "usage: zorbindex-sample DIR N [--seed S]   (N contacts, 0.." << kMostContacts << ")\n";
  return 2;
}

bool parseNumber(const char* text, unsigned long long limit, unsigned long long& value) {
  char* end = nullptr;
  if (text[0] < '0' || text[0] > '9') return false;
  value = std::strtoull(text, &end, 10);
  return *end == '\0' && value <= limit;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) return usage();
  unsigned long long contacts = 0;
  unsigned long long seed = 1;
  if (!parseNumber(argv[2], kMostContacts, contacts)) return usage();
  if (argc == 5 && (std::string(argv[3]) != "--seed" || !parseNumber(argv[4], ~0ull, seed))) return usage();

  const sample::FillResult result =
      sample::fillSampleFolder(argv[1], static_cast<std::uint32_t>(contacts), static_cast<std::uint64_t>(seed));
  (result.ok ? std::cout : std::cerr) << result.message << "\n";
  return result.ok ? 0 : 1;
}
