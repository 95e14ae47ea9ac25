#pragma once
// The Catmull-Rom cubic, the interpolation kernel both impulse-response resamplers use (the
// cabinet's and the Linear model's), so the two cannot drift apart.

namespace nam {

// The value at fraction u (0…1) between p1 and p2, with p0 before and p3 after them.
inline double catmull_rom(double p0, double p1, double p2, double p3, double u)
{
    return p1 + 0.5 * u * ((p2 - p0) + u * ((2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) + u * (3.0 * (p1 - p2) + p3 - p0)));
}

}  // namespace nam
