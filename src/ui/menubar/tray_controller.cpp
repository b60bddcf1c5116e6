/*
 * Turns the load state, the last good briefing, the clock and the ambient setting into what the
 * tray item shows. Changes in the sources are merged into one signal, which leads to a full
 * evaluation: the mode is worked out first, then the view, and icon, label and tool tip are pushed
 * to the item. Menu choices travel the other way, as request signals that the owner has to
 * connect. The menu must exist before the item and outlive it, because the item holds a pointer to
 * it.
 */
#include "tray_controller.h"

#include "app/app_state.h"
#include "app/settings.h"
#include "app/ticker.h"

#include <QAction>
#include <QMenu>

namespace pinnet {

AppLabelInputs::AppLabelInputs(AppState &appState, Ticker &ticker, const Settings &settings,
                               QObject *parent)
    : LabelInputs(parent), m_appState(appState), m_ticker(ticker), m_settings(settings)
{
    // The three sources are chained straight into one signal that does not say what changed, so
    // listeners read everything again.
    connect(&appState, &AppState::changed, this, &LabelInputs::changed);
    connect(&ticker, &Ticker::nowChanged, this, &LabelInputs::changed);
    connect(&settings, &Settings::menuBarAmbientChanged, this, &LabelInputs::changed);
}

const std::optional<Briefing> &AppLabelInputs::lastGood() const
{
    return m_appState.lastGood();
}

const LoadState &AppLabelInputs::state() const
{
    return m_appState.state();
}

Instant AppLabelInputs::now() const
{
    return m_ticker.now();
}

QString AppLabelInputs::ambientRaw() const
{
    // Read on every evaluation: the settings window may have changed it a moment ago.
    return m_settings.value(Keys::menuBarAmbient);
}

std::optional<Instant> AppLabelInputs::lastUpdated() const
{
    return m_appState.lastUpdated();
}

TrayController::TrayController(AppState &appState, Ticker &ticker, const Settings &settings,
                               QObject *parent)
    : QObject(parent), m_ownedInputs(std::make_unique<AppLabelInputs>(appState, ticker, settings)),
      m_inputs(*m_ownedInputs)
{
    setUp({});
}

TrayController::TrayController(LabelInputs &inputs, StatusNotifierItem::Options options,
                               QObject *parent)
    : QObject(parent), m_inputs(inputs)
{
    setUp(std::move(options));
}

void TrayController::setUp(StatusNotifierItem::Options options)
{
    // The order matters: the item takes the menu's pointer, and evaluate() writes to the item.
    // This first evaluation fills the item without waiting for a change; its own signals reach
    // nobody, as no one can have connected yet.
    buildMenu();
    m_item = std::make_unique<StatusNotifierItem>(m_menu.get(), std::move(options));
    connect(m_item.get(), &StatusNotifierItem::activateRequested, this,
            &TrayController::activateRequested);
    connect(&m_inputs, &LabelInputs::changed, this, &TrayController::evaluate);
    evaluate();
}

TrayController::~TrayController()
{
    // The item and its menu exporter refer to the menu: they go first.
    m_item.reset();
}

void TrayController::buildMenu()
{
    m_menu = std::make_unique<QMenu>();
    connect(m_menu->addAction(QStringLiteral("Refresh")), &QAction::triggered, this,
            &TrayController::refreshRequested);
    m_settingsAction = m_menu->addAction(QStringLiteral("Settings"));
    connect(m_settingsAction, &QAction::triggered, this, &TrayController::settingsRequested);
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("Quit Pinnet")), &QAction::triggered, this,
            &TrayController::quitRequested);
}

QAction *TrayController::addOpenItem()
{
    if (m_openAction) return m_openAction;
    // Taken before inserting, so that both insertions go in front of the old first action: the
    // menu then begins with Open Pinnet, a separator, Refresh.
    QAction *first = m_menu->actions().value(0);
    m_openAction = new QAction(QStringLiteral("Open Pinnet"), m_menu.get());
    connect(m_openAction, &QAction::triggered, this,
            [this] { Q_EMIT activateRequested(QPoint()); });
    m_menu->insertAction(first, m_openAction);
    m_menu->insertSeparator(first);
    return m_openAction;
}

QString TrayController::labelGuide(const MenuBarLabel::Mode &mode)
{
    using Kind = MenuBarLabel::Mode::Kind;
    // Replaces each digit with 8, so the guide depends on the number of digits and not on their
    // values, and the reserved width stays put while a count changes.
    const auto eights = [](QString text) {
        for (QChar &c : text) {
            if (c.isDigit()) c = QLatin1Char('8');
        }
        return text;
    };
    switch (mode.kind()) {
    case Kind::countdown:
        // The countdown never shows more than two digits of minutes.
        return mode.title() + QStringLiteral(" \u00B7 88m");
    case Kind::now:
        return mode.title();
    case Kind::habits: {
        // The total stands on both sides because the count done can grow to as many digits: a
        // total of 12 gives "88/88", even while the label reads "3/12".
        const QString total = eights(QString::number(mode.total()));
        return total + QLatin1Char('/') + total;
    }
    case Kind::focus: {
        const QString text = eights(mode.text().value_or(QString()));
        // A share such as "42%" becomes "88%", which is shorter than the widest share, so "100%"
        // is reserved instead. Only a text of more than four characters is kept.
        return text.size() > 4 ? text : QStringLiteral("100%");
    }
    case Kind::chores:
        return eights(mode.text().value_or(QString()));
    case Kind::error:
    case Kind::loading:
    case Kind::idle:
        return {};
    }
    return {};
}

void TrayController::evaluate()
{
    const MenuBarLabel::Mode next = MenuBarLabel::mode(m_inputs.lastGood(), m_inputs.state(),
                                                       m_inputs.now(), m_inputs.ambientRaw());
    LabelView view = labelView(next, m_inputs.lastGood(), m_inputs.state(), m_inputs.lastUpdated(),
                               m_inputs.now());
    m_item->setIconSymbol(view.iconName);
    m_item->setLabel(view.text, labelGuide(next));
    m_item->setToolTipBody(view.toolTip);
    // Compared before the move below empties `view`. Both members are stored before either signal
    // goes out, so a slot on modeChanged already reads the new view.
    const bool viewDiffers = view != m_view;
    m_view = std::move(view);
    if (next != m_mode) {
        m_mode = next;
        Q_EMIT modeChanged();
    }
    if (viewDiffers) Q_EMIT viewChanged();
}

} // namespace pinnet
