#include "nam/wavenet/params.h"

#include <stdexcept>
#include <string>

namespace nam::wavenet {

void LayerArrayParams::validate() const {
    if (head_kernel_size <= 0)
        throw std::invalid_argument("LayerArrayParams: head_kernel_size must be >= 1");
    if (kernel_sizes.empty()) throw std::invalid_argument("LayerArrayParams: kernel_sizes must not be empty");
    const std::string prefix = "LayerArrayParams: dilations size (" + std::to_string(dilations.size());
    const auto check = [&](std::size_t size, const char* name) {
        if (size != dilations.size())
            throw std::invalid_argument(prefix + ") must match " + name + " size (" + std::to_string(size) + ")");
    };
    check(kernel_sizes.size(), "kernel_sizes");
    check(activation_configs.size(), "activation_configs");
    check(gating_modes.size(), "gating_modes");
    check(secondary_activation_configs.size(), "secondary_activation_configs");
}

}  // namespace nam::wavenet
