/*
 * Plays signalAt on both outputs in every cycle and, when asked, records played and received
 * samples side by side until the vectors are full. record raises recordingsRequested and polls.
 * The callback notices the new count at its next cycle, resets the position, fills played, left
 * and right at the same index, and stores the count into recordingsFinished once they are full.
 * Storing at the same index means a steady lag between played and received is the round trip
 * through the other client. frameCounter keeps running across recordings, so the signal never
 * restarts.
 */
#include "jack_probe.h"

#include <cmath>
#include <stdexcept>
#include <thread>

namespace vantrel::test {

// Sized once and never resized, so the callback never allocates; framesToRecord must not be
// negative.
JackProbe::JackProbe(const std::string& serverName, int framesToRecord)
    : played((size_t) framesToRecord),
      left((size_t) framesToRecord),
      right((size_t) framesToRecord)
{
    jack_status_t status {};
    client = jack_client_open("vantrel-probe", (jack_options_t) (JackNoStartServer | JackServerName), &status,
                              serverName.c_str());
    if (client == nullptr)
        throw std::runtime_error("no JACK server named " + serverName);

    outputs[0] = jack_port_register(client, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    outputs[1] = jack_port_register(client, "out_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    inputs[0] = jack_port_register(client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    inputs[1] = jack_port_register(client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client, &JackProbe::processCallback, this);
    if (jack_activate(client) != 0)
        throw std::runtime_error("cannot activate the JACK probe");
}

JackProbe::~JackProbe()
{
    jack_deactivate(client);
    jack_client_close(client);
}

// A successful open is the whole test: nothing is registered, and the client is closed at once.
bool JackProbe::serverAnswers(const std::string& serverName)
{
    jack_status_t status {};
    auto* probe = jack_client_open("vantrel-wait", (jack_options_t) (JackNoStartServer | JackServerName), &status,
                                   serverName.c_str());
    if (probe == nullptr)
        return false;
    jack_client_close(probe);
    return true;
}

double JackProbe::sampleRate() const
{
    return jack_get_sample_rate(client);
}

bool JackProbe::waitForClient(const std::string& name, std::chrono::milliseconds timeout,
                              const JackPortNames& ports) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // With a zero timeout this returns false without looking.
    while (std::chrono::steady_clock::now() < deadline) {
        int found = 0;
        // With the default names and client "Vantrel": Vantrel:in_1, Vantrel:in_2, Vantrel:out_1
        // and Vantrel:out_2.
        for (const auto& port : {ports.input + "1", ports.input + "2", ports.output + "1", ports.output + "2"})
            found += jack_port_by_name(client, (name + ":" + port).c_str()) != nullptr;
        if (found == 4)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void JackProbe::connectTo(const std::string& name, const JackPortNames& ports)
{
    // Channel 0 links our out_1 to the client's in_1 and the client's out_1 to our in_1. The
    // results are not checked: recordOnceSettled calls this again before each recording, when the
    // connections may already exist.
    for (int channel = 0; channel < 2; ++channel) {
        const auto suffix = std::to_string(channel + 1);
        jack_connect(client, jack_port_name(outputs[channel]), (name + ":" + ports.input + suffix).c_str());
        jack_connect(client, (name + ":" + ports.output + suffix).c_str(), jack_port_name(inputs[channel]));
    }
}

bool JackProbe::record(std::chrono::milliseconds timeout)
{
    // Numbered the same way as JackMidiSender::send: the caller waits until recordingsFinished
    // reaches its own count.
    const unsigned number = recordingsRequested.fetch_add(1) + 1;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (recordingsFinished.load() != number) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

float JackProbe::signalAt(long frame, double sampleRate)
{
    const double seconds = (double) frame / sampleRate;
    // A sawtooth from 0.25 up towards 1.0 over each second. At 48 kHz, frame 24000 is 0.5 s, so
    // the envelope is 0.625 and the peak 0.8 × 0.625 = 0.5.
    const double envelope = 0.25 + 0.75 * std::fmod(seconds, 1.0);
    return (float) (0.8 * envelope * std::sin(2.0 * M_PI * 440.0 * seconds));
}

int JackProbe::processCallback(jack_nframes_t frames, void* self)
{
    return static_cast<JackProbe*>(self)->process(frames);
}

int JackProbe::process(jack_nframes_t frames)
{
    auto* out1 = static_cast<float*>(jack_port_get_buffer(outputs[0], frames));
    auto* out2 = static_cast<float*>(jack_port_get_buffer(outputs[1], frames));
    const auto* in1 = static_cast<const float*>(jack_port_get_buffer(inputs[0], frames));
    const auto* in2 = static_cast<const float*>(jack_port_get_buffer(inputs[1], frames));
    const double rate = jack_get_sample_rate(client);

    const unsigned requested = recordingsRequested.load();
    // A new request restarts the position, even in the middle of a recording, so only the newest
    // request gets filled.
    if (requested != recordingInProgress) {
        recordingInProgress = requested;
        recordedFrames = 0;
    }
    // Stays true until this recording is published, then false until the next request.
    const bool recording = recordingInProgress != recordingsFinished.load();
    for (jack_nframes_t i = 0; i < frames; ++i) {
        const float sample = signalAt(frameCounter++, rate);
        // Played in every cycle, whether recording or not, so the other client hears a signal
        // without gaps.
        out1[i] = out2[i] = sample;
        // With 48000 frames and 256-frame cycles, 187 cycles fill 47872 frames. The 188th cycle
        // records 128 more and stops at the limit.
        if (recording && recordedFrames < played.size()) {
            played[recordedFrames] = sample;
            left[recordedFrames] = in1[i];
            right[recordedFrames] = in2[i];
            ++recordedFrames;
        }
    }
    // Published after every write of the cycle. The atomic store makes the filled vectors visible
    // to the thread that sees the new count.
    if (recording && recordedFrames == played.size())
        recordingsFinished.store(recordingInProgress);
    return 0;
}

}  // namespace vantrel::test
