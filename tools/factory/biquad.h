#pragma once
// Second-order and first-order IIR filters in double precision, designed from frequency, Q and
// gain (the usual bilinear-transform formulas), for the reference amplifier, the DI synthesiser
// and the cabinet synthesiser. Any thread; processing allocates nothing.

namespace VantrelFactory {

struct BiquadCoefficients {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;  // a0 normalised to 1

    static BiquadCoefficients lowPass(double sampleRate, double frequency, double q);
    static BiquadCoefficients highPass(double sampleRate, double frequency, double q);
    static BiquadCoefficients peak(double sampleRate, double frequency, double q, double gainDb);
    static BiquadCoefficients lowShelf(double sampleRate, double frequency, double gainDb);
    static BiquadCoefficients highShelf(double sampleRate, double frequency, double gainDb);
    // First order, as a biquad with b2 = a2 = 0.
    static BiquadCoefficients onePoleLowPass(double sampleRate, double frequency);
    static BiquadCoefficients onePoleHighPass(double sampleRate, double frequency);
};

class Biquad {
public:
    Biquad() = default;
    explicit Biquad(const BiquadCoefficients& coefficients)
        : c(coefficients)
    { }

    double process(double x) noexcept
    {
        const double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    void reset() noexcept { x1 = x2 = y1 = y2 = 0.0; }

private:
    BiquadCoefficients c;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

}  // namespace VantrelFactory
