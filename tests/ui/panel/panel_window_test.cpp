// The panel's window: a named top-level (not a popup), opened and closed by the tray's
// clicks, Escape and the loss of focus, with the focus-loss click not reopening it; Ctrl+,
// asks for the settings; the height follows the content; placed at the primary screen's
// top-right without a click point.

#include "app/app_state.h"
#include "app/settings.h"
#include "app/ticker.h"
#include "panel_fixtures.h"
#include "service/pinnet_service.h"
#include "support/briefing_json.h"
#include "support/coro_wait.h"
#include "support/memory_token_store.h"
#include "support/sandbox.h"
#include "support/test_server.h"
#include "ui/panel/menu_bar_view.h"
#include "ui/panel/panel_window.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace pinnet;
using namespace pinnet::test;
using namespace std::chrono_literals;

class PanelWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Settings> m_settings;
    MemoryTokenStore m_tokens;
    PinnetService m_service{m_tokens};
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<Ticker> m_ticker;
    std::unique_ptr<PanelContext> m_context;
    std::unique_ptr<PanelWindow> m_panel;
    double m_steady = 100; // the guard's clock, in seconds

    // Another window of the desktop taking the focus.
    void focusElsewhere(QWidget &other)
    {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<Settings>(m_dir->filePath(QStringLiteral("pinnet.conf")));
        AppState::Options options;
        options.startAtOnce = false;
        m_state = std::make_unique<AppState>(AppState::Services{*m_settings, m_tokens, m_service},
                                             options);
        m_ticker = std::make_unique<Ticker>([] { return kTen; }, 24h);
        m_context = std::make_unique<PanelContext>(
            PanelContext{*m_state, *m_ticker, *m_settings, {}, [] { return kTen; }});
        m_panel = std::make_unique<PanelWindow>(*m_context,
                                                PanelWindow::Options{[this] { return m_steady; }});
    }

    void cleanup()
    {
        m_panel.reset();
        m_context.reset();
        m_ticker.reset();
        m_state.reset();
    }

    void aNamedWindowNotAPopup()
    {
        QCOMPARE(m_panel->windowTitle(), QStringLiteral("Pinnet"));
        QVERIFY(m_panel->isWindow());
        QVERIFY(m_panel->windowType() != Qt::Popup);
        QVERIFY(m_panel->windowFlags() & Qt::FramelessWindowHint);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(m_panel.get());
        QCOMPARE(a->role(), QAccessible::Window);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Pinnet"));
        QVERIFY(!m_panel->isVisible()); // created closed; opened on the first click
    }

    void toggleOpensTakesTheKeyboardAndCloses()
    {
        m_panel->toggle(QPoint());
        QVERIFY(m_panel->isOpen());
        QVERIFY(QTest::qWaitForWindowActive(m_panel.get()));
        QCOMPARE(QApplication::focusWidget(), m_panel->view());
        m_panel->toggle(QPoint(20, 10));
        QVERIFY(!m_panel->isOpen());
    }

    void escapeCloses()
    {
        m_panel->open();
        QVERIFY(QTest::qWaitForWindowActive(m_panel.get()));
        QTest::keyClick(m_panel->view(), Qt::Key_Escape);
        QVERIFY(!m_panel->isOpen());
    }

    void ctrlCommaAsksForTheSettings()
    {
        QSignalSpy settings(m_panel.get(), &PanelWindow::settingsRequested);
        m_panel->open();
        QVERIFY(QTest::qWaitForWindowActive(m_panel.get()));
        QTest::keyClick(m_panel->view(), Qt::Key_Comma, Qt::ControlModifier);
        QCOMPARE(settings.count(), 1);
        QTest::mouseClick(m_panel->view()->settingsButton(), Qt::LeftButton);
        QCOMPARE(settings.count(), 2);
    }

    void theClickThatTookTheFocusClosesOnce_data()
    {
        QTest::addColumn<double>("after");
        QTest::addColumn<bool>("open");
        QTest::newRow("the same click") << 0.1 << false;
        QTest::newRow("a later click") << 2.0 << true;
    }

    void theClickThatTookTheFocusClosesOnce()
    {
        QFETCH(double, after);
        QFETCH(bool, open);
        QWidget other;
        m_panel->toggle();
        QVERIFY(QTest::qWaitForWindowActive(m_panel.get()));
        focusElsewhere(other); // the press on the tray item
        QVERIFY(!m_panel->isOpen());
        m_steady += after;
        m_panel->toggle(); // the item's Activate for that press, or a later click
        QCOMPARE(m_panel->isOpen(), open);
        if (open) return;
        // Only once: the next click opens it.
        m_panel->toggle();
        QVERIFY(m_panel->isOpen());
    }

    void theHeightFollowsTheContent()
    {
        m_panel->open();
        const QSize loading = m_panel->size();
        QCOMPARE(loading.width(), MenuBarView::kWidth + 2);

        MenuBarView::Snapshot s;
        const Briefing b = briefing(hourly(6));
        s.state = LoadState::failed(QStringLiteral("The server sent something that is not a "
                                                   "briefing; check the endpoint URL"));
        s.lastGood = b;
        s.now = kTen;
        m_panel->view()->apply(s);
        QTRY_VERIFY(m_panel->height() > loading.height() + 6 * 16);
        QCOMPARE(m_panel->height(), m_panel->view()->height() + 2);
        const int expanded = m_panel->height();

        m_settings->setValue(Keys::collapsedEvents, true);
        QTRY_VERIFY(m_panel->height() < expanded);
        QCOMPARE(m_panel->width(), MenuBarView::kWidth + 2);
    }

    // A briefing that arrived while the panel was closed: its rows are built as it opens, and
    // it is shown at its full height at once, before any event is handled (a Wayland
    // compositor places the window by that first size).
    void opensAtItsFullSizeAtOnce()
    {
        TestServer server;
        server.setDefault(TestServer::Answer::json(200, bytes(fullBriefing(6))));
        m_settings->setValue(Keys::endpointURL, server.url(QStringLiteral("/api/briefing")));
        m_tokens.stored = QStringLiteral("t");
        test::wait(m_state->refresh());
        QVERIFY(m_state->lastGood());

        m_panel->open();
        const int atOnce = m_panel->height();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(atOnce, m_panel->height());
        QVERIFY(atOnce > 300);
    }

    void withoutAPointAtThePrimaryScreensTopRight()
    {
        m_panel->open();
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(m_panel->placeFor(QPoint()),
                 QPoint(area.right() + 1 - m_panel->width(), area.top()));
        QCOMPARE(m_panel->pos(), m_panel->placeFor(QPoint()));
    }
};

QTEST_MAIN(PanelWindowTest)
#include "panel_window_test.moc"
