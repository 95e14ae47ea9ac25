/*
 * Starts either a window around a plug-in holder or, with no display, a holder alone. On a quit
 * request, it saves the processor state, cancels open modal dialogs, retries until none remain and
 * only then quits.
 */
#include "app/zelvo_nam_standalone_app.h"

void ZelvoNAMStandaloneApp::initialise(const juce::String&)
{
    mainWindow = createWindow();
    if (mainWindow != nullptr)
        mainWindow->setVisible(true);
    else
        headlessHolder = createPluginHolder();
}

void ZelvoNAMStandaloneApp::shutdown()
{
    // The holders go before the application ends, and each saves its audio setup in its own
    // destructor.
    headlessHolder = nullptr;
    mainWindow = nullptr;
}

void ZelvoNAMStandaloneApp::systemRequestedQuit()
{
    // The processor state is saved here, because shutdown() does not save it.
    if (headlessHolder != nullptr)
        headlessHolder->savePluginState();
    if (mainWindow != nullptr)
        mainWindow->getPluginHolder()->savePluginState();

    // Returns true when something was cancelled. The quit request is then repeated every 100 ms
    // until no dialog remains.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents()) {
        // Cancelled dialogs close asynchronously; ask again once they are gone.
        juce::Timer::callAfterDelay(100, [] {
            // The application may already be gone when the timer fires.
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
        return;
    }
    quit();
}

std::unique_ptr<CustomStandaloneFilterWindow> ZelvoNAMStandaloneApp::createWindow()
{
    // The framework cannot place a window without a display, so ask before building one.
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return nullptr;

    return std::make_unique<CustomStandaloneFilterWindow>(
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
        createPluginHolder());
}

std::unique_ptr<CustomStandalonePluginHolder> ZelvoNAMStandaloneApp::createPluginHolder()
{
    return std::make_unique<CustomStandalonePluginHolder>();
}
