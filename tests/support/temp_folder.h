#pragma once

// Scratch folders and small file helpers shared by the tests.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zorella::test_support {

// The names in `folder`, hidden ones included, sorted. Throws
// std::filesystem::filesystem_error when the folder cannot be listed.
std::vector<std::string> Entries(const std::filesystem::path& folder);

// The whole file as bytes; empty when it cannot be read.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);

// The whole file as a string; empty when it cannot be read.
std::string Slurp(const std::filesystem::path& path);

// Replaces the file's content with `text` (creating the file).
void WriteText(const std::filesystem::path& path, const std::string& text);

// A new empty folder in the system's temporary folder, named `prefix`
// followed by six random characters; throws std::system_error when none can
// be made. The destructor gives the owner every right on the folder back (a
// test may have locked it) and removes it with everything in it, ignoring
// failures.
class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "zorella-test-");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // path() as text.
  std::string str() const { return path_.string(); }
  // path() joined with `relative` ("a/b" names a file in a subfolder).
  std::string file(const std::string& relative) const { return (path_ / relative).string(); }
  // The names in path(), sorted.
  std::vector<std::string> Entries() const { return test_support::Entries(path_); }

  // Makes the folder `relative` below path(), with its parents.
  void MakeFolder(const std::string& relative) const;
  // Makes (or replaces) the file `relative` below path() holding `bytes`;
  // its folder must exist.
  void MakeFile(const std::string& relative, const std::string& bytes = "x") const;

 private:
  std::filesystem::path path_;
};

}  // namespace zorella::test_support
