#pragma once

// The display server as --size screen reads it: a fixed answer.

#include <utility>

#include "display/monitors.h"

namespace zorella::test_support {

class FixedDisplay final : public DisplayServer {
 public:
  explicit FixedDisplay(MonitorsOrProblem answer) : answer_(std::move(answer)) {}
  MonitorsOrProblem Monitors() override {
    ++asked_;
    return answer_;
  }
  int asked() const { return asked_; }

 private:
  MonitorsOrProblem answer_;
  int asked_ = 0;
};

}  // namespace zorella::test_support
