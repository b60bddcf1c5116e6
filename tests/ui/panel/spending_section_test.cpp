// The spending section on the real widgets over a real AppState and a scripted server, with
// the shared clock moved by hand: hidden until asked, revealed for 90 s of that clock, hidden
// again when the panel closes, no figure anywhere while hidden, and the re-pull button.

#include "model/formatters.h"
#include "parts_fixture.h"
#include "ui/panel/collapsible_section.h"
#include "ui/panel/elided_label.h"
#include "ui/panel/icon_button.h"
#include "ui/panel/spending_section.h"
#include "ui/panel/spending_texts.h"
#include "ui/panel/spinner.h"
#include "ui/panel/symbol_view.h"
#include "ui/panel/tone_label.h"

#include <QAccessible>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

using namespace pinnet;
using test::PartsFixture;

namespace {

// The label is the id in capitals, so "groceries" becomes "GROCERIES" and a test can tell whether
// a row shows the label or the id.
Bucket bucket(const QString &id, const QString &color, double amount)
{
    return Bucket{id, id.toUpper(), QStringLiteral("\U0001F6D2"), color, amount};
}

// A stale block whose parts agree: 4321 / 4000 - 1 is about 0.08, the fraction given here. Tests
// that need another case change a copy of it.
Spending spending()
{
    Spending s;
    s.mtd = 4321.0;
    s.sameDayLastMonth = 4000;
    s.deltaFraction = 0.08;
    // One colour for each case of the marker: six hex digits, only four, and six characters of
    // which the last is not hex. Only the first may yield a colour.
    s.top = {bucket("groceries", "#33AA77", 1234), bucket("dining", "#abcd", 987),
             bucket("travel", "#12345g", 765)};
    s.asOf = QStringLiteral("yesterday, 23:00");
    s.stale = true;
    s.generatedAt = 1;
    return s;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and each data row, so no reveal,
// clock reading or sent action carries over. The section pointer is owned by the window and is
// valid only between those two calls.
class SpendingSectionTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<PartsFixture> f;
    std::unique_ptr<QWidget> window; // the panel
    SpendingSection *section = nullptr;

    // The fixture has two clock readings: tickerNow for ticks, and f->now, which the tests set
    // before a click. Moving only one of them imitates a click that falls between two ticks.
    void tick(Instant at)
    {
        f->tickerNow = at;
        f->ticker.tick();
    }

    // No digit anywhere a screen reader, a tool tip or the eye could find one.
    void verifyNoFigures()
    {
        // A failed check in this helper returns from the helper alone; the test is marked as
        // failed but its next lines still run.
        const QRegularExpression digit(QStringLiteral("\\d"));
        for (const QString &text : PartsFixture::spokenTexts(window.get()))
            QVERIFY2(!text.contains(digit), qPrintable(text));
        // isVisibleTo() asks whether a label would show if the window did. With isVisible() this
        // loop would check nothing after window->hide(), when no label counts as visible.
        for (const QLabel *label : window->findChildren<QLabel *>()) {
            if (label->isVisibleTo(window.get()))
                QVERIFY2(!label->text().contains(digit), qPrintable(label->text()));
        }
        QCOMPARE(section->summary(), QStringLiteral("hidden"));
        QVERIFY(!section->figures());
    }

private Q_SLOTS:
    // The window is really shown, because isVisible() is false for any child of a window that is
    // not. The figures are set before anything is revealed, so the hidden state is tested with
    // real amounts behind it.
    void init()
    {
        f = std::make_unique<PartsFixture>();
        window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        section = new SpendingSection(f->context, window.get());
        section->setSpending(spending());
        column->addWidget(section);
        window->resize(320, 300);
        window->show();
    }

    void cleanup()
    {
        // The window goes first and deletes the section with it, while the fixture whose context
        // the section was built on still exists.
        window.reset();
        f.reset();
    }

    // The reveal covers less than 90 s after the click: 89.999 still counts and 90 does not. An
    // empty time means that nobody asked.
    void revealedOnTheClock_data()
    {
        QTest::addColumn<std::optional<Instant>>("revealedAt");
        QTest::addColumn<Instant>("now");
        QTest::addColumn<bool>("revealed");
        const Instant t = PartsFixture::kStart;
        QTest::newRow("never asked") << std::optional<Instant>() << t << false;
        // A click between ticks is stamped later than the last tick. Here the age is -25 s, which
        // must count as revealed, or the figures would vanish right after the click.
        QTest::newRow("clock behind the click") << std::optional<Instant>(t + 25) << t << true;
        QTest::newRow("just asked") << std::optional<Instant>(t) << t << true;
        QTest::newRow("last moment") << std::optional<Instant>(t) << t + 89.999 << true;
        QTest::newRow("time is up") << std::optional<Instant>(t) << t + 90 << false;
        QTest::newRow("long ago") << std::optional<Instant>(t) << t + 3600 << false;
    }

    void revealedOnTheClock()
    {
        QFETCH(std::optional<Instant>, revealedAt);
        QFETCH(Instant, now);
        QFETCH(bool, revealed);
        QCOMPARE(isRevealed(revealedAt, now), revealed);
    }

    void hiddenUntilAskedThenForNinetySecondsOfTheClock()
    {
        const Instant t = PartsFixture::kStart;
        RowButton *show = section->revealButton();
        QVERIFY(show);
        QCOMPARE(section->section()->title(), QStringLiteral("Spending"));
        QCOMPARE(section->section()->header()->toolTip(), QStringLiteral("Collapse Spending"));
        QCOMPARE(show->toolTip(), QStringLiteral("Reveal spending for this viewing"));
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(show);
        QCOMPARE(a->role(), QAccessible::Button);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Show month-to-date"));
        verifyNoFigures();

        // 25 s after the clock's last tick: the figures show at once.
        f->now = t + 25;
        // The press lands 3 px from the right edge and 3 px from the top, so the whole row has to
        // react and not just its text.
        QTest::mouseClick(show, Qt::LeftButton, {}, QPoint(show->width() - 3, 3));
        QVERIFY(section->isRevealed());
        QVERIFY(section->figures());
        // The figures take the place of the button, so a caller must fetch either one again after
        // each change and expect null.
        QVERIFY(!section->revealButton());
        QCOMPARE(section->figures()->headline()->text(), Formatters::currency(4321));
        QCOMPARE(section->summary(), Formatters::currency(4321) + QStringLiteral(" MTD"));

        // The click was at t + 25, so these ticks find the reveal 5, 35 and 65 s old, all under
        // the limit.
        for (int i = 1; i <= 3; ++i) {
            tick(t + 30 * i);
            QVERIFY2(section->figures(), qPrintable(QStringLiteral("tick %1").arg(i)));
        }
        // The limit falls at t + 115, between two ticks, and this is the first tick past it.
        tick(t + 120); // 95 s after the click
        QVERIFY(!section->isRevealed());
        QVERIFY(section->revealButton());
        verifyNoFigures();

        // A new reveal after an expired one.
        f->now = t + 130;
        // By now the first click is 105 s old, so the figures can show only if this click stamps a
        // new time.
        section->revealButton()->click();
        QVERIFY(section->figures());
    }

    // The clock is not moved here, so the 90 s cannot run out and only the hiding of the window
    // can end the reveal. The checks before window->show() make sure that it ends on closing and
    // not on reopening.
    void hiddenAgainWhenThePanelReopens()
    {
        section->reveal();
        QVERIFY(section->isRevealed());
        window->hide(); // the panel closes within the 90 s
        QVERIFY(!section->revealedAt());
        verifyNoFigures();
        window->show();
        QVERIFY(!section->isRevealed());
        QVERIFY(section->revealButton());
        QVERIFY(section->revealButton()->isVisible());
        verifyNoFigures();
    }

    // Being revealed and having a figures widget are separate: a collapsed section drops the
    // widget but keeps the reveal, and its header goes on showing the amount.
    void collapsingKeepsTheReveal()
    {
        section->reveal();
        section->section()->setCollapsed(true);
        QTRY_VERIFY(!section->figures()); // once the body has slid shut
        QCOMPARE(section->section()->header()->summaryText(),
                 Formatters::currency(4321) + QStringLiteral(" MTD"));
        // Opening brings the figures back within the call, with no new click and no wait for the
        // slide.
        section->section()->setCollapsed(false);
        QVERIFY(section->figures());

        // The other order: once hidden by hand, the collapsed header must say so and not keep the
        // earlier amount.
        section->hideFigures();
        section->section()->setCollapsed(true);
        QCOMPARE(section->section()->header()->summaryText(), QStringLiteral("hidden"));
        verifyNoFigures();
        QCOMPARE(f->settings.value(Keys::collapsedSpending), true);
    }

    // Checks the first block in detail, then sends two more while the figures are on show, to see
    // which widgets are reused and which are deleted.
    void figures()
    {
        section->reveal();
        SpendingFigures *fig = section->figures();
        QCOMPARE(fig->comparisonText()->text(), QStringLiteral("8% ahead of last month"));
        QCOMPARE(fig->refreshButton()->toolTip(),
                 QStringLiteral("Re-pull transactions from your banks"));
        QCOMPARE(fig->hideButton()->symbol(), QStringLiteral("eye.slash"));
        QCOMPARE(QAccessible::queryAccessibleInterface(fig->hideButton())->text(QAccessible::Name),
                 QStringLiteral("Hide again"));

        const QList<BucketRow *> shown = fig->bucketRows();
        // QPointer turns null when its row is deleted, which lets the end of this test look at
        // rows[1] after it has gone. Plain pointers would dangle there.
        const QList<QPointer<BucketRow>> rows(shown.begin(), shown.end());
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0]->label()->fullText(), QStringLiteral("GROCERIES"));
        QCOMPARE(rows[0]->icon()->text(), QStringLiteral("\U0001F6D2")); // drawn as text
        QCOMPARE(rows[0]->amount()->text(), Formatters::currency(1234));
        QCOMPARE(rows[0]->markerColor(), std::optional<QColor>(QColor(0x33, 0xaa, 0x77)));
        QVERIFY(!rows[1]->markerColor()); // four digits
        QVERIFY(!rows[2]->markerColor()); // not a hex digit
        // The capsule: 2.5 px wide, the row's height, 6 px before the text starts.
        const QRectF marker = rows[0]->markerRect();
        QCOMPARE(marker.width(), 2.5);
        QCOMPARE(marker.height(), qreal(rows[0]->height()));
        QCOMPARE(marker.left(), qreal(rows[0]->icon()->geometry().left() - 6));
        // QRect::right() is the last pixel inside the label, so a difference of 8 means seven free
        // pixels between the two texts.
        QVERIFY(rows[0]->amount()->geometry().left() - rows[0]->label()->geometry().right() >= 8);

        QVERIFY(fig->staleNote()->isVisible());
        QCOMPARE(fig->staleText()->text(), QStringLiteral("as of yesterday, 23:00"));
        QCOMPARE(fig->staleNote()->toolTip(),
                 QStringLiteral("The daily rollup hasn't run today \u2014 hit refresh for "
                                "current figures"));

        // A new block while on show: same widgets, new figures; buckets follow the document.
        IconButton *hide = fig->hideButton();
        // Only "dining" stays, moving from second place to first. It must keep its own row,
        // rows[1]; matching by position would have reused rows[0]. The new colour is readable, so
        // that row also gains the marker it lacked.
        Spending next = spending();
        next.mtd = 5000;
        next.stale = false;
        next.asOf = QStringLiteral("09:00 today");
        next.top = {bucket("dining", "#E4572E", 1000)};
        section->setSpending(next);
        QCOMPARE(section->figures(), fig);
        QCOMPARE(fig->hideButton(), hide);
        QCOMPARE(fig->headline()->text(), Formatters::currency(5000));
        QCOMPARE(fig->bucketRows().size(), 1);
        QCOMPARE(fig->bucketRows()[0], rows[1].data());
        QCOMPARE(rows[1]->markerColor(), std::optional<QColor>(QColor(0xe4, 0x57, 0x2e)));
        QVERIFY(fig->staleNote()->isHidden());

        // An empty bucket list removes the rows only; the headline and the comparison stay.
        next.top.clear();
        section->setSpending(next);
        QVERIFY(fig->bucketRows().isEmpty());
        QTRY_VERIFY(rows[1].isNull()); // deleted, not just hidden
        QVERIFY(fig->headline()->isVisible());
        QVERIFY(fig->comparisonText()->isVisible());
    }

    // The arrow and tone follow the sign of the delta, the wording its rounded percentage. So
    // 0.004 rounds to 0% and reads "same as last month", yet still points up in the warning tone,
    // while exactly 0 points down.
    void comparison_data()
    {
        QTest::addColumn<std::optional<double>>("delta");
        QTest::addColumn<QString>("arrow"); // empty: none
        QTest::addColumn<QString>("text");
        QTest::addColumn<Tone>("tone");
        QTest::newRow("well ahead") << std::optional<double>(0.123) << "arrow.up.right"
                                    << "12% ahead of last month" << Tone::warning;
        QTest::newRow("barely ahead") << std::optional<double>(0.004) << "arrow.up.right"
                                      << "same as last month" << Tone::warning;
        QTest::newRow("level") << std::optional<double>(0.0) << "arrow.down.right"
                               << "same as last month" << Tone::secondary;
        QTest::newRow("under") << std::optional<double>(-0.3) << "arrow.down.right"
                               << "30% under last month" << Tone::secondary;
        // A missing delta is not the same as 0: it has no arrow and its own text.
        QTest::newRow("no delta") << std::optional<double>() << ""
                                  << "no comparison for last month" << Tone::secondary;
    }

    void comparison()
    {
        QFETCH(std::optional<double>, delta);
        QFETCH(QString, arrow);
        QFETCH(QString, text);
        QFETCH(Tone, tone);
        Spending s = spending();
        s.deltaFraction = delta;
        section->setSpending(s);
        section->reveal();
        SpendingFigures *fig = section->figures();
        // isHidden() reads the arrow's own flag, whatever the state of its parents.
        QCOMPARE(fig->comparisonArrow()->isHidden(), arrow.isEmpty());
        if (!arrow.isEmpty()) {
            QCOMPARE(fig->comparisonArrow()->symbol(), arrow);
            QCOMPARE(fig->comparisonArrow()->tone(), tone);
        }
        QCOMPARE(fig->comparisonText()->text(), text);
        QCOMPARE(fig->comparisonText()->tone(), tone);
    }

    void refreshIsOneRequestAndHideStillWorks()
    {
        section->reveal();
        QPointer<SpendingFigures> fig = section->figures();
        IconButton *refresh = fig->refreshButton();
        QCOMPARE(refresh->symbol(), QStringLiteral("arrow.clockwise"));

        // Closed before the click, so that the request stays pending and the busy state lasts long
        // enough to be checked.
        f->posts.close();
        refresh->click();
        QVERIFY(!refresh->isEnabled());
        QVERIFY(fig->refreshSpinner()->isVisible());
        QVERIFY(refresh->symbol().isEmpty());
        // These presses hit a disabled button and must add no request; the list of sent actions at
        // the end would show a second one.
        QTest::mouseClick(refresh, Qt::LeftButton);
        QTest::mouseDClick(refresh, Qt::LeftButton);

        // Hiding works while the re-pull runs; a new reveal finds the button still busy.
        fig->hideButton()->click();
        QVERIFY(!section->isRevealed());
        // The figures are deleted a little later, through the event loop. From here on the button
        // is fetched from the new figures, as the refresh pointer belonged to the old ones.
        QTRY_VERIFY(!fig); // gone, with every figure
        verifyNoFigures();
        // These are new widgets, yet they start out busy, so the pending state has to live outside
        // them.
        section->reveal();
        fig = section->figures();
        QVERIFY(!fig->refreshButton()->isEnabled());
        QVERIFY(fig->refreshSpinner()->isVisible());

        f->posts.open();
        QTRY_VERIFY(f->state.pending().isEmpty());
        QVERIFY(fig->refreshButton()->isEnabled());
        QVERIFY(fig->refreshSpinner()->isHidden());
        QCOMPARE(fig->refreshButton()->symbol(), QStringLiteral("arrow.clockwise"));
        const QList<QJsonObject> sent = f->actions();
        // Comparing the whole list checks both the count and the content: one action, with a type
        // and nothing else.
        QCOMPARE(sent, (QList{QJsonObject{{"type", "spending.refresh"}}}));
        QCOMPARE(f->fetches(), 1); // the wait for fresh figures ends at the first new block
    }
};

// The test class is declared in a .cpp file, so the code moc generates for it has to be included
// below, or linking fails.
QTEST_MAIN(SpendingSectionTest)
#include "spending_section_test.moc"
