/*
 * Turns drags on the corner handle into scale reports. mouseDown reads the target's present scale
 * from its transform and stores its bounds; each drag derives a new scale from the offset and
 * reports it; mouseUp reports the last scale for storing. The target is held by a SafePointer, so
 * mouseDown and mouseDrag do nothing once it is deleted.
 */
#include "ui/controls/custom_resizer.h"

#include <algorithm>
#include <cmath>

#include "ui/look/theme.h"

namespace ZelvoUI {

CustomResizer::CustomResizer(juce::Component& targetToScale, ScaleCallback callback)
    : target(&targetToScale),
      onScale(std::move(callback))
{
    // Repaints on hover and press, so the look and feel can draw the handle's highlighted and
    // pressed states.
    setRepaintsOnMouseActivity(true);
    setMouseCursor(juce::MouseCursor::BottomRightCornerResizeCursor);
}

void CustomResizer::paint(juce::Graphics& g)
{
    getLookAndFeel().drawCornerResizer(g, getWidth(), getHeight(), isMouseOverOrDragging(), isMouseButtonDown());
}

void CustomResizer::mouseEnter(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::BottomRightCornerResizeCursor);
}

void CustomResizer::mouseExit(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

void CustomResizer::mouseDown(const juce::MouseEvent&)
{
    if (target == nullptr)
        return;
    // A uniform scale's determinant is the scale squared.
    const auto& transform = target->getTransform();
    // For example, a transform that scales by 1.5 has a determinant of 2.25, which gives 1.5 back;
    // abs keeps a mirrored transform from giving NaN.
    startScale = currentScale =
        std::sqrt(std::abs(transform.mat00 * transform.mat11 - transform.mat01 * transform.mat10));
    targetBoundsAtDragStart = target->getBounds();
}

void CustomResizer::mouseDrag(const juce::MouseEvent& event)
{
    if (target == nullptr)
        return;
    const auto width = (float) targetBoundsAtDragStart.getWidth();
    const auto height = (float) targetBoundsAtDragStart.getHeight();
    const auto offset = event.getOffsetFromDragStart().toFloat();
    // The drag is measured in the resizer's own, already scaled, pixels.
    const float scaleX = (width * startScale + currentScale * offset.x) / width;
    const float scaleY = (height * startScale + currentScale * offset.y) / height;
    const auto& steps = Theme::get().scaleSteps;
    // The scale follows the axis that was dragged less, so the target keeps its proportions.
    const float scale = std::clamp(std::min(scaleX, scaleY), steps.front(), steps.back());
    if (onScale)
        onScale(scale, false);
    // This is updated only after the report; it feeds the next drag's formula and the release.
    currentScale = scale;
}

void CustomResizer::mouseUp(const juce::MouseEvent&)
{
    // Reports what the last drag left, or the scale read at mouseDown when the button was released
    // without a drag.
    if (onScale)
        onScale(currentScale, true);
}

}  // namespace ZelvoUI
