/*
 * Builds the non-modal update message box and gives the default way of opening a web address. The
 * open button's lambda holds its own copy of the address and the opener, and the box is its
 * context object, so the connection goes away with the box.
 */
#include "UpdateCheckDialog.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace tavilo {

namespace {

QString toQString(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

QMessageBox* showUpdateMessage(const UpdateMessage& message, UrlOpener openUrl, QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    // The box frees itself on close, so the returned raw pointer is only usable while the box is
    // open unless it is kept in a QPointer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->setTextFormat(Qt::PlainText);
    box->setIcon(message.tone == UpdateMessage::Tone::warning ? QMessageBox::Warning : QMessageBox::Information);
    box->setWindowTitle(toQString(message.title));
    box->setText(toQString(message.text));

    QPushButton* close = box->addButton(toQString(message.closeLabel), QMessageBox::RejectRole);
    box->setEscapeButton(close);
    // Close is the default until an open button exists; with an address the open button becomes
    // the default, while Escape still means close.
    box->setDefaultButton(close);
    if (!message.url.empty()) {
        // The notes, then where the button leads. (The box's own details button would bring
        // a label from Qt's translations, which Tavilo does not load.)
        box->setInformativeText(toQString(message.notes.empty() ? message.url : message.notes + "\n\n" + message.url));
        QPushButton* open = box->addButton(toQString(message.openLabel), QMessageBox::AcceptRole);
        box->setDefaultButton(open);
        QObject::connect(open, &QPushButton::clicked, box, [url = message.url, openUrl = std::move(openUrl)] {
            // With an empty opener the button does nothing beyond the box's own closing.
            if (openUrl)
                openUrl(url);
        });
    }
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}

void openUrlWithDesktop(const std::string& url)
{
    QDesktopServices::openUrl(QUrl(toQString(url)));
}

} // namespace tavilo
