// How a frame's delay is shown: seconds and hundredths, 250 -> "2.50s".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace quill {

inline std::string delayText(uint16_t hundredths)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d.%.2ds", hundredths / 100, hundredths % 100);
    return text;
}

} // namespace quill
