/*
 * Keeps process-wide replacements for the service address and the probe sites in one record built
 * on first use. setOverrides writes both under the record's lock, and each getter copies its value
 * under the same lock, falling back to the built-in value when the stored one is empty.
 */
#include "online/service_addresses.h"

namespace ServiceAddresses {
namespace {

struct Overrides {
    juce::CriticalSection lock;
    juce::String serviceAddress;
    juce::StringArray probeSites;
};

Overrides& overrides()
{
    // A function-local static, so the record is built on the first call from any thread, and C++
    // makes that first construction thread-safe.
    static Overrides instance;
    return instance;
}

// Three well-known sites, first over http and then over https, so a network that only lets one
// of the two through still counts as connected.
juce::StringArray builtInProbeSites()
{
    const char* const hosts[] = {"www.google.com", "www.wikipedia.org", "www.debian.org"};
    juce::StringArray sites;
    for (const char* scheme : {"http://", "https://"})
        for (const char* host : hosts)
            sites.add(juce::String(scheme) + host);
    return sites;
}

}  // namespace

void setOverrides(const juce::String& serviceAddress, const juce::StringArray& probeSites)
{
    juce::StringArray sites(probeSites);
    // Blank entries are dropped after trimming, so a list of only spaces stores an empty list and
    // restores the built-in sites.
    sites.trim();
    sites.removeEmptyStrings();

    auto& record = overrides();
    const juce::ScopedLock guard(record.lock);
    record.serviceAddress = serviceAddress.trim();
    record.probeSites = sites;
}

juce::String serviceAddress()
{
    auto& record = overrides();
    const juce::ScopedLock guard(record.lock);
    return record.serviceAddress.isNotEmpty() ? record.serviceAddress : juce::String(defaultServiceAddress);
}

juce::StringArray internetProbeSites()
{
    auto& record = overrides();
    {
        const juce::ScopedLock guard(record.lock);
        if (!record.probeSites.isEmpty())
            return record.probeSites;
    }
    return builtInProbeSites();
}

}  // namespace ServiceAddresses
