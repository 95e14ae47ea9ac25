/*
 * Picks a table row by response length, which fixes how many taps are convolved directly and how
 * large FFT blocks may grow. It then lays out stages from the end of the head to the end of the
 * response.
 */
#include "nam/convolution/partition_plan.h"

#include <algorithm>
#include <array>
#include <limits>

namespace nam::convolution {

namespace {

constexpr std::array<PartitionTableRow, 7> kPartitionTable {{
    {1024, 128, 256},
    {2048, 128, 512},
    {4096, 128, 1024},
    {8192, 128, 2048},
    {48000, 64, 4096},
    {240000, 64, 8192},
    {std::numeric_limits<std::int32_t>::max(), 64, 8192},
}};

// The first stage starts right after the head with the head's block size; keeping it short
// bounds the work done in one go when its block completes.
constexpr int kFirstStageMaxPartitions = 3;
constexpr int kGrowingStageMaxPartitions = 2;

}  // namespace

const PartitionTableRow& partition_table_row(std::int64_t length)
{
    // Rows ascend by max_length, so the first match is the smallest row covering the length; the
    // last row's int32 maximum covers any int length.
    for (const PartitionTableRow& row : kPartitionTable)
        if (row.max_length >= length)
            return row;
    return kPartitionTable.back();
}

int PartitionPlan::largest_block() const
{
    int largest = 0;
    for (const PartitionStage& stage : stages)
        largest = std::max(largest, stage.block_size);
    return largest;
}

PartitionPlan make_partition_plan(int length)
{
    const PartitionTableRow& row = partition_table_row(length);
    PartitionPlan plan;
    // A length of 0 gives a head of 0 and no stages.
    plan.head_length = std::min(row.head_taps, length);

    std::int64_t offset = plan.head_length;
    int block_size = plan.head_length;
    bool first = true;
    // E.g. length 1000 uses the first row: head 128, then a first stage at 128 of 3 blocks of 128
    // (capped from 7), then 2 blocks of 256 at 512, reaching 1024 and ending the loop.
    while (offset < length) {
        // The last partition may reach past length; the convolver pads its missing taps with
        // zeros.
        std::int64_t partitions = (length - offset + block_size - 1) / block_size;
        if (first)
            partitions = std::min<std::int64_t>(partitions, kFirstStageMaxPartitions);
        else if (block_size < row.largest_block)
            partitions = std::min<std::int64_t>(partitions, kGrowingStageMaxPartitions);
        plan.stages.push_back({static_cast<int>(offset), block_size, static_cast<int>(partitions)});
        offset += partitions * block_size;
        block_size = std::min(2 * block_size, row.largest_block);
        first = false;
    }
    return plan;
}

}  // namespace nam::convolution
