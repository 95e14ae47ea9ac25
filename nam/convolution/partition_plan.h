#pragma once
// The layout of a zero-latency partitioned convolution: a directly convolved head followed by
// stages of uniform FFT blocks whose size doubles along the impulse response.
#include <cstdint>
#include <vector>

namespace nam::convolution {

// One row of the length table: the first row whose max_length is >= the response length applies.
struct PartitionTableRow {
    std::int64_t max_length;
    int head_taps;
    int largest_block;
};

const PartitionTableRow& partition_table_row(std::int64_t length);

// Taps offset .. offset + partitions * block_size - 1, in partitions of block_size taps.
struct PartitionStage {
    int offset = 0;
    int block_size = 0;
    int partitions = 0;

    bool operator==(const PartitionStage&) const = default;
};

struct PartitionPlan {
    int head_length = 0;  // taps 0 .. head_length - 1 are convolved directly
    std::vector<PartitionStage> stages;  // in order of increasing offset
    int largest_block() const;  // 0 without stages
};

// Plan for a response of `length` taps (length >= 0).
PartitionPlan make_partition_plan(int length);

}  // namespace nam::convolution
