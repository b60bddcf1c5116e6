// The habit and chore rows and the focus row on the real widgets, over a real AppState and a
// scripted server: what each line shows and tells a screen reader, that it updates in place,
// and that a click sends exactly one action however fast or busy things are.

#include "app/detached.h"
#include "parts_fixture.h"
#include "ui/panel/chores_body.h"
#include "ui/panel/elided_label.h"
#include "ui/panel/focus_row.h"
#include "ui/panel/habits_body.h"
#include "ui/panel/spinner.h"
#include "ui/panel/symbol_view.h"
#include "ui/panel/tone_label.h"

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace pinnet;
using test::PartsFixture;

namespace {

// The defaults describe a habit done once a day with no streak, so a test spells out only what it
// varies. A target of 1 also keeps the count label hidden and makes a click post habit.toggle.
Habit habit(const QString &id, const QString &name, bool done = false, qint64 count = 0,
            qint64 target = 1, qint64 streak = 0)
{
    return Habit{id, name, done, count, target, streak};
}

// The days have no default because each value reads differently: no value is "never done", zero or
// less is "due today", one or more is overdue.
Chore chore(const QString &id, const QString &name, std::optional<qint64> daysOverdue)
{
    return Chore{id, name, QStringLiteral("Kitchen"), daysOverdue};
}

// The total follows the list, but habits.done is left untouched even when items are done. That is
// enough for the rows, which read each item's own flag; the focus row's test sets both numbers
// itself.
Briefing withHabits(QList<Habit> habits)
{
    Briefing b;
    b.habits.items = std::move(habits);
    // Read from the briefing's own list, since the argument has just been moved from.
    b.habits.total = b.habits.items.size();
    return b;
}

Briefing withChores(QList<Chore> chores)
{
    Briefing b;
    b.chores.top = std::move(chores);
    b.chores.count = b.chores.top.size();
    return b;
}

// The names in the order the body lists its rows, which lets a test compare the sorting as one
// list.
QStringList names(const QList<HabitRow *> &rows)
{
    QStringList out;
    for (const HabitRow *r : rows)
        out << r->habit().name;
    return out;
}

// A habits body and a chores body in one window, as the panel holds them.
struct Panel
{
    // Both bodies are children of the window, which deletes them, so the raw pointers are good for
    // as long as this struct lives. The context is only borrowed and must outlive it.
    explicit Panel(PanelContext &context)
    {
        auto *column = new QVBoxLayout(&window);
        habits = new HabitsBody(context, &window);
        chores = new ChoresBody(context, &window);
        column->addWidget(habits);
        column->addWidget(chores);
        // A fixed size gives the rows room, so that clicks at a row's centre or corner land inside
        // it.
        window.resize(320, 200);
    }
    QWidget window;
    HabitsBody *habits;
    ChoresBody *chores;
};

} // namespace

// The tests hand briefings to the widgets themselves through setBriefing and use the fixture's
// AppState for what a click sets off. Requests are answered on the server's threads, while the
// widgets change only as this thread handles events, hence the QTRY checks after an action.
class RowsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<PartsFixture> f;

private Q_SLOTS:
    // Runs before each test and each data row, so the request counts start from zero and no gate
    // or failure setting carries over.
    void init() { f = std::make_unique<PartsFixture>(); }
    // Runs after a failed check too. The widgets are locals of the test and already gone by then,
    // so none is left holding the context, and the fixture's destructor opens the gates for any
    // request still held.
    void cleanup() { f.reset(); }

    // Three rules run through the table: the done flag alone picks the symbol, its tone and the
    // strike-through; a target of 2 or more brings the count and the "Log one" tip; a streak above
    // zero brings the flame.
    void habitLine_data()
    {
        QTest::addColumn<Habit>("habit");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<Tone>("symbolTone");
        QTest::addColumn<Tone>("nameTone");
        QTest::addColumn<bool>("struck");
        QTest::addColumn<QString>("count"); // empty: not shown
        QTest::addColumn<QString>("streak");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("spoken");

        const QString read = QStringLiteral("Read");
        QTest::newRow("once, not done")
            << habit("h", read) << "circle" << Tone::secondary << Tone::primary << false << ""
            << "" << QStringLiteral("Toggle \u201CRead\u201D") << "Read, not done";
        // A target of 0 must read just like a target of 1, not as "0/0".
        QTest::newRow("no target")
            << habit("h", read, false, 0, 0) << "circle" << Tone::secondary << Tone::primary
            << false << ""
            << "" << QStringLiteral("Toggle \u201CRead\u201D") << "Read, not done";
        QTest::newRow("counted 1 of 3") << habit("h", read, false, 1, 3) << "circle"
                                        << Tone::secondary << Tone::primary << false << "1/3"
                                        << ""
                                        << "Log one (1/3)"
                                        << "Read, not done, 1 of 3";
        QTest::newRow("counted 2, just above once")
            << habit("h", read, false, 0, 2) << "circle" << Tone::secondary << Tone::primary
            << false << "0/2"
            << ""
            << "Log one (0/2)"
            << "Read, not done, 0 of 2";
        QTest::newRow("streak 12")
            << habit("h", read, false, 0, 1, 12) << "circle" << Tone::secondary << Tone::primary
            << false << "" << QStringLiteral("12\U0001F525")
            << QStringLiteral("Toggle \u201CRead\u201D") << "Read, not done, 12-day streak";
        // Count 1 of target 1 is still a plain toggle, so no "1/1" appears, on screen or in the
        // spoken text.
        QTest::newRow("done") << habit("h", read, true, 1, 1, 5) << "checkmark.circle.fill"
                              << Tone::success << Tone::secondary << true << ""
                              << QStringLiteral("5\U0001F525")
                              << QStringLiteral("Toggle \u201CRead\u201D")
                              << "Read, done, 5-day streak";
        // Being done does not turn a counted habit into a toggle: at 8 of 8 the count stays and
        // the tip still offers to log one.
        QTest::newRow("counted and done")
            << habit("h", QStringLiteral("Water"), true, 8, 8, 1) << "checkmark.circle.fill"
            << Tone::success << Tone::secondary << true << "8/8" << QStringLiteral("1\U0001F525")
            << "Log one (8/8)"
            << "Water, done, 8 of 8, 1-day streak";
    }

    // The body is never shown and no event is handled, so this also requires setBriefing to build
    // and fill the rows before it returns.
    void habitLine()
    {
        QFETCH(Habit, habit);
        QFETCH(QString, symbol);
        QFETCH(Tone, symbolTone);
        QFETCH(Tone, nameTone);
        QFETCH(bool, struck);
        QFETCH(QString, count);
        QFETCH(QString, streak);
        QFETCH(QString, toolTip);
        QFETCH(QString, spoken);

        HabitsBody body(f->context);
        body.setBriefing(withHabits({habit}));
        QCOMPARE(body.rows().size(), 1);
        HabitRow *row = body.rows().first();
        QCOMPARE(row->symbol()->symbol(), symbol);
        QCOMPARE(row->symbol()->tone(), symbolTone);
        QCOMPARE(row->name()->text(), habit.name);
        QCOMPARE(row->name()->tone(), nameTone);
        QCOMPARE(row->name()->font().strikeOut(), struck);
        // isHidden() tells whether the label itself was hidden. isVisible() would be false for
        // every label here, because the body is not on screen.
        QCOMPARE(row->countLabel()->isHidden(), count.isEmpty());
        if (!count.isEmpty()) QCOMPARE(row->countLabel()->text(), count);
        QCOMPARE(row->streakLabel()->isHidden(), streak.isEmpty());
        if (!streak.isEmpty()) QCOMPARE(row->streakLabel()->text(), streak);
        QCOMPARE(row->toolTip(), toolTip);
        // The kind and the id together. AppState::pending() holds the same strings, so a habit and
        // a chore that share an id stay apart.
        QCOMPARE(row->key(), QStringLiteral("habit:h"));

        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(row);
        QCOMPARE(a->role(), QAccessible::Button);
        QCOMPARE(a->text(QAccessible::Name), spoken);
        QCOMPARE(a->text(QAccessible::Description), toolTip);
    }

    // The label changes between 0 and 1: up to 0 it is "due today" in the secondary tone, from 1
    // on it is "Nd over" in the warning tone.
    void choreLine_data()
    {
        QTest::addColumn<std::optional<qint64>>("daysOverdue");
        QTest::addColumn<QString>("label");
        QTest::addColumn<Tone>("tone");
        QTest::addColumn<QString>("spoken");

        // No value is not the same as 0, which would read "due today".
        QTest::newRow("never done")
            << std::optional<qint64>() << "never done" << Tone::secondary << "Dishes, never done";
        QTest::newRow("due today")
            << std::optional<qint64>(0) << "due today" << Tone::secondary << "Dishes, due today";
        // Only the spoken text has a singular, "1 day" against "7 days"; the label says "1d" and
        // "7d" alike.
        QTest::newRow("a day over")
            << std::optional<qint64>(1) << "1d over" << Tone::warning << "Dishes, 1 day overdue";
        QTest::newRow("a week over")
            << std::optional<qint64>(7) << "7d over" << Tone::warning << "Dishes, 7 days overdue";
        // A negative number must not leak into the label as "-2d over".
        QTest::newRow("ahead of time")
            << std::optional<qint64>(-2) << "due today" << Tone::secondary << "Dishes, due today";
    }

    void choreLine()
    {
        QFETCH(std::optional<qint64>, daysOverdue);
        QFETCH(QString, label);
        QFETCH(Tone, tone);
        QFETCH(QString, spoken);

        ChoresBody body(f->context);
        body.setBriefing(withChores({chore("c", QStringLiteral("Dishes"), daysOverdue)}));
        ChoreRow *row = body.rows().first();
        QCOMPARE(row->symbol()->symbol(), QStringLiteral("circle"));
        QCOMPARE(row->symbol()->tone(), Tone::secondary);
        QCOMPARE(row->name()->text(), QStringLiteral("Dishes"));
        QCOMPARE(row->overdue()->text(), label);
        QCOMPARE(row->overdue()->tone(), tone);
        const QString tip = QStringLiteral("Mark \u201CDishes\u201D done");
        QCOMPARE(row->toolTip(), tip);
        QCOMPARE(row->key(), QStringLiteral("chore:c"));
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(row);
        QCOMPARE(a->role(), QAccessible::Button);
        QCOMPARE(a->text(QAccessible::Name), spoken);
        QCOMPARE(a->text(QAccessible::Description), tip);
    }

    void focusRow_data()
    {
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<std::optional<double>>("share");
        QTest::addColumn<QString>("habits"); // empty: no habit label
        QTest::addColumn<Tone>("habitsTone");
        QTest::addColumn<QString>("focus"); // empty: no focus label

        // With 0 of 0 the done count equals the total, yet this must hide the label rather than
        // claim that all is done.
        QTest::newRow("neither") << qint64(0) << qint64(0) << std::optional<double>() << ""
                                 << Tone::secondary << "";
        QTest::newRow("some done") << qint64(2) << qint64(5) << std::optional<double>(0.42)
                                   << "2/5 done" << Tone::secondary << "42% focus";
        // The tone turns to success once done reaches the total, here 4 of 4; 2 of 5 above stays
        // secondary.
        QTest::newRow("all done") << qint64(4) << qint64(4) << std::optional<double>() << "4/4 done"
                                  << Tone::success << "";
        // The share is a fraction shown as a rounded percentage: 0.005 is 0.5 percent and comes
        // out as 1%, not 0%.
        QTest::newRow("focus alone") << qint64(0) << qint64(0) << std::optional<double>(0.005) << ""
                                     << Tone::secondary << "1% focus";
    }

    void focusRow()
    {
        QFETCH(qint64, done);
        QFETCH(qint64, total);
        QFETCH(std::optional<double>, share);
        QFETCH(QString, habits);
        QFETCH(Tone, habitsTone);
        QFETCH(QString, focus);

        FocusRow row(f->context);
        // Shown first with both labels, so a label that should go is seen to go.
        Briefing full;
        full.habits.done = 1;
        full.habits.total = 3;
        full.focus.productiveShare = 0.5;
        row.setBriefing(full);

        Briefing b;
        b.habits.done = done;
        b.habits.total = total;
        b.focus.productiveShare = share;
        row.setBriefing(b);
        QCOMPARE(row.habitsItem()->isHidden(), habits.isEmpty());
        if (!habits.isEmpty()) {
            QCOMPARE(row.habitsLabel()->text(), habits);
            QCOMPARE(row.habitsLabel()->tone(), habitsTone);
            QCOMPARE(row.habitsSymbol()->tone(), habitsTone);
            QCOMPARE(row.habitsSymbol()->symbol(), QStringLiteral("flame"));
        }
        QCOMPARE(row.focusItem()->isHidden(), focus.isEmpty());
        if (!focus.isEmpty()) QCOMPARE(row.focusLabel()->text(), focus);
    }

    // Rows are matched to habits by identity, not by position. A row that was rebuilt would lose
    // its focus and its busy state, so the test compares pointers as well as texts.
    void rowsFollowTheBriefingInPlace()
    {
        HabitsBody body(f->context);
        const Habit a = habit("a", QStringLiteral("A"), true);
        const Habit b = habit("b", QStringLiteral("B"));
        const Habit c = habit("c", QStringLiteral("C"), true);
        const Habit d = habit("d", QStringLiteral("D"));
        body.setBriefing(withHabits({a, b, c, d}));
        // Within each group the briefing's order is kept: B and D are open, A and C are done.
        QCOMPARE(names(body.rows()), (QStringList{"B", "D", "A", "C"})); // not done first
        HabitRow *rowB = body.rows().first();

        // B is done now and C is gone: B's own row moves behind A and shows it.
        Habit bDone = b;
        bDone.done = true;
        body.setBriefing(withHabits({a, bDone, d}));
        // This counts the row objects rather than the list, and waits, since a removed row may be
        // deleted only once events are handled.
        QTRY_COMPARE(body.findChildren<HabitRow *>().size(), 3); // C's row is deleted
        // D is the only open habit left; A and B are both done and keep the briefing's order.
        QCOMPARE(names(body.rows()), (QStringList{"D", "A", "B"}));
        QCOMPARE(body.rows().last(), rowB);
        QCOMPARE(rowB->symbol()->symbol(), QStringLiteral("checkmark.circle.fill"));
        // The list and the layout are separate, so a row moved in one but not the other would show
        // in the wrong place. The rows have to fill the layout's first three places in order.
        auto *layout = static_cast<QVBoxLayout *>(body.layout());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(layout->itemAt(i)->widget(), body.rows().at(i));

        // A long name is shortened on screen, never for a screen reader.
        Habit long_ =
            habit("l", QStringLiteral("Walk thirty minutes around the park before dinner"));
        body.setBriefing(withHabits({long_}));
        body.resize(200, 40);
        body.show();
        HabitRow *row = body.rows().first();
        // The text is cut to the width the layout gives the label, so this waits for the layout.
        // 0x2026 is the ellipsis.
        QTRY_VERIFY(row->name()->shownText().endsWith(QChar(0x2026)));
        // The preferred width still asks for the whole name, while the minimum lets the row
        // shrink. A minimum as wide as the name would force the window wider instead of shortening
        // the text.
        QVERIFY(row->sizeHint().width() > 200);
        QVERIFY(row->minimumSizeHint().width() <= 200);
        QVERIFY(QAccessible::queryAccessibleInterface(row)
                    ->text(QAccessible::Name)
                    .startsWith(long_.name));
    }

    void twoQuickClicksSendOneAction_data()
    {
        QTest::addColumn<bool>("onChore");
        QTest::newRow("habit") << false;
        QTest::newRow("chore") << true;
    }

    void twoQuickClicksSendOneAction()
    {
        QFETCH(bool, onChore);
        Panel panel(f->context);
        panel.habits->setBriefing(withHabits({habit("h1", QStringLiteral("Read"))}));
        panel.chores->setBriefing(withChores({chore("c1", QStringLiteral("Dishes"), 2)}));
        panel.window.show();
        // The cast on one branch gives both a common type, as the two row classes have only their
        // base in common.
        ActionRow *row = onChore ? static_cast<ActionRow *>(panel.chores->rows().first())
                                 : panel.habits->rows().first();

        // Closed before the click, so the action is certain to be unanswered while the further
        // clicks arrive.
        f->posts.close();
        // The click returns while the server still holds the action.
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        // Checked with no event handled in between: the row has to be busy before click handling
        // returns, or a second click already queued would send another action.
        QVERIFY(row->isPending());
        QVERIFY(!row->isEnabled());
        QVERIFY(!row->spinner()->isHidden());
        QVERIFY(row->spinner()->isAnimating());
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(2, 2)); // the corner counts too
        QTest::mouseDClick(row, Qt::LeftButton, {}, row->rect().center());
        f->posts.open();
        // Ends when the action has been answered and its key has left the set.
        QTRY_VERIFY(f->state.pending().isEmpty());
        QVERIFY(!row->isPending());
        QVERIFY(row->isEnabled());
        QVERIFY(row->spinner()->isHidden());

        const QList<QJsonObject> sent = f->actions();
        QCOMPARE(sent.size(), 1);
        const QJsonObject expected = onChore ? QJsonObject{{"type", "chore.done"}, {"id", "c1"}}
                                             : QJsonObject{{"type", "habit.toggle"}, {"id", "h1"}};
        QCOMPARE(sent.first(), expected);
        // Compared without waiting, so the refresh must have reached the server by the time the
        // key leaves pending().
        QCOMPARE(f->fetches(), 1); // the refresh that shows the change
    }

    void clicksWorkWhileOthersAreBusy()
    {
        Panel panel(f->context);
        panel.habits->setBriefing(
            withHabits({habit("h1", QStringLiteral("Read")), habit("h2", QStringLiteral("Run"))}));
        panel.chores->setBriefing(withChores({chore("c1", QStringLiteral("Dishes"), 2)}));
        panel.window.show();
        HabitRow *read = panel.habits->rows().at(0);
        HabitRow *run = panel.habits->rows().at(1);
        ChoreRow *dishes = panel.chores->rows().at(0);

        // A poll in flight, then one row's action held at the server.
        f->gets.close();
        f->posts.close();
        // Nobody awaits this refresh; it has to stay in flight while the rows are clicked.
        detail::startDetached(f->state.refresh());
        // A request is counted when it arrives, even while its gate holds the answer, so this
        // shows that the poll is really under way.
        QTRY_COMPARE(f->fetches(), 1);
        read->click();
        QTRY_COMPARE(f->actions().size(), 1);

        // The other lines still answer, each with its own request.
        run->click();
        dishes->click();
        QTRY_COMPARE(f->actions().size(), 3);
        QVERIFY(read->isPending() && run->isPending() && dishes->isPending());
        QCOMPARE(f->state.pending(), (QSet<QString>{"habit:h1", "habit:h2", "chore:c1"}));

        // A new briefing while they are busy updates the rows and keeps them busy.
        Habit readNow = habit("h1", QStringLiteral("Read"), false, 0, 1, 3);
        panel.habits->setBriefing(withHabits({readNow, habit("h2", QStringLiteral("Run"))}));
        QCOMPARE(panel.habits->rows().at(0), read);
        QVERIFY(read->isPending());
        QCOMPARE(read->streakLabel()->text(), QStringLiteral("3\U0001F525"));

        // Both gates have to open. The poll is still held at the second one, and the refresh after
        // a successful action passes through it too.
        f->posts.open();
        f->gets.open();
        QTRY_VERIFY(f->state.pending().isEmpty());
        QVERIFY(read->isEnabled() && run->isEnabled() && dishes->isEnabled());
        QStringList ids;
        for (const QJsonObject &a : f->actions())
            ids << a.value("id").toString();
        // The last two requests are handled independently and may arrive in either order, so only
        // the set of ids is compared.
        ids.sort();
        QCOMPARE(ids, (QStringList{"c1", "h1", "h2"}));
    }

    void failedActionLeavesTheRowAsItWas()
    {
        HabitsBody body(f->context);
        body.setBriefing(withHabits({habit("h1", QStringLiteral("Read"))}));
        body.show();
        HabitRow *row = body.rows().first();
        // Set before the click, because the server's thread reads it when it answers.
        f->failActions = true;
        QSignalSpy errors(&f->state, &AppState::actionErrorChanged);

        row->click();
        // Waiting for an empty set is sound only because click() adds the key before it returns;
        // otherwise this could pass before the action began.
        QTRY_VERIFY(f->state.pending().isEmpty());
        // The text comes from the "error" field of the server's 422 answer.
        QCOMPARE(f->state.actionError(), std::optional<QString>(QStringLiteral("Nope")));
        QCOMPARE(f->fetches(), 0); // no refresh after a failure
        QCOMPARE(body.rows().first(), row);
        QVERIFY(row->isEnabled());
        QVERIFY(!row->isPending());
        QCOMPARE(row->symbol()->symbol(), QStringLiteral("circle"));

        // And it can be tried again.
        f->failActions = false;
        row->click();
        QTRY_VERIFY(f->state.pending().isEmpty());
        // The failed attempt counts as well, since the list holds each action posted, whatever the
        // answer.
        QCOMPARE(f->actions().size(), 2);
        // A success clears the message left by the earlier failure.
        QVERIFY(!f->state.actionError());
    }

    void aScreenReaderCanPressARow()
    {
        ChoresBody body(f->context);
        body.setBriefing(withChores({chore("c1", QStringLiteral("Dishes"), std::nullopt)}));
        body.show();
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(body.rows().first());
        QVERIFY(a->actionInterface());
        f->posts.close();
        // Pressing through the accessibility interface must take the same path as a click: one
        // post, and a disabled row until it is answered.
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(f->actions().size(), 1);
        QVERIFY(a->state().disabled); // busy: not pressable again
        f->posts.open();
        QTRY_VERIFY(f->state.pending().isEmpty());
        QVERIFY(!a->state().disabled);
    }

    void keyboardFocusComesBackAfterTheAction()
    {
        HabitsBody body(f->context);
        // Two rows are needed: Qt moves the focus on when a focused widget is disabled, and the
        // second row gives it somewhere to go.
        body.setBriefing(
            withHabits({habit("h1", QStringLiteral("Read")), habit("h2", QStringLiteral("Run"))}));
        body.show();
        // A widget gets the keyboard focus only in the active window, so the body is made active
        // before setFocus().
        QApplication::setActiveWindow(&body);
        HabitRow *read = body.rows().at(0);
        read->setFocus();
        QTRY_VERIFY(read->hasFocus());
        f->posts.close();
        QTest::keyClick(read, Qt::Key_Space);
        QVERIFY(read->isPending());
        f->posts.open();
        QTRY_VERIFY(f->state.pending().isEmpty());
        QVERIFY(read->hasFocus()); // not left on the next line, where Space would toggle it
    }

    void spinnerRunsOnlyWhileOnScreen()
    {
        HabitsBody body(f->context);
        body.setBriefing(withHabits({habit("h1", QStringLiteral("Read"))}));
        HabitRow *row = body.rows().first();
        // The gate keeps the row busy through the show and hide below, so any change in the
        // spinner comes from visibility alone.
        f->posts.close();
        row->click(); // the panel is closed: nothing of it may tick
        QVERIFY(row->isPending());
        QVERIFY(!row->spinner()->isAnimating());
        body.show();
        // Showing the body has to start the spinner of a row that became busy while hidden, with
        // no new click or briefing.
        QVERIFY(row->spinner()->isAnimating());
        body.hide();
        QVERIFY(!row->spinner()->isAnimating());
        // The action is let go and finished while the body still exists, so nothing is pending
        // when the row is destroyed.
        f->posts.open();
        QTRY_VERIFY(f->state.pending().isEmpty());
    }
};

// Provides a main() with a QApplication, which widgets need. The class is declared in a .cpp file,
// so its moc output has to be included after it.
QTEST_MAIN(RowsTest)
#include "rows_test.moc"
