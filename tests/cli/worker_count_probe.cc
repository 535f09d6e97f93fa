// Prints what zorella-gen takes for its default workers in this process:
// the usable cores and the default workers of the largest job, plain and
// compact, one "name value" line each.

#include <cstdio>

#include "cli/parallel_picture.h"
#include "generation/run_checks.h"
#include "platform/usable_cores.h"
#include "shared/limits.h"

int main() {
  using namespace zorella;
  const int cores = UsableCores();
  const RunSettings largest = MakeRunSettings(kMaxPictureCount, kMaxPictureSize);
  std::printf("cores %d\nworkers %d\ncompact_workers %d\n", cores, DefaultWorkers(largest, cores),
              DefaultWorkers(largest, cores, PictureForm::kCompact));
  return 0;
}
