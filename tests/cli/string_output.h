#pragma once

// The double of zorella-gen's standard output for runs in this process:
// everything written is kept as a string, and every write succeeds.

#include <string>
#include <string_view>

#include "cli/gen_run.h"

namespace zorella::test_support {

class StringOutput final : public TextOutput {
 public:
  int Write(std::string_view text) override {
    text_ += text;
    return 0;
  }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

}  // namespace zorella::test_support
