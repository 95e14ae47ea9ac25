#pragma once
// Where the update check sends its request, and which public sites tell whether the internet is
// reachable when the service does not answer. The processor frame replaces both from the settings
// store ("ServiceURL", "InternetProbeURLs"); tests point them at loopback.
// Any thread; guarded by a lock that is never held for long. Allocates (texts are copied).
#include <juce_core/juce_core.h>

namespace ServiceAddresses {

// The maker's web service; the update messages always name this address, never a replacement.
inline constexpr const char* defaultServiceAddress = "https://services.zelvo-engineering.com";

// Empty texts or lists restore the built-in values.
void setOverrides(const juce::String& serviceAddress, const juce::StringArray& probeSites);

// The replacement service address when one is set, else the default.
juce::String serviceAddress();

// The replacement probe sites when some are set, else the built-in public sites.
juce::StringArray internetProbeSites();

}  // namespace ServiceAddresses
