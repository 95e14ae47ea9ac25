/*
 * Convolves a signal with a fixed impulse response without added latency. The first head_length
 * taps are applied per sample as a dot product. Each stage collects input blocks, transforms them
 * with a real FFT of twice the block size and multiplies them against its partitions' precomputed
 * spectra. The inverse transform is added into a ring of future output samples. Outside the first
 * stage, this multiply-add work is spread one slice per sample over the next block. run splits
 * input into chunks the history can hold, and chunks into segments at each stage's block and work
 * boundaries.
 */
#include "nam/convolution/partitioned_convolver.h"

#include <Eigen/Core>

#include "nam/convolution/spectral_multiply_add_avx512.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace nam::convolution {

namespace {

// Later stages start half a block in, so stages of different sizes never complete together.
int initial_fill(int block_size, bool is_first)
{
    return is_first ? 0 : block_size / 2;
}

// Block starts can be negative. After reset a later stage of B = 256 starts half full of silence,
// so its first block ends at sample 127 and starts at -128, which maps to 896 in a ring of 1024.
std::int64_t positive_modulo(std::int64_t value, std::int64_t modulus)
{
    const std::int64_t remainder = value % modulus;
    return remainder < 0 ? remainder + modulus : remainder;
}

void spectral_multiply_add(float* __restrict accumulator_real, float* __restrict accumulator_imaginary,
                           const float* __restrict signal_real, const float* __restrict signal_imaginary,
                           const float* __restrict response_real, const float* __restrict response_imaginary, int count)
{
    // Per bin, (a + ib)(c + id) adds ac - bd to the real part and ad + bc to the imaginary part;
    // __restrict requires that no two buffers overlap.
    for (int bin = 0; bin < count; ++bin) {
        accumulator_real[bin] +=
            signal_real[bin] * response_real[bin] - signal_imaginary[bin] * response_imaginary[bin];
        accumulator_imaginary[bin] +=
            signal_real[bin] * response_imaginary[bin] + signal_imaginary[bin] * response_real[bin];
    }
}

}  // namespace

PartitionedConvolver::PartitionedConvolver(std::span<const float> impulse_response, int max_block_size,
                                           bool use_wide_kernels)
    : response_length(static_cast<int>(impulse_response.size())),
      partitioning(make_partition_plan(static_cast<int>(impulse_response.size()))),
      chunk_capacity(std::max(1, max_block_size)),
      multiply_add(use_wide_kernels ? &spectral_multiply_add_avx512 : &spectral_multiply_add)
{
    // The plan and chunk_capacity are already set when this runs; a block size of 0 still gives
    // chunks of one sample.
    if (max_block_size < 0)
        throw std::invalid_argument("Convolution block size must be non-negative");
    const int head = partitioning.head_length;
    // The head is stored reversed, so a plain dot product with the oldest-to-newest history gives
    // the convolution sum.
    reversed_head.assign(impulse_response.begin(), impulse_response.begin() + head);
    std::reverse(reversed_head.begin(), reversed_head.end());
    // The history holds the head_length - 1 previous samples followed by up to one chunk of new
    // input.
    input_history.assign(static_cast<std::size_t>(std::max(0, head - 1) + chunk_capacity), 0.0f);

    std::vector<float> segment;
    for (std::size_t index = 0; index < partitioning.stages.size(); ++index) {
        const PartitionStage& planned = partitioning.stages[index];
        const int block_size = planned.block_size;
        // A real FFT of 2 * block_size samples has block_size + 1 bins.
        const int bins = block_size + 1;
        Stage stage(planned, index == 0);
        const std::size_t spectra = static_cast<std::size_t>(planned.partitions) * bins;
        stage.response_real.assign(spectra, 0.0f);
        stage.response_imaginary.assign(spectra, 0.0f);
        segment.assign(static_cast<std::size_t>(2 * block_size), 0.0f);
        for (int partition = 0; partition < planned.partitions; ++partition) {
            std::fill(segment.begin(), segment.end(), 0.0f);
            // Each partition is zero-padded to twice its size; the last one stops at
            // response_length, so its missing taps stay zero.
            const std::int64_t first = planned.offset + static_cast<std::int64_t>(partition) * block_size;
            const std::int64_t last = std::min<std::int64_t>(first + block_size, response_length);
            std::copy(impulse_response.begin() + first, impulse_response.begin() + last, segment.begin());
            stage.fft.forward(segment.data(), stage.response_real.data() + partition * bins,
                              stage.response_imaginary.data() + partition * bins);
        }
        // The second half of this buffer is never written, so every forward transform sees B input
        // samples followed by B zeros.
        stage.block.assign(static_cast<std::size_t>(2 * block_size), 0.0f);
        // The delay line keeps the spectra of the most recent input blocks, one slot per response
        // partition.
        stage.delay_real.assign(spectra, 0.0f);
        stage.delay_imaginary.assign(spectra, 0.0f);
        stage.accumulator_real.assign(static_cast<std::size_t>(bins), 0.0f);
        stage.accumulator_imaginary.assign(static_cast<std::size_t>(bins), 0.0f);
        stage.result.assign(static_cast<std::size_t>(2 * block_size), 0.0f);
        // A round trip of silence, so the first real block runs on warm tables and code.
        stage.fft.inverse(stage.accumulator_real.data(), stage.accumulator_imaginary.data(), stage.result.data());
        stages.push_back(std::move(stage));
    }
    // The ring is indexed by absolute output sample modulo its size, which is four times the
    // largest of the head, the largest block and 1.
    output_ring.assign(static_cast<std::size_t>(4 * std::max({head, partitioning.largest_block(), 1})), 0.0f);
    reset();
}

// Clears all history and pending work and returns each stage to its initial fill, so the next
// sample follows silence.
void PartitionedConvolver::reset() noexcept
{
    std::fill(input_history.begin(), input_history.end(), 0.0f);
    std::fill(output_ring.begin(), output_ring.end(), 0.0f);
    sample_counter = 0;
    for (Stage& stage : stages) {
        std::fill(stage.block.begin(), stage.block.end(), 0.0f);
        std::fill(stage.delay_real.begin(), stage.delay_real.end(), 0.0f);
        std::fill(stage.delay_imaginary.begin(), stage.delay_imaginary.end(), 0.0f);
        std::fill(stage.accumulator_real.begin(), stage.accumulator_real.end(), 0.0f);
        std::fill(stage.accumulator_imaginary.begin(), stage.accumulator_imaginary.end(), 0.0f);
        stage.fill = initial_fill(stage.block_size, stage.is_first);
        stage.delay_write = 0;
        stage.newest = 0;
        stage.work_done = 0;
        stage.slices_left = 0;
        stage.block_start = 0;
        stage.pending = false;
    }
}

void PartitionedConvolver::process(const float* input, float* output, int frames) noexcept
{
    run(input, output, frames, false);
}

void PartitionedConvolver::process_adding(const float* input, float* output, int frames) noexcept
{
    run(input, output, frames, true);
}

void PartitionedConvolver::run(const float* input, float* output, int frames, bool accumulate)
{
    const int past_samples = std::max(0, partitioning.head_length - 1);
    float* history = input_history.data();
    while (frames > 0) {
        // A chunk is at most chunk_capacity samples because that is all the history has room for
        // after the past samples.
        const int chunk = std::min(frames, chunk_capacity);
        std::memcpy(history + past_samples, input, static_cast<std::size_t>(chunk) * sizeof(float));
        // Split the chunk where a stage's block completes or its spread work ends, so that every
        // segment in between can be handled with whole-segment loops.
        int done = 0;
        while (done < chunk) {
            int segment = chunk - done;
            for (const Stage& stage : stages) {
                // A segment never crosses a block boundary, so each block completes exactly at a
                // segment's end and the copy into the block never overflows it.
                segment = std::min(segment, stage.block_size - stage.fill);
                if (stage.pending)
                    segment = static_cast<int>(std::min<std::int64_t>(segment, stage.slices_left));
            }
            run_segment(input + done, history + done, output + done, segment, accumulate);
            done += segment;
        }
        // Moves the last head_length - 1 input samples to the front for the next chunk.
        std::memmove(history, history + chunk, static_cast<std::size_t>(past_samples) * sizeof(float));
        input += chunk;
        output += chunk;
        frames -= chunk;
    }
}

void PartitionedConvolver::run_segment(const float* input, const float* history, float* output, int frames,
                                       bool accumulate)
{
    // Spread work first: a stage finishing here writes only to ring cells after this segment.
    for (Stage& stage : stages)
        if (stage.pending)
            advance_work(stage, frames);

    const int head = partitioning.head_length;
    const float* reversed = reversed_head.data();
    const std::int64_t ring_size = static_cast<std::int64_t>(output_ring.size());
    // sample_counter is the absolute index of this segment's first sample.
    std::int64_t ring_index = positive_modulo(sample_counter, ring_size);
    for (int t = 0; t < frames; ++t) {
        // history[t + head - 1] is the current sample; the head is stored reversed.
        const float head_sum = head == 0 ? 0.0f
                                         : Eigen::Map<const Eigen::VectorXf>(reversed, head)
                                               .dot(Eigen::Map<const Eigen::VectorXf>(history + t, head));
        const float from_ring = output_ring[static_cast<std::size_t>(ring_index)];
        // Each ring cell is read once and then cleared, so it can collect contributions for the
        // sample ring_size later.
        output_ring[static_cast<std::size_t>(ring_index)] = 0.0f;
        const float value = from_ring + head_sum;
        // process_adding adds to what output already holds; process overwrites it.
        output[t] = accumulate ? output[t] + value : value;
        if (++ring_index == ring_size)
            ring_index = 0;
    }

    const std::int64_t last_sample_index = sample_counter + frames - 1;
    for (Stage& stage : stages) {
        // Every stage receives the same input, and a stage whose block fills at this segment's end
        // is completed with the segment's last sample index.
        std::memcpy(stage.block.data() + stage.fill, input, static_cast<std::size_t>(frames) * sizeof(float));
        stage.fill += frames;
        if (stage.fill == stage.block_size)
            complete_block(stage, last_sample_index);
    }
    sample_counter += frames;
}

void PartitionedConvolver::complete_block(Stage& stage, std::int64_t last_sample_index)
{
    const int bins = stage.bins;
    // The newest block's spectrum overwrites the oldest slot in the delay line.
    stage.fft.forward(stage.block.data(), stage.delay_real.data() + stage.delay_write * bins,
                      stage.delay_imaginary.data() + stage.delay_write * bins);
    stage.newest = stage.delay_write;
    stage.delay_write = (stage.delay_write + 1) % stage.partitions;
    std::fill(stage.accumulator_real.begin(), stage.accumulator_real.end(), 0.0f);
    std::fill(stage.accumulator_imaginary.begin(), stage.accumulator_imaginary.end(), 0.0f);
    stage.work_done = 0;
    // block_start is the absolute index of the block's first sample; finish_block places the
    // result from block_start + offset onward.
    stage.block_start = last_sample_index - (stage.block_size - 1);
    // The first stage does all its work in one slice; later stages get one slice per input sample
    // over the next block_size samples.
    stage.slices_left = stage.is_first ? 1 : stage.block_size;
    stage.pending = true;
    // Only the first half is cleared; the second half is still zero padding.
    std::fill(stage.block.begin(), stage.block.begin() + stage.block_size, 0.0f);
    stage.fill = 0;
    // The first stage's blocks are short: its whole block is due right away.
    if (stage.is_first)
        advance_work(stage, 1);
}

void PartitionedConvolver::advance_work(Stage& stage, std::int64_t slices)
{
    // Each slice takes ceil(remaining / slices_left) multiply-adds: with remaining = q * s + r,
    // the first r slices take q + 1 and the rest q, so k slices take k * q + min(k, r).
    const int bins = stage.bins;
    // E.g. 257 bins and 2 partitions make 514 multiply-adds. Over 256 slices the quotient is 2 and
    // the extra 2, so the first slice covers bins 0 to 2 and the next 3 to 5.
    const std::int64_t total = static_cast<std::int64_t>(bins) * stage.partitions;
    const std::int64_t remaining = total - stage.work_done;
    const std::int64_t quotient = remaining / stage.slices_left;
    const std::int64_t extra = remaining % stage.slices_left;
    // Asking for more slices than remain is clamped, so the work still ends exactly at total.
    slices = std::min(slices, stage.slices_left);
    const std::int64_t end = stage.work_done + slices * quotient + std::min(slices, extra);

    float* accumulator_real = stage.accumulator_real.data();
    float* accumulator_imaginary = stage.accumulator_imaginary.data();
    std::int64_t index = stage.work_done;
    while (index < end) {
        // Work is a flat index over partition-major bins; a range that crosses a partition
        // boundary is handled in pieces.
        const int partition = static_cast<int>(index / bins);
        const int first_bin = static_cast<int>(index % bins);
        const int last_bin = static_cast<int>(std::min<std::int64_t>(bins, first_bin + (end - index)));
        // Partition p is paired with the input block p blocks older than the newest one.
        const int slot = (stage.newest - partition + stage.partitions) % stage.partitions;
        const float* signal_real = stage.delay_real.data() + slot * bins + first_bin;
        const float* signal_imaginary = stage.delay_imaginary.data() + slot * bins + first_bin;
        const float* response_real = stage.response_real.data() + partition * bins + first_bin;
        const float* response_imaginary = stage.response_imaginary.data() + partition * bins + first_bin;
        multiply_add(accumulator_real + first_bin, accumulator_imaginary + first_bin, signal_real, signal_imaginary,
                     response_real, response_imaginary, last_bin - first_bin);
        index += last_bin - first_bin;
    }
    stage.work_done = end;
    stage.slices_left -= slices;
    // The inverse transform runs on the slice that completes the sum.
    if (stage.slices_left == 0)
        finish_block(stage);
}

void PartitionedConvolver::finish_block(Stage& stage)
{
    stage.fft.inverse(stage.accumulator_real.data(), stage.accumulator_imaginary.data(), stage.result.data());
    const float scale = 1.0f / static_cast<float>(2 * stage.block_size);
    const std::int64_t ring_size = static_cast<std::int64_t>(output_ring.size());
    // The last sample of a linear convolution of two blocks of B is always zero: 2B - 1 values.
    const int count = 2 * stage.block_size - 1;
    // Result sample k belongs to absolute output sample block_start + offset + k; the loop wraps
    // at the end of the ring.
    std::int64_t position = positive_modulo(stage.block_start + stage.offset, ring_size);
    const float* result = stage.result.data();
    int written = 0;
    while (written < count) {
        const int run = static_cast<int>(std::min<std::int64_t>(count - written, ring_size - position));
        float* ring = output_ring.data() + position;
        for (int n = 0; n < run; ++n)
            ring[n] += result[written + n] * scale;
        written += run;
        position = 0;
    }
    stage.pending = false;
}

}  // namespace nam::convolution
