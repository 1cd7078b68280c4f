#pragma once

#include "desktop/PanelLayout.h"

#include <QObject>

#include <string>

namespace tavilo {

class PreferencesStore;

// Keeps a window's frame in the preferences under `key`: the window opens where it was left
// (or centred at `defaultSize` when that place is on no screen any more), and every move or
// resize the person makes is written back. Owned by the window.
class KeptWindowFrame final : public QObject {
public:
    KeptWindowFrame(QWidget* window, PreferencesStore& store, std::string key, PanelSize defaultSize);

    // Puts the window at its kept frame (call before the first show).
    void restore();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    PreferencesStore& m_store;
    std::string m_key;
    PanelSize m_defaultSize;
    bool m_restoring = false;
};

} // namespace tavilo
