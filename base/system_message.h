// The system's own text for an errno value, such as "No space left on device".
#pragma once

#include <string>
#include <system_error>

namespace tessivane {

inline std::string systemMessage(int error) {
    return std::generic_category().message(error);
}

}  // namespace tessivane
