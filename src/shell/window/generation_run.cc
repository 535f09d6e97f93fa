#include "shell/window/generation_run.h"

namespace zorella {

GenerationRun::GenerationRun(RunView& view, RandomSource& random)
    : view_(view),
      random_(random),
      own_search_(std::make_unique<PosixFileSearch>()),
      own_outputs_(std::make_unique<SafeFileOutputs>()),
      search_(*own_search_),
      outputs_(*own_outputs_) {}

GenerationRun::GenerationRun(RunView& view, RandomSource& random, const FileSearch& search,
                             RunOutputs& outputs)
    : view_(view), random_(random), search_(search), outputs_(outputs) {}

GenerationRun::~GenerationRun() = default;

void GenerationRun::Command1_Click() {}
void GenerationRun::Timer1_Timer() {}
void GenerationRun::ResetProgress() {}

std::unique_ptr<RunOutput> SafeFileOutputs::Create(const std::string&) { return nullptr; }

RunMessage OutputFailureMessage(const FileSinkStatus&, std::string_view) { return {}; }

}  // namespace zorella
