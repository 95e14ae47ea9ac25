#pragma once
// Command line of vantrel-render: the files and the settings to render with.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct RenderOptions {
    std::string modelFile;
    std::string irFile;  // empty: no cabinet
    std::string inputFile;
    std::string outputFile;
    // Parameter values; unset ones keep the processor's defaults.
    std::optional<float> inputDb, outputDb, thresholdDb, bassDb, middleDb, trebleDb;
    std::optional<bool> gate, eq, irActive;
    std::optional<double> sampleRate;  // processing rate; default: the input file's
    // How the model's metadata is used; off unless given, whatever the program's settings say.
    bool matchRate = false;
    bool normalize = false;
    std::optional<double> calibrateDbu;  // the interface's level for 0 dBFS: calibrate the input
    int blockSize = 256;
};

// A command line that cannot be rendered; the message says what is wrong.
struct UsageError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// arguments excludes the program name. Throws UsageError.
RenderOptions parseRenderArguments(const std::vector<std::string>& arguments);

const char* renderUsage();
