#pragma once
// A tiny HTTP service on 127.0.0.1 for the online tests: it answers every request with the
// reply it was given and remembers the last request. A silent service accepts connections
// (the system completes them) but never answers.
#include <juce_core/juce_core.h>

namespace vantrel::test {

class LoopbackHttpService : private juce::Thread {
public:
    struct Reply {
        // exact: Content-Length is the body's; none: the body ends when the connection closes;
        // overstated: announces more than is sent, then closes.
        enum class Length { exact, none, overstated };
        juce::String body;
        Length length = Length::exact;
    };
    struct Request {
        juce::String method;
        juce::String path;
        juce::String contentType;
        juce::String body;
    };

    enum class Mode { answering, silent };

    explicit LoopbackHttpService(Mode mode = Mode::answering);
    ~LoopbackHttpService() override;

    juce::String address() const { return "http://127.0.0.1:" + juce::String(port); }
    void setReply(const Reply& reply);
    Request lastRequest() const;
    int requestCount() const;

    // An address on loopback where nothing listens, so connections are refused.
    static juce::String refusingAddress();

private:
    void run() override;
    void answer(juce::StreamingSocket& client);

    juce::StreamingSocket listener;
    int port = 0;
    mutable juce::CriticalSection lock;
    Reply reply;
    Request request;
    int requests = 0;
};

}  // namespace vantrel::test
