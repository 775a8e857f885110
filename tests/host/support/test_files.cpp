/*
 * Makes a uniquely named directory for a test and deletes its tree when the owner goes, and moves
 * whole files to and from strings in binary mode, so bytes pass unchanged.
 */
#include "support/test_files.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include <glib.h>

namespace mirl::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  g_autofree char* made = g_dir_make_tmp("mirl-test-XXXXXX", nullptr);
  if (!made) throw std::runtime_error("no temporary folder");
  path_ = fs::canonical(made);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor, which
  // would end the test program.
  fs::remove_all(path_, ec);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace mirl::test
