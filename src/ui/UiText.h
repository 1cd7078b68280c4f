#pragma once

#include <QString>

#include <string>

namespace tavilo {

// The string table's and the core's texts are UTF-8; the widgets take QString.
inline QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace tavilo
