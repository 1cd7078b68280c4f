#pragma once

#include "app/UpdateCheck.h"

#include <functional>
#include <string>

class QMessageBox;
class QWidget;

namespace tavilo {

// Opens a web address in the user's browser.
using UrlOpener = std::function<void(const std::string& url)>;

// Shows what an update check found in a message box that does not block the menu or the
// panels and deletes itself when closed. Every text is shown as plain text, so a feed cannot
// put markup or links of its own into it. A newer version's notes and address are shown
// under the message, and its button runs openUrl with that address.
QMessageBox* showUpdateMessage(const UpdateMessage& message, UrlOpener openUrl, QWidget* parent = nullptr);

// Opens url with the desktop's handler for web addresses.
void openUrlWithDesktop(const std::string& url);

} // namespace tavilo
