#pragma once

// Whether the tests judge how long things take. A build with sanitizers
// (ZORELLA_SANITIZE) runs its programs several times slower, so there the
// tests that measure time run every behaviour they drive and judge no time;
// the plain build judges it (CMake option ZORELLA_JUDGE_TIME).

namespace zorella::test_support {

inline constexpr bool kTimeJudged = ZORELLA_JUDGE_TIME != 0;

}  // namespace zorella::test_support
