/*
 * Loads libjack with dlopen on the first open() and keeps it loaded. It opens a client with one
 * MIDI input port and registers a static process callback. On each cycle, JACK's thread runs that
 * callback, which copies the port's events into the destination queue. close() deactivates and
 * closes the client but keeps the library, so a later open() reuses the resolved functions.
 */
#include "app/jack_midi_input.h"

#include <dlfcn.h>

#include <jack/jack.h>
#include <jack/midiport.h>

// The few libjack functions the port needs, looked up when it first opens.
struct JackMidiInput::Library {
    void* handle = nullptr;
    decltype(&::jack_client_open) clientOpen = nullptr;
    decltype(&::jack_client_close) clientClose = nullptr;
    decltype(&::jack_port_register) portRegister = nullptr;
    decltype(&::jack_set_process_callback) setProcessCallback = nullptr;
    decltype(&::jack_activate) activate = nullptr;
    decltype(&::jack_deactivate) deactivate = nullptr;
    decltype(&::jack_port_get_buffer) portGetBuffer = nullptr;
    decltype(&::jack_midi_get_event_count) midiGetEventCount = nullptr;
    decltype(&::jack_midi_event_get) midiEventGet = nullptr;

    Library()
    {
        // Tries the versioned name first and stops at the first one that loads.
        for (const char* name : {"libjack.so.0", "libjack.so"})
            if (handle == nullptr)
                handle = dlopen(name, RTLD_LAZY | RTLD_LOCAL);
        // With no library every pointer stays null, so isComplete() is false and open() fails.
        if (handle == nullptr)
            return;
        const auto find = [this](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
        };
        find(clientOpen, "jack_client_open");
        find(clientClose, "jack_client_close");
        find(portRegister, "jack_port_register");
        find(setProcessCallback, "jack_set_process_callback");
        find(activate, "jack_activate");
        find(deactivate, "jack_deactivate");
        find(portGetBuffer, "jack_port_get_buffer");
        find(midiGetEventCount, "jack_midi_get_event_count");
        find(midiEventGet, "jack_midi_event_get");
    }

    ~Library()
    {
        // Runs only when the JackMidiInput is destroyed, after close() has stopped the client.
        if (handle != nullptr)
            dlclose(handle);
    }

    bool isComplete() const
    {
        return clientOpen && clientClose && portRegister && setProcessCallback && activate && deactivate &&
               portGetBuffer && midiGetEventCount && midiEventGet;
    }
};

JackMidiInput::JackMidiInput(MidiEventQueue& destinationToUse)
    : destination(destinationToUse)
{ }

JackMidiInput::~JackMidiInput()
{
    close();
}

bool JackMidiInput::open()
{
    if (isOpen())
        return true;
    // Loaded lazily, so the program pays nothing unless the device is JACK's.
    if (library == nullptr)
        library = std::make_unique<Library>();
    if (!library->isComplete())
        return false;

    jack_status_t status {};
    // JackNoStartServer makes the call fail, returning null, rather than launch a server.
    auto* jackClient = library->clientOpen(clientName, JackNoStartServer, &status);
    if (jackClient == nullptr)
        return false;
    auto* jackPort = library->portRegister(jackClient, portName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    // Stored before the checks below, so close() can tear down a half-built client.
    client = jackClient;
    port = jackPort;
    if (jackPort == nullptr || library->setProcessCallback(jackClient, &JackMidiInput::processCallback, this) != 0 ||
        library->activate(jackClient) != 0) {
        close();
        return false;
    }
    return true;
}

void JackMidiInput::close()
{
    if (!isOpen())
        return;
    auto* jackClient = static_cast<jack_client_t*>(client);
    // Deactivating first stops the process callback before the client it uses is closed.
    library->deactivate(jackClient);
    library->clientClose(jackClient);
    client = nullptr;
    port = nullptr;
}

int JackMidiInput::processCallback(unsigned int frames, void* self)
{
    auto& input = *static_cast<JackMidiInput*>(self);
    auto& jack = *input.library;
    void* buffer = jack.portGetBuffer(static_cast<jack_port_t*>(input.port), frames);
    const auto count = jack.midiGetEventCount(buffer);
    for (std::uint32_t index = 0; index < count; ++index) {
        jack_midi_event_t event {};
        // An event that cannot be read is skipped, and the rest of the cycle's events still go
        // through.
        if (jack.midiEventGet(&event, buffer, index) == 0)
            input.destination.push(event.buffer, static_cast<int>(event.size));
    }
    return 0;
}
