/*
 * Fires onDragStart once per press: mouseDown clears dragStarted, and mouseDrag sets it when the
 * pointer first moves dragThreshold pixels from the press.
 */
#include "ui/cards/DragButton.h"

namespace quorelle::ui
{

DragButton::~DragButton() = default;

void DragButton::mouseDown (const juce::MouseEvent& event)
{
    dragStarted = false;
    juce::TextButton::mouseDown (event);
}

void DragButton::mouseDrag (const juce::MouseEvent& event)
{
    juce::TextButton::mouseDrag (event);
    if (dragStarted || event.getDistanceFromDragStart() < dragThreshold)
        return;
    dragStarted = true;
    if (onDragStart)
        onDragStart();
}

} // namespace quorelle::ui
