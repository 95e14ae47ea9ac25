// A stand-in for one running instance of the product: it registers in the shared instance file
// named on the command line, prints its slot, then answers "due" with whether an automatic update
// check is due, until "quit" or the end of its input; then it unregisters and says "gone".
// Usage: shared_instance_client <shared file> <lock file>
#include <cstdio>
#include <cstring>
#include <memory>

#include "online/shared_instance_data.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    ZelvoSystem::SharedDataLock lock {juce::File(juce::CharPointer_UTF8(argv[2]))};
    auto record = std::make_unique<SharedInstanceData>(lock, juce::File(juce::CharPointer_UTF8(argv[1])));
    std::printf("slot %d\n", record->getOwnSlot());
    std::fflush(stdout);

    char line[64];
    while (std::fgets(line, sizeof line, stdin) != nullptr && std::strncmp(line, "quit", 4) != 0) {
        if (std::strncmp(line, "due", 3) == 0)
            std::printf("due %d\n", record->isUpdateCheckDue() ? 1 : 0);
        std::fflush(stdout);
    }
    record.reset();
    std::printf("gone\n");
    std::fflush(stdout);
    return 0;
}
