// Online operation: the reply size cap, replies cut short, and a prompt stop while the server
// stays silent.
#include <gtest/gtest.h>

#include <optional>

#include "online/online_operation.h"
#include "tests/online/loopback_http_service.h"
#include "tests/support/message_loop.h"

namespace {

using vantrel::test::LoopbackHttpService;
using Length = LoopbackHttpService::Reply::Length;

// Members are built in declaration order, so the framework is initialised before the loopback
// service starts and is torn down after it stops.
struct OnlineOperationTest : ::testing::Test {
    juce::ScopedJuceInitialiser_GUI juce;
    LoopbackHttpService service;

    // The reply text the operation hands over, after onFinished has run on the message thread.
    juce::String download(const LoopbackHttpService::Reply& reply)
    {
        // The reply is set before the operation starts, so this request is served that reply.
        service.setReply(reply);
        OnlineOperation operation;
        // Stays empty unless the text callback runs. The fallback returned below then shows a
        // missing hand-over as a mismatch rather than as the empty text that several cases expect.
        std::optional<juce::String> downloaded;
        bool finished = false;
        // start takes the address, a callback for the text and a completion callback. The loop
        // below runs the message thread until completion, for at most 20 s.
        operation.start(
            juce::URL(service.address() + "/reply"), [&](const juce::String& text) { downloaded = text; },
            [&] {
                // The completion callback has to arrive on the message thread.
                EXPECT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());
                finished = true;
            });
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value. On timeout the fallback text is returned instead.
        EXPECT_TRUE(vantrel::test::runMessageLoopUntil([&] { return finished; }, 20000));
        return downloaded.value_or("(not downloaded)");
    }
};

TEST_F(OnlineOperationTest, KeepsRepliesUpToTheCapAndDropsLongerOrIncompleteOnes)
{
    // A body of exactly maxReplyBytes one-byte characters, so its byte length equals the cap.
    // tooLong adds one more byte.
    const auto full = juce::String::repeatedString("a", OnlineOperation::maxReplyBytes);
    const auto tooLong = full + "b";
    struct Case {
        const char* name;
        juce::String body;
        Length length;
        juce::String expected;
    };
    // Each limit is tried both announced and ended by closing. Replies that are over the cap or
    // cut short come back as empty text, not truncated.
    const Case cases[] = {
        {"short, announced", "{\"version\":\"1.1\"}", Length::exact, "{\"version\":\"1.1\"}"},
        {"short, until closed", "{\"version\":\"1.1\"}", Length::none, "{\"version\":\"1.1\"}"},
        {"exactly the cap, announced", full, Length::exact, full},
        {"exactly the cap, until closed", full, Length::none, full},
        {"one byte over, announced", tooLong, Length::exact, ""},
        {"one byte over, until closed", tooLong, Length::none, ""},
        {"far over, until closed", juce::String::repeatedString(full, 8), Length::none, ""},
        {"announced but cut short", "{\"version\":\"1.1\"}", Length::overstated, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reply = download({c.body, c.length});
        // The length comparison gives a short report on a mismatch. The full comparison uses
        // EXPECT_TRUE, which does not print the two bodies.
        EXPECT_EQ(reply.length(), c.expected.length());
        EXPECT_TRUE(reply == c.expected);
    }
}

TEST_F(OnlineOperationTest, RefusedConnectionGivesAnEmptyReply)
{
    OnlineOperation operation;
    std::optional<juce::String> downloaded;
    bool finished = false;
    operation.start(
        juce::URL(LoopbackHttpService::refusingAddress()), [&](const juce::String& text) { downloaded = text; },
        [&] { finished = true; });
    ASSERT_TRUE(vantrel::test::runMessageLoopUntil([&] { return finished; }, 20000));
    // Comparing the optional with an empty string also requires that the text callback ran. A
    // refused connection still hands over empty text rather than skipping the hand-over.
    EXPECT_EQ(downloaded, juce::String());
}

TEST_F(OnlineOperationTest, ASilentServerEndsTheRequestAtTheDeadline)
{
    LoopbackHttpService silent(LoopbackHttpService::Mode::silent);
    OnlineOperation operation({1000, 2000});
    std::optional<juce::String> downloaded;
    bool finished = false;
    operation.start(
        juce::URL(silent.address()), [&](const juce::String& text) { downloaded = text; }, [&] { finished = true; });
    // Rounded up to whole seconds by the transport, and the hand-over adds a little.
    ASSERT_TRUE(vantrel::test::runMessageLoopUntil([&] { return finished; }, 8000))
        << "the request still waits for a server that never answers";
    // Ending at the deadline still calls the text callback, with empty text.
    EXPECT_EQ(downloaded, juce::String());
}

TEST_F(OnlineOperationTest, DestructionStopsARequestToASilentServerPromptly)
{
    LoopbackHttpService silent(LoopbackHttpService::Mode::silent);
    bool downloadEnded = false;
    bool finished = false;
    // Held by unique_ptr so it can be destroyed while the request is pending, and so that
    // destruction alone can be timed.
    auto operation = std::make_unique<OnlineOperation>();
    operation->start(
        juce::URL(silent.address()), [&](const juce::String&) { downloadEnded = true; }, [&] { finished = true; });
    // Runs messages for 300 ms with a condition that never holds, which gives the request time to
    // reach the silent server.
    vantrel::test::runMessageLoopUntil([] { return false; }, 300);
    ASSERT_FALSE(downloadEnded) << "the silent server should still hold the request";

    const auto start = juce::Time::getMillisecondCounter();
    operation.reset();
    // getMillisecondCounter is an unsigned 32-bit count, so this difference stays correct even if
    // the counter wraps between the two reads.
    const auto elapsed = juce::Time::getMillisecondCounter() - start;

    EXPECT_LT(elapsed, 3000u) << "the request is cancelled rather than waited for";
    // Another 300 ms of messages would deliver any hand-over queued before destruction. The
    // completion callback must not run.
    vantrel::test::runMessageLoopUntil([] { return false; }, 300);
    EXPECT_FALSE(finished) << "nothing is handed over after destruction";
}

}  // namespace
