#pragma once
// What a .nam file says about the model it holds (name, gear, tone type, sample rate,
// loudness, who modelled it), as text for the model selector's tooltip.
// describeModel: any thread. ModelMetadataReader: created, used and destroyed on the message
// thread; it reads and parses files on a thread of its own, so a large file never holds up
// the window, and reports back on the message thread.
#include <atomic>
#include <functional>
#include <memory>

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

// One line per item the model file states, empty when it states none of them.
juce::String describeModel(const juce::var& modelFile);

class ModelMetadataReader {
public:
    ModelMetadataReader() = default;
    // A read still running reports nothing.
    ~ModelMetadataReader();
    ModelMetadataReader(const ModelMetadataReader&) = delete;
    ModelMetadataReader& operator=(const ModelMetadataReader&) = delete;

    // Reads file in the background and calls onDescribed with its description; a newer read
    // supersedes an older one, which then reports nothing.
    void read(const juce::File& file, std::function<void(const juce::String&)> onDescribed);

private:
    // Shared with the jobs, so a job finishing after the reader is gone reports nothing.
    std::shared_ptr<std::atomic<int>> latestRead = std::make_shared<std::atomic<int>>(0);
    // Last, so that it stops before the rest goes away.
    juce::ThreadPool thread {1};
};
