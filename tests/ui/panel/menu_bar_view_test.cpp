// The panel's content on the real widgets: the placeholder, the banners and the content's
// conditions, the footer, the events list (ten rows, emphasis, join buttons), rows updated in
// place, and the content bound to the one application state.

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
#include "ui/panel/collapsible_section.h"
#include "ui/panel/elided_label.h"
#include "ui/panel/error_banner.h"
#include "ui/panel/event_row.h"
#include "ui/panel/icon_button.h"
#include "ui/panel/menu_bar_view.h"
#include "ui/panel/spinner.h"
#include "ui/panel/tone_label.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace pinnet;
using namespace pinnet::test;
using namespace std::chrono_literals;

// Runs a real MenuBarView on a real AppState, a settings file and a local test server, and reads
// the results back from its widgets. Data reaches the view by two routes: some tests pass a
// hand-built snapshot to apply(), others let the view draw from the shared state when it is shown,
// refreshed or ticked. The state, the ticker and the panel context read one movable clock, m_now,
// through lambdas. Qt Test calls init() before and cleanup() after each test and each data row, so
// a run starts with fresh objects at kTen.
Q_DECLARE_METATYPE(QList<ContentItem>)

class MenuBarViewTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Held by pointer, like the state, ticker and context below, so that init() can rebuild it for
    // each run. The token store and the service are plain members and live through all the runs.
    std::unique_ptr<Settings> m_settings;
    MemoryTokenStore m_tokens;
    // Built from m_tokens and so declared after it, since members are initialised in declaration
    // order. The sleeper returns at once, so a wait between attempts costs the test no time.
    PinnetService m_service{m_tokens,
                            {[](std::chrono::milliseconds) -> QCoro::Task<> { co_return; }}};
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<Ticker> m_ticker;
    std::unique_ptr<PanelContext> m_context;
    // The context's open callback appends here instead of starting a browser, so a click can be
    // checked by the URL it asked for.
    QList<QUrl> m_opened;
    // The lambdas capture `this` and read the value when they are called, so an assignment here
    // moves the time for all of them.
    Instant m_now = kTen;

    // A fixed name inside the run's temporary directory, which lets a second Settings read what
    // the first one stored.
    QString path() const { return m_dir->filePath(QStringLiteral("pinnet.conf")); }

    // The caller owns the panel. Held as a local it is destroyed at the end of the test, before
    // cleanup() resets the context it was built on.
    std::unique_ptr<MenuBarView> view() { return std::make_unique<MenuBarView>(*m_context); }

    // A successful load, last updated two minutes before m_now, hence the "2m ago" in the header.
    // The briefing goes into lastGood as well as into the state, so a test can overwrite the state
    // with a failure and still have content to draw. It reads m_now when called: move the clock
    // first.
    MenuBarView::Snapshot loaded(const Briefing &b) const
    {
        MenuBarView::Snapshot s;
        s.state = LoadState::loaded(b);
        s.lastGood = b;
        s.lastUpdated = m_now - 2 * kMinute;
        s.now = m_now;
        return s;
    }

    // Gives null when the section has no body, which is the case while it is collapsed, so callers
    // need an expanded section.
    static EventsList *events(MenuBarView &v)
    {
        return qobject_cast<EventsList *>(v.eventsSection()->body());
    }

private Q_SLOTS:
    // The order matters: the state is built on the settings, and the context on the state, the
    // ticker and the settings.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<Settings>(path());
        // The store outlives a single run, so a token left by the previous test would make this
        // one look configured.
        m_tokens.stored.reset();
        AppState::Options options;
        // No fetch on construction: a request goes out when a test calls refresh() or clicks the
        // button. The idle placeholder and the count of requests depend on this.
        options.startAtOnce = false;
        options.sleeper = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
        options.clock = [this] { return m_now; };
        m_state = std::make_unique<AppState>(AppState::Services{*m_settings, m_tokens, m_service},
                                             options);
        // A period of 24 hours is far longer than a test, so the tests call tick() by hand.
        m_ticker = std::make_unique<Ticker>([this] { return m_now; }, 24h);
        m_opened.clear();
        // An earlier test may have moved the clock.
        m_now = kTen;
        m_context = std::make_unique<PanelContext>(
            PanelContext{*m_state, *m_ticker, *m_settings,
                         [this](const QUrl &url) { m_opened << url; }, [this] { return m_now; }});
    }

    // Takes the objects down in the reverse of their building order, so that none outlives what it
    // was built on. m_settings stays, because m_state was made from it.
    void cleanup()
    {
        m_context.reset();
        m_ticker.reset();
        m_state.reset();
    }

    // The placeholder from the real state: the keyring answer is looked up on the way.
    void placeholderFromTheState_data()
    {
        QTest::addColumn<bool>("token");
        QTest::addColumn<bool>("fetch");
        QTest::addColumn<bool>("spinner");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<bool>("hint");
        // A token but no refresh leaves the state idle, which shows as loading. The empty string
        // here means that no banner is expected.
        QTest::newRow("first launch, nothing fetched yet")
            << true << false << true << QString() << false;
        // The endpoint is set for every row, so the absent token alone has to produce this message
        // and the hint.
        QTest::newRow("not configured")
            << false << true << false << QStringLiteral("Not configured — open Settings") << true;
        QTest::newRow("configured, the server fails")
            << true << true << false << QStringLiteral("Server error (500)") << false;
    }

    // Token and state are prepared before the view exists, so the panel opens on a finished result
    // and does not have to follow a change.
    void placeholderFromTheState()
    {
        QFETCH(bool, token);
        QFETCH(bool, fetch);
        QFETCH(bool, spinner);
        QFETCH(QString, banner);
        QFETCH(bool, hint);
        TestServer server;
        server.setDefault(TestServer::Answer::json(500));
        m_settings->setValue(Keys::endpointURL, server.url(QStringLiteral("/api/briefing")));
        if (token) m_tokens.stored = QStringLiteral("token");
        if (fetch) test::wait(m_state->refresh());

        auto v = view();
        v->show();
        QVERIFY(v->placeholder()->isVisible());
        QVERIFY(!v->content()->isVisible());
        QCOMPARE(v->loadingRow()->isVisible(), spinner);
        QCOMPARE(v->spinner()->isAnimating(), spinner);
        QCOMPARE(v->placeholderBanner()->isVisible(), !banner.isEmpty());
        if (!banner.isEmpty()) QCOMPARE(v->placeholderBanner()->message(), banner);
        // The hint hangs on the token lookup, whose answer may come after show(). QTRY_COMPARE
        // keeps the event loop running until the value matches or the time is up; the plain
        // comparisons above do not wait.
        QTRY_COMPARE(v->hintLabel()->isVisible(), hint);
        QCOMPARE(v->hintLabel()->text(),
                 QStringLiteral("Set your endpoint token in Settings (Ctrl+,)."));
        QCOMPARE(v->ageLabel()->isVisible(), false); // nothing fetched: only "Today"

        v->hide();
        QVERIFY(!v->spinner()->isAnimating()); // a closed panel runs no timer
    }

    void contentItems_data()
    {
        QTest::addColumn<Briefing>("briefing");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("actionError");
        QTest::addColumn<QList<ContentItem>>("shown");
        using I = ContentItem;
        // briefing() counts habits and chores in its totals but lists none, and a section without
        // rows is left out.
        QTest::newRow("totals without lists: events and focus only")
            << briefing() << false << false << QList<ContentItem>{I::events, I::focus};
        Briefing full = briefing();
        full.habits.items = {habit("Read"), habit("Stretch")};
        full.chores.top = {chore("Bins")};
        // A default Spending is enough, because the section depends on a value being present and
        // not on what it holds.
        full.spending = Spending{};
        QTest::newRow("a failed refresh and an action error: two banners, then the sections")
            << full << true << true
            << QList<ContentItem>{I::failureBanner, I::actionErrorBanner, I::events, I::habits,
                                  I::chores,        I::spending,          I::focus};
    }

    void contentItems()
    {
        QFETCH(Briefing, briefing);
        QFETCH(bool, failed);
        QFETCH(bool, actionError);
        QFETCH(QList<ContentItem>, shown);
        auto v = view();
        MenuBarView::Snapshot s = loaded(briefing);
        // Replaces the state alone. lastGood and lastUpdated stay, so the sections are still drawn
        // below the banner and the age still reads "2m ago".
        if (failed) s.state = LoadState::failed(QStringLiteral("The server did not answer"));
        if (actionError) s.actionError = QStringLiteral("Could not mark the chore done");
        v->apply(s);
        QCOMPARE(v->shownItems(), shown);
        QVERIFY(v->placeholder()->isHidden());
        QCOMPARE(v->ageLabel()->text(), QStringLiteral("2m ago"));
        if (failed && actionError) {
            auto *first = qobject_cast<ErrorBanner *>(v->contentWidget(ContentItem::failureBanner));
            auto *second =
                qobject_cast<ErrorBanner *>(v->contentWidget(ContentItem::actionErrorBanner));
            QCOMPARE(first->message(), QStringLiteral("The server did not answer"));
            QCOMPARE(second->message(), QStringLiteral("Could not mark the chore done"));
            QCOMPARE(v->habitsSection()->header()->title(), QStringLiteral("Habits"));
            // The badge is the briefing's total of 4, not the length of the list, which holds the
            // single chore "Bins".
            QCOMPARE(v->choresSection()->header()->badgeText(), QStringLiteral("4"));
        }
    }

    void footer_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("dashboard");
        QTest::newRow("no endpoint") << QString() << QString();
        QTest::newRow("not a web address") << QStringLiteral("javascript:alert(1)") << QString();
        // The dashboard address keeps scheme, host and port; the path /api/b and the query x=1 are
        // dropped.
        QTest::newRow("an endpoint") << QStringLiteral("https://me.example.org:8443/api/b?x=1")
                                     << QStringLiteral("https://me.example.org:8443");
    }

    void footer()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, dashboard);
        m_settings->setValue(Keys::endpointURL, endpoint);
        auto v = view();
        v->show();
        // An endpoint that yields no dashboard address hides the button, so the expected
        // visibility follows from the empty string in the row.
        QCOMPARE(v->dashboardButton()->isVisible(), !dashboard.isEmpty());
        QCOMPARE(v->refreshButton()->text(), QStringLiteral("Refresh"));
        QCOMPARE(v->settingsButton()->text(), QStringLiteral("Settings"));
        QCOMPARE(v->quitButton()->toolTip(), QStringLiteral("Quit Pinnet"));
        QCOMPARE(v->quitButton()->accessibleName(), QStringLiteral("Quit Pinnet"));
        if (!dashboard.isEmpty()) {
            QCOMPARE(v->dashboardButton()->text(), QStringLiteral("Open pinnet"));
            QTest::mouseClick(v->dashboardButton(), Qt::LeftButton);
            QCOMPARE(m_opened, QList<QUrl>{QUrl(dashboard)});
        }

        // The spies come before the clicks, since a QSignalSpy records just what is emitted after
        // it was made.
        QSignalSpy settings(v.get(), &MenuBarView::settingsRequested);
        QSignalSpy quit(v.get(), &MenuBarView::quitRequested);
        QTest::mouseClick(v->settingsButton(), Qt::LeftButton);
        QTest::mouseClick(v->quitButton(), Qt::LeftButton);
        QCOMPARE(settings.count(), 1);
        QCOMPARE(quit.count(), 1);
    }

    // Follows one open panel through loading, loaded, ageing, closed and reopened, so each step
    // relies on the state left by the one before.
    void refreshRunsTheStatesRefreshAndTheOpenPanelFollows()
    {
        TestServer server;
        server.setDefault(TestServer::Answer::json(200, bytes(fullBriefing(2))));
        m_settings->setValue(Keys::endpointURL, server.url(QStringLiteral("/api/briefing")));
        m_tokens.stored = QStringLiteral("token");
        auto v = view();
        v->show();
        QVERIFY(v->loadingRow()->isVisible());
        QTest::mouseClick(v->refreshButton(), Qt::LeftButton);
        QTRY_VERIFY(v->content()->isVisible()); // redrawn on the state's announcement
        // One request in total: showing the panel sent none, the click sent this one.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(v->ageLabel()->text(), QStringLiteral("just now"));

        // The shared clock moves the age while the panel is open.
        m_now += 5 * kMinute;
        // Five minutes have passed on m_now, and tick() is what brings the new time to the panel.
        m_ticker->tick();
        QCOMPARE(v->ageLabel()->text(), QStringLiteral("5m ago"));

        // Closed, it does not follow; it draws afresh when it opens again.
        v->hide();
        server.setDefault(TestServer::Answer::json(503));
        test::wait(m_state->refresh());
        // isHidden() reads the banner's own flag. isVisible() would be false for any child of a
        // closed panel and would prove nothing here.
        QVERIFY(v->contentWidget(ContentItem::failureBanner)->isHidden());
        v->show();
        QVERIFY(!v->contentWidget(ContentItem::failureBanner)->isHidden());
    }

    // The first view lives in its own block, so it is destroyed before the second is built and the
    // collapsed state can reach the new one through the stored settings alone.
    void aCollapsedSectionIsStillCollapsedInANewView()
    {
        const Briefing b = briefing({meeting("Standup", kTen + kHour, kTen + 2 * kHour)});
        {
            auto v = view();
            v->apply(loaded(b));
            v->eventsSection()->toggle();
        }
        // A new run: settings read again from the same file, a new panel.
        Settings again(path());
        // Differs from m_context in its Settings object. The open callback is left empty because
        // nothing here is clicked.
        PanelContext context{*m_state, *m_ticker, again, {}, [this] { return m_now; }};
        MenuBarView v(context);
        v.apply(loaded(b));
        QVERIFY(v.eventsSection()->isCollapsed());
        // A collapsed section has no body, yet its header still sums up the day: the meeting
        // starts an hour from now, so one is left.
        QVERIFY(!v.eventsSection()->body());
        QCOMPARE(v.eventsSection()->header()->summaryText(), QStringLiteral("1 left"));
    }

    // The slots start an hour after kTen and later, so none is filtered out as ended: 11 events
    // give 10 rows and "+1".
    void tenRowsThenTheRestCounted()
    {
        auto v = view();
        v->apply(loaded(briefing(hourly(11))));
        EventsList *list = events(*v);
        QVERIFY(list);
        QCOMPARE(list->rows().size(), 10);
        QVERIFY(!list->moreLabel()->isHidden());
        QCOMPARE(list->moreLabel()->text(), QStringLiteral("+1 more today"));
        QCOMPARE(list->rows().first()->titleLabel()->fullText(), QStringLiteral("Slot 0"));

        // `list` is the pointer taken before this call: the list widget has to survive apply() and
        // change its rows, down to none in the last step.
        v->apply(loaded(briefing(hourly(10))));
        QCOMPARE(list->rows().size(), 10);
        QVERIFY(list->moreLabel()->isHidden());

        v->apply(loaded(briefing()));
        QVERIFY(list->rows().isEmpty());
        QCOMPARE(list->emptyLabel()->text(), QStringLiteral("Nothing scheduled"));
    }

    void everyRowSharingTheNextMeetingsIdIsEmphasised()
    {
        const BriefEvent review = meeting("Design review", kTen + kHour, kTen + 2 * kHour);
        // Title and start stay the same and so does the id; the location is not part of it.
        BriefEvent copy = review;
        copy.location = QStringLiteral("Room 4B");
        const BriefEvent later = meeting("Planning", kTen + 3 * kHour, kTen + 4 * kHour);
        auto v = view();
        v->apply(loaded(briefing({review, copy, later})));
        const QList<EventRow *> rows = events(*v)->rows();
        QCOMPARE(rows.size(), 3);
        QVERIFY(rows.at(0)->isNext());
        QVERIFY(rows.at(1)->isNext());
        QVERIFY(!rows.at(2)->isNext());
        QCOMPARE(rows.at(0)->titleLabel()->font().weight(), QFont::DemiBold);
        QCOMPARE(rows.at(2)->titleLabel()->font().weight(), QFont::Normal);
        QCOMPARE(rows.at(0)->timeLabel()->tone(), Tone::primary);
        QCOMPARE(rows.at(2)->timeLabel()->tone(), Tone::secondary);
        QVERIFY(rows.at(0)->locationLabel()->isHidden());
        QCOMPARE(rows.at(1)->locationLabel()->fullText(), QStringLiteral("Room 4B"));
    }

    void joinButton_data()
    {
        QTest::addColumn<std::optional<QString>>("link");
        QTest::addColumn<bool>("shown");
        QTest::newRow("https") << std::optional(QStringLiteral("https://meet.example.com/dr"))
                               << true;
        QTest::newRow("javascript")
            << std::optional(QStringLiteral("javascript:alert(1)")) << false;
        // An optional that holds an empty string does have a value, so this case is separate from
        // the absent link below.
        QTest::newRow("empty") << std::optional(QString()) << false;
        QTest::newRow("absent") << std::optional<QString>() << false;
    }

    void joinButton()
    {
        QFETCH(std::optional<QString>, link);
        QFETCH(bool, shown);
        const BriefEvent review =
            withLink(meeting("Design review", kTen + kHour, kTen + 2 * kHour), link);
        auto v = view();
        v->apply(loaded(briefing({review})));
        v->show();
        // The simulated click needs a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(v.get()));
        // value(0) gives a null pointer for an empty list, which the next check reports, where
        // at(0) would assert.
        EventRow *row = events(*v)->rows().value(0);
        QVERIFY(row);
        QCOMPARE(row->hasJoinButton(), shown);
        if (!shown) return;
        QVERIFY(row->joinButton()->isVisible());
        QCOMPARE(row->joinButton()->toolTip(), QStringLiteral("Join Design review"));
        QCOMPARE(row->joinButton()->accessibleName(), QStringLiteral("Join Design review"));
        QCOMPARE(row->joinButton()->tone(), Tone::accent); // the next meeting's
        QTest::mouseClick(row->joinButton(), Qt::LeftButton);
        QCOMPARE(m_opened, QList<QUrl>{QUrl(*link)});
    }

    void aShortenedTitleKeepsItsFullName()
    {
        const QString title = QStringLiteral("Quarterly planning with the whole extended "
                                             "leadership team and guests");
        auto v = view();
        v->apply(loaded(briefing({meeting(title, kTen + kHour, kTen + 2 * kHour)})));
        // The label has to be laid out at its real width before it can tell whether the title
        // fits.
        v->show();
        ElidedLabel *label = events(*v)->rows().value(0)->titleLabel();
        QVERIFY(label->isElided());
        // U+2026 is the single ellipsis character, not three dots.
        QVERIFY(label->shownText().endsWith(QChar(0x2026)));
        QCOMPARE(label->accessibleName(), title);
        // Asks through the interface that screen readers use, which must give the whole title and
        // not the shortened text.
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(label);
        QCOMPARE(a->text(QAccessible::Name), title);
    }

    void aRefreshUpdatesRowsInPlace()
    {
        const auto link = std::optional(QStringLiteral("https://meet.example.com/x"));
        const BriefEvent first = withLink(meeting("Standup", kTen + kHour, kTen + 2 * kHour), link);
        const BriefEvent second =
            withLink(meeting("Design review", kTen + 3 * kHour, kTen + 4 * kHour), link);
        auto v = view();
        v->apply(loaded(briefing({first, second})));
        v->show();
        // Keyboard focus needs an active window; an exposed one is not enough for hasFocus().
        QVERIFY(QTest::qWaitForWindowActive(v.get()));
        EventsList *list = events(*v);
        EventRow *kept = list->rows().at(1);
        kept->joinButton()->setFocus();
        QVERIFY(kept->joinButton()->hasFocus());

        // The first has ended, the second moved room, a new one arrived.
        BriefEvent moved = second;
        moved.location = QStringLiteral("Room 2");
        const BriefEvent added = meeting("Retro", kTen + 5 * kHour, kTen + 6 * kHour);
        // One past the end of "Standup", because an event that ends exactly now still counts as
        // left. Set before loaded(), which copies m_now into the snapshot.
        m_now = kTen + 2 * kHour + 1;
        v->apply(loaded(briefing({first, moved, added})));

        QCOMPARE(list->rows().size(), 2);
        QCOMPARE(list->rows().at(0), kept); // the same widget, now first
        // A row rebuilt for the same event would lose the focus, and a keyboard user would lose
        // their place at each refresh.
        QVERIFY(kept->joinButton()->hasFocus());
        QCOMPARE(kept->locationLabel()->fullText(), QStringLiteral("Room 2"));
        QVERIFY(kept->isNext());
        QCOMPARE(list->rows().at(1)->titleLabel()->fullText(), QStringLiteral("Retro"));
    }
};

// Creates the QApplication that widgets need. The .moc file is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(MenuBarViewTest)
#include "menu_bar_view_test.moc"
