#pragma once
// The product's editor: the frame with the amplifier face below the toolbar, the product's
// branding in the Theme, the library folders window, and the model and impulse-response
// selectors kept in step with the files the processor holds. Files load from anywhere too:
// dropped on the window (a folder dropped on the library folders button joins the library)
// or opened from the main menu with the framework's file chooser.
// Message thread only.
#include "processor/zelvo_nam_audio_processor.h"
#include "ui/editor/base_audio_processor_editor.h"
#include "ui/editor/main_component.h"
#include "ui/editor/tuner_overlay.h"
#include "ui/windows/library_paths_window.h"

class ZelvoNAMAudioProcessorEditor : public ZelvoUI::BaseAudioProcessorEditor, public juce::FileDragAndDropTarget {
public:
    explicit ZelvoNAMAudioProcessorEditor(ZelvoNAMAudioProcessor& processor);
    ~ZelvoNAMAudioProcessorEditor() override;

    // Constructs and initialises an editor: the only way editors are made.
    static juce::AudioProcessorEditor* create(ZelvoNAMAudioProcessor& processor);

    void showLibraryPathsWindow();
    MainComponent& getMainComponent() { return static_cast<MainComponent&>(*mainComponent); }
    TunerOverlay& getTunerOverlay() { return tunerOverlay; }

    // Every drop is taken, so that a file of the wrong kind can be told why it loads nothing.
    bool isInterestedInFileDrag(const juce::StringArray&) override { return true; }
    // x and y in the editor's coordinates: the first file loads as what the half of the panel
    // under it plays; folders dropped on the library folders button join the library.
    void filesDropped(const juce::StringArray& files, int x, int y) override;
    // Asks for a file with the framework's file chooser, starting in the folder of the last one
    // opened, and loads it.
    void chooseFileToOpen(MainComponent::AssetKind kind);
    // Adds a folder to the model or impulse-response library, or both, by the files it offers.
    void addLibraryFolder(const juce::File& folder);

    void timerCallback() override;
    void paint(juce::Graphics&) override { }
    void resized() override { }

protected:
    std::unique_ptr<ZelvoUI::BaseMainComponent> createMainComponent() override;
    std::unique_ptr<ZelvoUI::BaseToolBar> createToolBar() override;
    void postInitialize() override;

private:
    void setBranding();
    void showCurrentFiles();
    void refreshLibraryRoots();
    // While a MIDI target waits for a controller, the toolbar says so; clicking the note cancels.
    void refreshMidiLearning();
    // The tuner shows while the processor says it is open, whoever opened it.
    void showTunerState();

    ZelvoNAMAudioProcessor& namProcessor;
    std::unique_ptr<LibraryPathsWindow> libraryPathsWindow;
    std::unique_ptr<juce::FileChooser> fileChooser;
    int shownLearningTarget = MidiBindings::none;
    TunerOverlay tunerOverlay {namProcessor};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZelvoNAMAudioProcessorEditor)
};
