#include "platform/next_free_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/file_search_double.h"
#include "support/temp_folder.h"

namespace zorella {
namespace {

namespace fs = std::filesystem;

enum class Kind { kFile, kFolder, kLink };

struct Entry {
  const char* name;
  Kind kind = Kind::kFile;
};

struct NamingCase {
  const char* label;
  std::vector<Entry> entries;
  int expected;
};

class NextFreeNameOnDisk : public ::testing::TestWithParam<NamingCase> {};

TEST_P(NextFreeNameOnDisk, ProposesLowestNumberWithoutAnyEntry) {
  test_support::TempFolder folder("naming-");
  for (const Entry& e : GetParam().entries) {
    fs::path p = folder.path() / e.name;
    switch (e.kind) {
      case Kind::kFile:
        std::ofstream(p) << "x";
        break;
      case Kind::kFolder:
        fs::create_directory(p);
        break;
      case Kind::kLink:
        fs::create_symlink(folder.path() / "nowhere", p);
        break;
    }
  }
  PosixFileSearch search;
  NameProposal proposal = NextFreeName(folder.path().string(), search);
  EXPECT_EQ(proposal.number, GetParam().expected);
  EXPECT_EQ(proposal.path,
            (folder.path() / ("Phone_" + std::to_string(GetParam().expected) + ".GIF")).string());
}

INSTANTIATE_TEST_SUITE_P(
    Folders, NextFreeNameOnDisk,
    ::testing::Values(NamingCase{"empty", {}, 1},
                      NamingCase{"one_and_two", {{"Phone_1.GIF"}, {"Phone_2.GIF"}}, 3},
                      NamingCase{"only_two", {{"Phone_2.GIF"}}, 1},
                      NamingCase{"one_and_three", {{"Phone_1.GIF"}, {"Phone_3.GIF"}}, 2},
                      NamingCase{"leading_zero", {{"Phone_01.GIF"}}, 1},
                      NamingCase{"no_extension", {{"Phone_1"}}, 1},
                      NamingCase{"other_case_on_case_sensitive_disk", {{"phone_1.gif"}}, 1},
                      NamingCase{"folder_takes_its_number", {{"Phone_1.GIF", Kind::kFolder}}, 2},
                      NamingCase{
                          "dangling_link_takes_its_number", {{"Phone_1.GIF", Kind::kLink}}, 2},
                      NamingCase{"dot_file_is_another_name", {{".Phone_1.GIF"}}, 1}),
    test_support::LabelName<NamingCase>);

using test_support::ScriptedFileSearch;

TEST(NextFreeName, TriesCandidatesOneByOneFromOne) {
  ScriptedFileSearch search;
  search.present = {"/p/Phone_1.GIF", "/p/Phone_2.GIF"};
  NameProposal proposal = NextFreeName("/p", search);
  EXPECT_EQ(proposal.number, 3);
  EXPECT_EQ(search.asked,
            (std::vector<std::string>{"/p/Phone_1.GIF", "/p/Phone_2.GIF", "/p/Phone_3.GIF"}));
}

// A folder run that lost a name at its final link goes on from the next
// number, not from 1 again.
TEST(NextFreeName, StartsFromTheNumberGiven) {
  ScriptedFileSearch search;
  search.present = {"/p/Phone_5.GIF", "/p/Phone_6.GIF"};
  NameProposal proposal = NextFreeName("/p", search, 5);
  EXPECT_EQ(proposal.number, 7);
  EXPECT_EQ(proposal.path, "/p/Phone_7.GIF");
  EXPECT_EQ(search.asked,
            (std::vector<std::string>{"/p/Phone_5.GIF", "/p/Phone_6.GIF", "/p/Phone_7.GIF"}));
  EXPECT_EQ(NextFreeName("/p", search, std::numeric_limits<int>::max()).number,
            std::numeric_limits<int>::max())
      << "the largest number ends the scan";
}

TEST(NextFreeName, FailingSearchEndsTheScan) {
  ScriptedFileSearch search;
  search.present = {"/p/Phone_1.GIF"};
  search.failing = {"/p/Phone_2.GIF"};
  EXPECT_EQ(NextFreeName("/p", search).number, 2);
}

TEST(JoinPath, DoesNotDoubleTheSeparator) {
  EXPECT_EQ(JoinPath("/", "Phone_1.GIF"), "/Phone_1.GIF");
  EXPECT_EQ(JoinPath("/home/u/", "a"), "/home/u/a");
  EXPECT_EQ(JoinPath("/home/u", "a"), "/home/u/a");
}

}  // namespace
}  // namespace zorella
