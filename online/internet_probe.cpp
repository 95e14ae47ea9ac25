/*
 * Tries each site once with a short connection timeout. Returns true on the first one that
 * connects without error.
 */
#include "online/internet_probe.h"

namespace InternetProbe {

bool isInternetReachable(const juce::StringArray& sites, const std::function<bool()>& shouldStop)
{
    for (const auto& site : sites) {
        if (shouldStop())
            return false;
        juce::WebInputStream stream(juce::URL(site), false);
        stream.withConnectionTimeout(connectionTimeoutMs);
        if (stream.connect(nullptr) && !stream.isError())
            return true;
    }
    return false;
}

}  // namespace InternetProbe
