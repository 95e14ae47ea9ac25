// The fused layer's kernels for AVX-512: whole 16-float registers where the
// rows fill them, and the 32 registers for longer blocks of frames.
#include "nam/wavenet/fused_layer_kernels.h"
#include "nam/wide_kernels.h"

namespace nam::wavenet::fused_kernels {

Kernels avx512_kernels(int padded_rows, InlineActivation activation) {
    using wide_kernels::Avx512;
    switch (padded_rows) {
    case 4: return detail::make_kernels<Avx512, FloatX4, 4, 16>(activation);
    case 8: return detail::make_kernels<Avx512, FloatX8, 8, 16>(activation);
    case 16: return detail::make_kernels<Avx512, FloatX16, 16, 16>(activation);
    case 24: return detail::make_kernels<Avx512, FloatX8, 24, 8>(activation);
    case 32: return detail::make_kernels<Avx512, FloatX16, 32, 12>(activation);
    default: return {};
    }
}

}  // namespace nam::wavenet::fused_kernels
