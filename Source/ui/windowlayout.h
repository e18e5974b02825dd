#pragma once

#include <juce_graphics/juce_graphics.h>

// The window's sizes and where each widget sits, in pixels of the content (below the title bar).
// Widths marked "measured" follow the text they show in the interface's font.
namespace layout
{
constexpr int kWindowWidth = 550;
constexpr int kCollapsedHeight = 410; // the options panel closed
constexpr int kExpandedHeight = 468;  // the options panel open
constexpr int kTitleBarHeight = 52;

constexpr int kFontHeight = 14;

const juce::Point<int> kLogo (225, 27);

// The version badge: its text's measured width plus this margin.
const juce::Rectangle<int> kVersionBadge (225, 160, 0, 16);
constexpr int kVersionBadgeMargin = 60;

// The primary button's place, shared by install, exit and launch.
const juce::Rectangle<int> kPrimaryButton (192, 190, 168, 44);
const juce::Rectangle<int> kMoreOptionsButton (440, 318, 100, 30);

// The progress bar, centred in the content's width (x is set then), and the status line below it.
const juce::Rectangle<int> kProgressBar (0, 200, 238, 20);
const juce::Rectangle<int> kStatusLine (234, 226, 120, 12);
// A result message (success or failure): centred at this height, its measured width plus the
// margin.
constexpr int kResultMessageY = 246;
constexpr int kResultMessageHeight = 12;
constexpr int kResultMessageMargin = 6;

// The licence line: "I have read and agree", measured, then the link right after it.
const juce::Rectangle<int> kAgreeLine (199, 256, 0, 12);
constexpr int kLicenceLineMargin = 1;

// The options panel.
const juce::Rectangle<int> kOptionsCaption (16, 340, 300, 12);
const juce::Rectangle<int> kDirectoryChooser (16, 358, 518, 28);
const juce::Rectangle<int> kAutostartToggle (16, 388, 80, 28);
} // namespace layout
