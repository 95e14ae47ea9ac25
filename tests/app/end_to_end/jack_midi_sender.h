#pragma once
// A JACK client for tests with one MIDI output, "vantrel-midi-sender:output": sends short MIDI
// messages to whatever it is connected to, each in the next cycle.
#include <jack/jack.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace vantrel::test {

class JackMidiSender {
public:
    // Connects to the named server; throws when it cannot.
    explicit JackMidiSender(const std::string& serverName);
    ~JackMidiSender();
    JackMidiSender(const JackMidiSender&) = delete;
    JackMidiSender& operator=(const JackMidiSender&) = delete;

    // Waits until the port exists, then connects the output to it; false when it never appeared.
    bool connectTo(const std::string& port, std::chrono::milliseconds timeout);
    // Sends a message of one to three bytes and waits until a cycle has written it.
    bool send(std::initializer_list<std::uint8_t> bytes, std::chrono::milliseconds timeout);

private:
    static int processCallback(jack_nframes_t frames, void* self);
    int process(jack_nframes_t frames);

    jack_client_t* client = nullptr;
    jack_port_t* output = nullptr;
    // The test thread fills the message, then raises the count; the callback writes it and
    // publishes the count it wrote.
    std::array<std::uint8_t, 3> message {};
    std::size_t messageSize = 0;
    std::atomic<unsigned> messagesQueued {0};
    std::atomic<unsigned> messagesSent {0};
};

}  // namespace vantrel::test
