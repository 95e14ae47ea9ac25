// vantrel-render: plays a recorded track (a DI guitar, say) through a model, gate, tone
// controls and cabinet, exactly as the program would, and writes the result.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "tools/offline_renderer.h"
#include "tools/render_options.h"

namespace {

// A bar on the terminal; nothing when the error stream is redirected.
class ProgressBar {
public:
    ProgressBar()
        : enabled(isatty(STDERR_FILENO) == 1)
    { }
    ~ProgressBar()
    {
        if (enabled && shown >= 0)
            std::fputc('\n', stderr);
    }

    void show(double fraction)
    {
        const int percent = static_cast<int>(fraction * 100.0);
        if (!enabled || percent == shown)
            return;
        shown = percent;
        constexpr int width = 40;
        const int filled = percent * width / 100;
        std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<size_t>(filled), '#').c_str(),
                     std::string(static_cast<size_t>(width - filled), '.').c_str(), percent);
        std::fflush(stderr);
    }

private:
    bool enabled;
    int shown = -1;
};

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    for (const std::string& argument : arguments)
        if (argument == "--help" || argument == "-h") {
            std::cout << renderUsage();
            return 0;
        }

    RenderOptions options;
    try {
        options = parseRenderArguments(arguments);
    } catch (const UsageError& error) {
        std::cerr << "vantrel-render: " << error.what() << "\n" << renderUsage();
        return 2;
    }

    try {
        ProgressBar bar;
        renderOffline(options, [&bar](double fraction) { bar.show(fraction); });
    } catch (const std::exception& error) {
        std::cerr << "vantrel-render: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
