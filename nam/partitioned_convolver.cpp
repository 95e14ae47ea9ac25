/*
 * Convolves one input stream with a fixed impulse response at zero latency: the first taps (the
 * head) are summed directly, and the rest are handled by frequency-domain stages. The constructor
 * transforms each stage's response partitions once. run() cuts every call into chunks, and each
 * chunk into segments that end where some stage's block fills or its pending spectral work ends.
 * For each segment, runSegment() advances pending work, outputs head sums plus the stage results
 * held in outputRing, then feeds the stage blocks. A full block passes through completeBlock(),
 * then advanceWork() over later samples, then finishBlock(), which adds its result into the ring.
 */
#include "nam/partitioned_convolver.h"

#include <Eigen/Core>

#include "nam/spectral_multiply_add_avx512.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace nam::linear {

namespace {

// Later stages start half a block in, so stages of different sizes never complete together.
int initial_fill(int blockSize, bool isFirst)
{
    // A later stage's block begins half full of zeros, so its first completion comes blockSize / 2
    // samples in: with blockSize 8, the first block holds four zeros and then samples 0 to 3.
    return isFirst ? 0 : blockSize / 2;
}

// C++ % keeps the dividend's sign, so -3 % 8 is -3, and adding the modulus gives 5. This is needed
// because a stage's blockStart is negative for its half-filled first block.
std::int64_t positive_modulo(std::int64_t value, std::int64_t modulus)
{
    const std::int64_t remainder = value % modulus;
    return remainder < 0 ? remainder + modulus : remainder;
}

void spectral_multiply_add(float* __restrict accumulatorReal, float* __restrict accumulatorImaginary,
                           const float* __restrict signalReal, const float* __restrict signalImaginary,
                           const float* __restrict responseReal, const float* __restrict responseImaginary, int count)
{
    for (int bin = 0; bin < count; ++bin) {
        accumulatorReal[bin] += signalReal[bin] * responseReal[bin] - signalImaginary[bin] * responseImaginary[bin];
        accumulatorImaginary[bin] +=
            signalReal[bin] * responseImaginary[bin] + signalImaginary[bin] * responseReal[bin];
    }
}

}  // namespace

// chunkCapacity is at least 1, so a maxBlockSize of 0 still makes progress, one sample per chunk.
PartitionedConvolver::PartitionedConvolver(std::span<const float> impulseResponse, int maxBlockSize, bool wideKernels)
    : responseLength(static_cast<int>(impulseResponse.size())),
      partitionPlan(make_partition_plan(static_cast<int>(impulseResponse.size()))),
      chunkCapacity(std::max(1, maxBlockSize)),
      multiplyAdd(wideKernels ? &spectral_multiply_add_avx512 : &spectral_multiply_add)
{
    if (maxBlockSize < 0)
        throw std::invalid_argument("Convolution block size must be non-negative");
    // Storing the head reversed turns each output sample into a plain dot product with the input
    // window that ends at the current sample.
    const int head = partitionPlan.head_length;
    reversedHead.assign(impulseResponse.begin(), impulseResponse.begin() + head);
    std::reverse(reversedHead.begin(), reversedHead.end());
    // The buffer holds head - 1 past samples plus one chunk; with a head of 0 it holds only the
    // chunk.
    inputHistory.assign(static_cast<std::size_t>(std::max(0, head - 1) + chunkCapacity), 0.0f);

    std::vector<float> segment;
    for (std::size_t index = 0; index < partitionPlan.stages.size(); ++index) {
        const PartitionStage& planned = partitionPlan.stages[index];
        const int blockSize = planned.block_size;
        const int bins = blockSize + 1;
        Stage stage(planned, index == 0);
        const std::size_t spectra = static_cast<std::size_t>(planned.partitions) * bins;
        stage.responseReal.assign(spectra, 0.0f);
        stage.responseImaginary.assign(spectra, 0.0f);
        // Each partition is blockSize taps zero-padded to 2 * blockSize, so the circular product
        // of two padded blocks equals their linear convolution.
        segment.assign(static_cast<std::size_t>(2 * blockSize), 0.0f);
        for (int partition = 0; partition < planned.partitions; ++partition) {
            std::fill(segment.begin(), segment.end(), 0.0f);
            // Partition k covers taps from offset + k * blockSize up to the next boundary or the
            // end of the response, whichever comes first; for example, offset 64, blockSize 64 and
            // k 2 cover taps 192 to 255.
            const std::int64_t first = planned.offset + static_cast<std::int64_t>(partition) * blockSize;
            const std::int64_t last = std::min<std::int64_t>(first + blockSize, responseLength);
            std::copy(impulseResponse.begin() + first, impulseResponse.begin() + last, segment.begin());
            stage.fft.forward(segment.data(), stage.responseReal.data() + partition * bins,
                              stage.responseImaginary.data() + partition * bins);
        }
        stage.block.assign(static_cast<std::size_t>(2 * blockSize), 0.0f);
        stage.delayReal.assign(spectra, 0.0f);
        stage.delayImaginary.assign(spectra, 0.0f);
        stage.accumulatorReal.assign(static_cast<std::size_t>(bins), 0.0f);
        stage.accumulatorImaginary.assign(static_cast<std::size_t>(bins), 0.0f);
        stage.result.assign(static_cast<std::size_t>(2 * blockSize), 0.0f);
        // A round trip of silence, so the first real block runs on warm tables and code.
        stage.fft.inverse(stage.accumulatorReal.data(), stage.accumulatorImaginary.data(), stage.result.data());
        stages.push_back(std::move(stage));
    }
    // Each ring cell serves one sample per lap: it is read and cleared when that sample is output,
    // while finished stages add their results at later positions.
    outputRing.assign(static_cast<std::size_t>(4 * std::max({head, partitionPlan.largest_block(), 1})), 0.0f);
    reset();
}

void PartitionedConvolver::reset()
{
    std::fill(inputHistory.begin(), inputHistory.end(), 0.0f);
    std::fill(outputRing.begin(), outputRing.end(), 0.0f);
    sampleCounter = 0;
    for (Stage& stage : stages) {
        std::fill(stage.block.begin(), stage.block.end(), 0.0f);
        std::fill(stage.delayReal.begin(), stage.delayReal.end(), 0.0f);
        std::fill(stage.delayImaginary.begin(), stage.delayImaginary.end(), 0.0f);
        std::fill(stage.accumulatorReal.begin(), stage.accumulatorReal.end(), 0.0f);
        std::fill(stage.accumulatorImaginary.begin(), stage.accumulatorImaginary.end(), 0.0f);
        // Restores the half-block stagger, so a convolver that has been reset completes its blocks
        // on the same samples as a new one.
        stage.fill = initial_fill(stage.blockSize, stage.isFirst);
        stage.delayWrite = 0;
        stage.newest = 0;
        stage.workDone = 0;
        stage.slicesLeft = 0;
        stage.blockStart = 0;
        stage.pending = false;
    }
}

void PartitionedConvolver::process(const float* input, float* output, int frames)
{
    run(input, output, frames, false);
}

void PartitionedConvolver::processAdding(const float* input, float* output, int frames)
{
    run(input, output, frames, true);
}

void PartitionedConvolver::run(const float* input, float* output, int frames, bool accumulate)
{
    // The direct head needs the head_length - 1 samples before the current one; they sit at the
    // front of inputHistory.
    const int pastSamples = std::max(0, partitionPlan.head_length - 1);
    float* history = inputHistory.data();
    while (frames > 0) {
        const int chunk = std::min(frames, chunkCapacity);
        std::memcpy(history + pastSamples, input, static_cast<std::size_t>(chunk) * sizeof(float));
        // Split the chunk where a stage's block completes or its spread work ends, so that every
        // segment in between can be handled with whole-segment loops.
        int done = 0;
        // Every stage has fill < blockSize and every pending stage has slicesLeft of at least 1,
        // so each segment is at least 1 sample long and the loop always advances. For example,
        // chunk 64 with a stage at fill 100 of 128 gives a first segment of 28.
        while (done < chunk) {
            int segment = chunk - done;
            for (const Stage& stage : stages) {
                segment = std::min(segment, stage.blockSize - stage.fill);
                if (stage.pending)
                    segment = static_cast<int>(std::min<std::int64_t>(segment, stage.slicesLeft));
            }
            runSegment(input + done, history + done, output + done, segment, accumulate);
            done += segment;
        }
        // Keeps the last head_length - 1 samples as the past for the next chunk; memmove is used
        // because source and destination overlap when the chunk is shorter than that past.
        std::memmove(history, history + chunk, static_cast<std::size_t>(pastSamples) * sizeof(float));
        input += chunk;
        output += chunk;
        frames -= chunk;
    }
}

void PartitionedConvolver::runSegment(const float* input, const float* history, float* output, int frames,
                                      bool accumulate)
{
    // Spread work first: a stage finishing here writes only to ring cells after this segment.
    for (Stage& stage : stages)
        if (stage.pending)
            advanceWork(stage, frames);

    const int head = partitionPlan.head_length;
    const float* reversed = reversedHead.data();
    const std::int64_t ringSize = static_cast<std::int64_t>(outputRing.size());
    // sampleCounter is the absolute index of the segment's first sample, so this cell holds what
    // the stages have added for that sample.
    std::int64_t ringIndex = positive_modulo(sampleCounter, ringSize);
    for (int t = 0; t < frames; ++t) {
        // history[t + head - 1] is the current sample; the head is stored reversed.
        const float headSum = head == 0 ? 0.0f
                                        : Eigen::Map<const Eigen::VectorXf>(reversed, head)
                                              .dot(Eigen::Map<const Eigen::VectorXf>(history + t, head));
        const float fromRing = outputRing[static_cast<std::size_t>(ringIndex)];
        // The cell is cleared after reading so it starts empty for the sample one ring length
        // later.
        outputRing[static_cast<std::size_t>(ringIndex)] = 0.0f;
        const float value = fromRing + headSum;
        output[t] = accumulate ? output[t] + value : value;
        if (++ringIndex == ringSize)
            ringIndex = 0;
    }

    const std::int64_t lastSampleIndex = sampleCounter + frames - 1;
    for (Stage& stage : stages) {
        // This cannot overrun: run() ends every segment no later than the sample that fills the
        // block.
        std::memcpy(stage.block.data() + stage.fill, input, static_cast<std::size_t>(frames) * sizeof(float));
        stage.fill += frames;
        if (stage.fill == stage.blockSize)
            completeBlock(stage, lastSampleIndex);
    }
    sampleCounter += frames;
}

void PartitionedConvolver::completeBlock(Stage& stage, std::int64_t lastSampleIndex)
{
    const int bins = stage.bins;
    // The spectrum of the zero-padded block enters the delay ring at delayWrite, replacing the
    // spectrum from partitions blocks earlier.
    stage.fft.forward(stage.block.data(), stage.delayReal.data() + stage.delayWrite * bins,
                      stage.delayImaginary.data() + stage.delayWrite * bins);
    stage.newest = stage.delayWrite;
    stage.delayWrite = (stage.delayWrite + 1) % stage.partitions;
    std::fill(stage.accumulatorReal.begin(), stage.accumulatorReal.end(), 0.0f);
    std::fill(stage.accumulatorImaginary.begin(), stage.accumulatorImaginary.end(), 0.0f);
    stage.workDone = 0;
    // This is the absolute index of the block's first sample; a first half-filled block of size 8
    // completes at sample 3, so its blockStart is -4, covering the leading zeros.
    stage.blockStart = lastSampleIndex - (stage.blockSize - 1);
    // A later stage spreads its work over the next blockSize samples; the first stage does all of
    // it in one slice.
    stage.slicesLeft = stage.isFirst ? 1 : stage.blockSize;
    stage.pending = true;
    std::fill(stage.block.begin(), stage.block.begin() + stage.blockSize, 0.0f);
    stage.fill = 0;
    // The first stage's blocks are short: its whole block is due right away.
    if (stage.isFirst)
        advanceWork(stage, 1);
}

void PartitionedConvolver::advanceWork(Stage& stage, std::int64_t slices)
{
    // Each slice takes ceil(remaining / slicesLeft) multiply-adds: with remaining = q * s + r,
    // the first r slices take q + 1 and the rest q, so k slices take k * q + min(k, r).
    const int bins = stage.bins;
    const std::int64_t total = static_cast<std::int64_t>(bins) * stage.partitions;
    const std::int64_t remaining = total - stage.workDone;
    const std::int64_t quotient = remaining / stage.slicesLeft;
    const std::int64_t extra = remaining % stage.slicesLeft;
    slices = std::min(slices, stage.slicesLeft);
    // For example, bins 65 and partitions 2 give total 130; with workDone 0 and slicesLeft 64,
    // quotient is 2 and extra is 2, so ten slices reach 10 * 2 + 2 = 22. When slices equals
    // slicesLeft, end is exactly total.
    const std::int64_t end = stage.workDone + slices * quotient + std::min(slices, extra);

    float* accumulatorReal = stage.accumulatorReal.data();
    float* accumulatorImaginary = stage.accumulatorImaginary.data();
    std::int64_t index = stage.workDone;
    while (index < end) {
        const int partition = static_cast<int>(index / bins);
        const int firstBin = static_cast<int>(index % bins);
        // Each pass runs to the end of the current partition's bins or to end, whichever comes
        // first, so one call's work may span several partitions.
        const int lastBin = static_cast<int>(std::min<std::int64_t>(bins, firstBin + (end - index)));
        // Partition k of the response multiplies the spectrum of the block k blocks before the
        // newest: newest 0, partitions 3 and k 1 give slot 2.
        const int slot = (stage.newest - partition + stage.partitions) % stage.partitions;
        const float* signalReal = stage.delayReal.data() + slot * bins + firstBin;
        const float* signalImaginary = stage.delayImaginary.data() + slot * bins + firstBin;
        const float* responseReal = stage.responseReal.data() + partition * bins + firstBin;
        const float* responseImaginary = stage.responseImaginary.data() + partition * bins + firstBin;
        multiplyAdd(accumulatorReal + firstBin, accumulatorImaginary + firstBin, signalReal, signalImaginary,
                    responseReal, responseImaginary, lastBin - firstBin);
        index += lastBin - firstBin;
    }
    stage.workDone = end;
    stage.slicesLeft -= slices;
    if (stage.slicesLeft == 0)
        finishBlock(stage);
}

void PartitionedConvolver::finishBlock(Stage& stage)
{
    stage.fft.inverse(stage.accumulatorReal.data(), stage.accumulatorImaginary.data(), stage.result.data());
    const float scale = 1.0f / static_cast<float>(2 * stage.blockSize);
    const std::int64_t ringSize = static_cast<std::int64_t>(outputRing.size());
    // The last sample of a linear convolution of two blocks of B is always zero: 2B - 1 values.
    const int count = 2 * stage.blockSize - 1;
    // The block's output starts offset samples after its first input sample, because this stage
    // handles the taps from offset onward; blockStart can be negative, hence positive_modulo.
    std::int64_t position = positive_modulo(stage.blockStart + stage.offset, ringSize);
    const float* result = stage.result.data();
    int written = 0;
    while (written < count) {
        // Runs split at the ring's end and continue from cell 0: ring 512, position 500 and count
        // 127 give runs of 12 and then 115 values.
        const int run = static_cast<int>(std::min<std::int64_t>(count - written, ringSize - position));
        float* ring = outputRing.data() + position;
        for (int n = 0; n < run; ++n)
            ring[n] += result[written + n] * scale;
        written += run;
        position = 0;
    }
    stage.pending = false;
}

}  // namespace nam::linear
