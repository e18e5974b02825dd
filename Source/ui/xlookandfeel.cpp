/*
 * Draws the installer's controls and the framework's own dialogs and menus in one style, and
 * adjusts some of what those dialogs do. The framework calls these methods; the constructor
 * supplies default colours, which the drawing code mostly reads back with findColour, so a colour
 * set on a control itself wins. Button and toggle text is sized from the control's height, so a
 * change of height changes the font too. The layout methods run again when their component is
 * resized, so what they change has to bear repetition. Objects made by the create methods pass to
 * the caller, which owns them.
 */
#include "xlookandfeel.h"

#include "cjkfont.h"
#include "colours.h"
#include "interfacetexts.h"
#include "jucetext.h"
#include "keyboardfocus.h"
#include "xdocumentwindowbutton.h"

#include <cmath>

// Fonts made in this look come from here and differ only in height; the name is turned into a real
// typeface by getTypefaceForFont.
juce::Font XLookAndFeel::lookAndFeelFont (float height)
{
    return juce::Font ("Microsoft Yahei", height, juce::Font::plain);
}

XLookAndFeel::XLookAndFeel()
{
    // Only what the window's own controls leave to the look: the window sets every colour of its
    // buttons and fields itself, so these reach the framework's alerts, menus and folder browser.
    setColour (juce::TextButton::buttonColourId, colours::buttonGrey);
    // The on colour equals the off colour, so a toggled button looks no different.
    // Component::findColour tries the component's own colours before these, which lets
    // createAlertWindow recolour one button.
    setColour (juce::TextButton::buttonOnColourId, colours::buttonGrey);
    setColour (juce::TextButton::textColourOffId, colours::textBright);
    setColour (juce::TextButton::textColourOnId, colours::textBright);

    setColour (juce::AlertWindow::backgroundColourId, colours::windowBackground);
    setColour (juce::AlertWindow::textColourId, colours::textBright);
    setColour (juce::AlertWindow::outlineColourId, colours::buttonGrey);

    setColour (juce::PopupMenu::backgroundColourId, colours::black);
    setColour (juce::PopupMenu::textColourId, colours::textBright);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, colours::accentBlue);
    setColour (juce::PopupMenu::highlightedTextColourId, colours::textBright);

    setColour (juce::FileChooserDialogBox::titleTextColourId, colours::textBright);
    setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, colours::accentBlue);
    setColour (juce::DirectoryContentsDisplayComponent::textColourId, colours::textBright);
    setColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId, colours::textBright);
    setColour (juce::FileBrowserComponent::currentPathBoxBackgroundColourId, colours::black);
    setColour (juce::FileBrowserComponent::currentPathBoxTextColourId, colours::textBright);
    setColour (juce::FileBrowserComponent::currentPathBoxArrowColourId, colours::textDim);
    setColour (juce::FileBrowserComponent::filenameBoxBackgroundColourId, colours::black);
    setColour (juce::FileBrowserComponent::filenameBoxTextColourId, colours::textBright);
    setColour (juce::ListBox::backgroundColourId, colours::black);
    setColour (juce::ListBox::outlineColourId, colours::buttonGrey);
    setColour (juce::ScrollBar::thumbColourId, colours::buttonGrey);
    setColour (juce::Label::textColourId, colours::textBright);
    setColour (juce::TextEditor::textColourId, colours::textBright);
    setColour (juce::TextEditor::backgroundColourId, colours::black);
    setColour (juce::TextEditor::highlightColourId, colours::accentBlue.withAlpha (0.6f));
    setColour (juce::CaretComponent::caretColourId, colours::textBright);
}

//==============================================================================
void XLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Brightening changes red, green and blue only: a transparent button stays transparent.
    const bool hovered = shouldDrawButtonAsHighlighted && ! shouldDrawButtonAsDown;
    // A pressed button drops back to its plain colour, which sets a press apart from a hover.
    // brighter (0.7f) moves a channel 1 - 1 / 1.7, about 41 %, of the way to 255: 100 becomes
    // about 163.
    g.setColour (hovered ? backgroundColour.brighter (0.7f) : backgroundColour);
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 2.0f);
    keyboardfocus::drawRing (g, button, button.getLocalBounds().toFloat(), 2.0f);
}

juce::Font XLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // drawButtonText and layoutFilenameComponent both ask here, so the width measured for the
    // browse button fits the text drawn in it.
    return lookAndFeelFont (static_cast<float> (buttonHeight) * 0.5f);
}

void XLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    const auto colourId = button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    g.setColour (button.findColour (colourId).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    // The inset is cut to whole pixels and equal above and below, so the text's centre stays the
    // button's: a height of 44 gives 13, leaving 18 rows. The full width stays available.
    const int inset = static_cast<int> (button.getHeight() * 0.3);
    g.drawText (button.getButtonText(), button.getLocalBounds().reduced (0, inset), juce::Justification::centred, false);
}

void XLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const float height = static_cast<float> (button.getHeight());
    // For a button of 80 by 28 the box is 14 square at (4, 7), and the text starts at x 24 with 54
    // pixels of width, ending 2 short of the right edge.
    const float size = height * 0.5f;
    drawTickBox (g, button, 4.0f, (height - size) * 0.5f, size, size, button.getToggleState(), button.isEnabled(), shouldDrawButtonAsHighlighted,
                 shouldDrawButtonAsDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (lookAndFeelFont (size));
    // setOpacity changes the alpha of the current colour, so it has to follow setColour. The box
    // is drawn before it, and drawTickBox ignores the enabled state: only the text fades.
    if (! button.isEnabled())
        g.setOpacity (0.5f);
    const int boxSize = juce::roundToInt (size);
    g.drawFittedText (button.getButtonText(), boxSize + 10, 0, button.getWidth() - boxSize - 12, button.getHeight(), juce::Justification::centredLeft,
                      10, 0.0f);
    keyboardfocus::drawRing (g, button, button.getLocalBounds().toFloat(), 2.0f);
}

void XLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h, bool ticked, bool, bool, bool)
{
    g.setColour (colours::tickGrey);
    g.drawRoundedRectangle (x, y, w, h, 4.0f, 1.0f);
    if (ticked)
    {
        const juce::Path tick = getTickShape (0.75f);
        // The tick is stretched to fill the reduced box without keeping its proportions: 14 by 14
        // leaves 6 by 4. A box 8 wide or less would leave the tick no width.
        g.fillPath (tick, tick.getTransformToScaleToFit (juce::Rectangle<float> (x, y, w, h).reduced (4.0f, 5.0f), false));
    }
}

//==============================================================================
void XLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}

//==============================================================================
void XLookAndFeel::drawComboBox (juce::Graphics& g, int, int, bool, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    // The text is not drawn here: the label from createComboBoxTextBox is a child of the box and
    // paints itself over this fill.
    g.fillAll (box.findColour (juce::ComboBox::backgroundColourId));
    // The directory field shows no arrow; a box whose owner gave its arrow a colour (the folder
    // browser's path) shows a small one.
    if (box.isColourSpecified (juce::ComboBox::arrowColourId))
    {
        const auto arrowArea = juce::Rectangle<int> (buttonX, buttonY, buttonW, buttonH).toFloat().withSizeKeepingCentre (8.0f, 5.0f);
        juce::Path arrow;
        // Two top corners and the middle of the bottom edge make it point down: in a 30 by 28 area
        // at (100, 0) the corners are (111, 11.5), (119, 11.5) and (115, 16.5).
        arrow.addTriangle (arrowArea.getTopLeft(), arrowArea.getTopRight(), arrowArea.getBottomLeft().withX (arrowArea.getCentreX()));
        g.setColour (box.findColour (juce::ComboBox::arrowColourId));
        g.fillPath (arrow);
    }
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
    // Transparent here and while editing, so the fill from drawComboBox shows through the label.
    label->setColour (juce::Label::backgroundColourId, colours::transparent);
    label->setColour (juce::Label::textWhenEditingColourId, colours::textBright);
    label->setColour (juce::Label::outlineWhenEditingColourId, colours::transparent);
    label->setColour (juce::Label::backgroundWhenEditingColourId, colours::transparent);
    label->setFont (lookAndFeelFont (14.0f));
    return label;
}

//==============================================================================
juce::AlertWindow* XLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message, const juce::String& button1,
                                                    const juce::String& button2, const juce::String& button3, juce::MessageBoxIconType,
                                                    int numButtons, juce::Component* associatedComponent)
{
    // No icon: the box says what it means in words, as the window does, and its text is centred.
    juce::AlertWindow* alert = juce::LookAndFeel_V3::createAlertWindow (title, message, button1, button2, button3, juce::MessageBoxIconType::NoIcon,
                                                                        numButtons, associatedComponent);
    // The first button is the box's answer (OK, Retry), filled like the window's primary button.
    for (juce::Component* child : alert->getChildren())
        if (auto* primary = dynamic_cast<juce::TextButton*> (child))
        {
            // Set on the button itself, this wins over the grey from the constructor. Stopping at
            // the first text button leaves the others grey.
            primary->setColour (juce::TextButton::buttonColourId, colours::accentBlue);
            primary->setColour (juce::TextButton::buttonOnColourId, colours::accentBlue);
            break;
        }
    return alert;
}

void XLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    g.fillAll (alert.findColour (juce::AlertWindow::backgroundColourId));
    // Trimming the area's top pushes the text 12 pixels down.
    textLayout.draw (g, textArea.withTrimmedTop (12).toFloat());
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRect (alert.getLocalBounds());
}

int XLookAndFeel::getAlertWindowButtonHeight()
{
    // At this height getTextButtonFont gives the buttons 16-pixel text, as tall as the title's.
    return 32;
}

juce::Font XLookAndFeel::getAlertWindowTitleFont()
{
    return lookAndFeelFont (16.0f);
}

juce::Font XLookAndFeel::getAlertWindowMessageFont()
{
    return lookAndFeelFont (14.0f);
}

juce::Font XLookAndFeel::getAlertWindowFont()
{
    return lookAndFeelFont (14.0f);
}

//==============================================================================
void XLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (colours::buttonGrey);
    // The border takes the outermost pixel; drawPopupMenuItem keeps 1 pixel clear at the left and
    // right so that its highlight does not cover it.
    g.drawRect (0, 0, width, height);
}

void XLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted,
                                      bool isTicked, bool, const juce::String& text, const juce::String&, const juce::Drawable*,
                                      const juce::Colour* textColour)
{
    if (isSeparator)
    {
        g.setColour (colours::buttonGrey);
        g.fillRect (area.reduced (6, 0).withSizeKeepingCentre (area.getWidth() - 12, 1));
        return;
    }

    auto r = area.reduced (1, 0);
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
    }
    // The highlight colour comes first, even over a colour the item brings itself; a disabled item
    // never takes it, and is drawn at half alpha in its usual colour.
    const juce::Colour colour = isHighlighted && isActive ? findColour (juce::PopupMenu::highlightedTextColourId)
                                : textColour != nullptr   ? *textColour
                                                          : findColour (juce::PopupMenu::textColourId);
    g.setColour (colour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));

    // A small tick in a 24-pixel margin, the size of the window's own tick.
    auto tickArea = r.removeFromLeft (24).toFloat();
    if (isTicked)
    {
        const juce::Path tick = getTickShape (0.75f);
        g.fillPath (tick, tick.getTransformToScaleToFit (tickArea.withSizeKeepingCentre (10.0f, 8.0f), true));
    }
    g.setFont (getPopupMenuFont());
    // The margin is cut off whether or not there is a tick, so item texts line up: a 200-pixel
    // item has its text from x 25, 166 pixels wide.
    g.drawFittedText (text, r.withTrimmedRight (8), juce::Justification::centredLeft, 1);
}

juce::Font XLookAndFeel::getPopupMenuFont()
{
    return lookAndFeelFont (14.0f);
}

//==============================================================================
juce::AttributedString XLookAndFeel::createFileChooserHeaderText (const juce::String& title, const juce::String& instructions)
{
    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    const juce::Colour colour = findColour (juce::FileChooserDialogBox::titleTextColourId);
    text.append (title, lookAndFeelFont (16.0f), colour);
    if (instructions.isNotEmpty())
        text.append ("\n\n" + instructions, lookAndFeelFont (14.0f), colour);
    return text;
}

void XLookAndFeel::layoutFileBrowserComponent (juce::FileBrowserComponent& browser, juce::DirectoryContentsDisplayComponent* list,
                                               juce::FilePreviewComponent* preview, juce::ComboBox* currentPathBox, juce::TextEditor* filenameBox,
                                               juce::Button* goUpButton)
{
    juce::LookAndFeel_V3::layoutFileBrowserComponent (browser, list, preview, currentPathBox, filenameBox, goUpButton);
    // The keyboard starts in the name field, as in the desktops' own folder dialogs: the window
    // that holds the browser passes the focus it takes on opening to the field. Kept by the window
    // itself, the focus reached no control and Tab went nowhere.
    juce::Component* const window = browser.getTopLevelComponent();
    // Until the browser has a parent, getTopLevelComponent returns the browser itself. The method
    // then leaves without marking the field, so that a later layout inside the dialog can still do
    // the rest.
    juce::Component* const dialogContent = browser.getParentComponent();
    if (filenameBox == nullptr || window == &browser || dialogContent == nullptr)
        return;
    window->setWantsKeyboardFocus (false);
    // The order counts among siblings: the browser goes before the dialog's buttons, and the name
    // field first within the browser.
    browser.setExplicitFocusOrder (1);
    filenameBox->setExplicitFocusOrder (1);

    // Return in the field goes into the folder typed there, and with the field empty accepts the
    // folder shown, as the accepting button does.
    juce::Button* accept = nullptr;
    // The accepting button is known only by its text, the browser's action verb, and must be a
    // sibling of the browser. Without a match Return keeps its former meaning.
    for (juce::Component* child : dialogContent->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == browser.getActionVerb())
            accept = button;
    if (accept != nullptr && ! filenameBox->getProperties().contains ("acceptsWhenEmpty"))
    {
        // The mark stops a second pass: each layout would otherwise wrap the handler that the last
        // one installed.
        filenameBox->getProperties().set ("acceptsWhenEmpty", true);
        // The earlier handler is copied in before it is replaced. The safe pointers turn null if
        // the field or the button is deleted first.
        filenameBox->onReturnKey = [goInto = filenameBox->onReturnKey, field = juce::Component::SafePointer<juce::TextEditor> (filenameBox),
                                    button = juce::Component::SafePointer<juce::Button> (accept)] {
            // triggerClick only posts the click, so the dialog is not closed inside this handler.
            // With a name typed, or with the button disabled, the earlier handler runs.
            if (field != nullptr && field->isEmpty() && button != nullptr && button->isEnabled())
                button->triggerClick();
            else if (goInto)
                goInto();
        };
    }
    // The field keeps Escape from the dialog's Cancel button; it closes the dialog as Cancel does.
    filenameBox->onEscapeKey = [dialog = juce::Component::SafePointer<juce::Component> (window)] {
        // Hiding a modal window ends its modal state with the result 0, which counts as cancelled.
        if (dialog != nullptr)
            dialog->setVisible (false);
    };
}

//==============================================================================
void XLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    // While the label is edited its text editor shows the text; drawing it here as well would put
    // two copies on top of each other.
    if (! label.isBeingEdited())
    {
        // The 1-pixel inset (not the label's border) keeps a glyph that ends within 1 pixel of
        // the width; the framework drops glyphs that end further out, with no ellipsis.
        g.setColour (label.findColour (juce::Label::textColourId));
        g.setFont (label.getFont());
        g.drawText (label.getText(), label.getLocalBounds().reduced (1, 0), label.getJustificationType(), false);
        // The drawRect below uses the current colour, which is still the text's at this point.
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
    // XDocumentWindowButton loads its images only under the exact name "close", so the two must
    // stay in step.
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

    // The height has to be set first, because the text's font, and so its width, follows from it.
    // The width of 56 lasts only for a button that is not a TextButton.
    browseButton->setSize (56, chooser.getHeight());
    if (auto* textButton = dynamic_cast<juce::TextButton*> (browseButton))
    {
        textButton->changeWidthToFitText();
        const float textWidth = getTextButtonFont (*textButton, textButton->getHeight()).getStringWidthFloat (textButton->getButtonText());
        // Rounded up, plus 16 pixels on either side of the centred text. In a chooser of 518 by
        // 28, text 55.2 wide gives 56 + 32 = 88, so the button starts at x 430 and the box, ending
        // 12 pixels before it, is 418 wide.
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
    // When this gives nothing, the base class resolves the font as usual, by its name.
    if (auto typeface = cjkTypefaceFor (font))
        return typeface;
    return juce::LookAndFeel_V3::getTypefaceForFont (font);
}
