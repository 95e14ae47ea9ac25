/*
 * Turns the command-line words of the render tool into a RenderOptions. The loop treats each word
 * starting with "--" as an option that consumes the next word as its value, and every other word
 * as a file. Number values go through parseNumber, with range checks on top. After the loop the
 * tool requires a model and exactly two files, taken in order as input and output. Every problem
 * is reported by throwing UsageError with a message for the user.
 */
#include "tools/render_options.h"

#include <charconv>
#include <cmath>

namespace {

double parseNumber(const std::string& option, const std::string& text)
{
    double value = 0.0;
    const char* end = text.data() + text.size();
    // from_chars accepts no leading '+' or whitespace. The stop != end test rejects trailing text
    // such as "3dB", and isfinite rejects the "inf" and "nan" that from_chars can parse.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value))
        throw UsageError(option + " needs a number, not \"" + text + "\"");
    return value;
}

float parseDecibels(const std::string& option, const std::string& text, float minimum, float maximum)
{
    const double value = parseNumber(option, text);
    // Both bounds are inclusive; the message prints them as whole numbers, such as -20.
    if (value < minimum || value > maximum)
        throw UsageError(option + " must lie between " + std::to_string(static_cast<int>(minimum)) + " and " +
                         std::to_string(static_cast<int>(maximum)) + " dB");
    return static_cast<float>(value);
}

bool parseSwitch(const std::string& option, const std::string& text)
{
    // Only the exact lowercase words are accepted.
    if (text == "on")
        return true;
    if (text == "off")
        return false;
    throw UsageError(option + " takes on or off, not \"" + text + "\"");
}

}  // namespace

const char* renderUsage()
{
    return "usage: vantrel-render --model M.nam [--ir CAB.wav] [--input dB] [--output dB] [--threshold dB]\n"
           "                      [--gate on|off] [--eq on|off] [--bass dB] [--middle dB] [--treble dB]\n"
           "                      [--ir-active on|off] [--rate R] [--block N]\n"
           "                      [--match-rate on|off] [--normalize on|off] [--calibrate DBU] IN.wav OUT.wav\n";
}

RenderOptions parseRenderArguments(const std::vector<std::string>& arguments)
{
    RenderOptions options;
    std::vector<std::string> files;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Any word shorter than two characters or not starting with "--" is a file, so "-" or "-x"
        // counts as a file name, while a bare "--" is taken as an option.
        if (argument.size() < 2 || argument.rfind("--", 0) != 0) {
            files.push_back(argument);
            continue;
        }
        if (i + 1 >= arguments.size())
            throw UsageError(argument + " needs a value");
        // The next word is always taken as the value, even if it starts with "--". So "--input
        // --output" fails as a bad number rather than as a missing value. A repeated option
        // overwrites the earlier one.
        const std::string& value = arguments[++i];
        if (argument == "--model")
            options.modelFile = value;
        else if (argument == "--ir")
            options.irFile = value;
        else if (argument == "--input")
            options.inputDb = parseDecibels(argument, value, -20.0f, 20.0f);
        else if (argument == "--output")
            options.outputDb = parseDecibels(argument, value, -20.0f, 20.0f);
        else if (argument == "--threshold")
            options.thresholdDb = parseDecibels(argument, value, -100.0f, 0.0f);
        else if (argument == "--bass")
            options.bassDb = parseDecibels(argument, value, -20.0f, 20.0f);
        else if (argument == "--middle")
            options.middleDb = parseDecibels(argument, value, -20.0f, 20.0f);
        else if (argument == "--treble")
            options.trebleDb = parseDecibels(argument, value, -20.0f, 20.0f);
        else if (argument == "--gate")
            options.gate = parseSwitch(argument, value);
        else if (argument == "--eq")
            options.eq = parseSwitch(argument, value);
        else if (argument == "--ir-active")
            options.irActive = parseSwitch(argument, value);
        else if (argument == "--match-rate")
            options.matchRate = parseSwitch(argument, value);
        else if (argument == "--normalize")
            options.normalize = parseSwitch(argument, value);
        else if (argument == "--calibrate") {
            // Levels in dBu are often written with their sign, as +4.
            const double level = parseNumber(argument, value.starts_with('+') ? value.substr(1) : value);
            // Example: "+4" has its sign stripped to "4" and is stored as 4.0.
            if (level < -60.0 || level > 60.0)
                throw UsageError("--calibrate must lie between -60 and 60 dBu");
            options.calibrateDbu = level;
        } else if (argument == "--rate") {
            const double rate = parseNumber(argument, value);
            // from_chars reads exponents, so "48e3" is accepted as 48000.
            if (rate < 8000.0 || rate > 768000.0)
                throw UsageError("--rate must lie between 8000 and 768000 Hz");
            options.sampleRate = rate;
        } else if (argument == "--block") {
            const double block = parseNumber(argument, value);
            // The floor test rejects fractions such as 2.5, while "1e3" passes as 1000.
            if (block != std::floor(block) || block < 1 || block > 65536)
                throw UsageError("--block must be a whole number from 1 to 65536");
            options.blockSize = static_cast<int>(block);
        } else
            throw UsageError("unknown option " + argument);
    }
    // These checks run after the loop, so a bad option is reported before a missing model or a
    // wrong file count.
    if (options.modelFile.empty())
        throw UsageError("--model is required");
    if (files.size() != 2)
        throw UsageError("give one input and one output file");
    options.inputFile = files[0];
    options.outputFile = files[1];
    return options;
}
