#pragma once
// The product's editor: the frame with the amplifier face below the toolbar, the product's
// branding in the Theme, the library folders window, and the model and impulse-response
// selectors kept in step with the files the processor holds.
// Message thread only.
#include "processor/zelvo_nam_audio_processor.h"
#include "ui/editor/base_audio_processor_editor.h"
#include "ui/editor/main_component.h"
#include "ui/windows/library_paths_window.h"

class ZelvoNAMAudioProcessorEditor : public ZelvoUI::BaseAudioProcessorEditor {
public:
    explicit ZelvoNAMAudioProcessorEditor(ZelvoNAMAudioProcessor& processor);
    ~ZelvoNAMAudioProcessorEditor() override;

    // Constructs and initialises an editor: the only way editors are made.
    static juce::AudioProcessorEditor* create(ZelvoNAMAudioProcessor& processor);

    void showLibraryPathsWindow();
    MainComponent& getMainComponent() { return static_cast<MainComponent&>(*mainComponent); }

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

    ZelvoNAMAudioProcessor& namProcessor;
    std::unique_ptr<LibraryPathsWindow> libraryPathsWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZelvoNAMAudioProcessorEditor)
};
