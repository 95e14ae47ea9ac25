#pragma once
// Models built while one of these lives get the baseline (AVX2) kernels when
// asked, so a benchmark measures both paths in the same run.
#include "nam/kernels/wide_kernels.h"

namespace vantrel::bench {

class KernelChoice {
public:
    explicit KernelChoice(bool baseline) { nam::wide_kernels::allow(!baseline); }
    ~KernelChoice() { nam::wide_kernels::allow(true); }
    KernelChoice(const KernelChoice&) = delete;
    KernelChoice& operator=(const KernelChoice&) = delete;
};

}  // namespace vantrel::bench
