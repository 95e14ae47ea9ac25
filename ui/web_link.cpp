/*
 * Checks the characters first, then the scheme and the host, and opens the browser only when every
 * check passes.
 */
#include "ui/web_link.h"

namespace ZelvoUI {

bool isSafeWebAddress(const juce::String& address)
{
    for (const auto character : address)
        if (character <= ' ' || character >= 0x7f || juce::String("\"'`$\\").containsChar(character))
            return false;

    const auto scheme = address.upToFirstOccurrenceOf("://", false, false).toLowerCase();
    // Without "://" the scheme part would be the whole address, so the separator's presence is
    // tested separately.
    if (!address.contains("://") || (scheme != "http" && scheme != "https"))
        return false;

    const auto host = address.fromFirstOccurrenceOf("://", false, false).upToFirstOccurrenceOf("/", false, false);
    return host.isNotEmpty();
}

bool openWebPage(const juce::String& address)
{
    return isSafeWebAddress(address) && juce::URL(address).launchInDefaultBrowser();
}

}  // namespace ZelvoUI
