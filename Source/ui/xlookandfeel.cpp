#include "xlookandfeel.h"

#include "cjkfont.h"
#include "colours.h"
#include "interfacetexts.h"
#include "jucetext.h"
#include "keyboardfocus.h"
#include "xdocumentwindowbutton.h"

#include <cmath>

juce::Font XLookAndFeel::lookAndFeelFont (float height)
{
    return juce::Font ("Microsoft Yahei", height, juce::Font::plain);
}

//==============================================================================
void XLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Brightening changes red, green and blue only: a transparent button stays transparent.
    const bool hovered = shouldDrawButtonAsHighlighted && ! shouldDrawButtonAsDown;
    g.setColour (hovered ? backgroundColour.brighter (0.7f) : backgroundColour);
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 2.0f);
    keyboardfocus::drawRing (g, button, button.getLocalBounds().toFloat(), 2.0f);
}

juce::Font XLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return lookAndFeelFont (static_cast<float> (buttonHeight) * 0.5f);
}

void XLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    const auto colourId = button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    g.setColour (button.findColour (colourId).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    const int inset = static_cast<int> (button.getHeight() * 0.3);
    g.drawText (button.getButtonText(), button.getLocalBounds().reduced (0, inset), juce::Justification::centred, false);
}

void XLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                                     bool shouldDrawButtonAsDown)
{
    const float height = static_cast<float> (button.getHeight());
    const float size = height * 0.5f;
    drawTickBox (g, button, 4.0f, (height - size) * 0.5f, size, size, button.getToggleState(), button.isEnabled(),
                 shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (lookAndFeelFont (size));
    if (! button.isEnabled())
        g.setOpacity (0.5f);
    const int boxSize = juce::roundToInt (size);
    g.drawFittedText (button.getButtonText(), boxSize + 10, 0, button.getWidth() - boxSize - 12, button.getHeight(),
                      juce::Justification::centredLeft, 10, 0.0f);
    keyboardfocus::drawRing (g, button, button.getLocalBounds().toFloat(), 2.0f);
}

void XLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h, bool ticked, bool, bool, bool)
{
    g.setColour (colours::tickGrey);
    g.drawRoundedRectangle (x, y, w, h, 4.0f, 1.0f);
    if (ticked)
    {
        const juce::Path tick = getTickShape (0.75f);
        g.fillPath (tick, tick.getTransformToScaleToFit (juce::Rectangle<float> (x, y, w, h).reduced (4.0f, 5.0f), false));
    }
}

//==============================================================================
void XLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}

//==============================================================================
void XLookAndFeel::drawComboBox (juce::Graphics& g, int, int, bool, int, int, int, int, juce::ComboBox& box)
{
    g.fillAll (box.findColour (juce::ComboBox::backgroundColourId));
    keyboardfocus::drawRing (g, box, box.getLocalBounds().toFloat(), 2.0f);
}

juce::Font XLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return lookAndFeelFont (14.0f);
}

juce::Label* XLookAndFeel::createComboBoxTextBox (juce::ComboBox&)
{
    auto* label = new juce::Label (juce::String(), juce::String());
    label->setColour (juce::Label::textColourId, colours::textDim);
    label->setColour (juce::Label::backgroundColourId, colours::transparent);
    label->setColour (juce::Label::textWhenEditingColourId, colours::textBright);
    label->setColour (juce::Label::outlineWhenEditingColourId, colours::transparent);
    label->setColour (juce::Label::backgroundWhenEditingColourId, colours::transparent);
    label->setFont (lookAndFeelFont (14.0f));
    return label;
}

//==============================================================================
void XLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    if (! label.isBeingEdited())
    {
        // The 1-pixel inset (not the label's border) keeps a glyph that ends within 1 pixel of
        // the width; the framework drops glyphs that end further out, with no ellipsis.
        g.setColour (label.findColour (juce::Label::textColourId));
        g.setFont (label.getFont());
        g.drawText (label.getText(), label.getLocalBounds().reduced (1, 0), label.getJustificationType(), false);
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }
    g.drawRect (label.getLocalBounds());
}

//==============================================================================
void XLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int, int, int, int, const juce::Image*, bool) {}

juce::Button* XLookAndFeel::createDocumentWindowButton (int buttonType)
{
    if (buttonType == juce::DocumentWindow::closeButton)
        return new XDocumentWindowButton ("close");
    return juce::LookAndFeel_V3::createDocumentWindowButton (buttonType);
}

//==============================================================================
juce::Button* XLookAndFeel::createFilenameComponentBrowseButton (const juce::String& buttonText)
{
    auto* button = new juce::TextButton (buttonText, toJuceString (texts::kChooseDirectory));
    button->setColour (juce::TextButton::buttonColourId, colours::buttonGrey);
    button->setColour (juce::TextButton::buttonOnColourId, colours::buttonGrey);
    button->setColour (juce::TextButton::textColourOnId, colours::textBright);
    button->setColour (juce::TextButton::textColourOffId, colours::textBright);
    return button;
}

void XLookAndFeel::layoutFilenameComponent (juce::FilenameComponent& chooser, juce::ComboBox* filenameBox, juce::Button* browseButton)
{
    if (filenameBox == nullptr || browseButton == nullptr)
        return;

    browseButton->setSize (56, chooser.getHeight());
    if (auto* textButton = dynamic_cast<juce::TextButton*> (browseButton))
    {
        textButton->changeWidthToFitText();
        const float textWidth = getTextButtonFont (*textButton, textButton->getHeight()).getStringWidthFloat (textButton->getButtonText());
        textButton->setSize (static_cast<int> (std::ceil (textWidth)) + 32, textButton->getHeight());
    }
    browseButton->setBounds (chooser.getWidth() - browseButton->getWidth(), 0, browseButton->getWidth(), browseButton->getHeight());
    filenameBox->setBounds (0, 0, browseButton->getX() - 12, chooser.getHeight());

    filenameBox->setColour (juce::ComboBox::textColourId, colours::textDim);
    filenameBox->setColour (juce::ComboBox::backgroundColourId, colours::black);
    filenameBox->setColour (juce::ComboBox::outlineColourId, colours::black);
}

//==============================================================================
juce::Typeface::Ptr XLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (auto typeface = cjkTypefaceFor (font))
        return typeface;
    return juce::LookAndFeel_V3::getTypefaceForFont (font);
}
