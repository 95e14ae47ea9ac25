#pragma once
// The program's own JACK MIDI input, a client "Vantrel MIDI" with one port "input", open while
// the audio device is JACK's: the framework's JACK device carries no MIDI. libjack is loaded at
// run time, as the framework loads it for audio, so the program never links it and runs
// without it. Each event goes into the processor's MIDI queue for the audio thread.
// Message thread: open() and close(). JACK's thread: the process callback, which allocates
// nothing and never waits (a message that finds the queue full is dropped).
#include <memory>

#include "processor/midi_event_queue.h"

class JackMidiInput {
public:
    static constexpr const char* clientName = "Vantrel MIDI";
    static constexpr const char* portName = "input";

    explicit JackMidiInput(MidiEventQueue& destination);
    ~JackMidiInput();

    // False when libjack or a running server is missing; an open input stays open.
    bool open();
    void close();
    bool isOpen() const { return client != nullptr; }

private:
    struct Library;
    static int processCallback(unsigned int frames, void* self);

    MidiEventQueue& destination;
    std::unique_ptr<Library> library;
    void* client = nullptr;
    void* port = nullptr;

    JUCE_DECLARE_NON_COPYABLE(JackMidiInput)
};
