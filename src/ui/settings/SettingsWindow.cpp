/*
 * Builds the settings window: a sidebar of category badges beside a stack of scrolling pages, one
 * per entry of settingsPages(), each page made of cards whose controls are built by kind. Every
 * control registers a Bound entry (its control description, the row to show or hide, the control
 * widget and a refresh closure), and every translatable text registers a closure in m_relabel.
 * relabel() runs those closures and then refreshAll(), which pulls model values into the widgets
 * and applies each row's shown and enabled state. User edits write straight to the model, the
 * localization or the autostart file, and the model observers set up in observeSettings() call
 * refreshAll(), so the widgets always follow the model rather than their own clicks. Closures
 * reach widgets through QPointer and skip any that have been destroyed.
 */
#include "SettingsWindow.h"

#include "SettingsWidgets.h"
#include "ui/KeptWindowFrame.h"
#include "ui/UiFont.h"
#include "ui/UiText.h"

#include "app/AppDelegate.h"
#include "core/PrompterSettings.h"
#include "desktop/GlobalHotkeyManager.h"
#include "desktop/SettingsControlState.h"
#include "desktop/SettingsPreview.h"
#include "strings/AppLanguage.h"
#include "strings/TextFormat.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace tavilo {

namespace {

// Also sets the width of every sidebar item's size hint, minus 8 points.
constexpr int kSidebarWidth = 196;

// Calls `changed` after every assignment of the model setting named `key`.
Subscription observeSetting(const PrompterModel& model, std::string_view key, std::function<void()> changed)
{
    Subscription subscription;
    // Walks the settings table and subscribes to the row whose key matches. A key with no row
    // returns an empty Subscription, so nothing is observed; if several rows matched, only the
    // last one's subscription would be kept.
    PrompterSettings::forEach([&](const auto& row) {
        if (row.key == key)
            subscription = (model.*row.property).observeChanges([changed](const auto&) { changed(); });
    });
    return subscription;
}

// Describes each Qt screen by name, model, whether it is the primary one and its geometry, then
// hands the list to screenDescriptors() for the screen menu.
std::vector<ScreenDescriptor> connectedScreens()
{
    std::vector<ScreenInfo> screens;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        screens.push_back({ screen->name().toStdString(), screen->model().toStdString(),
            screen == QGuiApplication::primaryScreen(),
            PanelRect { g.x(), g.y(), g.width(), g.height() } });
    }
    return screenDescriptors(screens);
}

// Number of slider positions for a range, rounded to the nearest whole step and never below 1. For
// example, 10 to 40 in steps of 2 gives 15 positions; a range whose span is under half a step
// still gets one.
int sliderSteps(const SettingRange& range)
{
    return std::max(1, static_cast<int>(std::lround((range.maximum - range.minimum) / range.step)));
}

} // namespace

SettingsWindow::SettingsWindow(AppDelegate& delegate, std::filesystem::path autostartFile, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_delegate(delegate)
    , m_autostart(std::move(autostartFile), runningExecutable())
{
    setMinimumSize(720, 520);

    m_sidebar = new QListWidget(this);
    m_sidebar->setFixedWidth(kSidebarWidth);
    m_sidebar->setIconSize(QSize(22, 22));
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setBackgroundRole(QPalette::Window);
    m_sidebar->setSpacing(1);

    m_pages = new QStackedWidget(this);
    // m_pages and m_pageWidgets are indexed by a category's position in kAllSettingsCategories, so
    // they line up only while settingsPages() lists the pages in that same order.
    for (const SettingsPage& page : settingsPages()) {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Tab from the sidebar goes straight to the page's first control; the wheel still scrolls.
        scroll->setFocusPolicy(Qt::NoFocus);
        QWidget* content = buildPage(page);
        scroll->setWidget(content);
        // The page's content widget is kept, not its scroll area, so pageWidget() returns what
        // buildPage() made.
        m_pageWidgets.push_back(content);
        m_pages->addWidget(scroll);
    }
    // The pages are built first, so every page closure is already in m_relabel before the
    // sidebar's closures are added.
    buildSidebar();

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_sidebar);
    layout->addWidget(divider);
    layout->addWidget(m_pages, 1);

    // Header items carry no category value, so they fail settingsCategoryFromRawValue() and are
    // ignored here, as is any value that does not parse.
    connect(m_sidebar, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (!item)
            return;
        const QVariant raw = item->data(Qt::UserRole);
        if (const auto category = settingsCategoryFromRawValue(raw.toString().toStdString()))
            showPage(*category);
    });

    // The platform's close chord and Escape both close the window.
    auto* close = new QShortcut(QKeySequence::Close, this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    // Restores the window frame kept under kFrameKey in the delegate's store, with 820 by 600 as
    // the size passed in.
    m_frame = new KeptWindowFrame(this, delegate.store(), kFrameKey, { 820, 600 });
    m_frame->restore();

    // Must follow page building: the keys to observe are collected from m_bound, which only holds
    // entries once the controls exist.
    observeSettings();
    m_subscriptions += delegate.localization().language().observeChanges([this](AppLanguage) { relabel(); });
    connect(qApp, &QGuiApplication::screenAdded, this, [this] { refreshScreens(); });
    connect(qApp, &QGuiApplication::screenRemoved, this, [this] { refreshScreens(); });

    relabel();
    refreshAll();
    // The window always opens on the General page; showPage() also selects the matching sidebar
    // item.
    showPage(SettingsCategory::general);
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::open()
{
    // Motion preference is read only when the window goes from hidden to shown, so a window
    // already open keeps the value it read then.
    const bool wasVisible = isVisible();
    if (!wasVisible)
        m_reduceMotion = desktopReducesMotion();
    // Relabelled, not only refreshed: a speech model installed meanwhile changes the voice page.
    m_voiceEngines.clear();
    relabel();
    show();
    raise();
    activateWindow();
    // A keyboard user starts in the sidebar: arrows choose the page, Tab goes into it.
    if (!wasVisible)
        m_sidebar->setFocus(Qt::ActiveWindowFocusReason);
}

void SettingsWindow::showPage(SettingsCategory category)
{
    m_current = category;
    const auto& all = kAllSettingsCategories;
    // Position of the category in kAllSettingsCategories, which is also the page's index in the
    // stack.
    const auto index = std::find(all.begin(), all.end(), category) - all.begin();
    m_pages->setCurrentIndex(static_cast<int>(index));
    for (int row = 0; row < m_sidebar->count(); ++row) {
        QListWidgetItem* item = m_sidebar->item(row);
        // The blocker stops currentItemChanged from calling showPage() again while the sidebar is
        // moved to match a page chosen in code.
        if (item->data(Qt::UserRole).toString().toStdString() == rawValue(category) && m_sidebar->currentItem() != item) {
            const QSignalBlocker blocker(m_sidebar);
            m_sidebar->setCurrentItem(item);
        }
    }
}

// Returns the control widget (the checkbox, slider or picker, not its row) of the first
// model-setting control bound to this key, or nullptr when no such control exists.
QWidget* SettingsWindow::controlWidget(std::string_view settingKey) const
{
    for (const Bound& bound : m_bound) {
        if (bound.control->binding.target == BindingTarget::modelSetting && bound.control->binding.settingKey == settingKey)
            return bound.widget;
    }
    return nullptr;
}

// Returns the page's content widget, found by the category's position in kAllSettingsCategories.
QWidget* SettingsWindow::pageWidget(SettingsCategory category) const
{
    const auto& all = kAllSettingsCategories;
    return m_pageWidgets[static_cast<size_t>(std::find(all.begin(), all.end(), category) - all.begin())];
}

void SettingsWindow::buildSidebar()
{
    // Each group adds an unselectable header item followed by one selectable item per category, so
    // sidebar rows mix headers and categories.
    for (const SettingsGroup& group : settingsGroups()) {
        auto* header = new QListWidgetItem(m_sidebar);
        header->setFlags(Qt::NoItemFlags);
        header->setFont(scaledFont(this, 0.85, QFont::DemiBold));
        // A little air above each section's header.
        header->setSizeHint(QSize(kSidebarWidth - 8, 30));
        header->setTextAlignment(Qt::AlignLeft | Qt::AlignBottom);
        m_relabel.push_back([this, header, key = group.headerKey] {
            header->setText(qt(m_delegate.localization().text(key)));
        });
        for (SettingsCategory category : group.items) {
            const CategoryLook look = categoryLook(category);
            auto* item = new QListWidgetItem(m_sidebar);
            // The badge is drawn at the window's device pixel ratio so that it matches a 22-point
            // icon on high-density screens.
            item->setIcon(QIcon(badgePixmap(category, look.badge, 22, devicePixelRatioF())));
            // The category's raw value is what both the currentItemChanged handler and showPage()
            // compare against.
            item->setData(Qt::UserRole, QString::fromUtf8(rawValue(category).data(), int(rawValue(category).size())));
            item->setSizeHint(QSize(kSidebarWidth - 8, 32));
            m_relabel.push_back([this, item, key = look.titleKey] {
                item->setText(qt(m_delegate.localization().text(key)));
            });
        }
    }
}

// Registers a closure that fills the label with the localized text for key, then returns the label
// so a call can be nested in widget construction. The closure does nothing once the label is gone.
QLabel* SettingsWindow::relabelled(LK key, QLabel* label)
{
    QPointer<QLabel> guarded(label);
    m_relabel.push_back([this, guarded, key] {
        if (guarded)
            guarded->setText(qt(m_delegate.localization().text(key)));
    });
    return label;
}

QWidget* SettingsWindow::buildPage(const SettingsPage& page)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    // The header: the category's title over the window's subtitle.
    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    header->setContentsMargins(0, 0, 0, 4);
    auto* title = relabelled(categoryLook(page.category).titleKey, new QLabel);
    title->setFont(scaledFont(this, 1.45, QFont::DemiBold));
    auto* subtitle = relabelled(LK::setSubtitle, new QLabel);
    subtitle->setWordWrap(true);
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    header->addWidget(title);
    header->addWidget(subtitle);
    column->addLayout(header);

    // Each card becomes one SettingsCardBox whose title is relabelled, with one row per control in
    // the card's order.
    for (const SettingsCard& card : page.cards) {
        auto* box = new SettingsCardBox;
        QPointer<QGroupBox> guarded(box);
        m_relabel.push_back([this, guarded, key = card.titleKey] {
            if (guarded)
                guarded->setTitle(qt(m_delegate.localization().text(key)));
        });
        for (const SettingsControl& control : card.controls)
            box->addRow(buildControl(control));
        column->addWidget(box);
    }
    // The stretch keeps the cards packed at the top when the page is taller than its content.
    column->addStretch(1);
    return content;
}

// Dispatches on the control's kind; every builder except the hint records its own Bound entry. The
// hint records one here with no refresh closure, so refreshAll() only applies its shown and
// enabled state.
QWidget* SettingsWindow::buildControl(const SettingsControl& control)
{
    QWidget* row = nullptr;
    switch (control.kind) {
    case ControlKind::toggle:
        row = toggleControl(control);
        break;
    case ControlKind::slider:
        row = sliderRow(control);
        break;
    case ControlKind::segmentedPicker:
    // Segmented and menu pickers share one builder and differ only in the widget made.
    case ControlKind::menuPicker:
        row = pickerRow(control);
        break;
    case ControlKind::screenMenu:
        row = screenRow(control);
        break;
    case ControlKind::displayModeCards:
        row = displayModeCardsControl(control);
        break;
    case ControlKind::livePreview:
        row = previewControl();
        break;
    case ControlKind::shortcutReference:
        row = shortcutReference();
        break;
    case ControlKind::hint: {
        auto* hint = relabelled(*control.labelKey, new QLabel);
        hint->setWordWrap(true);
        hint->setFont(scaledFont(this, 0.85));
        hint->setForegroundRole(QPalette::PlaceholderText);
        row = hint;
        m_bound.push_back({ &control, row, nullptr, {} });
        break;
    }
    }
    return row;
}

// A control without a label key still gets an empty title label, so its field stays in the control
// column.
QWidget* SettingsWindow::titledRow(const SettingsControl& control, QWidget* field)
{
    return new SettingsRow(control.labelKey ? relabelled(*control.labelKey, new QLabel) : new QLabel, field);
}

QWidget* SettingsWindow::toggleControl(const SettingsControl& control)
{
    auto* box = new QCheckBox;
    QPointer<QCheckBox> guarded(box);
    // labelKey is dereferenced unchecked: a toggle description must carry a label.
    m_relabel.push_back([this, guarded, key = *control.labelKey] {
        if (guarded)
            guarded->setText(qt(m_delegate.localization().text(key)));
    });
    // The launch-at-login toggle reflects the autostart file, not a model setting, and carries an
    // error label under it that stays hidden until a change fails.
    if (control.binding.target == BindingTarget::launchAtLogin) {
        m_loginToggle = box;
        m_loginError = new QLabel;
        m_loginError->setWordWrap(true);
        m_loginError->setFont(scaledFont(this, 0.85));
        m_loginError->hide();
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addWidget(box);
        column->addWidget(m_loginError);
        // After the click has settled, so that the state read back from the disk is the one that stays.
        connect(box, &QCheckBox::clicked, this, [this](bool on) { applyLoginToggle(on); });
        // The Bound row is the holder, so hiding or disabling the row also covers the error label.
        m_bound.push_back({ &control, holder, box, [this, guarded] {
                               if (!guarded)
                                   return;
                               const QSignalBlocker blocker(guarded.data());
                               guarded->setChecked(m_autostart.isEnabled());
                           } });
        return holder;
    }
    const std::string key(control.binding.settingKey);
    // toggled also fires for changes made in code, which is why every refresh below blocks the
    // box's signals before setting it from the model.
    connect(box, &QCheckBox::toggled, this, [this, key](bool on) { writeToggleValue(m_delegate.model(), key, on); });
    m_bound.push_back({ &control, box, box, [this, guarded, key] {
                           // When the model has no value for the key, the box keeps whatever state
                           // it had.
                           if (const auto value = toggleValue(m_delegate.model(), key); value && guarded) {
                               const QSignalBlocker blocker(guarded.data());
                               guarded->setChecked(*value);
                           }
                       } });
    return box;
}

void SettingsWindow::applyLoginToggle(bool enabled)
{
    // setEnabled() returns an error only on failure; its message is placed into the localized
    // failure text and the label shown, otherwise the label is hidden again.
    if (const auto error = m_autostart.setEnabled(enabled)) {
        m_loginError->setText(qt(formatText(m_delegate.localization().text(LK::launchAtLoginFailed), { error->message })));
        m_loginError->show();
    } else {
        m_loginError->hide();
    }
    // Whatever was asked, the toggle shows what the disk now says.
    const QSignalBlocker blocker(m_loginToggle);
    // m_loginToggle is stored as a plain widget pointer, so it is cast back to the checkbox it was
    // set to in toggleControl().
    static_cast<QCheckBox*>(m_loginToggle)->setChecked(m_autostart.isEnabled());
}

// Slider positions map to values as minimum + position × step. With a range of 10 to 40 in steps
// of 2, position 5 writes 20, and a stored 23 reads back as lround(6.5) = 7, showing 24 on the
// slider while the value label shows the model's own value.
QWidget* SettingsWindow::sliderRow(const SettingsControl& control)
{
    const std::string key(control.binding.settingKey);
    const SettingRange range = sliderRange(key);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, sliderSteps(range));
    slider->setSingleStep(1);
    // A page step is a tenth of the positions, at least one: 15 positions give a page step of 1,
    // 100 give 10.
    slider->setPageStep(std::max(1, sliderSteps(range) / 10));
    slider->setFocusPolicy(Qt::StrongFocus);
    auto* value = new QLabel;
    auto* row = new SettingsSliderRow(relabelled(*control.labelKey, new QLabel), slider, value);
    connect(slider, &QSlider::valueChanged, this, [this, key, range](int position) {
        writeSliderValue(m_delegate.model(), key, range.minimum + position * range.step);
    });
    QPointer<QSlider> guardedSlider(slider);
    QPointer<QLabel> guardedValue(value);
    // The control is captured by reference, so the SettingsControl descriptions must outlive this
    // window.
    m_bound.push_back({ &control, row, slider, [this, &control, key, range, guardedSlider, guardedValue] {
                           if (!guardedSlider || !guardedValue)
                               return;
                           if (const auto number = sliderValue(m_delegate.model(), key)) {
                               const QSignalBlocker blocker(guardedSlider.data());
                               guardedSlider->setValue(
                                   static_cast<int>(std::lround((*number - range.minimum) / range.step)));
                           }
                           // The value text is refreshed even when the model has no number for the
                           // key.
                           guardedValue->setText(qt(sliderValueText(control, m_delegate.model())));
                       } });
    return row;
}

QWidget* SettingsWindow::pickerRow(const SettingsControl& control)
{
    // Both kinds of picker behind the same three verbs, so binding them is written once.
    QWidget* picker = nullptr;
    std::function<void(int, const QString&)> setText;
    std::function<void(int)> setCurrent;
    if (control.kind == ControlKind::segmentedPicker) {
        auto* segments = new SegmentedPicker;
        // Options start with their fixed label; options that have a label key get the localized
        // text from the relabel closure below.
        for (const PickerOption& option : control.options)
            segments->addItem(QString::fromUtf8(option.fixedLabel.data(), int(option.fixedLabel.size())));
        QPointer<SegmentedPicker> guarded(segments);
        setText = [guarded](int i, const QString& text) {
            if (guarded)
                guarded->setItemText(i, text);
        };
        setCurrent = [guarded](int i) {
            if (guarded)
                guarded->setCurrentIndex(i);
        };
        // onActivated reports only the user's picks, so setting the current index in code does not
        // write back.
        segments->onActivated = [this, &control](int index) { pick(control, index); };
        picker = segments;
    } else {
        auto* combo = new QComboBox;
        for (const PickerOption& option : control.options)
            combo->addItem(QString::fromUtf8(option.fixedLabel.data(), int(option.fixedLabel.size())));
        QPointer<QComboBox> guarded(combo);
        setText = [guarded](int i, const QString& text) {
            if (guarded)
                guarded->setItemText(i, text);
        };
        setCurrent = [guarded](int i) {
            if (!guarded)
                return;
            // The combo's signals are blocked while its index is set from the model.
            const QSignalBlocker blocker(guarded.data());
            guarded->setCurrentIndex(i);
        };
        // activated fires only for a user's choice, never for setCurrentIndex().
        connect(combo, &QComboBox::activated, this, [this, &control](int index) { pick(control, index); });
        picker = combo;
    }
    if (control.width > 0)
        picker->setFixedWidth(control.width);
    // The voice engines this machine cannot run say so, and the chosen one says what is missing.
    const bool voiceEngines = control.binding.settingKey == "voiceEngine";
    // Runs on every relabel; for the voice engine picker it appends the "not here" text to each
    // engine voiceEngine() reports as not runnable.
    m_relabel.push_back([this, setText, &control, voiceEngines] {
        for (size_t i = 0; i < control.options.size(); ++i) {
            if (!control.options[i].labelKey)
                continue;
            std::string label = m_delegate.localization().text(*control.options[i].labelKey);
            if (voiceEngines && !voiceEngine(control.options[i].value).runnable)
                label += m_delegate.localization().text(LK::voiceEngineNotHere);
            setText(int(i), qt(label));
        }
    });

    // The interface language picker reads and writes the localization's current language instead
    // of a model setting.
    const bool language = control.binding.target == BindingTarget::interfaceLanguage;
    if (language)
        m_languagePicker = picker;
    m_bound.push_back({ &control, nullptr, picker, [this, setCurrent, &control, language] {
                           const std::optional<std::string_view> value = language
                               ? std::optional(rawValue(m_delegate.localization().currentLanguage()))
                               : pickerValue(m_delegate.model(), control.binding.settingKey);
                           int index = -1;
                           // Index of the option matching the current value, or -1 when none
                           // matches, which unchecks every segment or leaves the combo without a
                           // selection.
                           for (size_t i = 0; i < control.options.size(); ++i) {
                               if (value && control.options[i].value == *value)
                                   index = int(i);
                           }
                           setCurrent(index);
                       } });
    QWidget* row = titledRow(control, picker);
    // The Bound entry was pushed before the row existed; titledRow() touches only m_relabel, so
    // back() is still this picker's entry.
    m_bound.back().row = row;
    // For the voice engine picker the Bound row stays the inner titled row, so the hint below it
    // is shown or hidden only by its own refresh.
    return voiceEngines ? withVoiceEngineHint(row) : row;
}

// Wraps the voice engine picker row with a selectable hint that names the locale and the model
// folder the chosen engine lacks.
QWidget* SettingsWindow::withVoiceEngineHint(QWidget* pickerRow)
{
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* hint = new QLabel;
    hint->setObjectName(QStringLiteral("voiceEngineMissingModel"));
    hint->setWordWrap(true);
    hint->setFont(scaledFont(this, 0.85));
    hint->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(pickerRow);
    column->addWidget(hint);
    QPointer<QLabel> guarded(hint);
    auto refresh = [this, guarded] {
        if (!guarded)
            return;
        const auto chosen = pickerValue(m_delegate.model(), "voiceEngine");
        const VoiceEngineAvailability& availability = voiceEngine(chosen.value_or(""));
        // The hint appears only when an engine is chosen and it cannot run here.
        guarded->setVisible(chosen && !availability.runnable);
        // The folder as people write it, from their home.
        QString folder = QString::fromStdString(availability.modelFolder.string());
        // The home prefix counts only when followed by a slash: "/home/ana/models" becomes
        // "~/models", while the home folder itself or "/home/anabel" stays as written.
        if (const QString home = QDir::homePath(); folder.startsWith(home + QLatin1Char('/')))
            folder = QLatin1Char('~') + folder.mid(home.size());
        guarded->setText(qt(formatText(m_delegate.localization().text(LK::voiceEngineMissingModel),
            { availability.localeID, folder.toStdString() })));
    };
    // A static description gives the hint's Bound entry a control to point at; with a null row,
    // refreshAll() only calls its refresh.
    static const SettingsControl kHint { .kind = ControlKind::hint };
    m_bound.push_back({ &kHint, nullptr, hint, refresh });
    return holder;
}

// Writes the option at index: indices outside the option list, including -1, are ignored, and a
// language value that does not parse leaves the language unchanged.
void SettingsWindow::pick(const SettingsControl& control, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= control.options.size())
        return;
    const std::string_view value = control.options[static_cast<size_t>(index)].value;
    if (control.binding.target == BindingTarget::interfaceLanguage) {
        if (const auto chosen = appLanguageFromRawValue(value))
            m_delegate.localization().setLanguage(*chosen);
    } else {
        writePickerValue(m_delegate.model(), control.binding.settingKey, value);
    }
}

QWidget* SettingsWindow::screenRow(const SettingsControl& control)
{
    auto* combo = new QComboBox;
    if (control.width > 0)
        combo->setFixedWidth(control.width);
    QPointer<QComboBox> guarded(combo);
    // Shared between the fill closure and the activated handler, so a chosen index maps to the
    // option list last shown in the combo.
    auto options = std::make_shared<std::vector<ScreenMenuOption>>();
    auto fill = [this, guarded, options] {
        if (!guarded)
            return;
        // The menu is rebuilt from the screens connected now and the model's stored screen ID.
        const ScreenMenu menu = screenMenu(connectedScreens(), m_delegate.model().selectedScreenID());
        *options = menu.options;
        const QSignalBlocker blocker(guarded.data());
        guarded->clear();
        for (const ScreenMenuOption& option : menu.options)
            guarded->addItem(option.labelKey ? qt(m_delegate.localization().text(*option.labelKey)) : qt(option.screenName));
        // A stored screen that is not connected selects nothing.
        guarded->setCurrentIndex(menu.selectedIndex ? int(*menu.selectedIndex) : -1);
    };
    // After the write, the model observer on selectedScreenID runs refreshAll(), which refills the
    // menu.
    connect(combo, &QComboBox::activated, this, [this, options](int index) {
        if (index >= 0 && static_cast<size_t>(index) < options->size())
            m_delegate.model().selectedScreenID = (*options)[static_cast<size_t>(index)].screenID;
    });
    // The same fill runs when screens come or go, on every relabel and on every refreshAll().
    m_screenMenus.push_back(fill);
    m_relabel.push_back(fill);
    QWidget* row = titledRow(control, combo);
    m_bound.push_back({ &control, row, combo, fill });
    return row;
}

void SettingsWindow::refreshScreens()
{
    for (const auto& fill : m_screenMenus)
        fill();
}

QWidget* SettingsWindow::displayModeCardsControl(const SettingsControl& control)
{
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* group = new QButtonGroup(holder);
    // The exclusive group keeps at most one card checked when the user clicks.
    group->setExclusive(true);
    std::vector<QPointer<DisplayModeCardButton>> cards;
    for (const DisplayModeCard& card : displayModeCards()) {
        // Only the card whose value is the notch display mode draws the notch symbol.
        auto* button = new DisplayModeCardButton(card.value == caseName(DisplayMode::notch));
        group->addButton(button);
        row->addWidget(button, 1);
        cards.emplace_back(button);
        QPointer<DisplayModeCardButton> guarded(button);
        m_relabel.push_back([this, guarded, card] {
            if (guarded)
                guarded->setTexts(qt(m_delegate.localization().text(card.titleKey)),
                    qt(m_delegate.localization().text(card.descriptionKey)));
        });
        // Clicking writes the card's value; the observer's refreshAll() then re-checks the cards
        // from the model.
        connect(button, &QPushButton::clicked, this, [this, key = control.binding.settingKey, value = card.value] {
            writePickerValue(m_delegate.model(), key, value);
        });
    }
    m_bound.push_back({ &control, holder, holder, [this, cards, key = control.binding.settingKey] {
                           const auto value = pickerValue(m_delegate.model(), key);
                           const auto all = displayModeCards();
                           // Cards and displayModeCards() entries are paired by position, stopping
                           // at the shorter list.
                           for (size_t i = 0; i < cards.size() && i < all.size(); ++i) {
                               if (cards[i])
                                   cards[i]->setChecked(value && *value == all[i].value);
                           }
                       } });
    return holder;
}

QWidget* SettingsWindow::previewControl()
{
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* preview = new SettingsPreviewView(m_delegate.loop());
    auto* caption = new QLabel;
    caption->setAlignment(Qt::AlignHCenter);
    caption->setForegroundRole(QPalette::PlaceholderText);
    caption->setFont(scaledFont(this, 0.85));
    column->addWidget(preview, 0, Qt::AlignHCenter);
    column->addWidget(caption);
    QPointer<SettingsPreviewView> guardedPreview(preview);
    QPointer<QLabel> guardedCaption(caption);
    auto refresh = [this, guardedPreview, guardedCaption] {
        if (!guardedPreview || !guardedCaption)
            return;
        const PrompterModel& model = m_delegate.model();
        // The preview follows the model's width, height and font size, and its animation honours
        // both the motion style and the reduced-motion preference read when the window opened.
        guardedPreview->show(previewGeometry(model.overlayWidth(), model.overlayHeight(), model.fontSize()),
            qt(m_delegate.localization().text(LK::previewSample)), previewAnimation(model.motionStyle(), m_reduceMotion));
        guardedCaption->setText(qt(previewCaption(model.overlayWidth(), model.overlayHeight(), model.fontSize())));
    };
    // Also in the relabel list because the sample text is localized.
    m_relabel.push_back(refresh);
    static const SettingsControl kPreview { .kind = ControlKind::livePreview };
    m_bound.push_back({ &kPreview, holder, preview, refresh });
    return holder;
}

QWidget* SettingsWindow::shortcutReference()
{
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Where the desktop owns the keys, every chord "fails": instead of striking them all
    // through, say how to bind them there and show each row's command.
    const bool desktopBinds = m_delegate.hotkeysBoundByDesktop();
    // When the desktop binds the keys, a hint explaining how is shown above the list and no chord
    // is marked as held.
    if (desktopBinds) {
        auto* hint = relabelled(LK::shortcutsWaylandHint, new QLabel);
        hint->setObjectName(QStringLiteral("shortcutsWaylandHint"));
        hint->setWordWrap(true);
        hint->setFont(scaledFont(this, 0.85));
        column->addWidget(hint);
    }
    // Commands whose global hotkey could not be registered; their chords are struck through below.
    std::set<ShortcutCommand> taken;
    if (const GlobalHotkeyManager* hotkeys = m_delegate.hotkeyManager(); hotkeys && !desktopBinds) {
        for (ShortcutCommand command : hotkeys->failedRegistrations())
            taken.insert(command);
    }
    QFont chordFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    chordFont.setPointSizeF(scaledFont(this, 0.85).pointSizeF());
    for (const ShortcutReferenceRow& reference : shortcutReferenceRows()) {
        if (reference.startsGroup) {
            auto* line = new QFrame;
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Plain);
            line->setForegroundRole(QPalette::Mid);
            column->addWidget(line);
        }
        // Rows without a command are never marked held.
        const bool held = reference.command && taken.contains(*reference.command);
        // A chord another program holds is struck through: pressing it reaches that program.
        auto* chord = new QLabel(QString::fromUtf8(reference.chordText().data(), int(reference.chordText().size())));
        QFont font = chordFont;
        font.setStrikeOut(held);
        chord->setFont(font);
        chord->setForegroundRole(QPalette::PlaceholderText);
        // The fixed width keeps every row's description in one column.
        chord->setFixedWidth(120);
        if (held) {
            QPointer<QLabel> guarded(chord);
            // The unavailable-shortcut tooltip is localized, so it is set by a relabel closure
            // with the chord's text.
            m_relabel.push_back([this, guarded, text = std::string(reference.chordText())] {
                if (guarded)
                    guarded->setToolTip(qt(formatText(
                        m_delegate.localization().text(LK::menuShortcutUnavailableOne), { text })));
            });
        }
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(chord);
        row->addWidget(relabelled(reference.labelKey, new QLabel), 1);
        // Each command row also shows the command to bind in the desktop, selectable so it can be
        // copied.
        if (desktopBinds && reference.command) {
            auto* command = new QLabel(qt(reference.desktopCommand()));
            command->setFont(chordFont);
            command->setTextInteractionFlags(Qt::TextSelectableByMouse);
            row->addWidget(command);
        }
        column->addLayout(row);
    }
    return holder;
}

void SettingsWindow::observeSettings()
{
    // Width, height, font size and screen are always observed for the preview and screen menus;
    // every bound model setting and every input of a control's condition is added, and the set
    // observes each key once.
    std::set<std::string_view> keys { "overlayWidth", "overlayHeight", "fontSize", "selectedScreenID" };
    for (const Bound& bound : m_bound) {
        if (bound.control->binding.target == BindingTarget::modelSetting)
            keys.insert(bound.control->binding.settingKey);
        for (std::string_view input : conditionInputs(bound.control->condition))
            keys.insert(input);
    }
    for (std::string_view key : keys)
        m_subscriptions += observeSetting(m_delegate.model(), key, [this] { refreshAll(); });
}

void SettingsWindow::refreshAll()
{
    // Refresh closures run first; only entries with a row then get their shown and enabled state
    // from controlState().
    for (const Bound& bound : m_bound) {
        if (bound.refresh)
            bound.refresh();
        if (!bound.row)
            continue;
        const ControlState state = controlState(*bound.control, m_delegate.model());
        bound.row->setVisible(state.shown);
        bound.row->setEnabled(state.enabled);
    }
}

// Caches each engine's availability by value until open() clears the cache, so repeated relabels
// do not check the speech model paths again.
const VoiceEngineAvailability& SettingsWindow::voiceEngine(std::string_view value)
{
    auto found = m_voiceEngines.find(value);
    if (found == m_voiceEngines.end())
        found = m_voiceEngines.emplace(std::string(value), voiceEngineAvailability(value, m_delegate.speechModelPaths())).first;
    return found->second;
}

// Sets the window title, runs every text closure, then refreshAll() so that values and row states
// are applied again after menus have been refilled.
void SettingsWindow::relabel()
{
    setWindowTitle(qt(m_delegate.localization().text(LK::winSettingsTitle)));
    for (const auto& apply : m_relabel)
        apply();
    refreshAll();
}

} // namespace tavilo
