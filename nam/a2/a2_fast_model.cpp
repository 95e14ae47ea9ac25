/*
 * Runs the A2 WaveNet for three or eight channels. The constructor reads the flat weight list in
 * file order, SetMaxBufferSize sizes the block scratch and the history rings, and process pushes
 * each block through the 23 layers and the 16-tap head. Each layer and the head keep a
 * power-of-two ring of past frames with a mirrored tail, so every tap reads its delayed frames as
 * one contiguous window. Interleaved Frame vectors feed generic vector code; with eight channels
 * and wide kernels in use, planar rows go to the AVX-512 loops instead. prewarm settles the rings
 * once, and later calls restore them from per-history snapshots.
 */
#include "nam/a2/a2_fast_model.h"

#include <bit>
#include <cassert>
#include <cstring>
#include <stdexcept>
#include <string>

#include "nam/a2/a2_layer_avx512.h"
#include "nam/kernels/wide_kernels.h"

namespace nam::wavenet {
namespace {

// Same 0.01 negative slope that is_a2_shape requires of every layer's activation.
constexpr float kLeakySlope = 0.01f;

// Hands out the weights one float at a time, so the constructor's loop order is the file order and
// reordering any loop there shifts every later weight.
class WeightReader {
public:
    explicit WeightReader(const std::vector<float>& w)
        : weights(w)
    { }
    float next()
    {
        if (position >= weights.size())
            throw std::runtime_error("A2FastModel: weight stream exhausted");
        return weights[position++];
    }
    // Runs after the last read, so a list with extra floats is rejected as well as a short one.
    void expect_end() const
    {
        if (position != weights.size())
            throw std::runtime_error("A2FastModel: weight stream has " + std::to_string(weights.size() - position) +
                                     " trailing bytes");
    }

private:
    const std::vector<float>& weights;
    std::size_t position = 0;
};

// Rounding up to a power of two lets positions wrap with a mask: a 512-frame buffer plus a
// lookback of 1195 (dilation 239, kernel 6) needs 1707 and gets a 2048-frame ring.
int64_t ring_size(int64_t needed)
{
    return static_cast<int64_t>(std::bit_ceil(static_cast<uint64_t>(needed)));
}

}  // namespace

// The ring holds a whole block plus the lookback, so the oldest frame a tap reads is not
// overwritten by the block being written. write_pos starts at lookback, so the first block's taps
// read the zeroed frames before it as silence.
template <int C> void A2FastModel<C>::History::resize(int max_frames)
{
    const int64_t ring = ring_size(static_cast<int64_t>(max_frames) + lookback);
    frames.assign(static_cast<std::size_t>(ring + max_frames), Frame {});
    mask = ring - 1;
    write_pos = lookback;
}

template <int C> int64_t A2FastModel<C>::History::write(const Frame* block, int num_frames, int max_frames)
{
    const int64_t start = write_pos;
    const int64_t ring = mask + 1;
    for (int t = 0; t < num_frames; ++t) {
        const int64_t column = (start + t) & mask;
        frames[column] = block[t];
        // Copying the first max_frames columns after the ring lets a window starting near the
        // ring's end read a whole block without wrapping.
        if (column < max_frames)
            frames[ring + column] = block[t];
    }
    write_pos = (start + num_frames) & mask;
    return start;
}

// Fills the ring and its mirror with the captured frame, as if that frame had repeated forever,
// and restarts writing at lookback.
template <int C> void A2FastModel<C>::History::fill_from_snapshot()
{
    for (auto& frame : frames)
        frame = snapshot;
    write_pos = lookback;
}

// Sized like History, per channel row: with a 2048-frame ring and 512-frame blocks each row is
// 2560 floats.
template <int C> void A2FastModel<C>::PlanarHistory::resize(int max_frames)
{
    const int64_t ring = ring_size(static_cast<int64_t>(max_frames) + lookback);
    stride = static_cast<long>(ring + max_frames);
    values.assign(static_cast<std::size_t>(C * stride), 0.0f);
    mask = ring - 1;
    write_pos = lookback;
}

template <int C>
int64_t A2FastModel<C>::PlanarHistory::write(const float* block, long block_stride, int num_frames, int max_frames)
{
    const int64_t start = write_pos;
    const int64_t ring = mask + 1;
    // Example: ring 2048, start 2000, 100 frames: 48 frames go to columns 2000..2047 and the other
    // 52 wrap to columns 0..51.
    const int64_t before_end = std::min<int64_t>(num_frames, ring - start);
    const int64_t wrapped = num_frames - before_end;
    for (int c = 0; c < C; ++c) {
        float* row = values.data() + c * stride;
        const float* source = block + c * block_stride;
        std::memcpy(row + start, source, sizeof(float) * before_end);
        std::memcpy(row, source + before_end, sizeof(float) * wrapped);
        // Frames written to the first max_frames columns are mirrored after the ring.
        if (start < max_frames)
            std::memcpy(row + ring + start, row + start,
                        sizeof(float) * (std::min<int64_t>(start + before_end, max_frames) - start));
        // With num_frames at most max_frames, wrapped frames always land inside the mirrored
        // columns, so all of them are copied.
        std::memcpy(row + ring, row, sizeof(float) * wrapped);
    }
    write_pos = (start + num_frames) & mask;
    return start;
}

template <int C> void A2FastModel<C>::PlanarHistory::take_snapshot()
{
    for (int c = 0; c < C; ++c)
        snapshot[c] = values[c * stride + ((write_pos - 1) & mask)];
}

template <int C> void A2FastModel<C>::PlanarHistory::fill_from_snapshot()
{
    for (int c = 0; c < C; ++c)
        std::fill(values.begin() + c * stride, values.begin() + (c + 1) * stride, snapshot[c]);
    write_pos = lookback;
}

// Per layer the file holds conv weights (output channel outermost, then input channel, then tap),
// conv bias, mixin, 1x1 weights (output outer, input inner) and out bias; the head weights follow
// with channel outer, tap inner. Lanes past C stay zero.
template <int C>
A2FastModel<C>::A2FastModel(const std::vector<float>& weights, double expected_sample_rate)
    : DSP(1, 1, expected_sample_rate)
{
    WeightReader reader(weights);
    // Fixed here; SetMaxBufferSize, process and prewarm all branch on it.
    wide_layers = C == 8 && wide_kernels::in_use();
    for (int i = 0; i < C; ++i)
        rechannel[i] = reader.next();
    layers.resize(kLayerCount);
    // For this layout the total is 16 + 3 × 5 × (1+3+7+17+41+101+239) + 14 × (1+13) = 6347
    // samples.
    prewarm_samples = kHeadTaps;
    for (int l = 0; l < kLayerCount; ++l) {
        Layer& layer = layers[l];
        layer.kernel_size = kA2KernelSizes[l];
        layer.dilation = kA2Dilations[l];
        layer.history.lookback = layer.dilation * (layer.kernel_size - 1);
        layer.planar_history.lookback = layer.history.lookback;
        prewarm_samples += layer.history.lookback;
        const int k = layer.kernel_size;
        layer.conv_weights.assign(static_cast<std::size_t>(k) * C, Frame {});
        for (int j = 0; j < C; ++j)
            for (int i = 0; i < C; ++i)
                for (int tap = 0; tap < k; ++tap)
                    layer.conv_weights[tap * C + i][j] = reader.next();
        for (int j = 0; j < C; ++j)
            layer.conv_bias[j] = reader.next();
        for (int j = 0; j < C; ++j)
            layer.mixin[j] = reader.next();
        for (int j = 0; j < C; ++j)
            for (int i = 0; i < C; ++i)
                layer.out_weights[i][j] = reader.next();
        for (int j = 0; j < C; ++j)
            layer.out_bias[j] = reader.next();
    }
    for (int i = 0; i < C; ++i)
        for (int tap = 0; tap < kHeadTaps; ++tap)
            head_weights[tap][i] = reader.next();
    head_bias = reader.next();
    head_scale = reader.next();
    reader.expect_end();
    head_history.lookback = kHeadTaps - 1;
    planar_head_history.lookback = kHeadTaps - 1;
}

template <int C> int A2FastModel<C>::PrewarmSamples()
{
    return prewarm_samples;
}

// Must run before process, which asserts that each block fits the sizes set here.
template <int C> void A2FastModel<C>::SetMaxBufferSize(int maxBufferSize)
{
    DSP::SetMaxBufferSize(maxBufferSize);
    const auto n = static_cast<std::size_t>(maxBufferSize);
    layer_input.assign(n, Frame {});
    head_sum.assign(n, Frame {});
    activated.assign(n, Frame {});
    // Only the histories of the path in use take memory.
    if (wide_layers) {
        planar_input.assign(static_cast<std::size_t>(C) * n, 0.0f);
        planar_head_sum.assign(static_cast<std::size_t>(C) * n, 0.0f);
        for (auto& layer : layers)
            layer.planar_history.resize(maxBufferSize);
        planar_head_history.resize(maxBufferSize);
        return;
    }
    for (auto& layer : layers)
        layer.history.resize(maxBufferSize);
    head_history.resize(maxBufferSize);
}

// One block of frames through one layer, kept in registers from the
// convolution to the residual update:
//   Z(t) = LeakyReLU(bias + mixin x(t) + sum over taps of W_j X(t - dilation (K - 1 - j)))
//   head(t) += Z(t);  X(t) += out_weights Z(t) + out_bias
// The delayed X come from the layer's history, so X may be updated in place.
template <int C>
template <int K, int Block>
inline void A2FastModel<C>::layer_block(const Layer& layer, const Frame* const* taps, const float* x, int t)
{
    // For C = 3 the fourth lane of every weight and bias is zero, so the padded lanes of acc, Z
    // and X stay zero and the loops over i never read them.
    Frame acc[Block];
    for (int b = 0; b < Block; ++b)
        acc[b] = layer.conv_bias + layer.mixin * x[t + b];
    for (int j = 0; j < K; ++j) {
        const Frame* src = taps[j] + t;
        for (int i = 0; i < C; ++i) {
            const Frame w = layer.conv_weights[j * C + i];
            for (int b = 0; b < Block; ++b)
                acc[b] += w * src[b][i];
        }
    }
    Frame* z = activated.data() + t;
    Frame* h = head_sum.data() + t;
    Frame* next = layer_input.data() + t;
    for (int b = 0; b < Block; ++b) {
        // The vector comparison picks per lane, so each channel gets its own LeakyReLU branch.
        z[b] = acc[b] > 0 ? acc[b] : acc[b] * kLeakySlope;
        h[b] += z[b];
        // acc is reused for the residual only once z holds every channel, because each output
        // channel's update needs all of them.
        acc[b] = next[b] + layer.out_bias;
    }
    for (int i = 0; i < C; ++i) {
        const Frame w = layer.out_weights[i];
        for (int b = 0; b < Block; ++b)
            acc[b] += w * z[b][i];
    }
    for (int b = 0; b < Block; ++b)
        next[b] = acc[b];
}

template <int C> template <int K> void A2FastModel<C>::run_layer_taps(Layer& layer, const float* x, int num_frames)
{
    // The block enters the history before any tap reads, so layer_block can overwrite layer_input
    // in place: the lag-zero tap (j = K - 1) reads the history's copy of X(t).
    const int64_t start = layer.history.write(layer_input.data(), num_frames, max_buffer_size);
    const Frame* taps[K];
    for (int j = 0; j < K; ++j)
        taps[j] = layer.history.window(start, layer.dilation * (K - 1 - j));
    // Whole blocks of frames share each weight load; one to seven frames go one by one.
    constexpr int kBlock = 8;
    int t = 0;
    // For example, 13 frames run one block of 8 and then 5 single frames.
    for (; t + kBlock <= num_frames; t += kBlock)
        layer_block<K, kBlock>(layer, taps, x, t);
    for (; t < num_frames; ++t)
        layer_block<K, 1>(layer, taps, x, t);
}

template <int C> void A2FastModel<C>::process_wide(const float* x, float* y, int num_frames)
{
    const long rows = max_buffer_size;
    float* input = planar_input.data();
    float* head = planar_head_sum.data();
    for (int c = 0; c < C; ++c)
        for (int t = 0; t < num_frames; ++t) {
            input[c * rows + t] = rechannel[c] * x[t];
            head[c * rows + t] = 0.0f;
        }
    // For C = 8 a Frame is exactly eight floats, so contiguous Frames read as the flat layouts
    // A2WideLayerWeights declares; this path only runs for C = 8.
    const auto floats = [](const auto& values) { return reinterpret_cast<const float*>(&values); };
    const float* taps[kHeadTaps];  // at least the layout's longest kernel
    for (auto& layer : layers) {
        PlanarHistory& history = layer.planar_history;
        const int64_t start = history.write(input, rows, num_frames, max_buffer_size);
        const int k = layer.kernel_size;
        for (int j = 0; j < k; ++j)
            taps[j] = history.window(start, layer.dilation * (k - 1 - j));
        const A2WideLayerWeights weights {floats(layer.conv_weights.front()), floats(layer.out_weights.front()),
                                          floats(layer.conv_bias), floats(layer.mixin), floats(layer.out_bias)};
        a2_layer_avx512(weights, k, taps, history.stride, x, {head, rows}, {input, rows}, num_frames);
    }
    // Tap j lags 15 - j frames, so tap 15 is the current head sum and tap 0 the one 15 frames
    // back.
    const int64_t start = planar_head_history.write(head, rows, num_frames, max_buffer_size);
    for (int j = 0; j < kHeadTaps; ++j)
        taps[j] = planar_head_history.window(start, kHeadTaps - 1 - j);
    a2_head_avx512(floats(head_weights.front()), head_bias, head_scale, taps, planar_head_history.stride, y,
                   num_frames);
}

template <int C> void A2FastModel<C>::run_layer(Layer& layer, const float* x, int num_frames)
{
    // The layout's kernel sizes are fixed at construction: 6 and 15 only.
    assert(layer.kernel_size == 6 || layer.kernel_size == 15);
    if (layer.kernel_size == 6)
        run_layer_taps<6>(layer, x, num_frames);
    else
        run_layer_taps<15>(layer, x, num_frames);
}

template <int C> void A2FastModel<C>::process(const float* const* input, float* const* output, int num_frames) noexcept
{
    assert(num_frames <= max_buffer_size);
    const float* x = input[0];
    if (wide_layers) {
        process_wide(x, output[0], num_frames);
        return;
    }
    for (int t = 0; t < num_frames; ++t) {
        // Each sample times rechannel gives the first layer's C channels; head sums restart at
        // zero every block.
        layer_input[t] = rechannel * x[t];
        head_sum[t] = Frame {};
    }
    for (auto& layer : layers)
        run_layer(layer, x, num_frames);

    const int64_t start = head_history.write(head_sum.data(), num_frames, max_buffer_size);
    // One window per tap: a single window of T + 15 frames could run past the mirror.
    const Frame* taps[kHeadTaps];
    for (int j = 0; j < kHeadTaps; ++j)
        taps[j] = head_history.window(start, kHeadTaps - 1 - j);
    float* y = output[0];
    for (int t = 0; t < num_frames; ++t) {
        Frame acc {};
        for (int j = 0; j < kHeadTaps; ++j)
            acc += head_weights[j] * taps[j][t];
        float sum = head_bias;
        for (int i = 0; i < C; ++i)
            sum += acc[i];
        y[t] = head_scale * sum;
    }
}

template <int C> template <typename Visit> void A2FastModel<C>::for_each_history(Visit&& visit)
{
    for (auto& layer : layers) {
        if (wide_layers)
            visit(layer.planar_history);
        else
            visit(layer.history);
    }
    if (wide_layers)
        visit(planar_head_history);
    else
        visit(head_history);
}

// The first call runs the base prewarm and records each history's newest frame; later calls skip
// it and fill every history with that frame. SetMaxBufferSize leaves snapshot_valid set, and the
// fill covers the whole resized buffer.
template <int C> void A2FastModel<C>::prewarm()
{
    if (snapshot_valid) {
        for_each_history([](auto& history) { history.fill_from_snapshot(); });
        return;
    }
    DSP::prewarm();
    for_each_history([](auto& history) { history.take_snapshot(); });
    snapshot_valid = true;
}

// Explicit instantiations for the header's extern templates; only these two widths are built.
template class A2FastModel<3>;
template class A2FastModel<8>;

}  // namespace nam::wavenet
