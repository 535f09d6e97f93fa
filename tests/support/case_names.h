#pragma once

// Names for the cases of a parameterised table. Every table carries a
// `label` in each case; the test's name is made from it, so a case keeps its
// name when the table grows and can be picked with --gtest_filter or ctest -R.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zorella::test_support {

// `label` as a test name: letters and digits kept, every other run of
// characters one underscore ("size 9.99" gives "size_9_99").
inline std::string CaseName(std::string_view label) {
  std::string name;
  for (const char ch : label) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      name += static_cast<char>(c);
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

// The fourth argument of INSTANTIATE_TEST_SUITE_P for a table whose cases
// have a `label`.
template <class Case>
std::string LabelName(const ::testing::TestParamInfo<Case>& info) {
  return CaseName(info.param.label);
}

}  // namespace zorella::test_support
