/*
 * Builds a translation table in memory from pairs of English and interface texts and installs it
 * as the framework's current one.
 */
#include "frameworktexts.h"

#include "interfacetexts.h"
#include "jucetext.h"

#include <juce_core/juce_core.h>

#include <utility>

void useInterfaceLanguageForFrameworkTexts()
{
    // The framework looks its English texts up in one table of the form "English" = "shown".
    const std::pair<const char*, const wchar_t*> mappings[] = {
        { "Choose a new directory", texts::kChooseDirectory },
        { "Open", texts::kChooseButton },
        { "Choose", texts::kChooseButton },
        { "Cancel", texts::kCancel },
        { "OK", texts::kOk },
        { "file:", texts::kNameField },
        { "New Folder", texts::kNewFolder },
        { "Please enter the name for the folder", texts::kFolderName },
        { "Create Folder", texts::kCreateFolder },
        { "Couldn't create the folder!", texts::kFolderNotCreated },
        { "Go up to parent directory", texts::kGoUp },
        { "Home folder", texts::kHomeFolder },
        { "Desktop", texts::kDesktop },
        { "Documents", texts::kDocuments },
        { "Music", texts::kMusic },
        { "Pictures", texts::kPictures },
        { "(no recently selected files)", texts::kNoEarlierChoices },
    };
    // The table's text starts with these two header lines; the pairs must follow them.
    juce::String table = "language: Chinese (Simplified)\ncountries: cn\n";
    // Both sides are quoted, as the table's format requires, and each pair ends its own line.
    for (const auto& [english, shown] : mappings)
        table << juce::String (english).quoted() << " = " << toJuceString (shown).quoted() << "\n";
    // The framework takes ownership of the new object. False keeps the lookup case-sensitive, so a
    // key must match the English text exactly.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (table, false));
}
