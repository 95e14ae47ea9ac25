#pragma once
// A running shared_instance_client process, driven through its standard input and output, so
// tests can start, question, stop and kill real instances of the shared instance record.
#include <sys/types.h>

#include <string>

namespace vantrel::test {

class InstanceProcess {
public:
    // Starts the client and waits until it has registered; throws when it cannot.
    InstanceProcess(const std::string& sharedFile, const std::string& lockFile);
    // Stops the client cleanly when it still runs.
    ~InstanceProcess();

    pid_t pid() const { return child; }
    int slot() const { return ownSlot; }
    bool isUpdateCheckDue();
    // Lets the client unregister and waits for it to end.
    void quit();
    // Ends the client without unregistering, as a crash would, and reaps it.
    void kill();

private:
    std::string readLine();

    pid_t child = -1;
    int toChild = -1;
    int fromChild = -1;
    int ownSlot = 0;
};

}  // namespace vantrel::test
