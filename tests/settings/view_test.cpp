// The settings window as a person uses it, on the real window: over a token store in memory,
// a scripted server and a login item that can be told to fail. What each control writes and
// starts, what the status line says and in which colour, and keyboard-only use.

#include "app/app_state.h"
#include "app/settings.h"
#include "service/pinnet_service.h"
#include "settings/login_item_service.h"
#include "settings/settings_texts.h"
#include "settings/settings_window.h"
#include "support/briefing_json.h"
#include "support/memory_token_store.h"
#include "support/sandbox.h"
#include "support/test_server.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoroSignal>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using namespace pinnet;
using test::TestServer;
using Answer = TestServer::Answer;

namespace {

// What the store holds at the start of a test unless the test changes it. It differs from the
// typed tokens, so a check can tell which one was stored or sent.
const QString kStored = QStringLiteral("stored-token-1234");

// Replaces the event list of the minimal briefing, so the count decides the number in "N events
// today". With 0 the key is still there, holding an empty array.
QByteArray briefingWithEvents(int count)
{
    QJsonObject b = test::minimalBriefing();
    QJsonArray events;
    for (int i = 0; i < count; ++i)
        events.append(test::event(QStringLiteral("Event %1").arg(i), {}, {}, true));
    b.insert("eventsToday", events);
    return QJsonDocument(b).toJson(QJsonDocument::Compact);
}

// A login item whose platform calls can be told to fail; the no-op rules are the real ones.
class FakeLoginItem final : public LoginItemService
{
public:
    LoginItemStatus current = LoginItemStatus::notRegistered;
    // Used up by one call: the failure is taken out as it is returned, and the call after it
    // succeeds.
    std::optional<QString> failWith; // the next platform call fails with this
    // Counts the calls that reach the platform, failed ones included.
    int calls = 0;

    LoginItemStatus status() const override { return current; }

protected:
    LoginItemResult registerItem() override { return call(LoginItemStatus::enabled); }
    LoginItemResult unregisterItem() override { return call(LoginItemStatus::notRegistered); }

private:
    // Both platform calls end here and differ just in the status they lead to. On failure the
    // status stays as it was, so status() goes on reporting what is real.
    LoginItemResult call(LoginItemStatus after)
    {
        ++calls;
        // std::exchange empties failWith and hands back the old value in one step, which is what
        // makes the failure a single one.
        if (failWith) return LoginItemResult::failure(*std::exchange(failWith, std::nullopt));
        current = after;
        return LoginItemResult::success();
    }
};

// Lets a test hold a coroutine until it says so.
class Gate : public QObject
{
    Q_OBJECT
public:
    // Stays true after release(), so later calls of pass() go straight through until a test sets
    // it back to false.
    bool open = false;
    QCoro::Task<> pass()
    {
        // The flag is checked first because a signal emitted before anyone waits is lost: a pass()
        // that came after release() would otherwise wait forever.
        if (!open) co_await qCoro(this, &Gate::opened);
    }
    void release()
    {
        // Set before the signal, so a coroutine that wakes up and calls pass() again finds the
        // gate open.
        open = true;
        Q_EMIT opened();
    }
Q_SIGNALS:
    void opened();
};

// A keyring that answers only when the test lets it (a prompt waiting for a password).
class SlowTokenStore final : public TokenStore
{
public:
    // Holds the actual token. A test sets and reads it directly, without going through the gate.
    test::MemoryTokenStore inner;
    Gate gate;

    QCoro::Task<std::optional<QString>> getToken() override
    {
        // The inner store is read after the gate, so the answer is what is stored at release, not
        // what was stored at the call.
        co_await gate.pass();
        auto read = inner.getToken();
        const std::optional<QString> token = co_await read;
        co_return token;
    }
    // The token is taken by value, so the waiting coroutine owns it; a reference could outlive the
    // caller's string while the gate is closed.
    QCoro::Task<bool> setToken(QString token) override
    {
        co_await gate.pass();
        auto write = inner.setToken(std::move(token));
        const bool stored = co_await write;
        co_return stored;
    }
    QCoro::Task<bool> deleteToken() override
    {
        co_await gate.pass();
        auto remove = inner.deleteToken();
        const bool removed = co_await remove;
        co_return removed;
    }
};

// What a reader would see of rich text, with tags dropped and entities decoded, so a test can look
// for the endpoint as it was typed.
QString plainText(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

// The one-colour constructor derives the other roles from the dark grey; the window text is then
// fixed by hand, so the tests know both.
QPalette darkPalette()
{
    QPalette p(QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    return p;
}

} // namespace

// One fixture serves all the tests. init() builds new settings, server, service, state and window
// for a test, while the token store, login item and permission gate are members that live on and
// are put back by hand.
class ViewTest : public QObject
{
    Q_OBJECT

private:
    // The directory of the settings file. It has to exist for as long as m_settings uses the file.
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<Settings> m_settings;
    // Service, state and window are given this object by reference, so init() resets its fields
    // instead of making another one.
    test::MemoryTokenStore m_tokens;
    std::unique_ptr<PinnetService> m_service;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<TestServer> m_server;
    FakeLoginItem m_loginItem;
    QStringList m_log;   // what the reminder toggle set off, in order
    int m_refreshed = 0; // refreshes that fetched a briefing; each takes a new time
    // Climbs by 1 with every reading of the clock: 1'700'000'001, then 1'700'000'002. init()
    // leaves it alone; tests rely on the time changing, not on its value.
    Instant m_now = 1'700'000'000.0;
    // Plays the permission prompt: closed while the person has not answered, opened by release().
    Gate m_authorization;
    std::unique_ptr<SettingsWindow> m_window;

    // Looks a control up by its object name, so the names used below are a contract with the
    // window: renaming one there stops the whole run here.
    template <typename T> T *find(const char *name) const
    {
        T *widget = m_window->findChild<T *>(QString::fromLatin1(name));
        // QVERIFY can't be used in a function that returns a value. qFatal ends the program
        // instead, so callers need no null check.
        if (!widget) qFatal("no %s in the window", name);
        return widget;
    }
    QLineEdit *endpoint() const { return find<QLineEdit>("endpointURL"); }
    QLineEdit *token() const { return find<QLineEdit>("apiToken"); }
    QPushButton *saveButton() const { return find<QPushButton>("saveToken"); }
    QPushButton *testButton() const { return find<QPushButton>("testConnection"); }
    QLabel *status() const { return find<QLabel>("testResult"); }
    QComboBox *refreshBox() const { return find<QComboBox>("refreshMinutes"); }
    QCheckBox *loginToggle() const { return find<QCheckBox>("launchAtLogin"); }
    QLabel *loginHint() const { return find<QLabel>("loginItemHint"); }
    QCheckBox *reminders() const { return find<QCheckBox>("notifyBeforeMeetings"); }
    QComboBox *ambientBox() const { return find<QComboBox>("menuBarAmbient"); }
    QLabel *footer() const { return find<QLabel>("footer"); }
    SettingsView &view() const { return m_window->view(); }

    // Wires up service, state and window over the given store, in that order, because each takes
    // references to the ones before it. The store is a parameter so that one test can pass a slow
    // one; it must outlive all three.
    void build(TokenStore &tokens)
    {
        // The wait function finishes at once, so a pause asked of it costs the test no time.
        m_service = std::make_unique<PinnetService>(
            tokens,
            PinnetService::Options{[](std::chrono::milliseconds) -> QCoro::Task<> { co_return; }});
        AppState::Options quiet;
        quiet.startAtOnce = false; // only what the window starts runs
        quiet.sleeper = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
        // Moves on by one per reading, so two refreshes never get the same time, and
        // lastUpdatedChanged can tell them apart.
        quiet.clock = [this] { return m_now += 1; };
        m_state =
            std::make_unique<AppState>(AppState::Services{*m_settings, tokens, *m_service}, quiet);
        // A state change is taken as the sign of a refresh. One refresh may change the state more
        // than once, so tests look at the order of entries, or at m_refreshed for a count.
        connect(m_state.get(), &AppState::stateChanged, this,
                [this] { m_log.append(QStringLiteral("refresh")); });
        // Tests wait for the refreshes they start, so none is cut off at the end.
        connect(m_state.get(), &AppState::lastUpdatedChanged, this, [this] { ++m_refreshed; });
        m_window = std::make_unique<SettingsWindow>(SettingsView::Services{
            *m_state, *m_settings, tokens, *m_service, m_loginItem, [this]() -> QCoro::Task<> {
                // The new choice is stored before permission is asked: the asking reads it.
                m_log.append(m_settings->value(Keys::notifyBeforeMeetings)
                                 ? QStringLiteral("ask (on)")
                                 : QStringLiteral("ask (off)"));
                // Holds the request here until the test releases the gate, which leaves time to
                // look at the window between question and answer.
                co_await m_authorization.pass();
            }});
    }

    void open()
    {
        m_window->present();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Callers read or clear the token field right after this, so the load has to be over by
        // then.
        QTRY_VERIFY(view().isTokenLoaded());
    }

    // Runs a connection test from its button and waits for its end.
    void clickTest()
    {
        // While it runs, the button says so and cannot start a second test, and there is
        // no result to read.
        QString runningText;
        // This value, the empty text above and "unset" below are all wrong on purpose: if the
        // signal never came, the checks at the end would fail instead of passing on untouched
        // defaults.
        bool runningEnabled = true;
        std::optional<QString> runningResult = QStringLiteral("unset");
        const QMetaObject::Connection watch =
            connect(&view(), &SettingsView::testingChanged, this, [&] {
                // The signal comes at the start and at the end of a test; the values wanted are
                // those at the start.
                if (!view().isTesting()) return;
                runningText = testButton()->text();
                runningEnabled = testButton()->isEnabled();
                runningResult = view().testResult();
            });
        testButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!view().isTesting(), 10000);
        // The watcher writes to locals of this function, so it must be gone before they are. A
        // later test run would otherwise write through dead references.
        disconnect(watch);
        QCOMPARE(runningText, QStringLiteral("Testing\u2026"));
        QVERIFY(!runningEnabled);
        // A result left from an earlier test is cleared at the start, so an old success can't be
        // read as the new one.
        QVERIFY(!runningResult);
        QCOMPARE(testButton()->text(), QStringLiteral("Test connection"));
        QVERIFY(testButton()->isEnabled());
    }

    // The colour from the label's resolved palette, which includes what it inherits from the
    // window.
    QColor statusColour() const { return status()->palette().color(QPalette::WindowText); }

private Q_SLOTS:
    // Runs before each test and each data row. The order matters: the settings need the directory,
    // the endpoint needs the server's address, and build() comes last because it hands out
    // references to all of them.
    void init()
    {
        m_config = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<Settings>(m_config->filePath(QStringLiteral("pinnet.conf")));
        m_server = std::make_unique<TestServer>();
        m_server->setDefault(Answer::json(200, briefingWithEvents(2)));
        // Points the window at the local test server, so what it sends can be read back from
        // m_server.
        m_settings->setValue(Keys::endpointURL, m_server->url(QStringLiteral("/api/briefing")));
        m_tokens.stored = kStored;
        m_tokens.refuseWrites = false;
        // Assigning a new value resets status, pending failure and call count together, while the
        // object and references to it stay the same.
        m_loginItem = FakeLoginItem();
        m_log.clear();
        m_refreshed = 0;
        // The reminder test leaves the gate open; closed again, a later toggle would wait as the
        // first one did.
        m_authorization.open = false;
        build(m_tokens);
    }

    // The reverse of the way things were built: the window goes first because it refers to the
    // state and the service, and the state goes before the service it uses. Resetting an empty
    // pointer does nothing, so a test may call this itself before the framework does.
    void cleanup()
    {
        m_window.reset();
        m_state.reset();
        m_service.reset();
        m_server.reset();
        m_settings.reset();
    }

    void opensWithTheStoredTokenMasked()
    {
        // Title and width are set when the window is built, before it is first shown.
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Settings"));
        QCOMPARE(m_window->width(), 420);
        open();
        QCOMPARE(token()->text(), kStored);
        QCOMPARE(token()->echoMode(), QLineEdit::Password);
        // Not even a screen reader gets it.
        QAccessibleInterface *field = QAccessible::queryAccessibleInterface(token());
        QVERIFY(field);
        // Asks the accessibility interface as a screen reader would; echoMode alone covers just
        // what is drawn.
        QVERIFY(!field->text(QAccessible::Value).contains(kStored));
        QVERIFY(saveButton()->isEnabled());

        // Closing lets go of it; reopening reads what is stored then.
        m_window->close();
        QVERIFY(!m_window->isVisible());
        QVERIFY(token()->text().isEmpty());
        // Changed while the window is closed, so a cached copy of the first token would show up
        // below as a mismatch.
        m_tokens.stored = QStringLiteral("changed-elsewhere");
        open();
        QCOMPARE(token()->text(), QStringLiteral("changed-elsewhere"));
    }

    void saveToken_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byReturn");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("storedAfter"); // empty: none stored
        QTest::addColumn<QString>("result");
        using namespace SettingsTexts;
        // Blanks around a pasted token are cut off: "  new-token  " is stored as "new-token".
        QTest::newRow("button, trimmed") << QStringLiteral("  new-token  ") << false << false
                                         << QStringLiteral("new-token") << kSaved;
        QTest::newRow("Return") << QStringLiteral("new-token") << true << false
                                << QStringLiteral("new-token") << kSaved;
        // The only way to remove a token: the button is off for an empty field.
        QTest::newRow("Return in an empty field removes it")
            << QString() << true << false << QString() << kSaved;
        // A refusal changes nothing in the store, so the old token is still expected afterwards.
        QTest::newRow("keyring refuses")
            << QStringLiteral("new-token") << false << true << kStored << tokenNotStored(false);
        // A refused removal gets its own wording; the argument of tokenNotStored says whether it
        // was a removal.
        QTest::newRow("keyring refuses the removal")
            << QString() << true << true << kStored << tokenNotStored(true);
    }

    void saveToken()
    {
        QFETCH(QString, typed);
        QFETCH(bool, byReturn);
        QFETCH(bool, refuse);
        QFETCH(QString, storedAfter);
        QFETCH(QString, result);
        open();
        // open() has filled the field with the stored token; typing into it uncleared would add to
        // that one.
        token()->clear();
        QVERIFY(!saveButton()->isEnabled());
        // Real key events, so the button's state follows the typing as it does for a person. Any
        // text enables it.
        QTest::keyClicks(token(), typed);
        QCOMPARE(saveButton()->isEnabled(), !typed.isEmpty());
        // Set once the window is open, so the refusal concerns the save about to be made.
        m_tokens.refuseWrites = refuse;

        if (byReturn)
            QTest::keyClick(token(), Qt::Key_Return);
        else
            saveButton()->click();
        // The store answers through a coroutine, so the result may come after the click has
        // returned.
        QTRY_COMPARE(view().testResult().value_or(QString()), result);
        QCOMPARE(m_tokens.stored.value_or(QString()), storedAfter);
        QCOMPARE(statusColour(),
                 SettingsTexts::toneColor(SettingsTexts::statusTone(result), status()->palette()));
        // A refresh follows every save, refused or not.
        QTRY_VERIFY(!m_log.isEmpty());
        // On its own this would pass at once, as the state is not loading before the refresh
        // begins. The log check above first makes sure that it has begun.
        QTRY_VERIFY(m_state->state().kind() != LoadState::Kind::loading);

        // Whatever happened, the token is nowhere in the settings file.
        QFile file(m_settings->filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray contents = file.readAll();
        QVERIFY(!contents.contains("new-token"));
        // Both tokens are searched for, because in the refused rows the old one is still in use.
        QVERIFY(!contents.contains(kStored.toUtf8()));
    }

    void testConnection_data()
    {
        QTest::addColumn<QString>("stored"); // empty: none
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<int>("events");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("sentToken"); // empty: nothing sent
        using namespace SettingsTexts;
        QTest::newRow("no events") << kStored << kStored << 200 << 0 << false
                                   << QStringLiteral("\u2713 0 events today") << kStored;
        // The wording has no singular, so 1 gives "1 events".
        QTest::newRow("one event, the same words")
            << kStored << kStored << 200 << 1 << false << QStringLiteral("\u2713 1 events today")
            << kStored;
        QTest::newRow("several") << kStored << kStored << 200 << 12 << false
                                 << QStringLiteral("\u2713 12 events today") << kStored;
        // One run covers the save and the request: " typed-token " is trimmed, stored, and then
        // sent as "typed-token".
        QTest::newRow("the typed token is saved, then used")
            << kStored << QStringLiteral(" typed-token ") << 200 << 3 << false
            << QStringLiteral("\u2713 3 events today") << QStringLiteral("typed-token");
        // An empty field means "use what is stored" here. Pressing Return in it removes the token
        // instead, as saveToken_data() shows.
        QTest::newRow("an empty field tests the stored token")
            << kStored << QString() << 200 << 3 << false << QStringLiteral("\u2713 3 events today")
            << kStored;
        // The server would answer 200, so the message can come just from the check made before
        // sending.
        QTest::newRow("nothing configured")
            << QString() << QString() << 200 << 0 << false
            << QStringLiteral("\u2717 Endpoint URL or token not set") << QString();
        // A 401 is an answer, so the token did go out and is expected in the request.
        QTest::newRow("rejected") << kStored << kStored << 401 << 0 << false
                                  << QStringLiteral("\u2717 Token rejected (401)") << kStored;
        // Testing on would test the old token and call it a success.
        QTest::newRow("keyring refuses the typed token")
            << kStored << QStringLiteral("typed-token") << 200 << 3 << true << tokenNotStored(false)
            << QString();
    }

    void testConnection()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(int, httpStatus);
        QFETCH(int, events);
        QFETCH(bool, refuse);
        QFETCH(QString, result);
        QFETCH(QString, sentToken);
        // No token is a missing value in the store, not an empty string, so the empty column is
        // turned into nullopt.
        m_tokens.stored = stored.isEmpty() ? std::nullopt : std::optional<QString>(stored);
        m_server->setDefault(Answer::json(httpStatus, briefingWithEvents(events)));
        open();
        token()->clear();
        QTest::keyClicks(token(), typed);
        m_tokens.refuseWrites = refuse;

        clickTest();
        QCOMPARE(view().testResult().value_or(QString()), result);
        // Taken from the expected text, not from the result, so the colour and request checks
        // don't depend on what the window happened to say.
        const bool success = result.startsWith(QChar(0x2713));
        QCOMPARE(statusColour(), SettingsTexts::toneColor(success ? SettingsTexts::Tone::success
                                                                  : SettingsTexts::Tone::warning,
                                                          status()->palette()));
        const QList<TestServer::Request> requests = m_server->requests();
        if (sentToken.isEmpty()) {
            // Neither a missing setup nor a refused keyring may reach the network.
            QVERIFY(requests.isEmpty());
        } else {
            QVERIFY(!requests.isEmpty());
            // The first request is the connection test itself; a refresh would come second.
            QCOMPARE(requests.first().header("x-api-key"), sentToken.toUtf8());
        }
        // A success refreshes, and the test ends only once that refresh is in; a failure
        // makes no refresh.
        if (success) {
            // Two requests: the test and the refresh after it. There is no waiting here, so a test
            // that ended before its refresh was in would fail.
            QCOMPARE(requests.size(), 2);
            QCOMPARE(m_state->state().kind(), LoadState::Kind::loaded);
            QCOMPARE(m_state->lastGood()->eventsToday.size(), events);
        } else {
            // The state was built with startAtOnce off, so idle means that no refresh has begun.
            QCOMPARE(m_state->state().kind(), LoadState::Kind::idle);
            // One request for the 401, none for the missing setup or the refused token. A second
            // one would mean a retry or a refresh.
            QVERIFY(requests.size() <= 1);
        }
    }

    void statusColourFollowsThePalette()
    {
        open();
        saveButton()->click();
        QTRY_COMPARE(view().testResult().value_or(QString()), SettingsTexts::kSaved);
        // Waits for the refresh of the first save, so that the count of 2 further down belongs to
        // the second save alone.
        QTRY_COMPARE(m_refreshed, 1);
        const QColor lightGreen = statusColour();
        QCOMPARE(lightGreen, SettingsTexts::toneColor(SettingsTexts::Tone::success, QPalette()));

        // No new message is set: the label already on screen has to change its colour by itself,
        // and at once, since the next line reads it without waiting.
        m_window->setPalette(darkPalette());
        const QColor darkGreen = statusColour();
        QCOMPARE(darkGreen, SettingsTexts::toneColor(SettingsTexts::Tone::success, darkPalette()));
        // Without this, one fixed green for both palettes would pass the two comparisons above.
        QVERIFY(darkGreen != lightGreen);

        m_tokens.refuseWrites = true;
        saveButton()->click();
        // Both halves are needed. An empty result also differs from kSaved, so the first half
        // alone would pass while the write is still going on and nothing is shown.
        QTRY_VERIFY(view().testResult() != SettingsTexts::kSaved && view().testResult());
        QTRY_COMPARE(m_refreshed, 2);
        QCOMPARE(statusColour(),
                 SettingsTexts::toneColor(SettingsTexts::Tone::warning, darkPalette()));
        // The hint under the login toggle follows the palette too, even while it is hidden.
        QCOMPARE(loginHint()->palette().color(QPalette::WindowText),
                 SettingsTexts::toneColor(SettingsTexts::Tone::warning, darkPalette()));
    }

    void endpointIsBoundLive()
    {
        open();
        endpoint()->clear();
        // Blanks, tags and an entity in one text show the three forms apart: stored raw, trimmed
        // in the description, escaped in the footer.
        QTest::keyClicks(endpoint(), QStringLiteral(" https://a.org/<b>x</b>&amp; "));
        // Every keystroke is stored as typed, and only stored: no request.
        QCOMPARE(m_settings->value(Keys::endpointURL),
                 QStringLiteral(" https://a.org/<b>x</b>&amp; "));
        // The state gives the endpoint exactly as typed; trimming happens where it is shown.
        QCOMPARE(m_state->endpointURL(), QStringLiteral(" https://a.org/<b>x</b>&amp; "));
        QVERIFY(m_server->requests().isEmpty());
        QCOMPARE(view().endpointDescription(), QStringLiteral("https://a.org/<b>x</b>&amp;"));
        QVERIFY(plainText(footer()->text())
                    .contains(QStringLiteral(" header to https://a.org/<b>x</b>&amp;. Set")));

        endpoint()->clear();
        // Three blanks are stored as typed, yet the footer treats them as no endpoint.
        QTest::keyClicks(endpoint(), QStringLiteral("   "));
        QVERIFY(plainText(footer()->text()).contains(QStringLiteral(" to the endpoint above.")));

        // Written elsewhere (another window, the file by hand): the field follows.
        m_settings->setValue(Keys::endpointURL, QStringLiteral("https://elsewhere.org/api"));
        // Read right after the write without waiting, so the field has to follow the setting
        // directly.
        QCOMPARE(endpoint()->text(), QStringLiteral("https://elsewhere.org/api"));
        QVERIFY(plainText(footer()->text()).contains(QStringLiteral("https://elsewhere.org/api")));
    }

    void refreshPicker_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shownIndex"); // -1: no choice
        QTest::addColumn<int>("picked");     // index chosen
        QTest::addColumn<int>("storedAfter");
        QTest::addColumn<bool>("restarted");
        // With 10 stored, index 1 is shown; choosing index 0 stores 5 and starts polling.
        QTest::newRow("another interval") << 10 << 1 << 0 << 5 << true;
        // Choosing what is already set must not restart the timer or fetch anything.
        QTest::newRow("the same again") << 10 << 1 << 1 << 10 << false;
        QTest::newRow("longest") << 15 << 2 << 3 << 30 << true;
        // 7 is not among the choices, so the box shows none of them and the stored value stays
        // until the person picks one; index 2 then stores 15.
        QTest::newRow("a value not offered") << 7 << -1 << 2 << 15 << true;
        QTest::newRow("zero") << 0 << -1 << 0 << 5 << true;
    }

    void refreshPicker()
    {
        QFETCH(int, stored);
        QFETCH(int, shownIndex);
        QFETCH(int, picked);
        QFETCH(int, storedAfter);
        QFETCH(bool, restarted);
        m_settings->setValue(Keys::refreshMinutes, stored);
        open();
        QComboBox *picker = refreshBox();
        QCOMPARE(picker->count(), 4);
        const QStringList labels = {picker->itemText(0), picker->itemText(1), picker->itemText(2),
                                    picker->itemText(3)};
        QCOMPARE(labels, (QStringList{"5 minutes", "10 minutes", "15 minutes", "30 minutes"}));
        QCOMPARE(picker->currentIndex(), shownIndex);
        // Showing it rewrote nothing.
        QCOMPARE(m_settings->value(Keys::refreshMinutes), stored);
        // Opening the window starts no polling, so a running timer further down comes from the
        // choice made there.
        QVERIFY(!m_state->isPolling());

        // Setting the index from code doesn't emit activated, as a person's choice does, so the
        // signal is sent by hand after it.
        picker->setCurrentIndex(picked);
        Q_EMIT picker->activated(picked); // what a person's choice emits
        QCOMPARE(m_settings->value(Keys::refreshMinutes), storedAfter);
        QCOMPARE(m_state->isPolling(), restarted);
        if (restarted) {
            // Stored in minutes, timed in milliseconds: 5 becomes 300,000 and 30 becomes
            // 1,800,000.
            QCOMPARE(m_state->pollTimer().interval(), storedAfter * 60 * 1000);
            QTRY_COMPARE(m_refreshed, 1); // and a refresh at once
        }

        // Changed elsewhere: the picker follows, choosing nothing for a value it lacks.
        m_settings->setValue(Keys::refreshMinutes, 45);
        QCOMPARE(picker->currentIndex(), -1);
        m_settings->setValue(Keys::refreshMinutes, 30);
        QCOMPARE(picker->currentText(), QStringLiteral("30 minutes"));
    }

    void ambientPicker()
    {
        // A value the box doesn't offer. It must survive being shown, which is checked below
        // before anything is picked.
        m_settings->setValue(Keys::menuBarAmbient, QStringLiteral("weather"));
        open();
        QComboBox *picker = ambientBox();
        QStringList labels, raws;
        for (int i = 0; i < picker->count(); ++i) {
            labels.append(picker->itemText(i));
            // The label is for people and the item data is what gets stored, so both lists are
            // compared in order.
            raws.append(picker->itemData(i).toString());
        }
        QCOMPARE(labels, (QStringList{"Habit progress", "Focus %", "Chores due", "Nothing"}));
        QCOMPARE(raws, (QStringList{"habits", "focus", "chores", "none"}));
        QCOMPARE(picker->currentIndex(), -1);
        QCOMPARE(m_settings->value(Keys::menuBarAmbient), QStringLiteral("weather"));

        picker->setCurrentIndex(1);
        // Index 1 is "Focus %", so its data "focus" is what must land in the settings.
        Q_EMIT picker->activated(1);
        QCOMPARE(m_settings->value(Keys::menuBarAmbient), QStringLiteral("focus"));
        m_settings->setValue(Keys::menuBarAmbient, QStringLiteral("none"));
        QCOMPARE(picker->currentText(), QStringLiteral("Nothing"));
    }

    // The new choice is stored, permission is asked, and only once that is answered does
    // the refresh run (which re-plans the reminders with the answer in hand).
    void reminderToggleAsksThenRefreshes()
    {
        open();
        QVERIFY(reminders()->isChecked()); // on by default
        reminders()->click();
        // Stored by the time the click returns, before the permission question is answered.
        QCOMPARE(m_settings->value(Keys::notifyBeforeMeetings), false);
        QCOMPARE(m_log, QStringList{"ask (off)"});
        // Gives a refresh that wrongly didn't wait the chance to run, so that the next two checks
        // would catch it.
        QCoreApplication::processEvents();
        QCOMPARE(m_log, QStringList{"ask (off)"}); // the refresh waits for the answer
        QVERIFY(m_server->requests().isEmpty());

        // The gate stays open from here on, so the second toggle below is answered at once.
        m_authorization.release();
        QTRY_COMPARE(m_log, (QStringList{"ask (off)", "refresh"}));
        QTRY_COMPARE(m_server->requests().size(), 1);

        reminders()->click();
        QCOMPARE(m_settings->value(Keys::notifyBeforeMeetings), true);
        // Entries 0 and 1 are the first "ask (off)" and "refresh", so the new question must come
        // after index 1. The exact list isn't compared because further state changes may have
        // added entries.
        QTRY_VERIFY(m_log.lastIndexOf(QStringLiteral("ask (on)")) > 1);
        QTRY_COMPARE(m_refreshed, 2);

        m_settings->setValue(Keys::notifyBeforeMeetings, false); // written elsewhere
        QVERIFY(!reminders()->isChecked());
    }

    void launchAtLogin_data()
    {
        QTest::addColumn<LoginItemStatus>("initial");
        QTest::addColumn<QString>("failWith"); // empty: the platform call succeeds
        QTest::addColumn<bool>("checkedAfter");
        QTest::addColumn<QString>("hintAfter"); // empty: no hint
        // Platform calls after one click. 1 in every row also shows that setting the toggle back
        // after a failure calls nothing.
        QTest::addColumn<int>("calls");
        using S = LoginItemStatus;
        const QString off = QStringLiteral("Turned off in your desktop's startup applications "
                                           "settings");
        const QString failed = QStringLiteral("Could not write the login entry /x: No space");
        QTest::newRow("turn on") << S::notRegistered << QString() << true << QString() << 1;
        QTest::newRow("turn off") << S::enabled << QString() << false << QString() << 1;
        // requiresApproval shows as unchecked, so the click asks to register and a success ends in
        // enabled.
        QTest::newRow("on again after the desktop turned it off")
            << S::requiresApproval << QString() << true << QString() << 1;
        // The toggle goes back to what is real and the message stays: putting the toggle
        // back starts nothing more (no second call that would clear it or remove the entry).
        QTest::newRow("turning on fails") << S::notRegistered << failed << false << failed << 1;
        QTest::newRow("turning on fails where the desktop turned it off")
            << S::requiresApproval << failed << false << failed << 1;
        // Going back means checked here: the entry is still in place, so the toggle must say so.
        QTest::newRow("turning off fails") << S::enabled << failed << true << failed << 1;
    }

    void launchAtLogin()
    {
        QFETCH(LoginItemStatus, initial);
        QFETCH(QString, failWith);
        QFETCH(bool, checkedAfter);
        QFETCH(QString, hintAfter);
        QFETCH(int, calls);
        m_loginItem.current = initial;
        open();
        QCOMPARE(loginToggle()->isChecked(), initial == LoginItemStatus::enabled);
        // Among the starting states used here, requiresApproval is the one that brings a hint of
        // its own; the others open without one.
        QCOMPARE(loginHint()->isVisible(), initial == LoginItemStatus::requiresApproval);
        // Set after the window is open, so the failure is kept for the click.
        if (!failWith.isEmpty()) m_loginItem.failWith = failWith;

        loginToggle()->click();
        QCOMPARE(m_loginItem.calls, calls);
        QCOMPARE(loginToggle()->isChecked(), checkedAfter);
        QCOMPARE(view().loginItemError().value_or(QString()), failWith);
        QCOMPARE(loginHint()->isVisible(), !hintAfter.isEmpty());
        // In the row that starts from requiresApproval, the error has to replace the hint already
        // on screen.
        if (!hintAfter.isEmpty()) QCOMPARE(loginHint()->text(), hintAfter);
        // A success leaves the login item in the state the toggle shows; a failure leaves it where
        // it started.
        QCOMPARE(m_loginItem.current,
                 failWith.isEmpty()
                     ? (checkedAfter ? LoginItemStatus::enabled : LoginItemStatus::notRegistered)
                     : initial);

        if (failWith.isEmpty()) return;
        // The next change that works clears the message.
        loginToggle()->click();
        // The fake used up its failure on the first click, so this second one succeeds and must
        // take the old message away.
        QVERIFY(!view().loginItemError());
        QCOMPARE(loginToggle()->isChecked(), !checkedAfter);
    }

    // The status is read from the desktop every time the window shows.
    void loginHintFollowsTheDesktop()
    {
        m_loginItem.current = LoginItemStatus::enabled;
        open();
        QVERIFY(loginToggle()->isChecked());
        QVERIFY(!loginHint()->isVisible());
        m_window->close();

        // Changed while the window is closed and without any signal, so just a new reading on
        // opening can find it.
        m_loginItem.current = LoginItemStatus::notFound;
        open();
        // A lost entry doesn't count as on, although it was enabled a moment before.
        QVERIFY(!loginToggle()->isChecked());
        QCOMPARE(loginHint()->text(), QStringLiteral("Can't find Pinnet where the login entry "
                                                     "points \u2014 turn this off and on again"));
    }

    // A keyring waiting for its password: the window is up and usable, and what was typed
    // meanwhile is not overwritten when the keyring answers.
    void slowKeyringNeitherFreezesNorOverwrites()
    {
        // Starts over from a fresh setup, which is then rebuilt on the slow store below.
        cleanup();
        init();
        SlowTokenStore slow;
        slow.inner.stored = kStored;
        // The window goes first because build() replaces the service and the state it refers to.
        m_window.reset();
        build(slow);
        m_window->present();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Lets the load run as far as the closed gate, so that the next check means "waiting" and
        // not "not begun yet".
        QCoreApplication::processEvents();
        QVERIFY(!view().isTokenLoaded());
        QVERIFY(token()->isEnabled());
        QTest::keyClicks(token(), QStringLiteral("typed-meanwhile"));

        // The save now waits at the same gate as the load, so one release lets both go on.
        saveButton()->click();
        QCoreApplication::processEvents();
        QVERIFY(!view().testResult()); // no "Saved" before the keyring said so

        slow.gate.release();
        QTRY_VERIFY(view().isTokenLoaded());
        QTRY_COMPARE(view().testResult().value_or(QString()), SettingsTexts::kSaved);
        // The load ends after the person has typed, and its answer must not land in the field.
        QCOMPARE(token()->text(), QStringLiteral("typed-meanwhile"));
        QCOMPARE(slow.inner.stored.value_or(QString()), QStringLiteral("typed-meanwhile"));
        // Waits for the refresh that follows the save, so it isn't cut off when everything is
        // taken down below.
        QTRY_COMPARE(m_refreshed, 1);
        cleanup(); // before `slow` goes
    }

    void accessibleNames_data()
    {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("name");
        QTest::newRow("endpoint") << QStringLiteral("endpointURL")
                                  << QStringLiteral("Endpoint URL");
        QTest::newRow("token") << QStringLiteral("apiToken") << QStringLiteral("API token");
        QTest::newRow("save") << QStringLiteral("saveToken") << QStringLiteral("Save token");
        QTest::newRow("test") << QStringLiteral("testConnection")
                              << QStringLiteral("Test connection");
        // The box is named by the word in front of it; "Every" and the choice together read as
        // "Every 10 minutes".
        QTest::newRow("interval") << QStringLiteral("refreshMinutes") << QStringLiteral("Every");
        QTest::newRow("login") << QStringLiteral("launchAtLogin")
                               << QStringLiteral("Launch at login");
        QTest::newRow("reminders") << QStringLiteral("notifyBeforeMeetings")
                                   << QStringLiteral("Notify 5 minutes before meetings");
        QTest::newRow("ambient") << QStringLiteral("menuBarAmbient")
                                 << QStringLiteral("Menu bar shows");
    }

    void accessibleNames()
    {
        QFETCH(QString, objectName);
        QFETCH(QString, name);
        open();
        QWidget *widget = m_window->findChild<QWidget *>(objectName);
        QVERIFY(widget);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        // Buttons and toggles carry their own text. A field is labelled by the text beside
        // it; on Linux a combo box's name is its current choice, so for it the label
        // relation (which screen readers read) is what names it.
        if (!qobject_cast<QComboBox *>(widget)) QCOMPARE(accessible->text(QAccessible::Name), name);
        // For these two kinds the text beside the control must also be tied to it as a label, not
        // merely placed next to it.
        if (qobject_cast<QComboBox *>(widget) || qobject_cast<QLineEdit *>(widget)) {
            QStringList labels;
            // Yields pairs of an interface and its relation; the first part is the label, whose
            // name is collected for the comparison.
            const auto relations = accessible->relations(QAccessible::Label);
            for (const auto &relation : relations)
                labels.append(relation.first->text(QAccessible::Name));
            // (Its group box labels it too.)
            QVERIFY2(labels.contains(name), qPrintable(labels.join(QLatin1Char('|'))));
        }
    }

    // Tab walks the controls in reading order; Escape closes the window, which opens again
    // as the same window.
    void keyboardOnly()
    {
        open();
        QApplication::setActiveWindow(m_window.get());
        // Focus and key events need the active window, so the test waits until the window system
        // has made it so.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        endpoint()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), endpoint());
        // The save button is in the list because open() has loaded a token: for an empty field it
        // is disabled, and Tab would skip it.
        const QList<QWidget *> order = {token(),       saveButton(), testButton(), refreshBox(),
                                        loginToggle(), reminders(),  ambientBox()};
        for (QWidget *next : order) {
            // Sent to whatever has the focus at that moment, so one wrong step in the chain shows
            // at the next comparison.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }

        // Sent to the combo box that has the focus after the last Tab: its list is closed, so the
        // key has to get through to the window.
        QTest::keyClick(ambientBox(), Qt::Key_Escape);
        QVERIFY(!m_window->isVisible());
        SettingsWindow *before = m_window.get();
        m_window->present();
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_window.get(), before);
        // Escape from inside a field closes it too.
        QTest::keyClick(token(), Qt::Key_Escape);
        QVERIFY(!m_window->isVisible());
    }
};

// Windows and widgets need a QApplication, which this macro sets up before running the slots. The
// moc include follows because the classes with Q_OBJECT, Gate among them, are defined in this
// .cpp.
QTEST_MAIN(ViewTest)
#include "view_test.moc"
