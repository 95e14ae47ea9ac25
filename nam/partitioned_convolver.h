#pragma once
// Zero-latency convolution of one signal with one impulse response: the first taps (the head) are
// convolved directly, the rest by stages of FFT blocks that double in size along the response
// (see PartitionPlan). A later stage's spectral work is spread evenly over the samples after its
// block completes, and the stages' blocks complete on staggered samples, so no single sample
// carries a whole large transform's worth of multiply-adds.
//
// Construction plans the partitions, makes every FFT plan and allocates every buffer; it may
// allocate and lock, so it belongs off the audio thread. process(), processAdding() and reset()
// allocate nothing, take no lock and may run on the audio thread. One thread at a time.
#include <cstdint>
#include <span>
#include <vector>

#include "nam/partition_plan.h"
#include "nam/real_fft.h"
#include "nam/wide_kernels.h"

namespace nam::linear {

class PartitionedConvolver {
public:
    // maxBlockSize is the largest `frames` expected per call; larger calls still work (they are
    // split internally) but cost more per call. wideKernels picks the AVX-512 spectral
    // multiply-add (the processor must have it).
    PartitionedConvolver(std::span<const float> impulseResponse, int maxBlockSize,
                         bool wideKernels = wide_kernels::in_use());

    // output[t] = sum over j of impulseResponse[j] * input[t - j], with input before the first
    // call (or before reset()) taken as silence. input and output must not overlap.
    void process(const float* input, float* output, int frames);
    // Same convolution, added to what output already holds.
    void processAdding(const float* input, float* output, int frames);
    // Forgets all input history, as if newly built.
    void reset();

    const PartitionPlan& plan() const { return partitionPlan; }
    int length() const { return responseLength; }

private:
    struct Stage {
        Stage(const PartitionStage& planned, bool first)
            : offset(planned.offset),
              blockSize(planned.block_size),
              partitions(planned.partitions),
              bins(planned.block_size + 1),
              isFirst(first),
              fft(2 * planned.block_size)
        { }

        int offset;
        int blockSize;
        int partitions;
        int bins;
        bool isFirst;
        RealFft fft;
        std::vector<float> responseReal, responseImaginary;  // partitions x bins
        std::vector<float> block;  // 2 * blockSize, second half stays 0
        int fill = 0;
        std::vector<float> delayReal, delayImaginary;  // partitions x bins, a ring of spectra
        int delayWrite = 0;
        int newest = 0;
        std::vector<float> accumulatorReal, accumulatorImaginary;
        std::vector<float> result;
        std::int64_t workDone = 0;
        std::int64_t slicesLeft = 0;
        std::int64_t blockStart = 0;
        bool pending = false;
    };

    void run(const float* input, float* output, int frames, bool accumulate);
    void runSegment(const float* input, const float* history, float* output, int frames, bool accumulate);
    void advanceWork(Stage& stage, std::int64_t slices);
    void finishBlock(Stage& stage);
    void completeBlock(Stage& stage, std::int64_t lastSampleIndex);

    int responseLength;
    PartitionPlan partitionPlan;
    int chunkCapacity;
    // accumulator += signal * response over a run of bins; the AVX-512 version when the processor has it.
    void (*multiplyAdd)(float*, float*, const float*, const float*, const float*, const float*, int);
    std::vector<float> reversedHead;
    std::vector<float> inputHistory;  // head_length - 1 past samples, then the current chunk
    std::vector<Stage> stages;
    std::vector<float> outputRing;
    std::int64_t sampleCounter = 0;
};

}  // namespace nam::linear
