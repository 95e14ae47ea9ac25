/*
 * Draws the program's artwork in code and encodes it into named image files. Drawing helpers build
 * paths and fills for the face, knob and switch frames, icons and logo. drawFilmstrip stacks
 * frames vertically, one per control position, and knobPointerAngle maps a frame index to the
 * pointer's angle. encodeAllResources calls every drawing function and pairs each encoded result
 * with its resource file name. Angles follow the graphics library's convention of zero at twelve
 * o'clock, increasing clockwise.
 */
#include "tools/resource_artwork.h"

#include <array>
#include <cmath>

namespace VantrelArtwork {

namespace {

const juce::Colour accent {0xffcc7f20};
const juce::Colour faceBlack {0xff080808};
const juce::Colour warmDark {0xff17130f};
const juce::Colour warmEdge {0xff3a3026};
const juce::Colour labelCream {0xffd9bf96};

constexpr float pi = juce::MathConstants<float>::pi;

juce::Image blankImage(int width, int height)
{
    // The final true clears the image, so areas nothing draws on stay fully transparent.
    return juce::Image(juce::Image::ARGB, width, height, true);
}

float radians(float degrees)
{
    return degrees * pi / 180.0f;
}

juce::Font boldFont(float height)
{
    return juce::Font(height, juce::Font::bold);
}

void drawSpacedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height,
                    float extraSpacing)
{
    auto font = boldFont(height);
    // The kerning factor adds spacing in proportion to the font height; callers pass values such
    // as 0.12 for letter-spaced labels.
    font.setExtraKerningFactor(extraSpacing);
    g.setFont(font);
    g.drawText(text, area, juce::Justification::centred, false);
}

// Horizontal brushing: thin lines of random faint brightness, the same on every run.
void brush(juce::Graphics& g, juce::Rectangle<int> area, float strength, juce::int64 seed)
{
    // A fixed seed repeats the same sequence, so each brushed area looks identical on every run.
    // Different seeds keep the face and the plate from sharing a pattern.
    juce::Random random(seed);
    for (int y = area.getY(); y < area.getBottom(); ++y) {
        // Shades above one half lighten a line and the rest darken it. Alpha is strength × shade,
        // so with strength 0.035 and shade 0.8 a line is white at alpha 0.028.
        const float shade = random.nextFloat();
        g.setColour((shade > 0.5f ? juce::Colours::white : juce::Colours::black).withAlpha(strength * shade));
        g.fillRect(area.getX(), y, area.getWidth(), 1);
    }
}

// Knob and switch positions on the face, in its own pixels.
constexpr std::array<int, 6> knobCentresX {212, 410, 608, 740, 872, 1070};
// Paired by index with knobCentresX; both arrays have six entries, as switchLabels and
// switchCentresX have three.
constexpr std::array<const char*, 6> knobLabels {"INPUT", "THRESHOLD", "BASS", "MIDDLE", "TREBLE", "OUTPUT"};
constexpr std::array<int, 3> switchCentresX {311, 509, 971};
constexpr std::array<const char*, 3> switchLabels {"GATE", "TONE", "CAB"};
constexpr int controlCentreY = 136;

void drawKnobFrame(juce::Graphics& g, float angle)
{
    const juce::Point<float> centre(64.0f, 64.0f);
    // The sweep is centred on twelve o'clock, so the scale runs symmetrically from -sweep/2 to
    // +sweep/2.
    const float start = radians(-knobSweepDegrees / 2.0f);
    const float end = radians(knobSweepDegrees / 2.0f);

    // Scale: eleven ticks, then the value arc over a dark track.
    for (int tick = 0; tick <= 10; ++tick) {
        // Ticks 0, 5 and 10, the ends and the middle, are drawn thicker.
        const float tickAngle = start + (end - start) * static_cast<float>(tick) / 10.0f;
        g.setColour(juce::Colour(0xff6b5d4d));
        g.drawLine({centre.getPointOnCircumference(57.0f, tickAngle), centre.getPointOnCircumference(62.0f, tickAngle)},
                   tick % 5 == 0 ? 2.2f : 1.4f);
    }
    juce::Path track;
    track.addCentredArc(centre.x, centre.y, 51.0f, 51.0f, 0.0f, start, end, true);
    g.setColour(juce::Colour(0xff231d17));
    g.strokePath(track, juce::PathStrokeType(3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // At the lowest position angle equals start, so no value arc is drawn.
    if (angle > start) {
        juce::Path value;
        value.addCentredArc(centre.x, centre.y, 51.0f, 51.0f, 0.0f, start, angle, true);
        g.setColour(accent);
        g.strokePath(value, juce::PathStrokeType(3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // Skirt with knurling that turns with the knob.
    const auto skirt = juce::Rectangle<float>(88.0f, 88.0f).withCentre(centre);
    juce::Path skirtPath;
    skirtPath.addEllipse(skirt);
    // The shadow is offset 4 pixels down with a 10-pixel radius.
    juce::DropShadow(juce::Colours::black.withAlpha(0.9f), 10, {0, 4}).drawForPath(g, skirtPath);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff2c2621), centre.x, skirt.getY(), juce::Colour(0xff0d0b09),
                                           centre.x, skirt.getBottom(), false));
    g.fillPath(skirtPath);
    for (int ridge = 0; ridge < 60; ++ridge) {
        // Ridges are spaced 6° apart and offset by the knob angle, so they move with the pointer
        // from frame to frame.
        const float ridgeAngle = angle + 2.0f * pi * static_cast<float>(ridge) / 60.0f;
        // Brightness depends on the ridge's absolute angle and peaks at -45°, toward the top left.
        // The light therefore stays fixed while the ridges turn under it.
        const float light = 0.5f + 0.5f * std::cos(ridgeAngle + pi / 4.0f);
        g.setColour(juce::Colour(0xff4a4038).withAlpha(0.25f + 0.5f * light));
        g.drawLine(
            {centre.getPointOnCircumference(38.5f, ridgeAngle), centre.getPointOnCircumference(43.5f, ridgeAngle)},
            1.0f);
    }

    // Cap: lit from the top left.
    const auto cap = juce::Rectangle<float>(70.0f, 70.0f).withCentre(centre);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff3b342d), cap.getX(), cap.getY(), juce::Colour(0xff110f0d),
                                           cap.getRight(), cap.getBottom(), false));
    g.fillEllipse(cap);
    g.setColour(juce::Colour(0xff5a4f44).withAlpha(0.7f));
    g.drawEllipse(cap.reduced(0.5f), 1.0f);
    // The radial highlight's radius is the distance between its two points, and it fades to
    // transparent from just above and left of centre.
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.10f), centre.x - 14.0f, centre.y - 20.0f,
                                           juce::Colours::transparentWhite, centre.x, centre.y + 6.0f, true));
    g.fillEllipse(cap.reduced(4.0f));

    // Pointer with a soft glow.
    const juce::Line<float> pointer(centre.getPointOnCircumference(14.0f, angle),
                                    centre.getPointOnCircumference(31.0f, angle));
    juce::Path pointerPath;
    pointerPath.startNewSubPath(pointer.getStart());
    pointerPath.lineTo(pointer.getEnd());
    g.setColour(accent.withAlpha(0.25f));
    // A wide, faint stroke under the narrow, full one makes the glow.
    g.strokePath(pointerPath, juce::PathStrokeType(9.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour(accent);
    g.strokePath(pointerPath, juce::PathStrokeType(4.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawSwitchFrame(juce::Graphics& g, bool on)
{
    const juce::Point<float> centre(32.0f, 36.0f);

    // Lamp above the lever.
    const auto lamp = juce::Rectangle<float>(8.0f, 8.0f).withCentre({32.0f, 7.0f});
    // The glow ring is drawn only when on, 3 pixels wider than the lamp all round.
    if (on) {
        g.setColour(accent.withAlpha(0.3f));
        g.fillEllipse(lamp.expanded(3.0f));
    }
    g.setColour(on ? accent : juce::Colour(0xff2a221a));
    g.fillEllipse(lamp);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.drawEllipse(lamp, 1.0f);

    // Mounting plate and nut.
    const auto plate = juce::Rectangle<float>(28.0f, 44.0f).withCentre(centre);
    juce::Path platePath;
    platePath.addRoundedRectangle(plate, 6.0f);
    juce::DropShadow(juce::Colours::black.withAlpha(0.8f), 6, {0, 2}).drawForPath(g, platePath);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff2e2823), plate.getX(), plate.getY(),
                                           juce::Colour(0xff100e0c), plate.getRight(), plate.getBottom(), false));
    g.fillPath(platePath);
    g.setColour(warmEdge);
    g.strokePath(platePath, juce::PathStrokeType(1.0f));

    const auto nut = juce::Rectangle<float>(16.0f, 16.0f).withCentre(centre);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff6e655c), nut.getX(), nut.getY(), juce::Colour(0xff1e1a17),
                                           nut.getRight(), nut.getBottom(), false));
    g.fillEllipse(nut);

    // Bat lever, up when on.
    const float direction = on ? -1.0f : 1.0f;
    const juce::Point<float> tip(centre.x, centre.y + direction * 18.0f);
    juce::Path lever;
    lever.startNewSubPath(centre);
    lever.lineTo(tip);
    g.setColour(juce::Colour(0xffb9aea2));
    g.strokePath(lever, juce::PathStrokeType(5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    const auto ball = juce::Rectangle<float>(10.0f, 10.0f).withCentre(tip);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xfff2ebe2), ball.getX(), ball.getY(), juce::Colour(0xff7d7268),
                                           ball.getRight(), ball.getBottom(), false));
    g.fillEllipse(ball);
}

juce::Path roundedBox(juce::Rectangle<float> area, float corner)
{
    juce::Path path;
    path.addRoundedRectangle(area, corner);
    return path;
}

// Outline of a rectangle as a fillable ring.
juce::Path ring(juce::Rectangle<float> area, float corner, float thickness)
{
    juce::Path path = roundedBox(area, corner);
    // The corner is clamped at zero so a thick ring still gets a valid inner rectangle.
    path.addRoundedRectangle(area.reduced(thickness), juce::jmax(0.0f, corner - thickness));
    // With even-odd filling, only the band between the outer and inner rectangles is filled.
    path.setUsingNonZeroWinding(false);
    return path;
}

void drawAmplifierIcon(juce::Graphics& g, juce::Rectangle<float> area)
{
    // Head cabinet with a handle, a control strip and a grille.
    const auto head = area.withSizeKeepingCentre(60.0f, 34.0f).translated(0.0f, 4.0f);
    const auto handle = juce::Rectangle<float>(22.0f, 8.0f).withCentre({head.getCentreX(), head.getY() - 2.0f});
    // Extending the handle's bottom by 4 pixels makes it reach into the head's top edge, so the
    // two outlines join.
    g.fillPath(ring(handle.withTrimmedBottom(-4.0f), 3.0f, 2.5f));
    g.fillPath(ring(head, 4.0f, 3.0f));
    g.fillRect(head.getX() + 3.0f, head.getY() + 12.0f, head.getWidth() - 6.0f, 2.0f);
    // Five knobs at 12, 21, 30, 39 and 48 pixels from the head's left edge, inside its 60-pixel
    // width.
    for (int knob = 0; knob < 5; ++knob)
        g.fillEllipse(juce::Rectangle<float>(4.5f, 4.5f)
                          .withCentre({head.getX() + 12.0f + 9.0f * static_cast<float>(knob), head.getY() + 7.5f}));
    // Four grille lines start 17.5 pixels down, 3.5 pixels apart, below the strip at 12.
    for (int line = 0; line < 4; ++line)
        g.fillRect(head.getX() + 8.0f, head.getY() + 17.5f + 3.5f * static_cast<float>(line), head.getWidth() - 16.0f,
                   1.5f);
}

void drawCabinetIcon(juce::Graphics& g, juce::Rectangle<float> area)
{
    // Speaker cabinet: a box with one cone.
    const auto box = area.withSizeKeepingCentre(42.0f, 44.0f);
    g.fillPath(ring(box, 4.0f, 3.0f));
    const auto cone = juce::Rectangle<float>(30.0f, 30.0f).withCentre(box.getCentre());
    juce::Path speaker;
    speaker.addEllipse(cone);
    // Even-odd filling of the four ellipses with radii 15, 12, 6 and 4 gives a 3-pixel outer rim
    // and a 2-pixel inner ring. The 2-pixel dust cap below is filled on its own.
    speaker.addEllipse(cone.reduced(3.0f));
    speaker.addEllipse(cone.reduced(9.0f));
    speaker.addEllipse(cone.reduced(11.0f));
    speaker.setUsingNonZeroWinding(false);
    g.fillPath(speaker);
    g.fillEllipse(cone.reduced(13.0f));
}

juce::Path gear(juce::Point<float> centre, float outerRadius, float innerRadius, int teeth)
{
    juce::Path path;
    for (int step = 0; step < teeth * 2; ++step) {
        // Each of the 2 × teeth steps is a flat arc of ±0.35 of a step. With 8 teeth a step is
        // 22.5°, so a flat spans ±7.9°. The lines between flats form the flanks.
        const float angleA = 2.0f * pi * (static_cast<float>(step) - 0.35f) / static_cast<float>(teeth * 2);
        const float angleB = 2.0f * pi * (static_cast<float>(step) + 0.35f) / static_cast<float>(teeth * 2);
        // Even steps are tooth tops at the outer radius; odd steps are the gaps between them.
        const float radius = step % 2 == 0 ? outerRadius : innerRadius;
        const auto a = centre.getPointOnCircumference(radius, angleA);
        const auto b = centre.getPointOnCircumference(radius, angleB);
        if (step == 0)
            path.startNewSubPath(a);
        else
            path.lineTo(a);
        path.lineTo(b);
    }
    path.closeSubPath();
    return path;
}

// A plus sign as one outline, so it can be cut out of a shape with the even-odd rule.
juce::Path plus(juce::Point<float> centre, float armLength, float halfThickness)
{
    const float a = armLength;
    const float t = halfThickness;
    juce::Path path;
    // Traced clockwise from the top arm's left corner, twelve corners in all, so the plus is one
    // closed outline.
    path.startNewSubPath(centre.x - t, centre.y - a);
    path.lineTo(centre.x + t, centre.y - a);
    path.lineTo(centre.x + t, centre.y - t);
    path.lineTo(centre.x + a, centre.y - t);
    path.lineTo(centre.x + a, centre.y + t);
    path.lineTo(centre.x + t, centre.y + t);
    path.lineTo(centre.x + t, centre.y + a);
    path.lineTo(centre.x - t, centre.y + a);
    path.lineTo(centre.x - t, centre.y + t);
    path.lineTo(centre.x - a, centre.y + t);
    path.lineTo(centre.x - a, centre.y - t);
    path.lineTo(centre.x - t, centre.y - t);
    path.closeSubPath();
    return path;
}

juce::Path triangle(juce::Point<float> a, juce::Point<float> b, juce::Point<float> c)
{
    juce::Path path;
    path.addTriangle(a, b, c);
    return path;
}

juce::Path arrow(juce::Rectangle<float> area, bool pointsRight)
{
    juce::Path path;
    const float cy = area.getCentreY();
    // The shaft ends 9 pixels from the right, under the head's base at 12, so shaft and head
    // overlap with no gap.
    path.addRectangle(area.getX() + 3.0f, cy - 2.0f, area.getWidth() - 12.0f, 4.0f);
    path.addTriangle({area.getRight() - 12.0f, cy - 8.0f}, {area.getRight() - 2.0f, cy},
                     {area.getRight() - 12.0f, cy + 8.0f});
    if (!pointsRight)
        path.applyTransform(juce::AffineTransform::scale(-1.0f, 1.0f, area.getCentreX(), cy));
    return path;
}

void drawToolbarIcon(juce::Graphics& g, int index, juce::Rectangle<float> cell)
{
    const auto c = cell.getCentre();
    const auto inner = cell.reduced(4.0f);

    switch (index) {
    case previousIcon:
        // Previous and next are mirror triangles, each tip 7 pixels from the cell centre.
        g.fillPath(triangle({c.x + 6.0f, c.y - 8.0f}, {c.x + 6.0f, c.y + 8.0f}, {c.x - 7.0f, c.y}));
        break;
    case nextIcon:
        g.fillPath(triangle({c.x - 6.0f, c.y - 8.0f}, {c.x - 6.0f, c.y + 8.0f}, {c.x + 7.0f, c.y}));
        break;
    case saveIcon: {
        juce::Path disk;
        // The disk outline cuts its top right corner by 5 pixels. The label rectangle and the
        // shutter below are cut out of it by even-odd filling.
        disk.startNewSubPath(inner.getX(), inner.getY() + 2.0f);
        disk.lineTo(inner.getRight() - 5.0f, inner.getY() + 2.0f);
        disk.lineTo(inner.getRight(), inner.getY() + 7.0f);
        disk.lineTo(inner.getRight(), inner.getBottom() - 2.0f);
        disk.lineTo(inner.getX(), inner.getBottom() - 2.0f);
        disk.closeSubPath();
        disk.addRectangle(inner.getX() + 5.0f, inner.getY() + 4.0f, 11.0f, 6.0f);
        disk.addRoundedRectangle(inner.getX() + 4.0f, inner.getBottom() - 11.0f, inner.getWidth() - 8.0f, 7.0f, 1.0f);
        disk.setUsingNonZeroWinding(false);
        g.fillPath(disk);
        break;
    }
    case newDocumentIcon: {
        // A 16 by 21 page with a 5-pixel folded corner; the plus is cut out 1 pixel below centre.
        const auto page = inner.withSizeKeepingCentre(16.0f, 21.0f);
        juce::Path sheet;
        sheet.startNewSubPath(page.getTopLeft());
        sheet.lineTo(page.getRight() - 5.0f, page.getY());
        sheet.lineTo(page.getRight(), page.getY() + 5.0f);
        sheet.lineTo(page.getBottomRight());
        sheet.lineTo(page.getBottomLeft());
        sheet.closeSubPath();
        sheet.addPath(plus(page.getCentre().translated(0.0f, 1.0f), 5.0f, 1.5f));
        sheet.setUsingNonZeroWinding(false);
        g.fillPath(sheet);
        break;
    }
    case deleteIcon: {
        const auto bin = juce::Rectangle<float>(14.0f, 15.0f).withCentre({c.x, c.y + 3.0f});
        juce::Path can;
        can.startNewSubPath(bin.getTopLeft());
        can.lineTo(bin.getTopRight());
        can.lineTo(bin.getRight() - 1.5f, bin.getBottom());
        can.lineTo(bin.getX() + 1.5f, bin.getBottom());
        can.closeSubPath();
        for (int slot = -1; slot <= 1; ++slot)
            can.addRectangle(c.x + 4.0f * static_cast<float>(slot) - 0.75f, bin.getY() + 3.0f, 1.5f, 9.0f);
        can.setUsingNonZeroWinding(false);
        g.fillPath(can);
        g.fillRoundedRectangle(bin.getX() - 2.5f, bin.getY() - 4.0f, bin.getWidth() + 5.0f, 2.5f, 1.0f);
        g.fillRoundedRectangle(c.x - 3.0f, bin.getY() - 6.5f, 6.0f, 3.0f, 1.0f);
        break;
    }
    case stateAIcon:
    case stateBIcon:
        g.setFont(boldFont(24.0f));
        g.drawText(index == stateAIcon ? "A" : "B", cell, juce::Justification::centred, false);
        break;
    case arrowRightIcon:
    case arrowLeftIcon:
        g.fillPath(arrow(inner, index == arrowRightIcon));
        break;
    case menuIcon:
        for (int bar = -1; bar <= 1; ++bar)
            g.fillRoundedRectangle(inner.getX() + 1.0f, c.y + 7.0f * static_cast<float>(bar) - 1.5f,
                                   inner.getWidth() - 2.0f, 3.0f, 1.5f);
        break;
    // Any index without a case leaves its cell transparent.
    default:
        break;
    }
}

juce::MemoryBlock encode(juce::ImageFileFormat& format, const juce::Image& image)
{
    juce::MemoryOutputStream stream;
    format.writeImageToStream(image, stream);
    return stream.getMemoryBlock();
}

}  // namespace

float knobPointerAngle(int frame)
{
    // Maps frame 0 to -sweep/2 and the last frame to +sweep/2, evenly in between; the middle frame
    // points straight up.
    const float proportion = static_cast<float>(frame) / static_cast<float>(knobFrameCount - 1);
    return radians(-knobSweepDegrees / 2.0f + knobSweepDegrees * proportion);
}

juce::Image drawBackground()
{
    constexpr int width = 1200;
    constexpr int height = 504;
    auto image = blankImage(width, height);
    juce::Graphics g(image);

    g.setGradientFill(
        juce::ColourGradient(juce::Colour(0xff15110e), 0.0f, 0.0f, faceBlack, 0.0f, static_cast<float>(height), false));
    g.fillAll();
    // fillAll leaves no transparent pixel, which is why encodeAllResources can store this image as
    // JPEG.
    brush(g, image.getBounds(), 0.035f, 1);

    // Control plate across the top, with wells round the knobs and switches.
    const juce::Rectangle<float> plate(24.0f, 20.0f, 1152.0f, 244.0f);
    juce::DropShadow(juce::Colours::black.withAlpha(0.8f), 14, {0, 4}).drawForPath(g, roundedBox(plate, 14.0f));
    g.setGradientFill(
        juce::ColourGradient(juce::Colour(0xff261f19), 0.0f, plate.getY(), warmDark, 0.0f, plate.getBottom(), false));
    g.fillRoundedRectangle(plate, 14.0f);
    {
        // The saved state restores the clip after brushing, so the brushing stays inside the
        // plate's rounded corners.
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(roundedBox(plate, 14.0f));
        brush(g, plate.toNearestInt(), 0.05f, 2);
    }
    g.setColour(warmEdge);
    g.drawRoundedRectangle(plate.reduced(0.5f), 14.0f, 1.0f);
    g.setColour(juce::Colours::white.withAlpha(0.06f));
    g.drawHorizontalLine(static_cast<int>(plate.getY()) + 2, plate.getX() + 14.0f, plate.getRight() - 14.0f);

    for (size_t i = 0; i < knobCentresX.size(); ++i) {
        const juce::Point<float> centre(static_cast<float>(knobCentresX[i]), static_cast<float>(controlCentreY));
        const auto well = juce::Rectangle<float>(132.0f, 132.0f).withCentre(centre);
        g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.55f), centre.x, centre.y,
                                               juce::Colours::black.withAlpha(0.0f), centre.x + 66.0f, centre.y, true));
        g.fillEllipse(well);
        g.setColour(labelCream);
        // Knob labels are centred at y 50, above the knobs at y 136.
        drawSpacedText(g, knobLabels[i], juce::Rectangle<float>(160.0f, 24.0f).withCentre({centre.x, 50.0f}), 17.0f,
                       0.12f);
    }
    for (size_t i = 0; i < switchCentresX.size(); ++i) {
        const juce::Point<float> centre(static_cast<float>(switchCentresX[i]), static_cast<float>(controlCentreY));
        g.setColour(juce::Colours::black.withAlpha(0.35f));
        // Switch wells sit 4 pixels below the switch centre, and their labels are centred at y
        // 194.
        g.fillRoundedRectangle(juce::Rectangle<float>(40.0f, 58.0f).withCentre(centre.translated(0.0f, 4.0f)), 8.0f);
        g.setColour(labelCream.withAlpha(0.8f));
        drawSpacedText(g, switchLabels[i], juce::Rectangle<float>(80.0f, 18.0f).withCentre({centre.x, 194.0f}), 12.0f,
                       0.15f);
    }

    // Accent rule under the plate.
    juce::ColourGradient rule(accent.withAlpha(0.0f), 40.0f, 0.0f, accent.withAlpha(0.0f), 1160.0f, 0.0f, false);
    // Clear at both ends and strongest in the middle, so the rule fades out toward the edges.
    rule.addColour(0.5, accent.withAlpha(0.9f));
    g.setGradientFill(rule);
    g.fillRect(40.0f, 281.0f, 1120.0f, 2.0f);

    // Lower panel for the model and cabinet choosers, and the name plate beside it.
    const juce::Rectangle<float> lower(296.0f, 304.0f, 864.0f, 184.0f);
    g.setColour(juce::Colours::black.withAlpha(0.45f));
    g.fillRoundedRectangle(lower, 12.0f);
    g.setColour(juce::Colour(0xff221c16));
    g.drawRoundedRectangle(lower.reduced(0.5f), 12.0f, 1.0f);

    g.setColour(accent);
    drawSpacedText(g, "VANTREL", {40.0f, 306.0f, 236.0f, 48.0f}, 40.0f, 0.08f);
    g.setColour(labelCream.withAlpha(0.6f));
    drawSpacedText(g, "AMP MODEL PLAYER", {40.0f, 352.0f, 236.0f, 18.0f}, 12.0f, 0.25f);
    return image;
}

// A vertical strip of square frames, each drawn with its own origin and clip.
template <typename DrawFrame> juce::Image drawFilmstrip(int frameSize, int frameCount, DrawFrame drawFrame)
{
    auto image = blankImage(frameSize, frameSize * frameCount);
    juce::Graphics g(image);
    for (int frame = 0; frame < frameCount; ++frame) {
        // The saved state restores origin and clip after each frame. Each drawFrame call then
        // draws in coordinates 0 to frameSize, with nothing spilling into its neighbours.
        juce::Graphics::ScopedSaveState state(g);
        g.setOrigin(0, frame * frameSize);
        g.reduceClipRegion(0, 0, frameSize, frameSize);
        drawFrame(g, frame);
    }
    return image;
}

juce::Image drawKnobStrip()
{
    return drawFilmstrip(knobFrameSize, knobFrameCount,
                         [](juce::Graphics& g, int frame) { drawKnobFrame(g, knobPointerAngle(frame)); });
}

juce::Image drawSwitchStrip()
{
    // Frame 0 is off and frame 1 is on.
    return drawFilmstrip(switchFrameSize, switchFrameCount,
                         [](juce::Graphics& g, int frame) { drawSwitchFrame(g, frame == 1); });
}

juce::Image drawAmpIcons()
{
    auto image = blankImage(68, 100);
    juce::Graphics g(image);
    g.setColour(juce::Colours::white);
    // Each icon gets half of the 100-pixel-high image: the amplifier on top, the cabinet below.
    drawAmplifierIcon(g, {0.0f, 0.0f, 68.0f, 50.0f});
    drawCabinetIcon(g, {0.0f, 50.0f, 68.0f, 50.0f});
    return image;
}

juce::Image drawSettingsIcon()
{
    auto image = blankImage(48, 48);
    juce::Graphics g(image);

    // A folder with a gear cut into its corner.
    juce::Path folder;
    folder.startNewSubPath(4.0f, 10.0f);
    folder.lineTo(17.0f, 10.0f);
    folder.lineTo(21.0f, 14.0f);
    folder.lineTo(40.0f, 14.0f);
    folder.lineTo(40.0f, 38.0f);
    folder.lineTo(4.0f, 38.0f);
    folder.closeSubPath();

    const juce::Point<float> gearCentre(35.0f, 35.0f);
    g.setColour(juce::Colours::white);
    {
        // A clear ring round the gear so it stands apart from the folder.
        juce::Graphics::ScopedSaveState state(g);
        juce::Path outsideRing;
        // The rectangle and circle together, under even-odd, clip out a 26-pixel disc. The folder
        // is painted everywhere but there, leaving a 2-pixel gap round the gear's 11-pixel radius.
        outsideRing.addRectangle(image.getBounds().toFloat());
        outsideRing.addEllipse(juce::Rectangle<float>(26.0f, 26.0f).withCentre(gearCentre));
        outsideRing.setUsingNonZeroWinding(false);
        g.reduceClipRegion(outsideRing);
        g.fillPath(folder);
    }

    juce::Path cog = gear(gearCentre, 11.0f, 8.0f, 8);
    // The 7-pixel centre disc is cut out of the gear by even-odd filling.
    cog.addEllipse(juce::Rectangle<float>(7.0f, 7.0f).withCentre(gearCentre));
    cog.setUsingNonZeroWinding(false);
    g.fillPath(cog);
    return image;
}

juce::Image drawToolbarStrip()
{
    auto image = blankImage(toolbarIconSize, toolbarIconSize * toolbarIconCount);
    juce::Graphics g(image);
    g.setColour(juce::Colours::white);
    for (int index = 0; index < toolbarIconCount; ++index)
        drawToolbarIcon(g, index,
                        juce::Rectangle<int>(0, index * toolbarIconSize, toolbarIconSize, toolbarIconSize).toFloat());
    return image;
}

juce::Image drawLogo()
{
    auto image = blankImage(192, 50);
    juce::Graphics g(image);

    // Emblem: a hexagon ring with a rising pointer, then the maker's name.
    const juce::Point<float> centre(25.0f, 25.0f);
    juce::Path hexagon;
    // Two hexagons, radii 21 and 16, with even-odd filling leave a 5-pixel ring.
    hexagon.addPolygon(centre, 6, 21.0f, 0.0f);
    hexagon.addPolygon(centre, 6, 16.0f, 0.0f);
    hexagon.setUsingNonZeroWinding(false);
    g.setColour(accent);
    g.fillPath(hexagon);
    juce::Path pointer;
    // The stroke runs through the centre from -135° to 45°, so it rises toward the top right,
    // where the dot marks its tip.
    pointer.startNewSubPath(centre.getPointOnCircumference(9.0f, radians(-135.0f)));
    pointer.lineTo(centre.getPointOnCircumference(9.0f, radians(45.0f)));
    g.strokePath(pointer, juce::PathStrokeType(4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.fillEllipse(juce::Rectangle<float>(5.0f, 5.0f).withCentre(centre.getPointOnCircumference(9.0f, radians(45.0f))));

    g.setColour(accent);
    drawSpacedText(g, "ZELVO", {54.0f, 4.0f, 134.0f, 42.0f}, 36.0f, 0.1f);
    return image;
}

juce::String appIconSvg()
{
    // A knob on the dark amplifier face, its pointer in the accent colour.
    return R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="992" height="992" viewBox="0 0 992 992">
  <defs>
    <linearGradient id="face" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#2a221b"/>
      <stop offset="1" stop-color="#080808"/>
    </linearGradient>
    <linearGradient id="cap" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="#4a4139"/>
      <stop offset="1" stop-color="#121010"/>
    </linearGradient>
  </defs>
  <rect x="16" y="16" width="960" height="960" rx="200" ry="200" fill="url(#face)" stroke="#3a3026" stroke-width="12"/>
  <path d="M 269.7 722.3 A 320 320 0 1 1 722.3 722.3" fill="none" stroke="#231d17" stroke-width="44" stroke-linecap="round"/>
  <path d="M 269.7 722.3 A 320 320 0 1 1 805.1 413.2" fill="none" stroke="#cc7f20" stroke-width="44" stroke-linecap="round"/>
  <circle cx="496" cy="496" r="236" fill="#0d0b09"/>
  <circle cx="496" cy="496" r="204" fill="url(#cap)" stroke="#5a4f44" stroke-width="8"/>
  <line x1="577.1" y1="474.3" x2="669.9" y2="449.4" stroke="#cc7f20" stroke-width="40" stroke-linecap="round"/>
</svg>
)svg";
}

juce::Image drawAppIcon(int size)
{
    auto image = blankImage(size, size);
    juce::Graphics g(image);
    // If the text cannot be parsed, the image is returned blank and transparent. Otherwise the
    // square view box is scaled to fit the square image, centred.
    if (auto drawable = juce::Drawable::createFromImageData(appIconSvg().toRawUTF8(), appIconSvg().getNumBytesAsUTF8()))
        drawable->drawWithin(g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    return image;
}

std::vector<EncodedResource> encodeAllResources()
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    // Quality 0.92 on the library's 0 to 1 scale; only the opaque background uses JPEG, while all
    // the others are PNG so their transparency is kept.
    jpeg.setQuality(0.92f);

    const auto svg = appIconSvg();
    // Each entry pairs the resource's file name with its encoded bytes, in the order listed.
    return {
        {"background.jpg", encode(jpeg, drawBackground())},
        {"knob128.png", encode(png, drawKnobStrip())},
        {"switch.png", encode(png, drawSwitchStrip())},
        {"amp-icons.png", encode(png, drawAmpIcons())},
        {"settings_icon.png", encode(png, drawSettingsIcon())},
        {"toolbar.png", encode(png, drawToolbarStrip())},
        {"logo-192.png", encode(png, drawLogo())},
        {"app-icon-large.svg", juce::MemoryBlock(svg.toRawUTF8(), svg.getNumBytesAsUTF8())},
        {"app-icon-small.png", encode(png, drawAppIcon(16))},
        // The desktop's fixed icon sizes, for menus and launchers that do not draw SVG.
        {"app-icon-32.png", encode(png, drawAppIcon(32))},
        {"app-icon-48.png", encode(png, drawAppIcon(48))},
        {"app-icon-128.png", encode(png, drawAppIcon(128))},
        {"app-icon-256.png", encode(png, drawAppIcon(256))},
    };
}

}  // namespace VantrelArtwork
