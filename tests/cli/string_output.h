#pragma once

// Standard output of an in-process zorella-gen run, kept as a string.

#include <string>
#include <string_view>

#include "cli/gen_run.h"

namespace zorella::gen_test {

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

}  // namespace zorella::gen_test
