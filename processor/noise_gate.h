#pragma once
// Two-stage noise gate: the trigger watches the signal going into the amp model and
// computes a per-sample gain reduction in dB; the gain stage applies it to the model's
// output. Audio thread only; buffers are resized only when the channel or frame count
// changes, so once prepareBuffers() has run for the most channels and frames a block will
// have, processing neither allocates nor frees, and nothing throws.
#include <unordered_set>
#include <vector>

namespace nam_dsp {

// Per-channel output arrays shared by both stages.
class ProcessorBase {
public:
    virtual ~ProcessorBase() = default;
    virtual void prepareBuffers(int numChannels, int numFrames);

protected:
    float** refreshOutputPointers();
    int preparedChannels() const { return static_cast<int>(outputs.size()); }
    int preparedFrames() const { return outputs.empty() ? 0 : static_cast<int>(outputs[0].size()); }

    std::vector<std::vector<float>> outputs;
    std::vector<float*> outputPointers;
};

class Gain;

class Trigger : public ProcessorBase {
public:
    void prepareBuffers(int numChannels, int numFrames) override;

    // Passes the input through unchanged and hands the block's gain reduction to every
    // registered gain stage.
    float** process(const float* const* inputs, int numChannels, int numFrames) noexcept;

    // Registered once on the message thread before processing starts.
    void addGainListener(Gain* gain) { listeners.insert(gain); }

    void setTime(double seconds) { time = seconds; }
    void setThreshold(double decibels) { threshold = decibels; }
    void setRatio(double value) { ratio = value; }
    void setOpenTime(double seconds) { openTime = seconds; }
    void setHoldTime(double seconds) { holdTime = seconds; }
    void setCloseTime(double seconds) { closeTime = seconds; }
    void setSampleRate(double hertz) { sampleRate = hertz; }

    // Deepest reduction the current threshold and ratio allow, in dB (≤ 0).
    double maxGainReduction() const;
    const std::vector<std::vector<double>>& gainReduction() const { return reduction; }

private:
    enum class State { moving, holding };

    double time = 0.05;
    double threshold = -60.0;
    double ratio = 1.5;
    double openTime = 0.002;
    double holdTime = 0.05;
    double closeTime = 0.05;
    double sampleRate = 0.0;

    std::vector<State> state;
    std::vector<double> level;
    std::vector<std::vector<double>> reduction;
    std::vector<double> lastReduction;
    std::vector<double> timeHeld;
    // The channels were just reset closed: the first block starts them from the closed level
    // of its own parameters, which may have been set after the reset.
    bool closedLevelPending = false;
    std::unordered_set<Gain*> listeners;
};

class Gain : public ProcessorBase {
public:
    // The block must have the shape of the last reduction received (its trigger's last block).
    // A block of another shape is passed through unchanged: there is no reduction for it.
    float** process(const float* const* inputs, int numChannels, int numFrames) noexcept;

    // Copies into the existing rows: no allocation once the shape is stable.
    void setGainReduction(const std::vector<std::vector<double>>& reductionDb) { reduction = reductionDb; }

private:
    std::vector<std::vector<double>> reduction;
};

}  // namespace nam_dsp
