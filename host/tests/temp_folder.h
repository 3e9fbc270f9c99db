// A temporary folder for one test, removed with everything in it afterwards,
// and small helpers to put files into it and read them back.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>
#ifdef _WIN32
#include <random>
#endif

namespace dovrel::testing {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
#ifdef _WIN32
    // A new folder under a random name: creating it fails when it exists.
    std::random_device random;
    for (int attempt = 0; path_.empty(); ++attempt) {
      const fs::path candidate =
          fs::temp_directory_path() / ("dovrel-test-" + std::to_string(random()));
      if (fs::create_directory(candidate)) path_ = candidate;
      if (attempt > 100) throw std::runtime_error("no temporary folder");
    }
#else
    std::string pattern = (fs::temp_directory_path() / "dovrel-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
#endif
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }

  const fs::path& path() const { return path_; }
  fs::path operator/(const fs::path& relative) const { return path_ / relative; }

 private:
  fs::path path_;
};

// Writes the bytes to the file, creating its folders.
inline void put_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names in a folder, sorted, for comparing whole folder contents.
inline std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace dovrel::testing
