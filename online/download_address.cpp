#include "online/download_address.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace DownloadAddress {
namespace {

// The unreserved and reserved characters of a web address and "%" for escapes, without "$",
// which a shell would expand even inside double quotes.
constexpr const char* addressCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!&'()*+,;=%";

juce::String afterScheme(const juce::String& address)
{
    for (const char* scheme : {"https://", "http://"})
        if (address.startsWithIgnoreCase(scheme))
            return address.substring((int) std::strlen(scheme));
    return {};
}

}  // namespace

bool isAcceptable(const juce::String& address)
{
    const auto rest = afterScheme(address);
    const auto host = rest.upToFirstOccurrenceOf("/", false, false)
                          .upToFirstOccurrenceOf("?", false, false)
                          .upToFirstOccurrenceOf("#", false, false);
    return host.isNotEmpty() && address.containsOnly(addressCharacters);
}

bool openInBrowser(const juce::String& address)
{
    if (!isAcceptable(address))
        return false;

    juce::StringArray arguments{"xdg-open", address};
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.toRawUTF8()));
    argv.push_back(nullptr);

    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;

    // The opener hands over to the browser and ends; reap it so no zombie stays behind.
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
    return true;
}

}  // namespace DownloadAddress
