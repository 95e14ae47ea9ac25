#pragma once
// The product's small filter library: first- and second-order filters behind one base,
// each computing its coefficients for a set of standard responses. A filter keeps its
// state across retuning. Audio thread only once configured; nothing here allocates.

namespace ZelvoDSP {

enum FilterType {
    Undefined = 0,
    LowPass = 1,
    HighPass = 2,
    AllPass = 3,
    BandPass = 4,
    Notch = 5,
    LowShelf = 6,
    HighShelf = 7,
    Peaking = 8,
};

enum FilterOrder {
    SecondOrder = 0,
    FirstOrder = 1,
};

class BaseFilter {
public:
    virtual ~BaseFilter() = default;
    virtual int order() const = 0;
    virtual float process(float sample) noexcept = 0;
    // The same as process() on every sample in turn, in place.
    virtual void processBlock(float* samples, int numSamples) noexcept = 0;

    // Stores the values and recomputes the coefficients when this order has them for
    // the type; otherwise the previous coefficients stay.
    void setParameters(int type, float frequency, float q, float gainDb, double sampleRate);
    // Same, keeping the current type.
    void tune(float frequency, float q, float gainDb, double sampleRate);

    int getType() const { return type; }
    float getQ() const { return q; }

protected:
    virtual void computeLowPass() = 0;
    virtual void computeHighPass() = 0;
    virtual void computeAllPass() = 0;
    virtual void computeLowShelf() = 0;
    virtual void computeHighShelf() = 0;
    virtual void computePeaking() = 0;

    // Above half the sample rate the pass-type responses give way to a pass-through.
    bool aboveNyquist() const { return static_cast<double>(frequency) > sampleRate * 0.5; }

    int type = Undefined;
    float frequency = 0.0f;
    float q = 0.0f;
    float gain = 0.0f;
    double sampleRate = 0.0;

private:
    void computeCoefficients();
};

// Biquad in direct form I; coefficients are normalised by a0.
class SecondOrderFilter : public BaseFilter {
public:
    int order() const override { return SecondOrder; }
    float process(float sample) noexcept override;
    void processBlock(float* samples, int numSamples) noexcept override;

    struct Coefficients {
        float b0, b1, b2, a1, a2;
    };
    Coefficients coefficients() const { return {b0, b1, b2, a1, a2}; }

protected:
    void computeLowPass() override;
    void computeHighPass() override;
    void computeAllPass() override;
    void computeLowShelf() override;
    void computeHighShelf() override;
    void computePeaking() override;

private:
    struct Terms {
        float cosine, alpha;
    };
    Terms terms() const;
    void setNormalised(float nb0, float nb1, float nb2, float a0, float na1, float na2);
    void setPassThrough();

    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
};

// One-pole, one-zero filter; its Q is always -1 and it has no shelf or peaking responses.
class FirstOrderFilter : public BaseFilter {
public:
    FirstOrderFilter() { q = -1.0f; }
    int order() const override { return FirstOrder; }
    float process(float sample) noexcept override;
    void processBlock(float* samples, int numSamples) noexcept override;

    struct Coefficients {
        float b0, b1, a1;
    };
    Coefficients coefficients() const { return {b0, b1, a1}; }

protected:
    void computeLowPass() override;
    void computeHighPass() override;
    void computeAllPass() override;
    void computeLowShelf() override { }
    void computeHighShelf() override { }
    void computePeaking() override { }

private:
    double warpedFrequency() const;
    void setPassThrough();

    float b0 = 0.0f, b1 = 0.0f, a1 = 0.0f;
    float x1 = 0.0f, y1 = 0.0f;
};

}  // namespace ZelvoDSP
