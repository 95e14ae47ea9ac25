/*
 * Passes one MIDI message at a time from the test thread to the JACK process callback, using two
 * counters. send stores the bytes, raises messagesQueued and polls. The callback writes a pending
 * message at frame 0 and stores that count into messagesSent. The destructor deactivates before
 * closing, so no callback runs on a closed client.
 */
#include "jack_midi_sender.h"

#include <jack/midiport.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <thread>

namespace vantrel::test {

JackMidiSender::JackMidiSender(const std::string& serverName)
{
    jack_status_t status {};
    // JackNoStartServer makes this fail rather than start a server; JackServerName selects the
    // suite's server by name.
    client = jack_client_open("vantrel-midi-sender", (jack_options_t) (JackNoStartServer | JackServerName), &status,
                              serverName.c_str());
    if (client == nullptr)
        throw std::runtime_error("no JACK server named " + serverName);
    output = jack_port_register(client, "output", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    // JACK takes the process callback only before jack_activate.
    jack_set_process_callback(client, &JackMidiSender::processCallback, this);
    if (output == nullptr || jack_activate(client) != 0)
        throw std::runtime_error("cannot activate the JACK MIDI sender");
}

JackMidiSender::~JackMidiSender()
{
    jack_deactivate(client);
    jack_client_close(client);
}

bool JackMidiSender::connectTo(const std::string& port, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (jack_port_by_name(client, port.c_str()) == nullptr) {
        // The deadline is checked only after a miss, so a port that is already there connects even
        // with a zero timeout.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const int result = jack_connect(client, jack_port_name(output), port.c_str());
    // EEXIST means the two are already connected, so repeated calls still succeed.
    return result == 0 || result == EEXIST;
}

bool JackMidiSender::send(std::initializer_list<std::uint8_t> bytes, std::chrono::milliseconds timeout)
{
    // Bytes past the third are dropped.
    messageSize = std::min(bytes.size(), message.size());
    std::copy_n(bytes.begin(), messageSize, message.begin());
    // The count this message makes. After two sends, the third gets 3 and waits until the callback
    // publishes 3.
    const unsigned number = messagesQueued.fetch_add(1) + 1;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (messagesSent.load() != number) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

int JackMidiSender::processCallback(jack_nframes_t frames, void* self)
{
    return static_cast<JackMidiSender*>(self)->process(frames);
}

int JackMidiSender::process(jack_nframes_t frames)
{
    void* buffer = jack_port_get_buffer(output, frames);
    // Cleared every cycle, so a message goes out in exactly one cycle.
    jack_midi_clear_buffer(buffer);
    const unsigned queued = messagesQueued.load();
    // The count is published only once the write succeeded; otherwise the next cycle tries again.
    if (queued != messagesSent.load() && jack_midi_event_write(buffer, 0, message.data(), messageSize) == 0)
        messagesSent.store(queued);
    return 0;
}

}  // namespace vantrel::test
