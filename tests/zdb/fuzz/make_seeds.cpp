// Writes the fuzzers' seed corpus into a folder: valid files made by the
// engine itself (an empty file, a small and a large names file with memos,
// each of the five data files) and structured damage of each: cut short,
// a moved root, a broken region table, and per page a wrong stored length,
// record count and level and a flipped byte; the reserved header byte varied
// to reach the other declarations and the read-only opens.
//   make_seeds DAMAGED_FILE_DIR [DEFINITION_DIR PAGE_FRAME_DIR]
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/file_list.h"
#include "zdb/definition_stream.h"
#include "zdb/engine_error.h"
#include "zdb/statements.h"
#include "zdb/table_schema.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

void fillRow(data::DataFile& file, int n, std::size_t memoLength) {
  data::clearRecord(file);
  data::clearMemos(file);
  for (const zdb::FieldDescriptor& field : file.fields) {
    std::uint8_t* at = file.record.data() + field.offset;
    if (field.type == zdb::kLong) {
      const std::int32_t value = 70000 + n * 7;
      std::memcpy(at, &value, 4);
    } else if (field.type == zdb::kString) {
      const std::string text = "N" + std::to_string(n * 37 % 1000) + "abc";
      std::memcpy(at, text.data(), std::min<std::size_t>(field.size, text.size()));
    }
  }
  for (zdb::MemoDeclaration& memo : file.memos) {
    for (std::size_t i = 0; i < std::min(memoLength, memo.buffer.size()); ++i) memo.buffer[i] = 'a' + (i + n) % 26;
  }
}

bool check(const char* what) {
  if (zdb::lastErrorCode() == 0) return true;
  std::fprintf(stderr, "make_seeds: %s failed with %d\n", what, zdb::lastErrorCode());
  return false;
}

// Creates the file of `file` in the working directory with `rows` rows and returns its bytes.
Bytes makeFile(data::DataFile& file, int rows, std::size_t memoLength) {
  std::error_code ignored;
  fs::remove(file.fileName, ignored);
  statements::Create(file);
  if (!check("Create")) return {};
  statements::Open(file, 0x42);
  if (!check("Open")) return {};
  for (int n = 0; n < rows; ++n) {
    fillRow(file, n, memoLength * (n % 3));
    statements::Add(file);
    if (!check("Add")) break;
  }
  statements::Close(file);
  std::ifstream in(file.fileName, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void save(const fs::path& dir, const std::string& name, const Bytes& bytes) {
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::uint32_t u32(const Bytes& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void setU32(Bytes& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// The placed pages of a file: offset and size of every frame, from the regions.
std::vector<std::pair<std::size_t, std::size_t>> framesOf(const Bytes& file) {
  std::vector<std::pair<std::size_t, std::size_t>> frames;
  if (file.size() < 512) return frames;
  for (std::uint32_t k = 1; k < 60; ++k) {
    const std::uint32_t start = u32(file, 32 + 4 * k), end = u32(file, 272 + 4 * k);
    for (std::uint32_t p = start; p < end && p + k <= end; p += k) {
      const std::size_t at = 512 + std::size_t(p) * 256;
      if (at + k * 256 <= file.size()) frames.push_back({at, k * 256});
    }
  }
  return frames;
}

void damage(const fs::path& dir, const std::string& name, const Bytes& file, const fs::path& pageDir) {
  save(dir, name, file);
  if (file.size() < 512) return;
  save(dir, name + ".header-only", Bytes(file.begin(), file.begin() + 512));
  save(dir, name + ".half", Bytes(file.begin(), file.begin() + file.size() / 2));
  save(dir, name + ".short-header", Bytes(file.begin(), file.begin() + 300));
  Bytes b = file;
  setU32(b, 28, u32(file, 28) + 1);
  save(dir, name + ".root-moved", b);
  b = file;
  setU32(b, 28, 0);
  save(dir, name + ".root-zero", b);
  b = file;
  setU32(b, 272 + 4, u32(file, 32 + 4 * 2) + 3);
  save(dir, name + ".regions-overlap", b);
  b = file;
  setU32(b, 6, 512);
  setU32(b, 10, static_cast<std::uint32_t>(file.size()));
  save(dir, name + ".pending", b);
  int index = 0;
  for (const auto& [at, length] : framesOf(file)) {
    const std::string page = name + ".page" + std::to_string(index++);
    if (!pageDir.empty()) save(pageDir, page, Bytes(file.begin() + at, file.begin() + at + length));
    if (index > 6) continue;  // a few pages of each file are enough
    b = file;
    b[at + 4] ^= 0x10;
    save(dir, page + ".stored-length", b);
    b = file;
    b[at + 10] += 1;
    save(dir, page + ".record-count", b);
    b = file;
    b[at + 12] ^= 1;
    save(dir, page + ".level", b);
    b = file;
    b[at + 13 + (length - 13) / 3] ^= 0x5A;
    save(dir, page + ".flipped", b);
  }
  // The reserved header byte chooses the harness's declaration and open mode.
  for (std::uint8_t selector : {1, 2, 3, 4, 8, 16}) {
    b = file;
    b[18] = selector;
    save(dir, name + ".selector" + std::to_string(selector), b);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: make_seeds DAMAGED_FILE_DIR [DEFINITION_DIR PAGE_FRAME_DIR]\n");
    return 2;
  }
  const fs::path dir = fs::absolute(argv[1]);
  const fs::path definitionDir = argc == 4 ? fs::absolute(argv[2]) : fs::path();
  const fs::path pageDir = argc == 4 ? fs::absolute(argv[3]) : fs::path();
  for (const fs::path& d : {dir, definitionDir, pageDir}) {
    if (!d.empty()) fs::create_directories(d);
  }
  const fs::path work = fs::temp_directory_path() / ("zdbseeds-" + std::to_string(::getpid()));
  fs::create_directories(work);
  fs::current_path(work);

  save(dir, "empty", {});
  damage(dir, "names-small", makeFile(data::zorb, 3, 40), pageDir);
  damage(dir, "names-many", makeFile(data::zorb, 300, 700), pageDir);
  for (std::size_t i = 0; i < data::kDataFiles.size(); ++i) {
    data::DataFile& file = *data::kDataFiles[i];
    Bytes bytes = makeFile(file, 25, 120);
    if (bytes.size() > 18) bytes[18] = static_cast<std::uint8_t>(i);
    damage(dir, file.label, bytes, pageDir);
  }
  if (!definitionDir.empty()) {
    // The definition streams are the data of each file's definition blocks.
    for (data::DataFile* file : data::kDataFiles) {
      zdb::TableSchema schema;
      if (zdb::buildTableSchema(*file, schema) != 0) continue;
      save(definitionDir, file->label, zdb::writeDefinitionStream(zdb::definitionOf(schema)));
    }
  }
  fs::current_path(dir);
  fs::remove_all(work);
  return 0;
}
