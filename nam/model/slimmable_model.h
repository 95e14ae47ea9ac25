#pragma once
// A model that can run at several sizes, chosen with a value from 0 (smallest) to 1 (full size).
// SetSlimmableSize is meant for a thread other than the audio thread; each implementation says how
// the choice reaches the audio thread.
#include <vector>

namespace nam {

class SlimmableModel {
public:
    virtual ~SlimmableModel() = default;
    virtual void SetSlimmableSize(double value) = 0;
    // The values at which SetSlimmableSize changes its choice, ascending.
    virtual std::vector<double> GetSlimmableBreakpoints() = 0;
};

}  // namespace nam
