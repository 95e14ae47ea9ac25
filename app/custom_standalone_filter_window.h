#pragma once
// The main window: shows the processor's editor with the input-muted strip over it, keeps its
// position in the settings store, and owns the plug-in holder. Message thread only.
#include <juce_audio_utils/juce_audio_utils.h>

#include "app/custom_standalone_plugin_holder.h"
#include "app/notification_area.h"
#include "app/stranded_window_events_dispatcher.h"

class CustomStandaloneFilterWindow : public juce::DocumentWindow {
public:
    CustomStandaloneFilterWindow(const juce::String& title, juce::Colour backgroundColour,
                                 std::unique_ptr<CustomStandalonePluginHolder> holder);
    ~CustomStandaloneFilterWindow() override;

    void closeButtonPressed() override;
    CustomStandalonePluginHolder* getPluginHolder() const { return pluginHolder.get(); }

    class CustomMainContentComponent;

private:
    // Everything inside the window keeps the framework's look; only the window decorations differ.
    struct StandaloneWindowLookAndFeel : juce::LookAndFeel_V4 {
        void fillResizableWindowBackground(juce::Graphics&, int, int, const juce::BorderSize<int>&,
                                           juce::ResizableWindow&) override;
        void drawResizableWindowBorder(juce::Graphics&, int, int, const juce::BorderSize<int>&,
                                       juce::ResizableWindow&) override;
    };

    // Applies the editor's size limits to the window, allowing for the frame and the strip.
    class DecoratorConstrainer : public juce::ComponentBoundsConstrainer {
    public:
        explicit DecoratorConstrainer(CustomStandaloneFilterWindow& owner)
            : window(owner)
        { }
        void checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                         const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                         bool isStretchingBottom, bool isStretchingRight) override;
        juce::ComponentBoundsConstrainer* getWrappedConstrainer() const;
        juce::BorderSize<int> getAdditionalBorder() const;

    private:
        CustomStandaloneFilterWindow& window;
    };

    void placeWindow();
    CustomMainContentComponent* getMainContent() const;

    std::unique_ptr<CustomStandalonePluginHolder> pluginHolder;
    StandaloneWindowLookAndFeel lookAndFeel;
    DecoratorConstrainer decoratorConstrainer {*this};
    StrandedWindowEventsDispatcher strandedEvents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CustomStandaloneFilterWindow)
};

class CustomStandaloneFilterWindow::CustomMainContentComponent : public juce::Component,
                                                                 private juce::Value::Listener,
                                                                 private juce::Button::Listener,
                                                                 private juce::ComponentListener {
public:
    explicit CustomMainContentComponent(CustomStandaloneFilterWindow& window);
    ~CustomMainContentComponent() override;

    void resized() override;
    juce::AudioProcessorEditor* getEditor() const { return editor.get(); }
    bool isShowingNotification() const { return shouldShowNotification; }

    // The strip's height at scale 1, which is also what it adds above the editor when the window
    // is sized around it.
    static constexpr int notificationHeight = 30;

private:
    void valueChanged(juce::Value&) override;
    void buttonClicked(juce::Button*) override;
    void componentMovedOrResized(juce::Component&, bool wasMoved, bool wasResized) override;
    void followEditorSize();
    void layoutNotification();

    CustomStandaloneFilterWindow& owner;
    NotificationArea notification {*this};
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Value inputMutedValue;
    bool shouldShowNotification = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CustomMainContentComponent)
};
