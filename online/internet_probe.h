#pragma once
// Tells whether any of a list of web sites answers, to say whether the internet itself seems
// reachable when the update service does not. Each try may take up to connectionTimeoutMs.
// Any thread but the message thread (it blocks); allocates.
#include <functional>

#include <juce_core/juce_core.h>

namespace InternetProbe {

inline constexpr int connectionTimeoutMs = 2000;

// Tries the sites in order and stops at the first that answers, or when shouldStop() says so
// between tries.
bool isInternetReachable(const juce::StringArray& sites, const std::function<bool()>& shouldStop);

}  // namespace InternetProbe
