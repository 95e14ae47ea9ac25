#pragma once
// Asks the maker's web service whether a newer version of the product exists.
// Message thread: checkForLatestVersion(), isChecking(), destruction, and the result callback.
// The request, the reading of the reply and, when the service does not answer, the internet
// probe (up to a few seconds per probe site) run on the check's own thread, so the window keeps
// answering. Allocates.
#include <functional>

#include "online/online_operation.h"

class VersionChecking {
public:
    struct VersionResult {
        juce::String message;  // text for the user
        juce::String downloadUrl;  // an acceptable http or https address, or empty
        bool isLatest = false;  // the service says this version is current
        bool success = false;  // the service answered with a usable reply
    };

    VersionChecking() = default;
    // Cancels a check in progress; its callback is not called.
    ~VersionChecking() = default;

    // Starts a check; the callback is called once with its result, on the message thread. While
    // a check runs, a new call only replaces the callback that will receive the running check's
    // result.
    void checkForLatestVersion(std::function<void(VersionResult)> callback);

    bool isChecking() const { return checking; }

private:
    void deliverResult();

    std::function<void(VersionResult)> resultCallback;
    bool checking = false;
    // Written on the operation's thread before it hands over to the message thread.
    VersionResult pendingResult;
    // Last, so it is destroyed (and its thread stopped) before the members its callbacks use.
    OnlineOperation operation;
};
