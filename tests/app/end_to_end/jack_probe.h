#pragma once
// A JACK client for tests: plays a test signal into another client's two inputs and records
// that client's two outputs, frame-aligned with what it played.
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace vantrel::test {

// How a client names its two inputs and two outputs: the prefix, then 1 or 2.
struct JackPortNames {
    std::string input = "in_";
    std::string output = "out_";
};

class JackProbe {
public:
    // Connects to the named server; throws when it cannot.
    JackProbe(const std::string& serverName, int framesToRecord);
    ~JackProbe();
    JackProbe(const JackProbe&) = delete;
    JackProbe& operator=(const JackProbe&) = delete;

    // Whether the named server accepts clients now.
    static bool serverAnswers(const std::string& serverName);

    double sampleRate() const;
    // Waits until the client's two inputs and two outputs exist ("in_1", "in_2", "out_1" and
    // "out_2" unless named otherwise).
    bool waitForClient(const std::string& client, std::chrono::milliseconds timeout,
                       const JackPortNames& ports = {}) const;
    // Our outputs to the client's inputs, the client's outputs to our inputs.
    void connectTo(const std::string& client, const JackPortNames& ports = {});
    // Records from the next cycle on; false when the recording did not fill in time.
    bool record(std::chrono::milliseconds timeout);

    // The test signal: a 440 Hz sine under a rising envelope, so no two lags look alike.
    static float signalAt(long frame, double sampleRate);

    std::vector<float> played;
    std::vector<float> left;
    std::vector<float> right;

private:
    static int processCallback(jack_nframes_t frames, void* self);
    int process(jack_nframes_t frames);

    jack_client_t* client = nullptr;
    jack_port_t* outputs[2] = {};
    jack_port_t* inputs[2] = {};
    // The test thread asks for a recording by raising the count; the callback starts it at its
    // next cycle and publishes the count once the recording is full. Only the callback touches
    // the position, so a request can never meet a cycle half-way through.
    std::atomic<unsigned> recordingsRequested {0};
    std::atomic<unsigned> recordingsFinished {0};
    unsigned recordingInProgress = 0;
    size_t recordedFrames = 0;
    long frameCounter = 0;
};

}  // namespace vantrel::test
