#pragma once
// Zero-latency convolution of one signal with one impulse response: the first taps (the head) are
// convolved directly, the rest by stages of FFT blocks that double in size along the response
// (see PartitionPlan). A later stage's spectral work is spread evenly over the samples after its
// block completes, and the stages' blocks complete on staggered samples, so no single sample
// carries a whole large transform's worth of multiply-adds.
//
// Construction plans the partitions, makes every FFT plan and allocates every buffer; it may
// allocate and lock, so it belongs off the audio thread. process(), process_adding() and reset()
// allocate nothing, take no lock and may run on the audio thread. One thread at a time.
#include <cstdint>
#include <span>
#include <vector>

#include "nam/convolution/partition_plan.h"
#include "nam/convolution/real_fft.h"
#include "nam/kernels/wide_kernels.h"

namespace nam::convolution {

class PartitionedConvolver {
public:
    // max_block_size is the largest `frames` expected per call; larger calls still work (they are
    // split internally) but cost more per call. use_wide_kernels picks the AVX-512 spectral
    // multiply-add (the processor must have it).
    PartitionedConvolver(std::span<const float> impulse_response, int max_block_size,
                         bool use_wide_kernels = wide_kernels::in_use());

    // output[t] = sum over j of impulse_response[j] * input[t - j], with input before the first
    // call (or before reset()) taken as silence. input and output must not overlap.
    void process(const float* input, float* output, int frames) noexcept;
    // Same convolution, added to what output already holds.
    void process_adding(const float* input, float* output, int frames) noexcept;
    // Forgets all input history, as if newly built.
    void reset() noexcept;

    const PartitionPlan& plan() const { return partitioning; }
    int length() const { return response_length; }

private:
    struct Stage {
        Stage(const PartitionStage& planned, bool first)
            : offset(planned.offset),
              block_size(planned.block_size),
              partitions(planned.partitions),
              bins(planned.block_size + 1),
              is_first(first),
              fft(2 * planned.block_size)
        { }

        int offset;
        int block_size;
        int partitions;
        int bins;
        bool is_first;
        RealFft fft;
        std::vector<float> response_real, response_imaginary;  // partitions x bins
        std::vector<float> block;  // 2 * block_size, second half stays 0
        int fill = 0;
        std::vector<float> delay_real, delay_imaginary;  // partitions x bins, a ring of spectra
        int delay_write = 0;
        int newest = 0;
        std::vector<float> accumulator_real, accumulator_imaginary;
        std::vector<float> result;
        std::int64_t work_done = 0;
        std::int64_t slices_left = 0;
        std::int64_t block_start = 0;
        bool pending = false;
    };

    void run(const float* input, float* output, int frames, bool accumulate);
    void run_segment(const float* input, const float* history, float* output, int frames, bool accumulate);
    void advance_work(Stage& stage, std::int64_t slices);
    void finish_block(Stage& stage);
    void complete_block(Stage& stage, std::int64_t last_sample_index);

    int response_length;
    PartitionPlan partitioning;
    int chunk_capacity;
    // accumulator += signal * response over a run of bins; the AVX-512 version when the processor has it.
    void (*multiply_add)(float*, float*, const float*, const float*, const float*, const float*, int);
    std::vector<float> reversed_head;
    std::vector<float> input_history;  // head_length - 1 past samples, then the current chunk
    std::vector<Stage> stages;
    std::vector<float> output_ring;
    std::int64_t sample_counter = 0;
};

}  // namespace nam::convolution
