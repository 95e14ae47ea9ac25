/*
 * Draws a new image: the interface picture on a white canvas enlarged to hold labels, each joined
 * by a leader line to a dot on its target. `withCallouts` picks one of two layouts. Each layout
 * sorts pointers to the callouts, places label boxes in interface pixels, sizes the canvas to fit,
 * then draws through a `pixelDensity` scale. Because of that scale, every constant and coordinate
 * here is in interface pixels. The picture sits offset by `sideMargin` and a top band, so each
 * target's position gets that offset added.
 */
#include "tools/callout_picture.h"

#include <algorithm>

namespace VantrelGuide {
namespace {

// In interface pixels.
constexpr float labelHeight = 16.0f;
// A row is 4 px taller than a label, leaving 2 px above and below it.
constexpr float rowHeight = 20.0f;
constexpr float labelGap = 8.0f;
constexpr float labelPadding = 3.0f;
constexpr float bandGap = 10.0f;
constexpr float sideMargin = 10.0f;
constexpr float dotRadius = 3.0f;

const juce::Colour labelColour {0xff202020};
const juce::Colour leaderColour {0xff505050};
const juce::Colour dotColour {0xffcc7f20};

// `above` chooses the band. `row` counts outward from the picture, starting at 0.
struct PlacedLabel {
    const Callout* callout;
    bool above;
    int row;
    juce::Range<float> span;  // horizontally, in the canvas
};

// Labels in a column right of the picture, sorted by their targets' height, each level with its
// target unless the label above pushes it down. Dots sit near the targets' right edges, so the
// lines cross as little of the picture as they can.
juce::Image withCalloutsOnTheRight(const juce::Image& picture, float pixelDensity, const std::vector<Callout>& callouts)
{
    const juce::Font font(13.0f);
    // Example: an 800 px wide image at density 2 is 400 interface pixels wide.
    const float pictureWidth = (float) picture.getWidth() / pixelDensity;
    const float pictureHeight = (float) picture.getHeight() / pixelDensity;
    // Three gaps separate the picture from the labels. The leader runs level up to two gaps before
    // the labels, then slants to the box.
    const float labelsLeft = sideMargin + pictureWidth + 3.0f * labelGap;

    std::vector<const Callout*> byHeight;
    float widest = 0.0f;
    for (const auto& callout : callouts) {
        byHeight.push_back(&callout);
        // Every box gets the widest label's width, so the column lines up.
        widest = std::max(widest, font.getStringWidthFloat(callout.label) + 2.0f * labelPadding);
    }
    // Stable, so targets at equal heights keep their input order.
    std::stable_sort(byHeight.begin(), byHeight.end(), [](const Callout* a, const Callout* b) {
        return a->target.getCentreY() < b->target.getCentreY();
    });

    std::vector<juce::Rectangle<float>> boxes;
    float nextFreeTop = bandGap;
    for (const auto* callout : byHeight) {
        // Centres the label on the dot's height. Example: a target with centre Y 50 gives 10 + 50
        // - 8 = 52, a box from 52 to 68 centred on 60, which is the dot's Y.
        const float level = bandGap + (float) callout->target.getCentreY() - labelHeight / 2.0f;
        // Example: targets with centres at Y 50 and 55. The first box's top is 52, leaving
        // `nextFreeTop` at 70. The second's level of 57 is pushed down to 70.
        const float top = std::max(level, nextFreeTop);
        boxes.push_back({labelsLeft, top, widest, labelHeight});
        nextFreeTop = top + labelHeight + 2.0f;
    }

    const float canvasWidth = labelsLeft + widest + sideMargin;
    // Tall enough for the picture with a band above and below, or for the lowest label plus a
    // band, whichever is more.
    const float canvasHeight = std::max(pictureHeight + 2.0f * bandGap, nextFreeTop + bandGap);
    juce::Image canvas(juce::Image::RGB, juce::roundToInt(canvasWidth * pixelDensity),
                       juce::roundToInt(canvasHeight * pixelDensity), true);
    juce::Graphics g(canvas);
    g.fillAll(juce::Colours::white);
    // From here on, drawing coordinates are interface pixels.
    g.addTransform(juce::AffineTransform::scale(pixelDensity));
    g.drawImage(picture, {sideMargin, bandGap, pictureWidth, pictureHeight});

    g.setFont(font);
    for (size_t i = 0; i < byHeight.size(); ++i) {
        const auto& target = byHeight[i]->target;
        // The dot sits 6 px inside the target's right edge, at its centre height.
        const juce::Point<float> dot(sideMargin + (float) target.getRight() - 6.0f,
                                     bandGap + (float) target.getCentreY());
        const auto& box = boxes[i];
        juce::Path leader;
        leader.startNewSubPath(dot);
        leader.lineTo(labelsLeft - 2.0f * labelGap, dot.y);
        leader.lineTo(labelsLeft - 2.0f, box.getCentreY());
        g.setColour(leaderColour);
        g.strokePath(leader, juce::PathStrokeType(1.0f));
        g.setColour(juce::Colours::white);
        // A white disc 1 px wider on each side rings the dot, setting it apart from the picture
        // beneath.
        g.fillEllipse(juce::Rectangle<float>(2.0f * dotRadius + 2.0f, 2.0f * dotRadius + 2.0f).withCentre(dot));
        g.setColour(dotColour);
        g.fillEllipse(juce::Rectangle<float>(2.0f * dotRadius, 2.0f * dotRadius).withCentre(dot));
        g.setColour(labelColour);
        g.drawText(byHeight[i]->label, box, juce::Justification::centredLeft, false);
    }
    return canvas;
}

juce::Image withCalloutsAboveAndBelow(const juce::Image& picture, float pixelDensity,
                                      const std::vector<Callout>& callouts)
{
    const juce::Font font(13.0f);
    const float pictureWidth = (float) picture.getWidth() / pixelDensity;
    const float pictureHeight = (float) picture.getHeight() / pixelDensity;
    // Labels must fit within the picture's width plus its margins.
    const float canvasWidth = pictureWidth + 2.0f * sideMargin;

    std::vector<const Callout*> byPosition;
    for (const auto& callout : callouts)
        byPosition.push_back(&callout);
    std::stable_sort(byPosition.begin(), byPosition.end(), [](const Callout* a, const Callout* b) {
        return a->target.getCentreX() < b->target.getCentreX();
    });

    // Each label goes in the nearest free row of its band, row 0 lying next to the picture.
    std::vector<PlacedLabel> placed;
    int rowsAbove = 0, rowsBelow = 0;
    for (const auto* callout : byPosition) {
        // Targets in the upper half go above. One centred exactly on the middle goes below.
        const bool above = (float) callout->target.getCentreY() < pictureHeight / 2.0f;
        const float width = font.getStringWidthFloat(callout->label) + 2.0f * labelPadding;
        // Centred over the target where possible, otherwise pushed inside the canvas. Example:
        // canvas 420 wide, label 60 wide, target centre X 5: 10 + 5 - 30 = -15, clamped to 0.
        const float left =
            juce::jlimit(0.0f, canvasWidth - width, sideMargin + (float) callout->target.getCentreX() - width / 2.0f);
        const juce::Range<float> span(left, left + width);
        int row = 0;
        const auto taken = [&](int candidate) {
            return std::any_of(placed.begin(), placed.end(), [&](const PlacedLabel& other) {
                // A row is taken by any label in the same band and row whose span, widened by 8 px
                // on each side, meets this one.
                return other.above == above && other.row == candidate && other.span.expanded(labelGap).intersects(span);
            });
        };
        // Takes the first free row, the one nearest the picture.
        while (taken(row))
            ++row;
        placed.push_back({callout, above, row, span});
        (above ? rowsAbove : rowsBelow) = std::max(above ? rowsAbove : rowsBelow, row + 1);
    }

    // Example: labels using rows 0 and 1 above give 2 * 20 + 10 = 50.
    const float bandAbove = (float) rowsAbove * rowHeight + bandGap;
    const float bandBelow = (float) rowsBelow * rowHeight + bandGap;
    const float canvasHeight = bandAbove + pictureHeight + bandBelow;
    juce::Image canvas(juce::Image::RGB, juce::roundToInt(canvasWidth * pixelDensity),
                       juce::roundToInt(canvasHeight * pixelDensity), true);
    juce::Graphics g(canvas);
    g.fillAll(juce::Colours::white);
    g.addTransform(juce::AffineTransform::scale(pixelDensity));
    g.drawImage(picture, {sideMargin, bandAbove, pictureWidth, pictureHeight});

    const auto boxOf = [&](const PlacedLabel& label) {
        // Rows above count upward from the picture, rows below count downward. Example: with
        // `bandAbove` 50, above row 0 starts at 20 and above row 1 at 0.
        const float rowTop = label.above ? bandAbove - bandGap - (float) (label.row + 1) * rowHeight
                                         : bandAbove + pictureHeight + bandGap + (float) label.row * rowHeight;
        return juce::Rectangle<float>(label.span.getStart(), rowTop + (rowHeight - labelHeight) / 2.0f,
                                      label.span.getLength(), labelHeight);
    };
    const auto targetOf = [&](const PlacedLabel& label) {
        // Target centre in canvas coordinates.
        return label.callout->target.toFloat().getCentre() + juce::Point<float>(sideMargin, bandAbove);
    };

    // Lines first, so that no line crosses a dot or a label.
    g.setColour(leaderColour);
    for (const auto& label : placed) {
        const auto box = boxOf(label);
        const auto target = targetOf(label);
        // The line leaves the box edge facing the picture, straight above or below the target when
        // its X falls within the box. Otherwise it leaves 2 px inside the box's nearer end.
        g.drawLine({{juce::jlimit(box.getX() + 2.0f, box.getRight() - 2.0f, target.x),
                     label.above ? box.getBottom() : box.getY()},
                    target},
                   1.0f);
    }
    g.setFont(font);
    for (const auto& label : placed) {
        const auto target = targetOf(label);
        g.setColour(juce::Colours::white);
        g.fillEllipse(juce::Rectangle<float>(2.0f * dotRadius + 2.0f, 2.0f * dotRadius + 2.0f).withCentre(target));
        g.setColour(dotColour);
        g.fillEllipse(juce::Rectangle<float>(2.0f * dotRadius, 2.0f * dotRadius).withCentre(target));
        const auto box = boxOf(label);
        g.setColour(juce::Colours::white);
        // The white fill hides any other label's leader passing behind this box.
        g.fillRect(box);
        g.setColour(labelColour);
        g.drawText(label.callout->label, box, juce::Justification::centred, false);
    }
    return canvas;
}

}  // namespace

juce::Image withCallouts(const juce::Image& picture, float pixelDensity, const std::vector<Callout>& callouts,
                         CalloutPlacement placement)
{
    // Any placement other than `right` gets the above-and-below layout.
    return placement == CalloutPlacement::right ? withCalloutsOnTheRight(picture, pixelDensity, callouts)
                                                : withCalloutsAboveAndBelow(picture, pixelDensity, callouts);
}

}  // namespace VantrelGuide
