/*
 * Serves one HTTP request per connection on a background thread. run accepts a connection, and
 * answer parses it with readRequest, records the request and bumps the count under the lock. It
 * then writes a 200 JSON reply built from the current Reply, and destroying the socket closes the
 * connection. setReply, lastRequest and requestCount share that same lock with the thread. In
 * silent mode the thread is never started, so connections wait unanswered in the listen backlog.
 * The destructor flags the thread and closes the listener so waitForNextConnection returns before
 * stopThread waits.
 */
#include "tests/online/loopback_http_service.h"

#include <csignal>

namespace vantrel::test {
namespace {

// Used both for each wait for incoming data and as the destructor's limit for stopping the thread.
constexpr int ioTimeoutMs = 5000;

// Reads up to the blank line that ends the headers and then the announced body.
bool readRequest(juce::StreamingSocket& client, LoopbackHttpService::Request& request)
{
    juce::MemoryBlock received;
    int headerEnd = -1;
    char chunk[4096];
    while (headerEnd < 0) {
        if (client.waitUntilReady(true, ioTimeoutMs) != 1)
            return false;
        const int count = client.read(chunk, sizeof chunk, false);
        if (count <= 0)
            return false;
        received.append(chunk, (size_t) count);
        // The whole buffer is converted again after each chunk, so a blank line split across two
        // reads is still found. headerEnd is where "\r\n\r\n" starts.
        headerEnd = received.toString().indexOf("\r\n\r\n");
    }

    const auto text = received.toString();
    const auto headers = juce::StringArray::fromLines(text.substring(0, headerEnd));
    // A request line such as "POST /check HTTP/1.1" gives method "POST" and path "/check".
    const auto requestLine = juce::StringArray::fromTokens(headers[0], " ", "");
    request.method = requestLine[0];
    request.path = requestLine[1];
    int contentLength = 0;
    for (const auto& header : headers) {
        const auto name = header.upToFirstOccurrenceOf(":", false, false).trim();
        const auto value = header.fromFirstOccurrenceOf(":", false, false).trim();
        // Without a Content-Length header contentLength stays 0 and the body is empty.
        if (name.equalsIgnoreCase("Content-Length"))
            contentLength = value.getIntValue();
        if (name.equalsIgnoreCase("Content-Type"))
            request.contentType = value;
    }

    // The 4 skips the "\r\n\r\n". With headerEnd 120 and Content-Length 10, reading goes on until
    // 134 bytes have arrived.
    const int bodyStart = headerEnd + 4;
    while ((int) received.getSize() < bodyStart + contentLength) {
        if (client.waitUntilReady(true, ioTimeoutMs) != 1)
            return false;
        const int count = client.read(chunk, sizeof chunk, false);
        if (count <= 0)
            return false;
        received.append(chunk, (size_t) count);
    }
    // Bytes received beyond the announced length are ignored.
    request.body = juce::String::fromUTF8(static_cast<const char*>(received.getData()) + bodyStart, contentLength);
    return true;
}

}  // namespace

LoopbackHttpService::LoopbackHttpService(Mode mode)
    : juce::Thread("loopback http service")
{
    // A client that stops reading an over-long reply closes its end while the body is written.
    std::signal(SIGPIPE, SIG_IGN);
    // Port 0 lets the system choose a free port, which is read back for address().
    if (!listener.createListener(0, "127.0.0.1"))
        throw std::runtime_error("cannot listen on loopback");
    port = listener.getBoundPort();
    if (mode == Mode::answering)
        startThread();
}

LoopbackHttpService::~LoopbackHttpService()
{
    signalThreadShouldExit();
    listener.close();
    stopThread(ioTimeoutMs);
}

void LoopbackHttpService::setReply(const Reply& newReply)
{
    const juce::ScopedLock guard(lock);
    reply = newReply;
}

LoopbackHttpService::Request LoopbackHttpService::lastRequest() const
{
    const juce::ScopedLock guard(lock);
    return request;
}

int LoopbackHttpService::requestCount() const
{
    const juce::ScopedLock guard(lock);
    return requests;
}

juce::String LoopbackHttpService::refusingAddress()
{
    juce::StreamingSocket probe;
    if (!probe.createListener(0, "127.0.0.1"))
        throw std::runtime_error("cannot listen on loopback");
    // The probe is closed at once, so nothing listens on the returned port.
    const int freePort = probe.getBoundPort();
    probe.close();
    return "http://127.0.0.1:" + juce::String(freePort);
}

void LoopbackHttpService::run()
{
    while (!threadShouldExit()) {
        // The accepted socket is owned here and closed at the end of each pass. That closing is
        // what ends a reply sent with Connection: close and no Content-Length.
        std::unique_ptr<juce::StreamingSocket> client(listener.waitForNextConnection());
        if (client == nullptr || threadShouldExit())
            return;
        answer(*client);
    }
}

void LoopbackHttpService::answer(juce::StreamingSocket& client)
{
    Request received;
    if (!readRequest(client, received))
        return;

    Reply current;
    {
        const juce::ScopedLock guard(lock);
        request = received;
        ++requests;
        // The reply is copied under the lock, so the writes below run without holding it while
        // setReply may change it.
        current = reply;
    }

    juce::String head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n";
    const int bodyBytes = (int) current.body.getNumBytesAsUTF8();
    // Length::none writes no Content-Length header. For overstated, a 20-byte body announces 120,
    // and the connection closes after the 20.
    if (current.length == Reply::Length::exact)
        head << "Content-Length: " << bodyBytes << "\r\n";
    if (current.length == Reply::Length::overstated)
        head << "Content-Length: " << bodyBytes + 100 << "\r\n";
    head << "\r\n";
    client.write(head.toRawUTF8(), (int) head.getNumBytesAsUTF8());
    client.write(current.body.toRawUTF8(), (int) current.body.getNumBytesAsUTF8());
}

}  // namespace vantrel::test
