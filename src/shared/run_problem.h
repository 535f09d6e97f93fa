#pragma once

#include <string>

namespace zorella {

// Why a run of the start button did not write its picture, as a value. The
// core only says what happened; the window turns it into its box
// (run_messages.h's MessageFor).
enum class RunProblemKind {
  // The input, checked in this order.
  kTooManyPictures,  // count above kMaxPictureCount
  kTooFewPictures,   // count below kMinPictureCount (or no number)
  kTooLarge,         // size above kMaxPictureSize
  kTooSmall,         // size below kMinPictureSize (or no number)
  // The target.
  kExistingFile,  // an entry is at the target path; it was left alone
  // An interrupted run.
  kStopped,  // by the user
  kClosed,   // by the window's closing
  // The file.
  kCannotCreate,  // the file could not be made
  kCannotWrite,   // a write failed
  kDiskFull,      // the medium ran out of space
  kCannotSave,    // the finished file could not be given its name or closed
};

struct RunProblem {
  RunProblemKind kind = RunProblemKind::kStopped;
  std::string path;      // the target: kExistingFile and the file problems
  std::string detail;    // the file problems: what the system said, in English
  int system_error = 0;  // the file problems: the system's error number (errno), 0 if none

  friend bool operator==(const RunProblem&, const RunProblem&) = default;
};

}  // namespace zorella
