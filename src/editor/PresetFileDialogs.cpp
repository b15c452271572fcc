#include "editor/MainViewControls.h"
#include "editor/PluginEditor.h"
#include "presets/PresetFile.h"
#include "presets/PresetFolder.h"

using Editor = QuoraneHalmoAudioProcessorEditor;

namespace
{
juce::String dialogTitle (const char* action)
{
    return juce::String (action) + " - " + mainview::productName + ": " + mainview::productSubtitle;
}

const juce::String presetFilePattern = juce::String ("*") + presetFileExtension;

// The dialog's callback. It holds its own chooser, so the chooser lives until the callback is
// done even when the editor has let go of it, and reaches the editor only through a safe pointer:
// a dialog closed after the editor has gone does nothing.
std::function<void (const juce::FileChooser&)> chooserCallback (Editor& editor, std::shared_ptr<juce::FileChooser> chooser,
                                                                bool (Editor::*handleChosenFile) (const juce::File&))
{
    return [safeEditor = juce::Component::SafePointer<juce::Component> (&editor), chooser, handleChosenFile] (const juce::FileChooser& finished)
    {
        auto* owner = dynamic_cast<Editor*> (safeEditor.getComponent());
        if (owner == nullptr)
            return;

        (owner->*handleChosenFile) (finished.getResult());
        owner->fileChooser.reset();
    };
}
} // namespace

void QuoraneHalmoAudioProcessorEditor::loadPresetFromFile()
{
    auto chooser = std::make_shared<juce::FileChooser> (dialogTitle ("Load a preset"), getPresetFolder(), presetFilePattern, true);
    fileChooser = chooser;
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          chooserCallback (*this, chooser, &Editor::loadChosenPresetFile));
}

void QuoraneHalmoAudioProcessorEditor::savePresetToFile()
{
    auto name = processor.getCurrentPresetName();
    if (name.isEmpty())
        name = juce::String (mainview::productName) + " " + mainview::productSubtitle + " Preset";

    // The suggested file is made from the name but always lies in the preset folder: a name read
    // from a project or preset file cannot steer the dialog elsewhere.
    auto chooser = std::make_shared<juce::FileChooser> (dialogTitle ("Save the sound as a preset"), getUserPresetFileForName (name),
                                                        presetFilePattern, true);
    fileChooser = chooser;
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          chooserCallback (*this, chooser, &Editor::saveChosenPresetFile));
}

bool QuoraneHalmoAudioProcessorEditor::loadChosenPresetFile (const juce::File& chosen)
{
    if (chosen == juce::File() || ! processor.presetLibrary.loadPresetFile (chosen))
        return false;

    // "User" lists every user preset, so the loaded one shows selected.
    categoryBox.setText (presetlibrary::userCategory, juce::dontSendNotification);
    refreshPresetMenus();
    return true;
}

bool QuoraneHalmoAudioProcessorEditor::saveChosenPresetFile (const juce::File& chosen)
{
    if (chosen == juce::File())
        return false;

    // The dialog asked before replacing the file the user chose, and only that one: when the
    // extension rule names another file that already exists, nothing is replaced unasked.
    const auto target = chosen.hasFileExtension (presetFileExtension) ? chosen : chosen.withFileExtension (presetFileExtension);
    if (target != chosen && target.exists())
        return false;

    if (! processor.presetLibrary.saveUserPreset (target, target.getFileNameWithoutExtension(), presetlibrary::userCategory))
        return false;

    categoryBox.setText (presetlibrary::userCategory, juce::dontSendNotification);
    refreshPresetMenus();
    return true;
}
