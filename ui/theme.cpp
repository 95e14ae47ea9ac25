#include "ui/theme.h"

namespace ZelvoUI {

Theme& Theme::get()
{
    // A function-local static is built exactly once even when first readers race.
    static Theme theme;
    return theme;
}

}  // namespace ZelvoUI
