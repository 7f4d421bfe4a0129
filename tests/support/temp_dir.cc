/*
 * Makes a uniquely named folder, fills it with fixture files and deletes the tree when the object
 * goes; free functions read files and folders back for the checks. Paths inside it come from
 * file(), which write uses, and writeSparse starts from write. Failing to make the folder or a
 * sparse file throws, while the reading helpers answer with something empty.
 */
#include "support/temp_dir.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace lxtest {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp replaces the six X's in place, so the name needs a
  // writable buffer.
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/lxtest-XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // With an error code passed, a failed removal is ignored instead of throwing out of the
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  std::string full = file(name);
  std::filesystem::create_directories(std::filesystem::path(full).parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return full;
}

std::string TempDir::writeSparse(const std::string& name, int64_t size,
                                 const std::vector<std::pair<int64_t, std::string>>& pieces) const {
  // write has made the subfolders and an empty file, so the open below needs no O_CREAT.
  const std::string full = write(name, "");
  const int fd = ::open(full.c_str(), O_WRONLY);
  if (fd < 0) throw std::runtime_error("open failed");
  // Setting the length first makes the gaps read as zeros. After a failure the remaining pieces
  // are skipped, but the descriptor is still closed before the throw.
  bool ok = ::ftruncate(fd, size) == 0;
  for (const auto& [at, bytes] : pieces)
    ok = ok && ::pwrite(fd, bytes.data(), bytes.size(), at) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  if (!ok) throw std::runtime_error("writing the sparse file failed");
  return full;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  // "a\n\nb\n" gives "a", "" and "b": blank lines stay, and the final line feed adds no extra one.
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::string dataPath(const std::string& name) {
  const char* root = std::getenv("LEXCORE_TEST_DATA");
#ifdef LEXCORE_TEST_DATA_DIR
  // The folder built in is a fallback; the environment variable wins.
  if (root == nullptr) root = LEXCORE_TEST_DATA_DIR;
#endif
  return std::string(root ? root : "tests/data") + "/" + name;
}

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name[0] != '.') out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace lxtest
